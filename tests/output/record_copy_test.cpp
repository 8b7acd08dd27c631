/*
 * Runs the backup copy job on real files in a temporary folder and checks both the returned
 * outcomes and what is left on disk. CopyRecords gives one outcome per source in the order of the
 * list, so a failed or cancelled record keeps its place. The hooks run inside the call, which lets
 * the tests log their order and raise a stop from within. CopyFileIfAbsent is held to the opposite
 * rule on existing files: it leaves them as they are.
 */
#include "features/output/record_copy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"

namespace kov {
namespace {

// cmp exits with 0 only for identical files; a difference gives 1 and a file it cannot open gives
// 2, so a missing file also counts as not the same.
bool same_bytes(const std::string& a, const std::string& b) {
    return test::run_program({"/usr/bin/cmp", "-s", a, b}).exit_code == 0;
}

// Byte i is seed + 7i modulo 256, so seed 3 gives 3, 10, 17 and so on. Two different seeds differ
// at every position, so a mix-up between records shows even at equal sizes.
std::vector<uint8_t> bytes_of(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 7);
    return v;
}

TEST(RecordCopy, CopiesEveryRecordReplacingOlderCopiesAndReportsBeforeEach) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.file("src"));
    std::filesystem::create_directories(dir.file("dst"));
    std::vector<std::string> sources;
    for (int i = 0; i < 3; ++i) {
        sources.push_back(dir.file("src/r" + std::to_string(i) + ".doz"));
        // Sizes 100000, 104097 and 108194 with seeds 0, 1 and 2: no two records match in length or
        // content.
        test::write_file(sources.back(), bytes_of(size_t(100000 + i * 4097), uint8_t(i)));
    }
    test::write_text_file(dir.file("dst/r1.doz"), "an older backup of another size");

    std::vector<std::string> events;
    BackupHooks hooks;
    hooks.on_file = [&](const std::string& name) { events.push_back("file " + name); };
    hooks.on_progress = [&](uint64_t done, int64_t total) {
        // Each report comes before its file is copied.
        const std::string dest = dir.file("dst/r" + std::to_string(done - 1) + ".doz");
        // done counts from 1, so done - 1 is the record's index. r1.doz already exists here as the
        // older backup, so existence alone would wrongly mark it as copied; the bytes decide.
        const bool copied = test::file_exists(dest) && same_bytes(dest, sources[done - 1]);
        events.push_back(std::to_string(done) + "/" + std::to_string(total) +
                         (copied ? " already" : ""));
    };
    const auto outcomes = CopyRecords(sources, dir.file("dst"), hooks);
    ASSERT_EQ(outcomes.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(outcomes[i].ok) << outcomes[i].error;
        EXPECT_EQ(outcomes[i].dest, dir.file("dst/r" + std::to_string(i) + ".doz"));
        EXPECT_TRUE(same_bytes(sources[i], outcomes[i].dest)) << i;
    }
    EXPECT_EQ(events, (std::vector<std::string>{"file r0.doz", "1/3", "file r1.doz", "2/3",
                                                "file r2.doz", "3/3"}));
    // No temporary file is left in the folder.
    size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.file("dst"))) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 3u);
}

TEST(RecordCopy, OwnFolderMissingAndUnreadableRecordsAreReportedOthersCopied) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.file("dst"));
    const std::string own = dir.file("dst/own.doz");
    test::write_file(own, bytes_of(5000, 3));
    const std::string good = dir.file("good.doz");
    test::write_file(good, bytes_of(7000, 9));
    std::filesystem::create_directories(dir.file("folder.doz"));
    test::write_text_file(dir.file("dst/folder.doz"), "older backup");

    // The three failing sources come before the good one, so the last outcome proves that a
    // failure does not end the job.
    const auto outcomes = CopyRecords(
        {own, dir.file("missing.doz"), dir.file("folder.doz"), good}, dir.file("dst"), {});
    ASSERT_EQ(outcomes.size(), 4u);
    EXPECT_FALSE(outcomes[0].ok);
    EXPECT_NE(outcomes[0].error.find("own folder"), std::string::npos) << outcomes[0].error;
    // Source and destination are the same file here; opening it for writing would have emptied the
    // only copy.
    EXPECT_EQ(test::read_file(own), bytes_of(5000, 3));  // the record itself is intact
    EXPECT_FALSE(outcomes[1].ok);
    EXPECT_EQ(outcomes[1].error, "no such file");
    EXPECT_FALSE(outcomes[2].ok);
    EXPECT_FALSE(outcomes[2].error.empty());
    EXPECT_EQ(test::read_text_file(dir.file("dst/folder.doz")), "older backup");
    EXPECT_TRUE(outcomes[3].ok);
    EXPECT_TRUE(same_bytes(good, dir.file("dst/good.doz")));

    const auto none = CopyRecords({good}, dir.file("no/such/folder"), {});
    ASSERT_EQ(none.size(), 1u);
    EXPECT_FALSE(none[0].ok);
    EXPECT_NE(none[0].error.find("folder"), std::string::npos) << none[0].error;
}

TEST(RecordCopy, StopEndsTheJobAfterTheCurrentRecord) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.file("dst"));
    const std::string a = dir.file("a.doz"), b = dir.file("b.doz");
    test::write_file(a, bytes_of(100, 1));
    test::write_file(b, bytes_of(100, 2));
    bool stop = false;
    BackupHooks hooks;
    // The stop is raised while a is being reported, before its copy starts. a is still finished,
    // and the request takes effect before b.
    hooks.on_progress = [&](uint64_t, int64_t) { stop = true; };
    hooks.stop_requested = [&] { return stop; };
    const auto outcomes = CopyRecords({a, b}, dir.file("dst"), hooks);
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_TRUE(outcomes[0].ok);
    EXPECT_TRUE(outcomes[1].cancelled);
    EXPECT_FALSE(test::file_exists(dir.file("dst/b.doz")));
}

TEST(RecordCopy, ProgramFilesGoAlongWithoutReplacing) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.file("dst"));
    test::write_text_file(dir.file("kov_lang.ini"), "[English]\n");
    test::write_text_file(dir.file("dst/kov_lang.ini"), "the user's own");
    // False means nothing was copied, whether the name is taken or, as below, the source is
    // missing. The third argument names the copy.
    EXPECT_FALSE(CopyFileIfAbsent(dir.file("kov_lang.ini"), dir.file("dst"), "kov_lang.ini"));
    EXPECT_EQ(test::read_text_file(dir.file("dst/kov_lang.ini")), "the user's own");
    EXPECT_TRUE(CopyFileIfAbsent(dir.file("kov_lang.ini"), dir.file("dst"), "copy.ini"));
    EXPECT_EQ(test::read_text_file(dir.file("dst/copy.ini")), "[English]\n");
    EXPECT_FALSE(CopyFileIfAbsent(dir.file("missing"), dir.file("dst"), "m"));
    EXPECT_FALSE(test::file_exists(dir.file("dst/m")));
}

}  // namespace
}  // namespace kov
