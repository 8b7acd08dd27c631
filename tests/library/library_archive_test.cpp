// Offloading into the archive: day folders, a clash keeps the other file, the card is only
// read, and verify notices what went missing or changed.
#include <gtest/gtest.h>

#include <sys/stat.h>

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

}  // namespace
}  // namespace kov::test
