// The evidence pack as a user makes it with kovtool: the copies are the records' bytes,
// `sha256sum -c` passes in the pack, the report's text and pictures say what they should, and
// a refused or failed pack leaves nothing of its own behind.
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <cmath>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/content_hash.h"
#include "platform/version.h"
#include "tests/export/two_records_fixture.h"
#include "tests/support/fixtures.h"
#include "trip/bookmarks.h"

namespace kov {
namespace {

namespace fs = std::filesystem;

// Runs kovtool evidence as a child process and judges the pack with outside tools: sha256sum for
// the checksum list, and pdftotext, pdfimages, pdfinfo and pdftoppm for the report, so those have
// to be installed. The fixture makes two records with a known clock drift and one impact, from
// which the expected times, counts and pages follow. One test checks a full pack, one goes through
// refused runs and then packs into the folder they left empty, and one adds map tiles written by
// make_tiles.
test::RunResult run(std::vector<std::string> args) { return test::run_program(args); }
using test::kovtool;
// The names in SHA256SUMS are relative to the pack, hence the cd; a failed cd gives a non-zero
// exit code as well. dir is put between single quotes and must not contain one.
test::RunResult in_folder(const std::string& dir, const std::string& command) {
    return run({"/bin/sh", "-c", "cd '" + dir + "' && " + command});
}
// Folders are listed along with files, and sorting makes the order independent of the file system.
// With ec given, a missing folder yields an empty list instead of an exception.
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir, ec))
        out.push_back(fs::relative(e.path(), dir).string());
    std::sort(out.begin(), out.end());
    return out;
}
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

using EvidencePackTest = test::TwoRecordsTest;

