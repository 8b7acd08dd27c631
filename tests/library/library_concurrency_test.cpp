// Importers that are killed, importers that run side by side into one catalogue, and readers
// beside them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QSqlQuery>

#include <filesystem>
#include <map>
#include <set>

#include "platform/content_hash.h"
#include "tests/library/library_json.h"

// POSIX leaves this declaration to the program; spawn passes it on so that the child gets the
// test's environment.
extern char** environ;

namespace kov::test {
namespace {

namespace fs = std::filesystem;

constexpr int kRecords = 24;
constexpr int kSeconds = 40;

std::vector<std::string> make_card(const TempDir& card, int seconds = 6) {
    std::vector<std::string> paths;
    for (int i = 0; i < kRecords; ++i)
        paths.push_back(make_record(card, small_record(calendar_time(2026, 12, 18, 8, i, 0), seconds)));
    return paths;
}

// Starts a program with stdout into `out_path`; its process id.
pid_t spawn(const std::vector<std::string>& argv, const std::string& out_path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The pointers refer to the strings in argv, which outlive the call, and the list must end
    // with a null pointer.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns an error number and does not search PATH, so args[0] has to be a usable
    // path to the program.
    EXPECT_EQ(posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

class LibraryConcurrency : public LibraryBackendTest {
protected:
    // Only builds the command line: kovtool_library waits for the program to end, while these
    // tests need it still running.
    std::vector<std::string> import_argv(const std::vector<std::string>& rest) {
        std::vector<std::string> argv = {kovtool_path(), "library", "--library", location_, "import"};
        argv.insert(argv.end(), rest.begin(), rest.end());
        return argv;
    }
};
KOV_LIBRARY_BACKENDS(LibraryConcurrency);

TEST_P(LibraryConcurrency, KilledImportLeavesAConsistentCatalogue) {
    TempDir card, archive;
    const auto paths = make_card(card);
    std::set<std::string> card_hashes;
    for (const auto& p : paths) card_hashes.insert(Sha256OfFile(p).value());

    const std::string out = dir_.file("killed.out");
    const pid_t pid = spawn(import_argv({"--jobs", "2", "--copy-to", archive.path(), card.path()}), out);
    // Killed once a few records are in, while others are being walked and copied.
    for (int i = 0; i < 2000 && lines_of(read_text_file(out)).size() < 3; ++i) usleep(5000);
    kill(pid, SIGKILL);
    int st = 0;
    // Once the child is reaped nothing more is written, so the output is counted again and the
    // catalogue opened only after this.
    waitpid(pid, &st, 0);
    const size_t reported = lines_of(read_text_file(out)).size();
    ASSERT_GE(reported, 3u);
    ASSERT_LT(reported, size_t(kRecords)) << "the import ended before it could be killed";

    // Every record the catalogue holds is whole: its route is all there.
    {
        auto lib = open();
        ASSERT_TRUE(lib);
        std::vector<library::StoredRecord> records;
        QString error;
        ASSERT_TRUE(lib->Records(&records, &error)) << error.toStdString();
        // More records than lines is allowed, as the kill can fall between storing a record and
        // reporting it. Fewer would mean a record was reported before it was stored.
        EXPECT_GE(records.size(), reported);
        for (const auto& r : records) {
            std::vector<library::RoutePoint> route;
            ASSERT_TRUE(lib->Route(r.id, &route, &error));
            // A record of 6 seconds gives one route point a second.
            EXPECT_EQ(route.size(), 6u) << r.path;
            EXPECT_TRUE(card_hashes.count(r.sha256));
        }
    }
    // No partial copy under a record's name: whatever has its final name is a whole record.
    for (const auto& e : fs::recursive_directory_iterator(archive.path())) {
        // Names that begin with a dot are passed over; a partial copy may remain under such a
        // name.
        if (e.is_regular_file() && e.path().filename().string()[0] != '.') {
            EXPECT_TRUE(card_hashes.count(Sha256OfFile(e.path().string()).value())) << e.path();
        }
    }

    // The next import completes the rest.
    const RunResult again = run_program(import_argv({"--copy-to", archive.path(), card.path()}));
    ASSERT_EQ(again.exit_code, 0) << again.err;
    auto lib = open();
    std::vector<library::StoredRecord> records;
    QString error;
    ASSERT_TRUE(lib->Records(&records, &error));
    EXPECT_EQ(records.size(), size_t(kRecords));
    // Holds also for records that were stored before the kill: the second import must leave them
    // with an archive path too.
    for (const auto& r : records) EXPECT_FALSE(r.archive_path.empty()) << r.path;
}

TEST_P(LibraryConcurrency, SideBySideImportersAddEachRecordOnce) {
    TempDir card;
    make_card(card);
    { auto lib = open(); ASSERT_TRUE(lib); }  // made once, as a fleet's server would be
    constexpr int kImporters = 4;
    std::vector<pid_t> pids;
    // Each importer writes to its own file, as a shared one would be truncated by every start and
    // mix their lines.
    for (int i = 0; i < kImporters; ++i)
        pids.push_back(spawn(import_argv({"--jobs", "3", card.path()}),
                             dir_.file("importer" + std::to_string(i) + ".out")));
    int added = 0, known = 0;
    for (int i = 0; i < kImporters; ++i) {
        int st = 0;
        // Waiting first makes sure the importer's output is complete before it is read.
        waitpid(pids[size_t(i)], &st, 0);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "importer " << i;
        for (const QJsonObject& o : json_lines(read_text_file(dir_.file("importer" + std::to_string(i) + ".out")))) {
            if (str(o, "status") == "added") ++added;
            else if (str(o, "status") == "known") ++known;
            else ADD_FAILURE() << str(o, "file") << ": " << str(o, "status") << " " << str(o, "error");
        }
    }
    EXPECT_EQ(added, kRecords);
    // Each importer reports all 24 records, 96 lines in all: 24 added by whichever came first, and
    // 24 * 3 = 72 known.
    EXPECT_EQ(known, kRecords * (kImporters - 1));
    auto lib = open();
    std::vector<library::StoredRecord> records;
    QString error;
    ASSERT_TRUE(lib->Records(&records, &error));
    EXPECT_EQ(records.size(), size_t(kRecords));
    for (const auto& r : records) {
        std::vector<library::RoutePoint> route;
        ASSERT_TRUE(lib->Route(r.id, &route, &error));
        // Two importers both storing the route of one record would show up here as 12 points.
        EXPECT_EQ(route.size(), 6u);
    }
}

// Importers of overlapping folders into a catalogue none of them finds made, while another
// program reads trips and places in a loop: every record once and whole, no failure anywhere,
// and a catalogue that passes its own checks.
TEST_P(LibraryConcurrency, ImportersOfOverlappingFoldersBesideAReaderLoseNothing) {
    TempDir card;
    const auto paths = make_card(card, kSeconds);
    std::map<std::string, std::string> hashes;  // hash -> name
    for (const auto& p : paths) hashes[Sha256OfFile(p).value()] = fs::path(p).filename().string();
    // Three folders holding overlapping thirds of the card, the same files by content.
    TempDir a, b, c;
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string name = fs::path(paths[i]).filename().string();
        if (i < 16) fs::copy_file(paths[i], a.file(name));
        if (i >= 8) fs::copy_file(paths[i], b.file(name));
        if (i % 2 == 0) fs::copy_file(paths[i], c.file(name));
    }
    const std::string stop = dir_.file("stop"), reader_log = dir_.file("reader.log");
    // The reader: trips, places and events until told to stop; one line per failure.
    const pid_t reader = spawn(
        {"/bin/sh", "-c",
         "n=0; while [ ! -e \"$1\" ] || [ $n -lt 1 ]; do n=$((n+1));"
         " for q in trips 'near 0,0 --radius 20000000' events; do"
         "  \"$2\" library --library \"$3\" $q >/dev/null 2>>\"$4\" || echo \"$q failed\" >>\"$4\";"
         " done; done; echo $n",
         "sh", stop, kovtool_path(), location_, reader_log},
        dir_.file("reader.out"));
    const std::vector<std::vector<std::string>> runs = {
        {a.path()}, {b.path()}, {c.path()}, {a.path(), b.path()},
        {card.path()}, {c.path(), a.path()}, {b.path(), card.path()}, {card.path()}};
    std::vector<pid_t> pids;
    for (size_t i = 0; i < runs.size(); ++i) {
        std::vector<std::string> args = {"--jobs", "3"};
        args.insert(args.end(), runs[i].begin(), runs[i].end());
        pids.push_back(spawn(import_argv(args), dir_.file("importer" + std::to_string(i) + ".out")));
    }
    for (size_t i = 0; i < pids.size(); ++i) {
        int st = 0;
        waitpid(pids[i], &st, 0);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "importer " << i;
        for (const QJsonObject& o : json_lines(read_text_file(dir_.file("importer" + std::to_string(i) + ".out"))))
            EXPECT_TRUE(str(o, "status") == "added" || str(o, "status") == "known")
                << str(o, "file") << ": " << str(o, "status") << " " << str(o, "error");
    }
    write_text_file(stop, "");
    int st = 0;
    waitpid(reader, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    const std::string reader_errors = read_text_file(reader_log);
    EXPECT_EQ(reader_errors.find("failed"), std::string::npos) << reader_errors;
    EXPECT_GE(std::atoi(read_text_file(dir_.file("reader.out")).c_str()), 1);

    // The catalogue's own checks (SQLite's integrity check, doubles past the indexes).
    const RunResult v = kovtool_library({"verify"});
    EXPECT_EQ(v.exit_code, 0) << v.out << v.err;
    library::SqlConnection conn;
    QString error;
    ASSERT_TRUE(conn.Open(QString::fromStdString(location_), &error)) << error.toStdString();
    QSqlQuery q;
    if (conn.dialect() == library::Dialect::Sqlite) {
        ASSERT_TRUE(conn.Exec(q, QStringLiteral("PRAGMA integrity_check"), {}, &error)) << error.toStdString();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString().toStdString(), "ok");
    }
    ASSERT_TRUE(conn.Exec(q, QStringLiteral("SELECT sha256, COUNT(*) FROM records %1 GROUP BY sha256")
                                 .arg(conn.dialect() == library::Dialect::Sqlite ? "NOT INDEXED" : ""),
                          {}, &error))
        << error.toStdString();
    std::map<std::string, int> stored;
    while (q.next()) stored[q.value(0).toString().toStdString()] = q.value(1).toInt();
    EXPECT_EQ(stored.size(), hashes.size());
    for (const auto& [hash, name] : hashes) EXPECT_EQ(stored[hash], 1) << name;
    q = QSqlQuery();
    ASSERT_TRUE(conn.Exec(q, QStringLiteral("SELECT COUNT(*) FROM route_points"), {}, &error));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), kRecords * kSeconds);  // every route whole
}

// Another program holding the write lock past the wait: the record fails as "busy", naming the
// library, and goes in once the lock is free.
TEST(LibraryBusy, AWriteLockNotHadInTimeIsNamedBusy) {
    library_app();
    TempDir dir, card;
    const std::string location = dir.file("library.sqlite");
    make_record(card, small_record(calendar_time(2026, 12, 18, 8, 0, 0)));
    const std::vector<std::string> import = {kovtool_path(), "library", "--library", location, "import", card.path()};
    QString error;
    ASSERT_TRUE(library::OpenLibrary(QString::fromStdString(location), &error)) << error.toStdString();
    library::SqlConnection writer;
    ASSERT_TRUE(writer.Open(QString::fromStdString(location), &error)) << error.toStdString();
    ASSERT_TRUE(writer.Begin(&error)) << error.toStdString();
    setenv("KOV_LIBRARY_BUSY_TIMEOUT", "1", 1);
    const RunResult busy = run_program(import);
    unsetenv("KOV_LIBRARY_BUSY_TIMEOUT");
    EXPECT_EQ(busy.exit_code, 1);
    const auto lines = json_lines(busy.out);
    ASSERT_EQ(lines.size(), 1u) << busy.out;
    EXPECT_EQ(str(lines[0], "status"), "failed");
    EXPECT_NE(str(lines[0], "error").find(location + ": the library is busy: another program is writing it"),
              std::string::npos) << str(lines[0], "error");
    writer.Rollback();
    const RunResult after = run_program(import);
    EXPECT_EQ(after.exit_code, 0) << after.err;
    EXPECT_EQ(str(json_lines(after.out).at(0), "status"), "added");
}

}  // namespace
}  // namespace kov::test
