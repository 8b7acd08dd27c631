// The map panel: a browser view showing one map page, to which positions are passed by calling
// the page's script function animate(longitude, latitude). Drawing the map is the page's
// business; ours (map.html beside the program) works without a network.
#pragma once

#include <QString>
#include <QUrl>
#include <QWebEngineView>

namespace kov {

inline constexpr int kMapPageId = 844;

// The map page's address: the one set with SetMapPageUrl (the --map-url option), else the
// environment's KOV_MAP_URL, else map.html beside the program or in its share folder. A tile
// address template (SetMapTilesUrl, --map-tiles, or KOV_MAP_TILES), when there is one, is
// passed to the page as its "tiles" query item.
void SetMapPageUrl(const QString& url);
void SetMapTilesUrl(const QString& url_template);
QUrl MapPageUrl();

class GoogleMap : public QWebEngineView {
    Q_OBJECT
public:
    explicit GoogleMap(QWidget* parent = nullptr);

    // Loads the map page (MapPageUrl()).
    void OnInitialUpdate();
    void OnInitialUpdate(const QUrl& url);

    // Shows a position: calls the page's animate(longitude, latitude) with both values as
    // single-precision numbers. Does nothing while no page is loaded or when the page has no
    // animate function.
    void Animate(double latitude, double longitude);

    bool IsPageLoaded() const { return m_loaded; }

    // The script Animate runs: numbers only, in the C locale.
    static QString AnimateScript(double latitude, double longitude);

private:
    bool m_loaded = false;
};

}  // namespace kov
