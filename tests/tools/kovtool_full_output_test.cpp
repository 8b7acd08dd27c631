// Standard output on a device that takes nothing (/dev/full): every record command exits 1 and
// says why (the reason the failing write gave), instead of reporting success with its output
// lost; an import says that its records are in the catalogue all the same.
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
    const std::string library = "library --library " + dir.file("lib.sqlite") + " ";
    ASSERT_EQ(run_into("/dev/null", library + "import " + rec).exit_code, 0);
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
        library + "import " + rec,
        library + "verify",
        library + "trips",
        library + "near 37.5759,126.9768 --radius 100000",
        library + "events",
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
    // The import's report is lost, the import is not: the message says so, and the records are
    // there.
    const std::string other = test::make_record(dir, [] {
        SynthOptions later;
        later.seconds = 3;
        later.start.minute = 40;
        return later;
    }());
    const test::RunResult full = run_into("/dev/full", library + "import " + other + " " + dir.file("none.doz"));
    EXPECT_EQ(full.exit_code, 1) << "the report is lost";
    EXPECT_NE(full.err.find("standard output: No space left on device"), std::string::npos) << full.err;
    EXPECT_NE(full.err.find("the import itself was done: 1 of 2 records are in the catalogue (1 added, 1 not found)"),
              std::string::npos) << full.err;
    const test::RunResult trips = test::kovtool({"library", "--library", dir.file("lib.sqlite"), "trips", "--gap", "1"});
    EXPECT_NE(trips.out.find(other), std::string::npos) << trips.out;
    const test::RunResult again = run_into("/dev/full", library + "import " + rec + " " + other);
    EXPECT_NE(again.err.find("the import itself went through: all 2 records are in the catalogue (2 known)"),
              std::string::npos) << again.err;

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