TEST_F(EvidencePackTest, ThePackProvesItsRecordsAndItsReportSaysWhatHappened) {
    // A bookmark on the second record, found by its content.
    const std::string second_sum = *Sha256OfFile(second_);
    std::string error;
    ASSERT_TRUE(BookmarkStore().Save(second_sum, {{25, "kerb, left side"}}, &error)) << error;

    const std::string pack = dir_.file("pack");
    const test::RunResult r = kovtool({"evidence", "--out", pack, first_, second_});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("\"events\": 1, \"bookmarks\": 1"), std::string::npos) << r.out;
    EXPECT_EQ(names_in(pack),
              (std::vector<std::string>{"SHA256SUMS", "VERIFY.txt", "clip.mp4", "custody.json",
                                        "data.csv", "records", "records/first.doz",
                                        "records/second.doz", "report.pdf", "route.gpx"}));
    EXPECT_EQ(test::read_file(pack + "/records/first.doz"), test::read_file(first_));
    EXPECT_EQ(test::read_file(pack + "/records/second.doz"), test::read_file(second_));
    const test::RunResult check = in_folder(pack, "sha256sum -c SHA256SUMS");
    EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
    EXPECT_EQ(count(check.out, ": OK"), 8u) << check.out;
    // The masters come first in the list.
    EXPECT_EQ(check.out.rfind("records/first.doz: OK\nrecords/second.doz: OK\n", 0), 0u) << check.out;

    const test::RunResult text = run({"/usr/bin/pdftotext", "-layout", pack + "/report.pdf", "-"});
    ASSERT_EQ(text.exit_code, 0) << text.err;
    for (const std::string& want :
         {*Sha256OfFile(first_), second_sum, std::string("UTC+09:00, drift +37.0 s"),
          std::string("2026-12-18 08:30:04.000"), std::string("2026-12-17T23:29:27.000Z"),
          std::string("Impact"), std::string("kerb, left side"), std::string("Distance:"),
          std::string("Top speed:"), std::string("Event 1: Impact"), std::string("Bookmark B1"),
          std::string("by KOV Manager ") + kProgramVersion, std::string("Reading"),
          std::string("Deviation"), std::string("steps implying more than 300 km/h are left out as GPS"),
          std::string("Acquisition"), std::string("no trusted time stamp"),
          std::string("records/second.doz (master)"), std::string("processed working copy")})
        EXPECT_NE(text.out.find(want), std::string::npos) << want << "\n" << text.out;

    // One picture with its overlay per event and bookmark, and pages that render.
    const test::RunResult images = run({"/usr/bin/pdfimages", "-list", pack + "/report.pdf"});
    ASSERT_EQ(images.exit_code, 0) << images.err;
    EXPECT_EQ(count(images.out, " image "), 2u) << images.out;
    EXPECT_NE(images.out.find(" 640   480 "), std::string::npos) << images.out;
    const test::RunResult info = run({"/usr/bin/pdfinfo", pack + "/report.pdf"});
    const size_t pages_at = info.out.find("Pages:");
    ASSERT_NE(pages_at, std::string::npos) << info.out;
    EXPECT_EQ(std::stoi(info.out.substr(pages_at + 6)), 5) << "summary, acquisition, route, one per item";
    EXPECT_NE(info.out.find(std::string("Creator:         KOV Manager ") + kProgramVersion),
              std::string::npos) << info.out;
    const test::RunResult png = run({"/usr/bin/pdftoppm", "-r", "20", "-png", "-f", "3", "-l", "3",
                                     pack + "/report.pdf", dir_.file("page")});
    EXPECT_EQ(png.exit_code, 0) << png.err;

    // The data and the route carry both clocks' times.
    const std::string csv = test::read_text_file(pack + "/data.csv");
    EXPECT_NE(csv.find(",utc_time,bookmark\r\n"), std::string::npos);
    EXPECT_NE(csv.find("2026-12-17T23:29:23.000Z"), std::string::npos);
    const std::string gpx = test::read_text_file(pack + "/route.gpx");
    EXPECT_NE(gpx.find("<time>2026-12-17T23:29:23Z</time>"), std::string::npos);
    EXPECT_NE(gpx.find(std::string("creator=\"KOV Manager ") + kProgramVersion + "\""), std::string::npos);
    // The clip names the program that made it.
    const test::RunResult tags = run({"/usr/bin/ffprobe", "-v", "error", "-show_entries",
                                      "format_tags=encoder", "-of", "default=nw=1", pack + "/clip.mp4"});
    EXPECT_EQ(tags.out, std::string("TAG:encoder=KOV Manager ") + kProgramVersion + "\n") << tags.err;

    // The custody record: who, where, when, with what; each master with its facts.
    const QJsonObject custody =
        QJsonDocument::fromJson(QByteArray::fromStdString(test::read_text_file(pack + "/custody.json")))
            .object();
    const QJsonObject made = custody["made"].toObject();
    EXPECT_EQ(made["program"].toString(), "KOV Manager");
    EXPECT_EQ(made["version"].toString(), kProgramVersion);
    EXPECT_FALSE(made["host"].toString().isEmpty());
    EXPECT_FALSE(made["user"].toString().isEmpty());
    EXPECT_TRUE(made["time_utc"].toString().endsWith('Z'));
    EXPECT_TRUE(made["system_clock"].toString().contains("adjtimex"));
    EXPECT_TRUE(made["action"].toString().startsWith("kovtool evidence --out "));
    EXPECT_EQ(made["options"].toObject()["range"].toString(), "the whole records");
    const QJsonArray records = custody["records"].toArray();
    ASSERT_EQ(records.size(), 2);
    const QJsonObject second = records[1].toObject();
    EXPECT_EQ(second["master"].toString(), "records/second.doz");
    EXPECT_EQ(second["original_path"].toString().toStdString(), fs::absolute(second_).string());
    EXPECT_EQ(second["sha256"].toString().toStdString(), second_sum);
    EXPECT_EQ(second["hash_algorithm"].toString(), "SHA-256");
    EXPECT_EQ(qint64(second["size"].toDouble()), qint64(fs::file_size(second_)));
    EXPECT_TRUE(second["modified_utc"].toString().endsWith('Z'));
    EXPECT_TRUE(second["recorder_clock"].toString().contains("UTC+09:00, drift +37.0 s"));
    EXPECT_TRUE(second["library_import_utc"].isNull());
    bool clip_named = false;
    for (const QJsonValue& f : custody["files"].toArray())
        if (f.toObject()["name"] == "clip.mp4")
            clip_named = f.toObject()["kind"] == "processed working copy";
    EXPECT_TRUE(clip_named);
    EXPECT_TRUE(custody["time_stamp_authority"].isNull());

    // One command checks it all, and VERIFY.txt says how with standard tools.
    const test::RunResult verified = kovtool({"evidence", "verify", pack});
    EXPECT_EQ(verified.exit_code, 0) << verified.out << verified.err;
    EXPECT_NE(verified.out.find("\"ok\": true, \"files\": 8, \"failures\": 0"), std::string::npos)
        << verified.out;
    EXPECT_NE(test::read_text_file(pack + "/VERIFY.txt").find("sha256sum -c SHA256SUMS"),
              std::string::npos);
}

