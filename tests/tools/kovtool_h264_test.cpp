// kovtool h264: the record's video chunks as a raw H.264 stream that another decoder reads.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/fixtures.h"

namespace kov {
namespace {

// Runs kovtool h264 on short synthesized records: once for a good record, then for a missing
// input, an output folder that does not exist and a left-out output name. The good stream goes to
// ffprobe, so the count of decoded frames comes from another program and not only from what
// kovtool prints.
TEST(KovtoolH264, WritesEveryPictureAsAStreamFfprobeDecodes) {
    test::TempDir dir;
    SynthOptions o;
    o.seconds = 2;
    o.fps = 10;
    o.width = 1280;
    o.height = 1024;
    const std::string rec = test::make_record(dir, o);
    ASSERT_FALSE(rec.empty());
    const std::string out = dir.file("video.h264");
    const test::RunResult r = test::run_program({test::kovtool_path(), "h264", rec, out});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // 2 s at 10 pictures per second make 20.
    EXPECT_NE(r.out.find("\"frames\": 20"), std::string::npos) << r.out;

    const test::RunResult probe = test::run_program(
        {"/usr/bin/ffprobe", "-v", "error", "-f", "h264", "-count_frames", "-show_entries",
         "stream=width,height,nb_read_frames", "-of", "csv=p=0", out});
    // The checks on kovtool itself come first, so a machine without ffprobe loses only the
    // decoding part.
    if (probe.exit_code == -1) GTEST_SKIP() << "no ffprobe";
    EXPECT_EQ(probe.out, "1280,1024,20\n");
}

TEST(KovtoolH264, ReportsUnusableInputAndOutput) {
    test::TempDir dir;
    const test::RunResult missing =
        test::run_program({test::kovtool_path(), "h264", dir.file("none.doz"), dir.file("o.h264")});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_NE(missing.err.find("none.doz"), std::string::npos) << missing.err;

    SynthOptions o;
    o.seconds = 1;
    o.fps = 5;
    const std::string rec = test::make_record(dir, o);
    const test::RunResult unwritable =
        test::run_program({test::kovtool_path(), "h264", rec, dir.file("no/such/folder/o.h264")});
    EXPECT_EQ(unwritable.exit_code, 1);
    EXPECT_NE(unwritable.err.find("cannot be written"), std::string::npos) << unwritable.err;

    // A left-out output name is a usage error, 2; the failures above give 1.
    EXPECT_EQ(test::run_program({test::kovtool_path(), "h264", rec}).exit_code, 2);
}

}  // namespace
}  // namespace kov
