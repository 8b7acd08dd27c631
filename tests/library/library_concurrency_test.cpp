// Importers that are killed, and importers that run side by side into one catalogue.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "platform/content_hash.h"
#include "tests/library/library_json.h"

// POSIX leaves this declaration to the program; spawn passes it on so that the child gets the
// test's environment.
extern char** environ;

namespace kov::test {
namespace {

namespace fs = std::filesystem;

// Enough that an import can be killed after three records and before the last. It also serves as
// the minute in make_card, so it must stay at 60 or below.
constexpr int kRecords = 24;

// Start times one minute apart make the records differ, so each has a hash of its own and counts
// once in the catalogue.
std::vector<std::string> make_card(const TempDir& card) {
    std::vector<std::string> paths;
    for (int i = 0; i < kRecords; ++i)
        paths.push_back(make_record(card, small_record(calendar_time(2026, 12, 18, 8, i, 0), 6)));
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

}  // namespace
}  // namespace kov::test
