// Import: a record once by its hash, damaged and unreadable files, hostile names and labels,
// and libraries that must be left alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "library/library_schema.h"
#include "tests/library/library_downgrade.h"
#include "tests/library/library_json.h"

namespace kov::test {
namespace {

class LibraryImport : public LibraryBackendTest {};
KOV_LIBRARY_BACKENDS(LibraryImport);

TEST_P(LibraryImport, SecondImportFindsEveryRecordKnown) {
    TempDir card;
    make_record(card, small_record(calendar_time(2026, 12, 18, 8, 0, 0)));
    make_record(card, small_record(calendar_time(2026, 12, 18, 8, 0, 6)));
    const RunResult first = kovtool_library({"import", card.path()});
    ASSERT_EQ(first.exit_code, 0) << first.err;
    // Keyed by file, so the comparison with the second import does not depend on the order of the
    // lines.
    std::map<std::string, std::string> hashes;
    for (const QJsonObject& o : json_lines(first.out)) {
        EXPECT_EQ(str(o, "status"), "added");
        EXPECT_EQ(str(o, "sha256").size(), 64u);
        hashes[str(o, "file")] = str(o, "sha256");
    }
    ASSERT_EQ(hashes.size(), 2u);

    const RunResult again = kovtool_library({"import", card.path()});
    ASSERT_EQ(again.exit_code, 0) << again.err;
    const auto lines = json_lines(again.out);
    ASSERT_EQ(lines.size(), 2u);
    for (const QJsonObject& o : lines) {
        EXPECT_EQ(str(o, "status"), "known");
        // A file the first import did not report gives an empty string here, which cannot equal a
        // hash of 64 digits.
        EXPECT_EQ(str(o, "sha256"), hashes[str(o, "file")]);
    }
    auto lib = open();
    std::vector<library::StoredRecord> records;
    QString error;
    ASSERT_TRUE(lib->Records(&records, &error)) << error.toStdString();
    EXPECT_EQ(records.size(), 2u);
}

// One run takes four inputs: a damaged record, a whole one, a text file with a record's name and a
// path that does not exist. The failures set the exit code to 1 but must not stop the other files
// from being imported.
TEST_P(LibraryImport, DamagedRecordIsKeptUnreadableFileFails) {
    TempDir card;
    SynthOptions damaged = small_record(calendar_time(2026, 12, 18, 9, 0, 0), 8);
    damaged.damaged_block = true;
    const std::string damaged_path = make_record(card, damaged);
    const std::string whole = make_record(card, small_record(calendar_time(2026, 12, 18, 9, 1, 0)));
    write_text_file(card.file("CONT_261218_090200.doz"), "not a record at all");
    // Passed by name beside the folder, since walking the folder could not find a file that was
    // never written.
    const std::string gone = card.file("CONT_261218_099999.doz");

    const RunResult r = kovtool_library({"import", card.path(), gone});
    EXPECT_EQ(r.exit_code, 1);
    std::map<std::string, QJsonObject> by_file;
    for (const QJsonObject& o : json_lines(r.out)) by_file[str(o, "file")] = o;
    // Three files from the folder and the missing one: each input gets its own line, failed or
    // not.
    ASSERT_EQ(by_file.size(), 4u) << r.out;
    EXPECT_EQ(str(by_file[damaged_path], "status"), "damaged");
    EXPECT_EQ(str(by_file[whole], "status"), "added");
    EXPECT_EQ(str(by_file[card.file("CONT_261218_090200.doz")], "status"), "failed");
    EXPECT_FALSE(str(by_file[card.file("CONT_261218_090200.doz")], "error").empty());
    EXPECT_EQ(str(by_file[gone], "status"), "failed");
    EXPECT_NE(r.err.find("CONT_261218_090200.doz"), std::string::npos) << r.err;

    // The damaged record is in the catalogue and gives its trip; the failed ones are not.
    const RunResult trips = kovtool_library({"trips"});
    ASSERT_EQ(trips.exit_code, 0) << trips.err;
    // The paths of all trips joined into one text, so a single search shows whether a file appears
    // in any trip.
    std::string all_records;
    for (const QJsonObject& o : json_lines(trips.out))
        for (const auto& v : o.value("records").toArray()) all_records += v.toString().toStdString() + "\n";
    EXPECT_NE(all_records.find(damaged_path), std::string::npos);
    EXPECT_EQ(all_records.find("090200"), std::string::npos);
}

// The name and the label would each end an SQL string if pasted into a statement. Reading the
// trips back afterwards shows that the tables are still there and both texts came through
// unchanged.
TEST_P(LibraryImport, SqlTextInNamesAndLabelsStaysData) {
    TempDir card;
    const std::string name = "CONT_261218_100000'); DROP TABLE records; --.doz";
    const std::string path = make_record(card, small_record(calendar_time(2026, 12, 18, 10, 0, 0)), name);
    const std::string label = "card' OR '1'='1\"; DELETE FROM sources; --";
    const RunResult r = kovtool_library({"import", "--source", label, path});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto imported = json_lines(r.out);
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_EQ(str(imported[0], "file"), path);

    // The label begins with "card", so asking for "card" alone must find nothing: sources match
    // whole. An unknown source is an empty answer with exit code 0, not an error.
    for (const std::string& source : {label, std::string("card")}) {
        const RunResult trips = kovtool_library({"trips", "--source", source});
        ASSERT_EQ(trips.exit_code, 0) << trips.err;
        const auto lines = json_lines(trips.out);
        if (source == label) {
            ASSERT_EQ(lines.size(), 1u) << trips.out;
            EXPECT_EQ(str(lines[0], "source"), label);
            EXPECT_EQ(lines[0].value("records").toArray().at(0).toString().toStdString(), path);
        } else {
            EXPECT_TRUE(lines.empty()) << "a label that is only a prefix matched: " << trips.out;
        }
    }
}

// A library that cannot be used is named with the reason, and stays as it was.
TEST_P(LibraryImport, NewerSchemaIsRefusedAndLeftAlone) {
    { auto lib = open(); ASSERT_TRUE(lib); }
    {
        // A bare connection changes the version without going through OpenLibrary, and the block
        // ends it before kovtool opens the library.
        library::SqlConnection c;
        QString error;
        ASSERT_TRUE(c.Open(QString::fromStdString(location_), &error)) << error.toStdString();
        ASSERT_TRUE(c.Exec(QStringLiteral("UPDATE kov_library SET value = '99' WHERE key = 'schema_version'"), &error));
    }
    TempDir card;
    make_record(card, small_record(calendar_time(2026, 12, 18, 11, 0, 0)));
    const RunResult r = kovtool_library({"import", card.path()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("newer"), std::string::npos) << r.err;
    // No line for any file: the refusal comes before the first record is read in.
    EXPECT_TRUE(r.out.empty()) << r.out;
    // Looks at the table through a bare connection again, as the library is now refused for its
    // version.
    library::SqlConnection c;
    QString error;
    ASSERT_TRUE(c.Open(QString::fromStdString(location_), &error));
    QSqlQuery q;
    ASSERT_TRUE(c.Exec(q, QStringLiteral("SELECT COUNT(*) FROM records"), {}, &error));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
}

// A catalogue an earlier program wrote (before the trips index held the id, and before paths
// kept their bytes) is brought up to date on open and keeps its records.
TEST_P(LibraryImport, EarlierCatalogueIsUpgradedOnOpen) {
    TempDir card;
    make_record(card, small_record(calendar_time(2026, 12, 18, 12, 0, 0)));
    ASSERT_EQ(kovtool_library({"import", card.path()}).exit_code, 0);
    downgrade_catalogue(location_, 2);
    {
        auto lib = open();
        ASSERT_TRUE(lib);
        EXPECT_EQ(lib->SchemaVersion(), library::kSchemaVersion);
    }
    library::SqlConnection c;
    QString error;
    ASSERT_TRUE(c.Open(QString::fromStdString(location_), &error));
    QSqlQuery q;
    ASSERT_TRUE(c.Exec(q, c.dialect() == library::Dialect::Sqlite
                              ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"
                                               " AND tbl_name = 'records'")
                              : QStringLiteral("SELECT indexname FROM pg_indexes WHERE "
                                               "schemaname = current_schema() AND tablename = 'records'"),
                       {}, &error));
    std::set<std::string> indexes;
    while (q.next()) indexes.insert(q.value(0).toString().toStdString());
    EXPECT_TRUE(indexes.count("records_by_source_start_id"));
    EXPECT_FALSE(indexes.count("records_by_source_start"));
    const RunResult trips = kovtool_library({"trips"});
    ASSERT_EQ(trips.exit_code, 0) << trips.err;
    EXPECT_EQ(json_lines(trips.out).size(), 1u) << trips.out;
    // Events kept before their kind was get it from axis and peak; their duration is not known.
    const auto events = json_lines(kovtool_library({"events"}).out);
    ASSERT_FALSE(events.empty());
    for (const QJsonObject& e : events) {
        EXPECT_FALSE(str(e, "kind").empty());
        EXPECT_TRUE(e.value("duration_ms").isNull());
    }
}

// One file or folder that kovtool must refuse to open as a library.
struct RefusedFile {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything; each puts its
    // file in the folder it is given.
    std::string (*make)(const TempDir& dir);  // returns the library path
    // Text that must appear in the error output, so that each case is refused for its own reason.
    const char* message;
};

TEST(LibraryRefusal, FilesThatAreNoCatalogueStayUnchanged) {
    library_app();
    const RefusedFile cases[] = {
        {"text file", [](const TempDir& d) {
             write_text_file(d.file("notes.sqlite"), "shopping list\n");
             return d.file("notes.sqlite");
         }, "not an SQLite database"},
        {"another program's database", [](const TempDir& d) {
             // A valid SQLite database, so it passes the check on the file format and is refused
             // for the tables it holds. The connection ends with the lambda, before the file's
             // bytes are read for comparison.
             const std::string p = d.file("other.sqlite");
             library::SqlConnection c;
             QString e;
             EXPECT_TRUE(c.Open(QString::fromStdString(p), &e));
             EXPECT_TRUE(c.Exec(QStringLiteral("CREATE TABLE contacts (name TEXT)"), &e));
             return p;
         }, "other tables"},
        {"a folder", [](const TempDir& d) { return d.path(); }, "folder"},
    };
    for (const RefusedFile& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = c.make(dir);
        // A folder has no bytes to compare: its empty vector skips the comparison below.
        const std::vector<uint8_t> before = std::filesystem::is_regular_file(path) ? read_file(path) : std::vector<uint8_t>{};
        const RunResult r = run_program({kovtool_path(), "library", "--library", path, "trips"});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        if (!before.empty()) {
            EXPECT_EQ(read_file(path), before);
        }
        // SQLite keeps its write-ahead log beside the database under this name; finding one would
        // mean the file was opened for more than a look.
        EXPECT_FALSE(file_exists(path + "-wal"));
    }
}

TEST(LibraryRefusal, ServerThatRefusesIsNamedWithoutPassword) {
    library_app();
    // libpq takes a host that begins with a slash as the folder of a Unix socket, so the
    // connection fails without any network or server.
    TempDir dir;
    // No server listens on a socket in an empty folder.
    const std::string uri = "postgresql://kov:s3cret-word@/kov?host=" + dir.path() + "&port=1";
    const RunResult r = run_program({kovtool_path(), "library", "--library", uri, "trips"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("refused"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("s3cret-word"), std::string::npos) << r.err;
    // An option whose value would start another libpq option is refused, not passed on.
    const RunResult injected = run_program({kovtool_path(), "library", "--library",
                                            "postgresql:///kov?host=" + dir.path() +
                                                "&application_name=x%20password=y", "trips"});
    // The %20 decodes to a space, and "x password=y" in a libpq option string would then read as
    // two options. The message must name the option and not say "refused", which shows that no
    // connection was tried.
    EXPECT_EQ(injected.exit_code, 1);
    EXPECT_NE(injected.err.find("application_name"), std::string::npos) << injected.err;
    EXPECT_EQ(injected.err.find("refused"), std::string::npos) << injected.err;
    // Here the password is an option in the query, not part of the user name as above. Searching
    // for its beginning also catches a password that was only partly hidden.
    EXPECT_EQ(library::RedactLocation(QString::fromStdString(
                  "postgresql:///kov?host=/run&password=s3cret-word")).toStdString().find("s3cret"),
              std::string::npos);
}

}  // namespace
}  // namespace kov::test
