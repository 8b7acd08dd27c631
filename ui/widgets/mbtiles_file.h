// Raster map tiles from an MBTiles file (an SQLite database of PNG, JPEG or WebP tiles), read
// read-only. Tiles are asked for by their web map numbers (z, x, y from the top left); the file
// keeps them in TMS rows (from the bottom).
#pragma once

#include <QByteArray>
#include <QString>

namespace kov {

class MbTilesFile {
public:
    MbTilesFile();
    ~MbTilesFile();
    MbTilesFile(const MbTilesFile&) = delete;
    MbTilesFile& operator=(const MbTilesFile&) = delete;

    // Opens the file without ever writing to it. False with a reason when it is missing, is not
    // an SQLite file or has no tiles table.
    bool Open(const QString& path, QString* error);
    void Close();
    bool IsOpen() const { return !m_connection.isEmpty(); }
    const QString& Path() const { return m_path; }

    // The tile's bytes and its MIME type; false when the file has no such tile or the numbers
    // are outside the zoom level's grid.
    bool Tile(int z, int x, int y, QByteArray* data, QByteArray* mime) const;

    // From the metadata table (minzoom/maxzoom default 0/22 when absent).
    int MinZoom() const { return m_minZoom; }
    int MaxZoom() const { return m_maxZoom; }
    const QString& Attribution() const { return m_attribution; }

private:
    QString m_connection;  // Qt SQL connection name; empty while closed
    QString m_path;
    int m_minZoom = 0;
    int m_maxZoom = 22;
    QString m_attribution;
};

}  // namespace kov
