// A record cut short or removed by a second thread while the backup copies it or converts it to
// AVI, as a card pulled out of its reader leaves it: no crash, no hang, the record is named as
// failed (a cut one) and the others are written; no broken file is left behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "features/output/avi_converter.h"
#include "features/output/record_copy.h"
#include "tests/support/avi_probe.h"
#include "tests/support/fixtures.h"

namespace kov {
namespace {

using namespace std::chrono_literals;

enum class Pull { CutHalf, CutToNothing, Remove };

struct PullCase {
    const char* name;
    Pull pull;
};

const PullCase kCases[] = {
    {"cut to half", Pull::CutHalf},
    {"cut to nothing", Pull::CutToNothing},
    {"removed", Pull::Remove},
};

// Done on another thread, as the card's reader would, and waited for.
void pull_out(const std::string& path, Pull pull, int64_t size) {
    std::thread t([&] {
        if (pull == Pull::Remove)
            EXPECT_EQ(::unlink(path.c_str()), 0);
        else
            EXPECT_EQ(::truncate(path.c_str(), pull == Pull::CutHalf ? size / 2 : 0), 0);
    });
    t.join();
}

std::vector<std::string> entries_of(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The job on its own thread, bounded: a hang fails instead of blocking the run.
template <class Job>
std::vector<BackupOutcome> run_bounded(Job job) {
    auto done = std::async(std::launch::async, job);
    if (done.wait_for(60s) != std::future_status::ready) {
        ADD_FAILURE() << "the job did not end";
        std::abort();  // its thread still runs over the test's files
    }
    return done.get();
}

TEST(BackupPulledOut, CopyNamesTheCutRecordAndKeepsTheOthers) {
    for (const PullCase& c : kCases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        std::filesystem::create_directories(dir.file("dst"));
        std::vector<std::string> sources;
        std::vector<std::vector<uint8_t>> contents;
        for (int i = 0; i < 3; ++i) {
            // Several copy pieces each (8 MiB), so that the pull falls inside the copy.
            std::vector<uint8_t> bytes(size_t(20u << 20) + size_t(i) * 4099);
            for (size_t k = 0; k < bytes.size(); k += 4096) bytes[k] = uint8_t(k / 4096 + i);
            sources.push_back(dir.file("r" + std::to_string(i) + ".doz"));
            test::write_file(sources.back(), bytes);
            contents.push_back(std::move(bytes));
        }
        test::write_text_file(dir.file("dst/r1.doz"), "an older backup");

        BackupHooks hooks;
        std::string current;
        bool pulled = false;
        hooks.on_file = [&](const std::string& name) { current = name; };
        hooks.on_copied = [&](uint64_t copied, int64_t size) {
            EXPECT_LE(copied, uint64_t(size));
            if (current != "r1.doz" || pulled) return;
            pulled = true;
            pull_out(sources[1], c.pull, size);
        };
        const auto outcomes =
            run_bounded([&] { return CopyRecords(sources, dir.file("dst"), hooks); });
        ASSERT_TRUE(pulled);
        ASSERT_EQ(outcomes.size(), 3u);
        EXPECT_TRUE(outcomes[0].ok) << outcomes[0].error;
        EXPECT_TRUE(outcomes[2].ok) << outcomes[2].error;
        EXPECT_EQ(test::read_file(dir.file("dst/r0.doz")), contents[0]);
        EXPECT_EQ(test::read_file(dir.file("dst/r2.doz")), contents[2]);
        EXPECT_EQ(outcomes[1].source, sources[1]);
        if (c.pull == Pull::Remove) {
            // The open file keeps its data after its name goes: the copy is whole.
            EXPECT_TRUE(outcomes[1].ok) << outcomes[1].error;
            EXPECT_EQ(test::read_file(dir.file("dst/r1.doz")), contents[1]);
        } else {
            EXPECT_FALSE(outcomes[1].ok);
            EXPECT_NE(outcomes[1].error.find("cut short"), std::string::npos) << outcomes[1].error;
            EXPECT_TRUE(test::read_text_file(dir.file("dst/r1.doz")) == "an older backup");
        }
        // No temporary file is left.
        EXPECT_EQ(entries_of(dir.file("dst")),
                  (std::vector<std::string>{"r0.doz", "r1.doz", "r2.doz"}));
    }
}

TEST(BackupPulledOut, ConversionNamesTheCutRecordAndKeepsTheOthers) {
    test::TempDir dir;
    SynthOptions o;
    o.seconds = 3;
    const std::string whole = test::make_record(dir, o, "whole.doz");
    const size_t packets = test::probe_packets(
        ConvertRecordsToAvi({whole}, dir.path(), {}).at(0).dest, 0).size();
    ASSERT_GT(packets, 0u);

    for (const PullCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir.file(std::string("out_") + std::to_string(int(c.pull)));
        std::filesystem::create_directories(out);
        std::vector<std::string> sources;
        for (const char* name : {"a.doz", "b.doz", "c.doz"})
            sources.push_back(test::make_record(dir, o, name));
        test::write_text_file(out + "/b.avi", "an older conversion");

        BackupHooks hooks;
        std::string current;
        bool pulled = false;
        hooks.on_file = [&](const std::string& name) { current = name; };
        hooks.on_progress = [&](uint64_t done, int64_t total) {
            // A third of the way into the second record.
            if (current != "b.avi" || pulled || int64_t(done) * 3 < total) return;
            pulled = true;
            pull_out(sources[1], c.pull, total);
        };
        const auto outcomes =
            run_bounded([&] { return ConvertRecordsToAvi(sources, out, hooks); });
        ASSERT_TRUE(pulled);
        ASSERT_EQ(outcomes.size(), 3u);
        for (size_t i : {0u, 2u}) {
            EXPECT_TRUE(outcomes[i].ok) << outcomes[i].error;
            EXPECT_EQ(test::probe_packets(outcomes[i].dest, 0).size(), packets) << i;
        }
        EXPECT_EQ(outcomes[1].source, sources[1]);
        if (c.pull == Pull::Remove) {
            EXPECT_TRUE(outcomes[1].ok) << outcomes[1].error;
            EXPECT_EQ(test::probe_packets(out + "/b.avi", 0).size(), packets);
        } else {
            EXPECT_FALSE(outcomes[1].ok);
            EXPECT_NE(outcomes[1].error.find("cut short"), std::string::npos) << outcomes[1].error;
            // Compared whole, not printed: a failure here would be a binary AVI file.
            EXPECT_TRUE(test::read_text_file(out + "/b.avi") == "an older conversion");
        }
        EXPECT_EQ(entries_of(out), (std::vector<std::string>{"a.avi", "b.avi", "c.avi"}));
        for (const std::string& s : sources) std::filesystem::remove(s);
    }
}

}  // namespace
}  // namespace kov
