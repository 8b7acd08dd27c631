// The map panel: a browser view showing one map page, to which positions are passed by calling
// the page's script function animate(longitude, latitude). Drawing the map is the page's
// business; ours (map.html beside the program or in its share folder) works without a network.
// Our page also draws the whole route it is given (SetRoute) and, on a click on the route, asks
// to seek to that point's picture through the web channel (seekRequested).
#pragma once

#include <QString>
#include <QUrl>
#include <QWebEngineView>

#include <vector>

namespace kov {

class MapBridge;

inline constexpr int kMapPageId = 844;

// The map page's address: the one set with SetMapPageUrl (the --map-url option), else the
// environment's KOV_MAP_URL, else map.html beside the program or in its share folder.
// Tiles (SetMapTilesUrl, --map-tiles, else KOV_MAP_TILES): an MBTiles file (a name ending in
// ".mbtiles", or any existing file) is served through our own kovtiles:// scheme; anything else
// is a tile address template. Either reaches the page as its "tiles" query item.
void SetMapPageUrl(const QString& url);
void SetMapTilesUrl(const QString& file_or_template);
QUrl MapPageUrl();
// The MBTiles file the tiles setting names, absolute; empty when it names a template or nothing.
QString MapTilesFile();

// One point of a route for the map: degrees, km/h, and the picture a click there seeks to
// (-1: none, e.g. another record of a play list).
struct MapRoutePoint {
    double latitude = 0;
    double longitude = 0;
    double speed_kmh = 0;
    int picture = -1;
};

class GoogleMap : public QWebEngineView {
    Q_OBJECT
public:
    explicit GoogleMap(QWidget* parent = nullptr);
    ~GoogleMap() override;

    // Loads the map page (MapPageUrl()).
    void OnInitialUpdate();
    void OnInitialUpdate(const QUrl& url);

    // Shows a position: calls the page's animate(longitude, latitude) with both values as
    // single-precision numbers. Does nothing while no page is loaded or when the page has no
    // animate function.
    void Animate(double latitude, double longitude);

    // The whole route of what is loaded, drawn at once (and again whenever a page loads);
    // `picture_count` pictures bound the seeks the page may ask for. An empty route clears it.
    void SetRoute(const std::vector<MapRoutePoint>& route, int picture_count);
    const std::vector<MapRoutePoint>& Route() const { return m_route; }

    bool IsPageLoaded() const { return m_loaded; }
    MapBridge* Bridge() const { return m_bridge; }

    // The script that hands the page its texts (the legend's unit, the follow button's tip).
    static QString TextsScript();
    // The script Animate runs: numbers only, in the C locale.
    static QString AnimateScript(double latitude, double longitude);
    // The script SetRoute runs: numbers only; points that are no position become null.
    static QString RouteScript(const std::vector<MapRoutePoint>& route);
    // A position the map draws: a fix (finite, inside +-90 / +-180, not the no-fix marker
    // -9/-9) other than 0/0.
    static bool IsMapPosition(double latitude, double longitude);

signals:
    // The page asked to show this picture (already checked: inside the record).
    void seekRequested(int pictureIndex);
    // A right click on the map asked for the menu of this place (checked: a position).
    void placeMenuRequested(double latitude, double longitude);

private:
    void OnLoadFinished(bool ok);

    bool m_loaded = false;
    MapBridge* m_bridge = nullptr;
    std::vector<MapRoutePoint> m_route;
};

}  // namespace kov
