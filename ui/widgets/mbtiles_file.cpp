#include "ui/widgets/mbtiles_file.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace kov {
namespace {

// Numbers the connection names, since addDatabase with a name already in use would replace the
// other file's connection.
QAtomicInt g_next_connection;

// The tile's own bytes say what it is; the metadata's format is often missing or wrong.
QByteArray mime_of(const QByteArray& data) {
    if (data.startsWith("\x89PNG")) return "image/png";
    if (data.startsWith("\xFF\xD8\xFF")) return "image/jpeg";
    // Bytes 4 to 7 of a RIFF file hold its length, so the kind of content is named from byte 8.
    if (data.startsWith("RIFF") && data.mid(8, 4) == "WEBP") return "image/webp";
    return "application/octet-stream";
}

}  // namespace

MbTilesFile::MbTilesFile() = default;

MbTilesFile::~MbTilesFile() { Close(); }

void MbTilesFile::Close() {
    if (m_connection.isEmpty()) return;
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
    m_connection.clear();
}

bool MbTilesFile::Open(const QString& path, QString* error) {
    Close();
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        Close();
        return false;
    };
    // SQLite would make an empty database for a missing name.
    const QFileInfo info(path);
    if (!info.isFile()) return fail(QStringLiteral("no such file"));
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return fail(QStringLiteral("Qt's SQLite driver is not installed (libqt6sql6-sqlite)"));

    m_connection = QStringLiteral("kov_mbtiles_%1").arg(g_next_connection.fetchAndAddRelaxed(1));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(info.absoluteFilePath());
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db.open()) return fail(db.lastError().text());
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("SELECT tile_data FROM tiles LIMIT 1")))
        return fail(QStringLiteral("not an MBTiles file (no tiles table)"));
    // Vector tiles (gzip-packed PBF, as tilemaker and planetiler write them) need a style to be
    // drawn; the map takes pictures.
    if (probe.next() && probe.value(0).toByteArray().startsWith("\x1f\x8b"))
        return fail(QStringLiteral("vector tiles (PBF): the map shows picture tiles (PNG, JPEG or "
                                   "WebP); render the file to pictures first"));

    m_path = info.absoluteFilePath();
    m_minZoom = 0;
    m_maxZoom = 22;
    m_attribution.clear();
    QSqlQuery meta(db);
    if (meta.exec(QStringLiteral("SELECT name, value FROM metadata"))) {
        while (meta.next()) {
            const QString name = meta.value(0).toString();
            bool ok = false;
            const int n = meta.value(1).toString().toInt(&ok);
            if (name == QLatin1String("minzoom") && ok && n >= 0 && n <= 30) m_minZoom = n;
            else if (name == QLatin1String("maxzoom") && ok && n >= 0 && n <= 30) m_maxZoom = n;
            else if (name == QLatin1String("attribution")) m_attribution = meta.value(1).toString();
        }
    }
    if (m_maxZoom < m_minZoom) m_maxZoom = m_minZoom;
    return true;
}

bool MbTilesFile::Tile(int z, int x, int y, QByteArray* data, QByteArray* mime) const {
    if (m_connection.isEmpty() || z < 0 || z > 30) return false;
    // The grid has 2^z tiles a side; z is at most 30 here, so the shift cannot overflow.
    const qint64 n = qint64(1) << z;
    if (x < 0 || y < 0 || x >= n || y >= n) return false;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("SELECT tile_data FROM tiles WHERE zoom_level = ? AND "
                             "tile_column = ? AND tile_row = ?"));
    q.addBindValue(z);
    q.addBindValue(x);
    // Turns the row round, as the file counts from the bottom: at zoom 3 there are 8 rows, and y =
    // 2 is stored as row 5.
    q.addBindValue(qint64(n - 1 - y));
    if (!q.exec() || !q.next()) return false;
    *data = q.value(0).toByteArray();
    if (data->isEmpty()) return false;
    *mime = mime_of(*data);
    return true;
}

}  // namespace kov
