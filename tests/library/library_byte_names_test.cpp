// Record names that are not UTF-8 (a stray 0xFF; the recorders' own EUC-KR) stay byte for byte
// from the file system into the catalogue and back out to every command.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/content_hash.h"
#include "tests/library/library_json.h"

namespace kov::test {
namespace {

namespace fs = std::filesystem;

class LibraryByteNames : public LibraryBackendTest {};
KOV_LIBRARY_BACKENDS(LibraryByteNames);

// The JSON string `key` of a line, its bytes as printed (a JSON reader would replace them).
std::string raw_value(const std::string& line, const std::string& key) {
    const std::string head = "\"" + key + "\": \"";
    const size_t at = line.find(head);
    if (at == std::string::npos) return {};
    const size_t from = at + head.size();
    return line.substr(from, line.find('"', from) - from);
}

TEST_P(LibraryByteNames, NamesThatAreNotUtf8ComeBackExactly) {
    TempDir card, archive;
    const std::string names[] = {"bad\xff.doz", "\xb1\xe2\xb7\xcf_0001.doz"};  // EUC-KR
    std::vector<std::string> paths;
    for (int i = 0; i < 2; ++i)
        paths.push_back(make_record(card, small_record(calendar_time(2026, 12, 18, 9, i * 10, 0)), names[i]));
    ASSERT_TRUE(fs::exists(paths[1]));

    // Indexed in place first: the catalogue keeps the card's own names.
    const RunResult indexed = kovtool_library({"import", card.path()});
    ASSERT_EQ(indexed.exit_code, 0) << indexed.out << indexed.err;
    {
        auto lib = open();
        std::vector<library::StoredRecord> records;
        QString error;
        ASSERT_TRUE(lib->Records(&records, &error)) << error.toStdString();
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].path, paths[0]);
        EXPECT_EQ(records[1].path, paths[1]);
    }
    EXPECT_EQ(kovtool_library({"verify"}).exit_code, 0);

    // Offloaded: the archive's copies have the same bytes in their names.
    const RunResult copied = kovtool_library({"import", "--copy-to", archive.path(), card.path()});
    ASSERT_EQ(copied.exit_code, 0) << copied.out << copied.err;
    const std::string copies[] = {archive.file("2026-12-18/" + names[0]),
                                  archive.file("2026-12-18/" + names[1])};
    for (const std::string& c : copies) EXPECT_TRUE(fs::exists(c)) << c;
    const RunResult v = kovtool_library({"verify"});
    EXPECT_EQ(v.exit_code, 0) << v.out;
    for (const std::string& c : copies) EXPECT_NE(v.out.find(c), std::string::npos) << v.out;

    // Trips, places and events name files that open.
    const auto trips = lines_of(kovtool_library({"trips", "--gap", "3600"}).out);
    ASSERT_EQ(trips.size(), 1u);
    for (const std::string& c : copies) EXPECT_NE(trips[0].find("\"" + c + "\""), std::string::npos) << trips[0];
    const auto passes = lines_of(kovtool_library({"near", "0,0", "--radius", "20000000"}).out);
    ASSERT_FALSE(passes.empty());
    for (const std::string& line : passes) {
        const std::string record = raw_value(line, "record");
        EXPECT_TRUE(record == copies[0] || record == copies[1]) << line;
    }
    // The evidence pack opens the record by the name trips gave.
    TempDir pack;
    const RunResult e = run_program({kovtool_path(), "evidence", "--out", pack.file("p"), "--no-clip", copies[0]});
    EXPECT_EQ(e.exit_code, 0) << e.err;
    EXPECT_EQ(Sha256OfFile(pack.file("p/records/" + names[0])), Sha256OfFile(paths[0]));
}

}  // namespace
}  // namespace kov::test
