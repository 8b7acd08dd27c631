// Our own URL scheme for map tiles from an MBTiles file: kovtiles://mbtiles/Z/X/Y, answered from
// the file without any network.
#pragma once

#include <QByteArray>
#include <QString>
#include <QWebEngineUrlSchemeHandler>

#include <memory>

class QWebEngineProfile;

namespace kov {

class MbTilesFile;

inline constexpr char kMapTileScheme[] = "kovtiles";
// The tile address template the map page is given for the MBTiles file.
inline constexpr char kMapTileTemplate[] = "kovtiles://mbtiles/{z}/{x}/{y}";

// Makes the scheme known to the browser engine; must come before the first browser view (the
// program does it first thing in main). Calling it again does nothing.
void RegisterMapTileScheme();

class MapTileSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    explicit MapTileSchemeHandler(QObject* parent = nullptr);
    ~MapTileSchemeHandler() override;

    // Serves this file from now on (an empty path: none). False with a reason when it cannot be
    // opened; the handler then serves nothing.
    bool SetFile(const QString& path, QString* error);
    const MbTilesFile* File() const { return m_file.get(); }

    void requestStarted(QWebEngineUrlRequestJob* job) override;

    // The profile's handler, installed the first time it is asked for.
    static MapTileSchemeHandler* ForProfile(QWebEngineProfile* profile);

private:
    std::unique_ptr<MbTilesFile> m_file;
};

}  // namespace kov
