// verify checks the catalogue itself: a damaged SQLite file and records stored twice under one
// hash (which a broken unique index lets in and hides) are problems, exit 1.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include <fstream>

#include "tests/library/library_json.h"

namespace kov::test {
namespace {

class LibraryCatalogueCheck : public LibraryBackendTest {
protected:
    void Exec(const std::vector<std::string>& statements) {
        library::SqlConnection c;
        QString error;
        ASSERT_TRUE(c.Open(QString::fromStdString(location_), &error)) << error.toStdString();
        for (const std::string& sql : statements)
            ASSERT_TRUE(c.Exec(QString::fromStdString(sql), &error)) << sql << ": " << error.toStdString();
    }
    std::vector<QJsonObject> Problems(const RunResult& r) {
        std::vector<QJsonObject> out;
        for (const QJsonObject& o : json_lines(r.out))
            if (o.contains(QLatin1String("check"))) out.push_back(o);
        return out;
    }
};
KOV_LIBRARY_BACKENDS(LibraryCatalogueCheck);

TEST_P(LibraryCatalogueCheck, RecordsStoredTwiceAreFoundPastTheIndex) {
    TempDir card;
    make_record(card, small_record(calendar_time(2026, 12, 18, 8, 0, 0)));
    make_record(card, small_record(calendar_time(2026, 12, 18, 8, 10, 0)));
    ASSERT_EQ(kovtool_library({"import", card.path()}).exit_code, 0);
    for (const char* quick : {"", "--quick"}) {
        const RunResult ok = kovtool_library(quick[0] ? std::vector<std::string>{"verify", quick}
                                                      : std::vector<std::string>{"verify"});
        EXPECT_EQ(ok.exit_code, 0) << ok.out << ok.err;
        EXPECT_TRUE(Problems(ok).empty()) << ok.out;
    }

    const std::string copy_row =
        "INSERT INTO records (sha256, size, source_id, path, name, kind, seconds, pictures, width,"
        " height, has_gps, damaged_stretches, cut_at_end, distance_m, top_speed_kmh, events,"
        " imported_at) SELECT sha256, size, source_id, path, name, kind, seconds, pictures,"
        " width, height, has_gps, damaged_stretches, cut_at_end, distance_m, top_speed_kmh,"
        " events, imported_at FROM records WHERE start_ms = (SELECT MIN(start_ms) FROM records)";
    if (GetParam() == "sqlite") {
        // The unique index made plain for one insert, then unique again over two equal keys.
        const std::string table_sql = "sha256 TEXT NOT NULL UNIQUE";
        Exec({"PRAGMA writable_schema=ON",
              "UPDATE sqlite_master SET sql = replace(sql, '" + table_sql + "', 'sha256 TEXT NOT NULL')"
              " WHERE name = 'records'",
              "UPDATE sqlite_master SET name = 'records_sha', sql = 'CREATE INDEX records_sha ON "
              "records (sha256)' WHERE name = 'sqlite_autoindex_records_1'"});
        Exec({copy_row});
        Exec({"PRAGMA writable_schema=ON",
              "UPDATE sqlite_master SET sql = replace(sql, 'sha256 TEXT NOT NULL,', '" + table_sql +
                  ",') WHERE name = 'records'",
              "UPDATE sqlite_master SET name = 'sqlite_autoindex_records_1', sql = NULL"
              " WHERE name = 'records_sha'"});
    } else {
        Exec({"ALTER TABLE records DROP CONSTRAINT records_sha256_key", copy_row});
    }
    const RunResult v = kovtool_library({"verify"});
    EXPECT_EQ(v.exit_code, 1) << v.out << v.err;
    bool doubles = false;
    for (const QJsonObject& p : Problems(v)) {
        EXPECT_EQ(str(p, "status"), "problem");
        if (str(p, "check") == "doubles") {
            doubles = true;
            EXPECT_NE(str(p, "detail").find("is stored 2 times"), std::string::npos) << str(p, "detail");
        }
    }
    EXPECT_TRUE(doubles) << v.out;
}

// A page of an index overwritten: SQLite's integrity check (and its quick check) names it.
TEST(LibraryCatalogueCheckSqlite, ADamagedFileIsAProblem) {
    library_app();
    TempDir dir, card;
    const std::string location = dir.file("library.sqlite");
    for (int i = 0; i < 3; ++i) make_record(card, small_record(calendar_time(2026, 12, 18, 8, i * 10, 0)));
    ASSERT_EQ(run_program({kovtool_path(), "library", "--library", location, "import", card.path()}).exit_code, 0);
    int64_t root = 0, page_size = 0;
    {
        library::SqlConnection c;
        QString error;
        ASSERT_TRUE(c.Open(QString::fromStdString(location), &error));
        QSqlQuery q;
        ASSERT_TRUE(c.Exec(q, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'events_by_record'"), {}, &error));
        ASSERT_TRUE(q.next());
        root = q.value(0).toLongLong();
        ASSERT_TRUE(c.Exec(q, QStringLiteral("PRAGMA page_size"), {}, &error));
        ASSERT_TRUE(q.next());
        page_size = q.value(0).toLongLong();
        ASSERT_TRUE(c.Exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), &error));
    }
    {
        std::fstream f(location, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp((root - 1) * page_size + 8);
        const std::string junk(size_t(page_size - 8), '\x5a');
        f.write(junk.data(), std::streamsize(junk.size()));
    }
    for (const char* check : {"integrity_check", "quick_check"}) {
        std::vector<std::string> argv = {kovtool_path(), "library", "--library", location, "verify"};
        if (std::string(check) == "quick_check") argv.push_back("--quick");
        const RunResult v = run_program(argv);
        EXPECT_EQ(v.exit_code, 1) << v.out << v.err;
        bool named = false;
        for (const QJsonObject& o : json_lines(v.out))
            named = named || (str(o, "check") == check && str(o, "status") == "problem");
        EXPECT_TRUE(named) << check << ": " << v.out << v.err;
    }
}

}  // namespace
}  // namespace kov::test
