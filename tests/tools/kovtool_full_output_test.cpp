// Standard output on a device that takes nothing (/dev/full): every record command exits 1 and
// says why, instead of reporting success with its output lost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fixtures.h"

namespace kov {
namespace {

// kovtool ARGS with standard output sent to `device`.
test::RunResult run_into(const std::string& device, const std::string& args) {
    return test::run_program({"/bin/sh", "-c", test::kovtool_path() + " " + args + " >" + device});
}

TEST(KovtoolFullOutput, EveryCommandReportsTheLostOutput) {
    test::TempDir dir;
    SynthOptions o;
    o.seconds = 3;
    const std::string rec = test::make_record(dir, o);
    ASSERT_FALSE(rec.empty());
    const std::vector<std::string> commands = {
        "frames " + rec,
        "scan " + rec,
        "check " + rec,
        "gsensor " + rec,
        "events " + rec + " --threshold 50",
        "positions " + rec + " --kind video",
        "csv --out - " + rec,
        "h264 " + rec + " -",
        "--help",
    };
    for (const std::string& c : commands) {
        SCOPED_TRACE(c);
        const test::RunResult fine = run_into("/dev/null", c);
        EXPECT_EQ(fine.exit_code, 0) << fine.err;
        const test::RunResult full = run_into("/dev/full", c);
        EXPECT_EQ(full.exit_code, 1);
        EXPECT_NE(full.err.find("standard output: No space left on device"), std::string::npos)
            << full.err;
    }
    // A named output that is a device is written in place (never replaced) and checked too.
    for (const std::string& c : {"csv --out /dev/full " + rec, "h264 " + rec + " /dev/full"}) {
        SCOPED_TRACE(c);
        const test::RunResult full = run_into("/dev/null", c);
        EXPECT_EQ(full.exit_code, 1);
        EXPECT_NE(full.err.find("/dev/full: "), std::string::npos) << full.err;
        EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;
    }
}

}  // namespace
}  // namespace kov