TEST_F(EvidencePackTest, RefusedAndFailedPacksLeaveNothingOfTheirOwn) {
    const std::string busy = dir_.file("busy");
    fs::create_directory(busy);
    test::write_text_file(busy + "/notes.txt", "mine");
    const std::string empty = dir_.file("empty");
    fs::create_directory(empty);
    const std::string noise = dir_.file("noise.doz");
    test::write_file(noise, std::vector<uint8_t>(5000, 0x5a));
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string message;        // in stderr
        std::string dir;            // the pack's folder
        std::vector<std::string> after;  // what is in it afterwards; "-" : it is gone
    };
    const Case cases[] = {
        {"a folder with files", {"--out", busy, first_}, 1, "not empty", busy, {"notes.txt"}},
        {"map tiles that are not there",
         {"--out", dir_.file("p1"), "--map-tiles", dir_.file("none.mbtiles"), first_}, 1,
         "none.mbtiles", dir_.file("p1"), {"-"}},
        {"a range without pictures", {"--out", empty, "--from", "500", first_}, 1,
         "no pictures in the range asked for (500 s to the end)", empty, {}},
        {"a record without pictures and no range", {"--out", dir_.file("p3"), noise}, 1,
         "noise.doz: the records hold no pictures", dir_.file("p3"), {"-"}},
        {"a record that is not there", {"--out", dir_.file("p2"), first_, dir_.file("gone.doz")},
         1, "gone.doz", dir_.file("p2"), {"-"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"evidence"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const test::RunResult r = kovtool(args);
        EXPECT_EQ(r.exit_code, c.status) << c.what << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << "\n" << r.err;
        if (c.after == std::vector<std::string>{"-"})
            EXPECT_FALSE(fs::exists(c.dir)) << c.what;
        else
            EXPECT_EQ(names_in(c.dir), c.after) << c.what;
    }
    EXPECT_EQ(test::read_text_file(busy + "/notes.txt"), "mine");

    // Without the clip, and into the empty folder: complete, and nothing unlisted.
    const test::RunResult r = kovtool({"evidence", "--no-clip", "--out", empty, first_});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(test::file_exists(empty + "/clip.mp4"));
    EXPECT_EQ(in_folder(empty, "sha256sum -c --strict SHA256SUMS").exit_code, 0);
    EXPECT_EQ(count(test::read_text_file(empty + "/SHA256SUMS"), "\n"), 6u);
}

// A record the user's library took in carries its import time into the custody record; the
// library's distance is the report's, to the metre.
TEST_F(EvidencePackTest, TheLibrarysImportTimeAndDistanceAreTheReports) {
    ASSERT_EQ(kovtool({"library", "import", first_}).exit_code, 0);  // the data folder's library
    const std::string pack = dir_.file("pack");
    const test::RunResult r = kovtool({"evidence", "--no-clip", "--out", pack, first_, second_});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const QJsonObject custody =
        QJsonDocument::fromJson(QByteArray::fromStdString(test::read_text_file(pack + "/custody.json")))
            .object();
    EXPECT_TRUE(custody["library"].toString().endsWith("library.sqlite")) << custody["library"].toString().toStdString();
    const QJsonArray records = custody["records"].toArray();
    ASSERT_EQ(records.size(), 2);
    EXPECT_TRUE(records[0].toObject()["library_import_utc"].toString().startsWith("20"));
    EXPECT_TRUE(records[1].toObject()["library_import_utc"].isNull()) << "not imported";

    const test::RunResult trips = kovtool({"library", "trips"});
    const size_t at = trips.out.find("\"distance_m\": ");
    ASSERT_NE(at, std::string::npos) << trips.out;
    const double library_m = std::stod(trips.out.substr(at + 14));
    const test::RunResult text = run({"/usr/bin/pdftotext", "-f", "1", "-l", "1", pack + "/report.pdf", "-"});
    const size_t d = text.out.find("Distance: ");
    ASSERT_NE(d, std::string::npos) << text.out;
    // One record in the library; the report sums both of the same length and route.
    EXPECT_NEAR(std::stod(text.out.substr(d + 10)) * 1000, 2 * library_m, 1.0) << text.out;
}

// The record names in page 1's tables stand whole inside the page's margins, however long.
TEST_F(EvidencePackTest, RecordNamesFitTheirTables) {
    SynthOptions o;
    o.seconds = 8;
    o.fps = 10;
    o.calm = true;
    o.g_pulses = {{40, 1, -3.0, 1}};
    const std::vector<std::string> names{"CONT_120228_235945.doz",
                                         "evidence_from_the_second_card_renamed.doz"};
    std::vector<std::string> args{"evidence", "--no-clip", "--out", dir_.file("named")};
    for (const std::string& n : names) {
        const std::string path = test::make_record(dir_, o, n);
        std::string error;
        ASSERT_TRUE(BookmarkStore().Save(*Sha256OfFile(path), {{20, "here"}}, &error)) << error;
        args.push_back(path);
        o.seed++;  // another record's bytes
    }
    const test::RunResult r = kovtool(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("\"events\": 2, \"bookmarks\": 2"), std::string::npos) << r.out;
    const test::RunResult boxes =
        run({"/usr/bin/pdftotext", "-f", "1", "-l", "1", "-bbox", dir_.file("named") + "/report.pdf", "-"});
    ASSERT_EQ(boxes.exit_code, 0) << boxes.err;
    const double right_margin = 595.0 - 15 / 25.4 * 72;
    for (const std::string& n : names) {
        int seen = 0;
        for (size_t at = boxes.out.find(">" + n + "</word>"); at != std::string::npos;
             at = boxes.out.find(">" + n + "</word>", at + 1)) {
            const size_t line = boxes.out.rfind("<word", at);
            const size_t x = boxes.out.find("xMax=\"", line) + 6;
            EXPECT_LE(std::stod(boxes.out.substr(x)), right_margin + 0.5) << n;
            ++seen;
        }
        EXPECT_EQ(seen, 3) << n << ": records, events and bookmarks tables\n" << boxes.out;
    }
}

// An MBTiles file with one light green tile everywhere around the synthesized drive, at the
// zoom levels a report page takes.
void make_tiles(const std::string& path) {
    QImage tile(256, 256, QImage::Format_RGB32);
    tile.fill(QColor(200, 230, 190));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    tile.save(&buffer, "PNG");
    {
        // The inner scope ends db and q before removeDatabase below: Qt requires that no database
        // object or query still uses a connection when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("t"));
        db.setDatabaseName(QString::fromStdString(path));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE metadata (name TEXT, value TEXT)"));
        ASSERT_TRUE(q.exec("INSERT INTO metadata VALUES ('minzoom', '13'), ('maxzoom', '17'), "
                           "('attribution', 'Test tiles')"));
        ASSERT_TRUE(q.exec("CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, "
                           "tile_row INTEGER, tile_data BLOB)"));
        for (int z = 13; z <= 17; ++z) {
            // Web Mercator tiles, n along each axis. At zoom 13 n is 8192, and the point falls in
            // column 0.8527 * 8192 = 6985 and row 0.38722 * 8192 = 3172, counted from the north.
            const int n = 1 << z;
            const double lat = 37.5745 * M_PI / 180;
            const int x = int((126.977 + 180) / 360 * n);
            const int y = int((1 - std::log(std::tan(lat) + 1 / std::cos(lat)) / M_PI) / 2 * n);
            // Nine by nine tiles per zoom level, 405 rows in all.
            for (int tx = x - 4; tx <= x + 4; ++tx)
                for (int ty = y - 4; ty <= y + 4; ++ty) {
                    q.prepare("INSERT INTO tiles VALUES (?, ?, ?, ?)");
                    q.addBindValue(z);
                    q.addBindValue(tx);
                    // MBTiles counts rows from the south, so the row is flipped: 8192 - 1 - 3172 =
                    // 5019 for the middle one at zoom 13.
                    q.addBindValue(n - 1 - ty);
                    q.addBindValue(png);
                    ASSERT_TRUE(q.exec());
                }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("t"));
}

TEST_F(EvidencePackTest, TheRouteIsDrawnOnMapTilesWhenGiven) {
    const std::string tiles = dir_.file("seoul.mbtiles");
    make_tiles(tiles);
    const std::string pack = dir_.file("pack");
    const test::RunResult r =
        kovtool({"evidence", "--no-clip", "--map-tiles", tiles, "--out", pack, first_});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const test::RunResult text = run({"/usr/bin/pdftotext", pack + "/report.pdf", "-"});
    // The report names the tile file without its folder and repeats the attribution from the
    // metadata table.
    EXPECT_NE(text.out.find("On the map tiles of seoul.mbtiles"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Test tiles"), std::string::npos);
    // Tiles on the route page and the event's page, beside the event's picture.
    const test::RunResult images = run({"/usr/bin/pdfimages", "-list", pack + "/report.pdf"});
    // Tiles are told from the event's picture by their size, 256 x 256 against 640 x 480. One such
    // picture is expected, as this pack has the impact and no bookmark.
    EXPECT_GT(count(images.out, " 256   256 "), 2u) << images.out;
    EXPECT_EQ(count(images.out, " 640   480 "), 1u) << images.out;
}

}  // namespace
}  // namespace kov
