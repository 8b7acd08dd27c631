// Offline map tiles: an MBTiles file read read-only and served to the page through our scheme.
#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include "tests/support/fixtures.h"
#include "tests/support/qt_events.h"
#include "tests/widgets/map_page_util.h"
#include "ui/widgets/google_map.h"
#include "ui/widgets/map_tile_scheme.h"
#include "ui/widgets/mbtiles_file.h"

namespace kov {
namespace {

using test::eval;
using test::load;
using test::qs;

// Encodes a one-colour square in memory. The tests recognise a tile by its width, so the colour is
// never compared.
QByteArray png(int size, QColor colour) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Zoom 0 and 1 of a small MBTiles file. Tiles differ in size, so that a test can tell which one
// came: the top-left tile of zoom 1 (TMS row 1) is 64 pixels, the bottom-left (row 0) 32.
void make_mbtiles(const QString& path, bool with_tiles_table = true) {
    // A connection name of its own keeps this apart from Qt's default database connection.
    const QString name = QStringLiteral("make_mbtiles");
    {
        // The inner block destroys db and q before removeDatabase() is called; Qt warns that the
        // connection is still in use if either is alive by then.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE metadata (name TEXT, value TEXT)"));
        // Metadata values are text, zoom levels included. The markup in the attribution lets the
        // tests see that it comes through unchanged.
        ASSERT_TRUE(q.exec("INSERT INTO metadata VALUES ('minzoom', '0'), ('maxzoom', '1'), "
                           "('format', 'png'), ('attribution', 'Test <b>tiles</b>')"));
        // Without this table the result is still a valid SQLite file with metadata, just not a
        // usable tile file.
        if (with_tiles_table) {
            ASSERT_TRUE(q.exec("CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, "
                               "tile_row INTEGER, tile_data BLOB)"));
            // Rows count from the bottom here. At zoom 1 the web row y is stored as row 1 - y, so
            // web tile 1/0/0 is the 64-pixel one. Column 1 has no row 0, which leaves web tile
            // 1/1/1 absent.
            struct { int z, x, row, size; } const tiles[] = {
                {0, 0, 0, 256}, {1, 0, 1, 64}, {1, 0, 0, 32}, {1, 1, 1, 48}};
            for (const auto& t : tiles) {
                q.prepare("INSERT INTO tiles VALUES (?, ?, ?, ?)");
                q.addBindValue(t.z);
                q.addBindValue(t.x);
                q.addBindValue(t.row);
                q.addBindValue(png(t.size, QColor(40 * t.z, 90, 160)));
                ASSERT_TRUE(q.exec());
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Hashes the whole content, so a change of even one byte shows. The open is checked with EXPECT
// because ASSERT cannot be used in a function that returns a value.
QByteArray digest(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Data that cannot be decoded gives a null image of width 0, which matches none of the expected
// sizes.
int tile_size(const QByteArray& data) { return QImage::fromData(data).width(); }

TEST(MbTilesFile, TilesByWebNumbersFromAFileLeftAsItWas) {
    test::TempDir dir;
    const QString path = qs(dir.file("city.mbtiles"));
    make_mbtiles(path);
    // Taken before the first open, so that changes made by opening, reading or closing would all
    // show in the comparison at the end.
    const QByteArray before = digest(path);

    MbTilesFile file;
    QString error;
    ASSERT_TRUE(file.Open(path, &error)) << error.toStdString();
    EXPECT_EQ(file.MinZoom(), 0);
    EXPECT_EQ(file.MaxZoom(), 1);
    EXPECT_EQ(file.Attribution(), "Test <b>tiles</b>");
    // A size of -1 marks a tile that must not be found. For 0/0/1 the flipped row would be 1 - 1 -
    // 1 = -1, and at zoom 31 the grid's width of 2^31 no longer fits a signed 32-bit int.
    struct { int z, x, y, size; } const cases[] = {
        {0, 0, 0, 256},
        {1, 0, 0, 64},   // web row 0 is the top: TMS row 1
        {1, 0, 1, 32},
        {1, 1, 0, 48},
        {1, 1, 1, -1},   // not in the file
        {1, 2, 0, -1},   // outside zoom 1's grid
        {1, -1, 0, -1},
        {0, 0, 1, -1},
        {31, 0, 0, -1},
        {-1, 0, 0, -1},
    };
    for (const auto& c : cases) {
        QByteArray data, mime;
        const bool found = file.Tile(c.z, c.x, c.y, &data, &mime);
        EXPECT_EQ(found, c.size > 0) << c.z << "/" << c.x << "/" << c.y;
        if (found) {
            EXPECT_EQ(tile_size(data), c.size) << c.z << "/" << c.x << "/" << c.y;
            EXPECT_EQ(mime, "image/png");
        }
    }
    // Close first, so the comparison also covers anything written on closing. A -journal file is
    // what SQLite leaves beside a database during a write.
    file.Close();
    EXPECT_EQ(digest(path), before);
    EXPECT_FALSE(QFile::exists(path + "-journal"));
}

TEST(MbTilesFile, FilesThatAreNoTileFileAreRefusedWithAReason) {
    test::TempDir dir;
    const QString missing = qs(dir.file("none.mbtiles"));
    const QString text = qs(dir.file("text.mbtiles"));
    const QString no_tiles = qs(dir.file("empty.mbtiles"));
    test::write_text_file(text.toStdString(), "not a database at all, just some text\n");
    make_mbtiles(no_tiles, false);
    // Vector tiles, as tilemaker writes them (gzip-packed PBF).
    const QString vector = qs(dir.file("vector.mbtiles"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "make_vector");
        db.setDatabaseName(vector);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE metadata (name TEXT, value TEXT)"));
        ASSERT_TRUE(q.exec("INSERT INTO metadata VALUES ('format', 'pbf')"));
        ASSERT_TRUE(q.exec("CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, "
                           "tile_row INTEGER, tile_data BLOB)"));
        q.prepare("INSERT INTO tiles VALUES (0, 0, 0, ?)");
        q.addBindValue(QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00", 8));
        ASSERT_TRUE(q.exec());
        db.close();
    }
    QSqlDatabase::removeDatabase("make_vector");
    for (const QString& path : {missing, text, no_tiles, vector}) {
        MbTilesFile file;
        QString error;
        EXPECT_FALSE(file.Open(path, &error)) << path.toStdString();
        EXPECT_FALSE(error.isEmpty()) << path.toStdString();
        EXPECT_FALSE(file.IsOpen());
        if (path == vector) {
            EXPECT_TRUE(error.contains("vector tiles")) << error.toStdString();
        }
    }
    EXPECT_FALSE(QFile::exists(missing));  // not made by opening it
}

TEST(MapTiles, AnMbTilesFileOrATemplateReachesThePage) {
    test::TempDir dir;
    const QString path = qs(dir.file("city.mbtiles"));
    make_mbtiles(path);
    // With the variable gone and the page address fixed, only the tiles setting can change the
    // query.
    qunsetenv("KOV_MAP_TILES");
    SetMapPageUrl("/srv/kov/map.html");

    SetMapTilesUrl(path);
    QUrlQuery query(MapPageUrl());
    // The page is given the tile scheme's template, never the file's path. The zoom limit and
    // attribution come from the file's metadata.
    EXPECT_EQ(query.queryItemValue("tiles", QUrl::FullyDecoded), kMapTileTemplate);
    EXPECT_EQ(query.queryItemValue("tilesMaxZoom"), "1");
    EXPECT_EQ(query.queryItemValue("attribution", QUrl::FullyDecoded), "Test <b>tiles</b>");
    EXPECT_EQ(MapTilesFile(), path);

    // From the environment, as the option.
    SetMapTilesUrl(QString());
    qputenv("KOV_MAP_TILES", path.toUtf8());
    EXPECT_EQ(QUrlQuery(MapPageUrl()).queryItemValue("tiles", QUrl::FullyDecoded), kMapTileTemplate);
    qunsetenv("KOV_MAP_TILES");

    // A file that cannot be used: the page draws its grid.
    SetMapTilesUrl(qs(dir.file("none.mbtiles")));
    EXPECT_FALSE(QUrlQuery(MapPageUrl()).hasQueryItem("tiles"));

    SetMapTilesUrl("https://tiles.example.org/{z}/{x}/{y}.png");
    EXPECT_EQ(QUrlQuery(MapPageUrl()).queryItemValue("tiles", QUrl::FullyDecoded),
              "https://tiles.example.org/{z}/{x}/{y}.png");
    // Switching to a web template also drops the file that was named earlier.
    EXPECT_TRUE(MapTilesFile().isEmpty());
    SetMapTilesUrl(QString());
    SetMapPageUrl(QString());
}

// What an image of the page loaded from `url` gave: its width, or -1 when it failed.
int page_image_width(GoogleMap& map, const QString& url) {
    // Loading an image is asynchronous, so the handlers leave their answer in window.tileResult.
    // It is reset first so that an earlier image's result cannot be taken for this one. The url is
    // pasted into a single-quoted string and must contain no quote or backslash.
    eval(map, QString("window.tileResult = undefined; (function () { var i = new Image();"
                      "i.onload = function () { window.tileResult = i.naturalWidth; };"
                      "i.onerror = function () { window.tileResult = -1; };"
                      "i.src = '%1'; })(); true").arg(url));
    // Stays -2 if no answer comes in time, which keeps a timeout apart from a failed image (-1).
    int result = -2;
    EXPECT_TRUE(test::wait_until([&] {
        const QVariant v = eval(map, "window.tileResult");
        // An undefined tileResult means that neither handler has run yet, so polling goes on.
        if (!v.isValid() || v.isNull()) return false;
        result = v.toInt();
        return true;
    })) << url.toStdString();
    return result;
}

TEST(MapTiles, ThePageGetsTilesThroughOurScheme) {
    test::TempDir dir;
    const QString path = qs(dir.file("city.mbtiles"));
    make_mbtiles(path);
    const QString page = test::plain_page_in(qs(dir.path()));
    // Both settings must be in place before OnInitialUpdate() is called without an address.
    SetMapPageUrl(page);
    SetMapTilesUrl(path);
    GoogleMap map;
    map.resize(320, 494);
    // The spy is connected before loading starts, so the signal cannot be missed.
    QSignalSpy finished(&map, &QWebEngineView::loadFinished);
    map.OnInitialUpdate();
    ASSERT_TRUE(finished.wait(60000));
    ASSERT_TRUE(map.IsPageLoaded());
    EXPECT_EQ(page_image_width(map, "kovtiles://mbtiles/1/0/0"), 64);
    // An extension after the row is accepted and does not change which tile is served.
    EXPECT_EQ(page_image_width(map, "kovtiles://mbtiles/1/0/1.png"), 32);
    EXPECT_EQ(page_image_width(map, "kovtiles://mbtiles/0/0/0"), 256);
    // In order: a tile not in the file, a column outside the grid, a missing row, a zoom that is
    // no number, extra text after the row, and another host. Each must end in the image's error
    // handler rather than leave the page waiting.
    for (const char* bad : {"kovtiles://mbtiles/1/1/1", "kovtiles://mbtiles/1/9/0",
                            "kovtiles://mbtiles/1/0", "kovtiles://mbtiles/a/0/0",
                            "kovtiles://mbtiles/1/0/0;DROP TABLE tiles", "kovtiles://other/1/0/0"})
        EXPECT_EQ(page_image_width(map, bad), -1) << bad;
    // Later tests in this process would otherwise inherit paths into a temporary folder.
    SetMapTilesUrl(QString());
    SetMapPageUrl(QString());
}

}  // namespace
}  // namespace kov
