// Offloading into the archive: day folders, a clash keeps the other file, the card is only
// read, and verify notices what went missing or changed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "platform/content_hash.h"
#include "tests/library/library_json.h"

namespace kov::test {
namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> listing(const std::string& dir) {
    std::map<std::string, std::string> out;  // relative path -> hash
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            out[fs::relative(e.path(), dir).string()] = Sha256OfFile(e.path().string()).value_or("");
    return out;
}

class LibraryArchive : public LibraryBackendTest {};
KOV_LIBRARY_BACKENDS(LibraryArchive);

TEST_P(LibraryArchive, CopiesIntoDayFoldersBesideAClashAndVerifies) {
    TempDir card, archive;
    const std::string first = make_record(card, small_record(calendar_time(2026, 12, 18, 8, 0, 0)));
    const std::string second = make_record(card, small_record(calendar_time(2026, 12, 19, 0, 0, 5)));
    const std::string name = fs::path(first).filename().string();
    // Another recording of the same name is in the archive already.
    fs::create_directories(archive.file("2026-12-18"));
    write_text_file(archive.file("2026-12-18/" + name), "an earlier card's recording");
    const auto card_before = listing(card.path());

    const RunResult r = kovtool_library({"import", "--copy-to", archive.path(), card.path()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(listing(card.path()), card_before);  // the card is only read
    const std::string clash_copy = archive.file("2026-12-18/" + fs::path(name).stem().string() + "-2.doz");
    const std::string second_copy = archive.file("2026-12-19/" + fs::path(second).filename().string());
    const auto files = listing(archive.path());
    EXPECT_EQ(read_text_file(archive.file("2026-12-18/" + name)), "an earlier card's recording");
    ASSERT_TRUE(file_exists(clash_copy));
    EXPECT_EQ(Sha256OfFile(clash_copy), Sha256OfFile(first));
    EXPECT_EQ(Sha256OfFile(second_copy), Sha256OfFile(second));
    EXPECT_EQ(files.size(), 3u);  // no temporary file left

    // Trips name the archive's copies; a second offload copies nothing again.
    const auto trips = json_lines(kovtool_library({"trips"}).out);
    ASSERT_EQ(trips.size(), 2u);
    EXPECT_EQ(trips[0].value("records").toArray().at(0).toString().toStdString(), clash_copy);
    const RunResult again = kovtool_library({"import", "--copy-to", archive.path(), card.path()});
    ASSERT_EQ(again.exit_code, 0) << again.err;
    for (const QJsonObject& o : json_lines(again.out)) EXPECT_EQ(str(o, "status"), "known");
    EXPECT_EQ(listing(archive.path()), files);

    // verify: all there, then one changed and one gone.
    EXPECT_EQ(kovtool_library({"verify"}).exit_code, 0);
    write_text_file(clash_copy, "overwritten");
    fs::remove(second_copy);
    const RunResult v = kovtool_library({"verify"});
    EXPECT_EQ(v.exit_code, 1);
    std::map<std::string, std::string> status;
    for (const QJsonObject& o : json_lines(v.out)) status[str(o, "file")] = str(o, "status");
    EXPECT_EQ(status[clash_copy], "changed");
    EXPECT_EQ(status[second_copy], "missing");
}

// Whatever holds a name (a dangling link, a link to itself, a folder, a pipe) keeps it, and the
// copy takes the next number.
TEST_P(LibraryArchive, AnyTakenNameMovesTheCopyOn) {
    TempDir card, archive;
    const std::string record = make_record(card, small_record(calendar_time(2026, 12, 18, 8, 0, 0)));
    const fs::path name = fs::path(record).filename();
    const std::string day = archive.file("2026-12-18");
    fs::create_directories(day);
    auto numbered = [&](int n) {
        return day + "/" + (n == 1 ? name.string()
                                   : name.stem().string() + "-" + std::to_string(n) + name.extension().string());
    };
    fs::create_symlink(archive.file("nowhere"), numbered(1));
    fs::create_symlink(numbered(2), numbered(2));
    fs::create_directory(numbered(3));
    ASSERT_EQ(mkfifo(numbered(4).c_str(), 0644), 0);

    const RunResult r = kovtool_library({"import", "--copy-to", archive.path(), card.path()});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const auto lines = json_lines(r.out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(str(lines[0], "archive"), numbered(5));
    EXPECT_EQ(Sha256OfFile(numbered(5)), Sha256OfFile(record));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(numbered(1))));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(numbered(2))));
    EXPECT_TRUE(fs::is_directory(numbered(3)));
    EXPECT_TRUE(fs::is_fifo(numbered(4)));
}

// The offload run again mends the archive: a copy gone missing or changed is copied again from
// the card, the changed one kept aside under a name that says so.
TEST_P(LibraryArchive, ReimportRepairsMissingAndChangedCopies) {
    TempDir card, archive;
    std::vector<std::string> records;
    for (int i = 0; i < 3; ++i)
        records.push_back(make_record(card, small_record(calendar_time(2026, 12, 18, 8, i * 10, 0))));
    ASSERT_EQ(kovtool_library({"import", "--copy-to", archive.path(), card.path()}).exit_code, 0);
    auto copy_of = [&](size_t i) { return archive.file("2026-12-18/" + fs::path(records[i]).filename().string()); };
    fs::remove(copy_of(0));
    write_text_file(copy_of(1), "changed on the archive disk");
    ASSERT_EQ(kovtool_library({"verify"}).exit_code, 1);

    const RunResult r = kovtool_library({"import", "--copy-to", archive.path(), card.path()});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    std::map<std::string, QJsonObject> by_file;
    for (const QJsonObject& o : json_lines(r.out)) by_file[str(o, "file")] = o;
    EXPECT_EQ(str(by_file[records[0]], "status"), "repaired");
    EXPECT_FALSE(by_file[records[0]].contains("damaged_copy"));
    EXPECT_EQ(str(by_file[records[1]], "status"), "repaired");
    EXPECT_EQ(str(by_file[records[1]], "damaged_copy"), copy_of(1) + ".damaged");
    EXPECT_EQ(str(by_file[records[2]], "status"), "known");
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(Sha256OfFile(copy_of(i)), Sha256OfFile(records[i])) << i;
    EXPECT_EQ(read_text_file(copy_of(1) + ".damaged"), "changed on the archive disk");
    EXPECT_EQ(kovtool_library({"verify"}).exit_code, 0);

    // A second damage of the same copy keeps the first one kept aside too.
    write_text_file(copy_of(1), "changed again");
    const RunResult again = kovtool_library({"import", "--copy-to", archive.path(), card.path()});
    ASSERT_EQ(again.exit_code, 0) << again.err;
    EXPECT_EQ(read_text_file(copy_of(1) + ".damaged"), "changed on the archive disk");
    EXPECT_EQ(read_text_file(copy_of(1) + ".damaged-2"), "changed again");
    EXPECT_EQ(Sha256OfFile(copy_of(1)), Sha256OfFile(records[1]));
}

}  // namespace
}  // namespace kov::test
