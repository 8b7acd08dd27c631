// kovtool check on synthesized records: a whole one, one with a damaged block, one cut short.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/engine/record_bytes.h"
#include "tests/tools/kovtool_run.h"
#include "tools/synth/record_synth.h"

namespace {

using kov::test_bytes::ScratchDir;

using kov::test::kovtool;
using kov::test::ToolRun;

// A failed synthesis fails the test but still returns the path. The report receives the positions
// that tests use to cut or locate data.
std::string synth(const ScratchDir& dir, const std::string& name, kov::SynthOptions o,
                  kov::SynthReport* report) {
    const std::string path = dir.file(name);
    std::string error;
    EXPECT_TRUE(kov::synthesize_record(path, o, &error, report)) << error;
    return path;
}

// The three records share the same options, so each difference in the answers comes from the
// damage or the cut.
TEST(KovtoolCheck, WholeDamagedAndCutRecords) {
    ScratchDir dir;
    kov::SynthOptions o;
    o.seconds = 4;
    o.fps = 10;
    kov::SynthReport whole_rep, damaged_rep, cut_rep;
    const std::string whole = synth(dir, "whole.doz", o, &whole_rep);
    kov::SynthOptions d = o;
    d.damaged_block = true;
    const std::string damaged = synth(dir, "damaged.doz", d, &damaged_rep);
    const std::string cut = synth(dir, "cut.doz", o, &cut_rep);
    // Cut inside the last picture, as a card pulled out while recording leaves it.
    const int64_t last_video = cut_rep.video_positions.back();
    // Keeps 20 bytes from the start of the last video chunk, so that chunk has begun but is not
    // complete.
    ASSERT_EQ(truncate(cut.c_str(), last_video + 20), 0);

    const ToolRun ok = kovtool(dir, "check " + whole);
    EXPECT_EQ(ok.status, 0) << ok.err;
    // Compares the whole line, which fixes the keys, their order and the spacing. 4 seconds at 10
    // pictures a second make 40 pictures, with 4 key pictures among them.
    EXPECT_EQ(ok.out, "{\"file\": \"" + whole + "\", \"ok\": true, \"seconds\": 4, \"pictures\": 40, "
                      "\"damaged\": [], \"cut_at_end\": false, \"key_pictures\": 4, "
                      "\"last_second\": {\"pictures\": 10, \"frame_rate\": 10}, \"problems\": []}\n");

    // One call for all three files gives one line per file in the order of the arguments, and
    // status 1 although the first file is fine.
    const ToolRun all = kovtool(dir, "check " + whole + " " + damaged + " " + cut);
    EXPECT_EQ(all.status, 1);
    std::istringstream lines(all.out);
    std::string l1, l2, l3, rest;
    std::getline(lines, l1);
    std::getline(lines, l2);
    std::getline(lines, l3);
    // A fourth read has to fail, which proves there are exactly three lines.
    EXPECT_FALSE(std::getline(lines, rest));
    // getline drops the line break, so it is put back; the whole record gets the same answer as
    // when checked alone.
    EXPECT_EQ(l1 + "\n", ok.out);
    // The damaged second (2 of 0..3) is one stretch from its overwritten block; its pictures
    // cannot be found without their info chunk.
    const std::string off = std::to_string(damaged_rep.damaged_position);
    EXPECT_NE(l2.find("\"ok\": false"), std::string::npos) << l2;
    // One second of 10 pictures is lost: 40 - 10 = 30.
    EXPECT_NE(l2.find("\"pictures\": 30"), std::string::npos) << l2;
    EXPECT_NE(l2.find("\"damaged\": [{\"offset\": " + off + ", \"length\": "), std::string::npos) << l2;
    EXPECT_NE(l2.find("\"time\": \"2026-12-18 08:30:01\"}], \"cut_at_end\": false, "), std::string::npos)
        << l2;
    // Only the picture cut short is missing: 39 in all and 9 of 10 in the last second. There are
    // still 4 key pictures, so the lost one was not a key picture.
    EXPECT_EQ(l3, "{\"file\": \"" + cut + "\", \"ok\": false, \"seconds\": 4, \"pictures\": 39, "
                  "\"damaged\": [], \"cut_at_end\": true, \"key_pictures\": 4, "
                  "\"last_second\": {\"pictures\": 9, \"frame_rate\": 10}, "
                  "\"problems\": [\"cut_at_end\", \"cut_last_second\"]}");
}

// A missing file still gets its JSON line on stdout, with the reason in words on stderr. Status 1
// means a file is not ok, 2 that no file was given, and asking for help ends with 0.
TEST(KovtoolCheck, UnreadableFilesAndUsage) {
    ScratchDir dir;
    const ToolRun missing = kovtool(dir, "check " + dir.file("none.doz"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "{\"file\": \"" + dir.file("none.doz") + "\", \"ok\": false, "
                           "\"error\": \"cannot be read\"}\n");
    EXPECT_NE(missing.err.find("none.doz: no such file"), std::string::npos) << missing.err;
    EXPECT_EQ(kovtool(dir, "check").status, 2);
    EXPECT_EQ(kovtool(dir, "check --help").status, 0);
}

// Files that are no whole record are not ok, and the answer says what is wrong with them.
TEST(KovtoolCheck, OddFilesSayWhatIsWrong) {
    ScratchDir dir;
    kov::SynthOptions o;
    o.seconds = 4;
    o.fps = 10;
    kov::SynthReport rep;
    // Cut exactly between two pictures of the last second: every chunk left is whole.
    const std::string boundary = synth(dir, "boundary.doz", o, &rep);
    // The new end is where picture 35 starts, so pictures 0 to 34 stay whole. The last second
    // keeps 30 to 34, which is 5 of 10, and cut_at_end stays false because no chunk is broken.
    ASSERT_EQ(truncate(boundary.c_str(), rep.video_positions[35]), 0);

    kov::test_bytes::RecordBytes keyless;
    kov::test_bytes::InfoFields second;
    // The rate matches the three pictures added below, so the second counts as full and the absent
    // key picture is the only problem reported.
    second.frame_rate = 3;
    keyless.info(second);
    for (int i = 0; i < 3; ++i) keyless.video(false, 40);
    ASSERT_TRUE(keyless.write(dir.file("keyless.doz")));
    // Nothing is added to this record before it is written, while the next one gets a little
    // content that forms no chunk; the two must be told apart as empty and no_chunk.
    ASSERT_TRUE(kov::test_bytes::RecordBytes().write(dir.file("empty.doz")));
    kov::test_bytes::RecordBytes one;
    one.append(1);
    ASSERT_TRUE(one.write(dir.file("one.doz")));

    struct Case {
        std::string path, problems, last_second;
    };
    // The last second is null where the file holds no second at all.
    const Case cases[] = {
        {dir.file("empty.doz"), "[\"empty\"]", "null"},
        {dir.file("one.doz"), "[\"no_chunk\"]", "null"},
        {dir.file("keyless.doz"), "[\"no_key_picture\"]", "{\"pictures\": 3, \"frame_rate\": 3}"},
        {boundary, "[\"cut_last_second\"]", "{\"pictures\": 5, \"frame_rate\": 10}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const ToolRun r = kovtool(dir, "check " + c.path);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("\"ok\": false"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\"cut_at_end\": false"), std::string::npos) << r.out;
        // The closing brace is part of the searched text, so the list must hold exactly these
        // problems and be the last key in the line.
        EXPECT_NE(r.out.find("\"last_second\": " + c.last_second + ", \"problems\": " +
                             c.problems + "}"),
                  std::string::npos)
            << r.out;
    }
}

}  // namespace
