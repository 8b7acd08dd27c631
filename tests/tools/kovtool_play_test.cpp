// kovtool play, run as a program: the JSON lines, the commands, the dumped picture and the exit
// codes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"

namespace kov {
namespace {

// Drives kovtool play with scripts of commands and judges it by the JSON lines it prints, its
// standard error and its exit code. A test makes a record through the fixture, which keeps the
// synthesizer's report, then runs the program and splits its output into lines, from which field()
// reads single numbers. The report is the yardstick for positions and timestamps, so the record
// has to be made before the report is read. Lines are told apart by the keys they hold.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The integer after "key": in a line, or INT64_MIN when the key is absent.
long long field(const std::string& line, const std::string& key) {
    const auto at = line.find("\"" + key + "\": ");
    if (at == std::string::npos) return INT64_MIN;
    // The 4 covers the two quotes, the colon and the space around the key, so the text starts at
    // the number; stoll stops at the comma or brace after it. A null value would make it throw.
    return std::stoll(line.substr(at + key.size() + 4));
}

// gtest builds a new fixture for each test, so records and reports are not shared between tests.
struct KovtoolPlay : ::testing::Test {
    test::RunResult play(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {test::kovtool_path(), "play"};
        argv.insert(argv.end(), args.begin(), args.end());
        return test::run_program(argv);
    }
    // Overwrites report, which then describes the latest record made.
    std::string record(int seconds = 3) {
        SynthOptions o;
        o.seconds = seconds;
        return test::make_record(dir, o, &report);
    }
    test::TempDir dir;
    SynthReport report;
};

TEST_F(KovtoolPlay, CommandsAndPicturesAreOneJsonObjectPerLine) {
    const std::string path = record();
    // Each step waits for its picture (a loaded machine may take longer than any fixed time),
    // and a last wait shows that nothing more comes.
    const auto r = play({path, "--virtual-audio", "--do",
                         "play 6; wait-pictures 1; play 7; wait-pictures 1; play 7; wait-pictures 1; wait 100; "
                         "pause; close"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> cmds, pictures, decoders;
    for (const auto& l : lines(r.out)) {
        ASSERT_TRUE(l.size() > 2 && l.front() == '{' && l.back() == '}') << l;
        if (l.find("\"decoder\"") != std::string::npos) decoders.push_back(l);
        else (l.find("\"cmd\"") != std::string::npos ? cmds : pictures).push_back(l);
    }
    // The decoder comes first, once the record is open.
    ASSERT_EQ(decoders.size(), 1u);
    EXPECT_EQ(lines(r.out).front(), decoders[0]);
    ASSERT_EQ(cmds.size(), 9u);
    EXPECT_EQ(cmds[0], "{\"cmd\": \"play 6\", \"wall_ms\": " +
                           std::to_string(field(cmds[0], "wall_ms")) + ", \"state\": 6}");
    EXPECT_EQ(field(cmds[2], "state"), 7);
    EXPECT_EQ(field(cmds[7], "state"), 1);
    EXPECT_EQ(field(cmds[8], "state"), 0);  // closed: no source
    // The first picture, then each step the next one.
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_EQ(field(pictures[0], "chunk_position"), report.video_positions[0] + 4);
    EXPECT_EQ(field(pictures[1], "chunk_position"), report.video_positions[1] + 4);
    EXPECT_EQ(field(pictures[2], "chunk_position"), report.video_positions[2] + 4);
    EXPECT_EQ(field(pictures[2], "index"), 2);
    EXPECT_EQ(field(pictures[0], "info_position"), report.info_positions[0]);
    EXPECT_EQ(field(pictures[2], "timestamp"), report.info_timestamps[0] + 66);
    EXPECT_EQ(field(pictures[0], "width"), 640);
    EXPECT_EQ(field(pictures[0], "height"), 480);
    EXPECT_NE(field(pictures[0], "clock"), INT64_MIN);
    EXPECT_GE(field(pictures[2], "wall_ms"), field(pictures[1], "wall_ms"));
}

TEST_F(KovtoolPlay, DefaultRunPlaysForwardAndDumpsAPicture) {
    const std::string path = record(2);
    const std::string bmp = dir.file("frame.bmp");
    // Every picture of the record, however long the machine takes for them.
    const std::string all = "play 3; state0; wait-shown " + std::to_string(report.video_positions.size()) + "; close";
    const auto r = play({path, "--virtual-audio", "--do", all, "--dump-frame", "5", bmp});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    size_t pictures = 0;
    for (const auto& l : lines(r.out)) pictures += l.find("\"timestamp\"") != std::string::npos;
    EXPECT_EQ(pictures, report.video_positions.size());
    const auto bytes = test::read_file(bmp);
    ASSERT_EQ(bytes.size(), 54u + 640u * 480u * 3u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(test::le32(bytes, 18), 640u);
    EXPECT_EQ(test::le32(bytes, 22), 480u);
    EXPECT_EQ(test::le16(bytes, 28), 24u);
}

// The decoder line names the decoder and why; a device that fails mid-record (the stand-in of
// the test hook) goes on in software and every picture of the record is still presented, the
// same ones as in software alone.
TEST_F(KovtoolPlay, SaysWhichDecoderAndFallsBackWithoutLosingAPicture) {
    const std::string path = record(2);
    const std::string script =
        "play 3; state0; wait-shown " + std::to_string(report.video_positions.size()) + "; close";
    auto run = [&](const std::vector<std::string>& env, const std::vector<std::string>& args,
                   std::vector<std::string>* decoders, std::vector<long long>* timestamps) {
        std::vector<std::string> argv = {"/usr/bin/env", "-u", "KOV_HWDEC", "-u", "KOV_HWDEC_TEST"};
        argv.insert(argv.end(), env.begin(), env.end());
        argv.insert(argv.end(), {test::kovtool_path(), "play", path, "--virtual-audio", "--do", script});
        argv.insert(argv.end(), args.begin(), args.end());
        const auto r = test::run_program(argv);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        for (const auto& l : lines(r.out)) {
            if (l.find("\"decoder\"") != std::string::npos) decoders->push_back(l);
            if (l.find("\"timestamp\"") != std::string::npos) timestamps->push_back(field(l, "timestamp"));
        }
    };
    std::vector<std::string> software_decoders;
    std::vector<long long> software;
    run({}, {"--hwdec", "no"}, &software_decoders, &software);
    ASSERT_EQ(software.size(), report.video_positions.size());
    ASSERT_EQ(software_decoders.size(), 1u);
    EXPECT_NE(software_decoders[0].find("\"software\", \"reason\": \"hardware decoding is off"),
              std::string::npos) << software_decoders[0];

    struct Case {
        const char* what;
        std::vector<std::string> env, args;
        std::vector<std::string> decoders;  // what each decoder line holds, in order
    };
    const Case cases[] = {
        {"off through the environment", {"KOV_HWDEC=no"}, {}, {"\"software\", \"reason\": \"hardware decoding is off"}},
        {"a device that does not open", {"KOV_VAAPI_DEVICE=/dev/null"}, {"--hwdec", "vaapi"},
         {"\"software\", \"reason\": \"VA-API device /dev/null could not be opened"}},
        {"a working device", {"KOV_HWDEC_TEST=stand-in"}, {}, {"\"vaapi\""}},
        {"a device failing mid-record", {"KOV_HWDEC_TEST=stand-in-fails-at=7"}, {"--hwdec", "auto"},
         {"\"vaapi\"", "\"software\", \"reason\": \"VA-API failed (test hook: the copy of picture 7 failed)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> decoders;
        std::vector<long long> timestamps;
        run(c.env, c.args, &decoders, &timestamps);
        EXPECT_EQ(timestamps, software);
        ASSERT_EQ(decoders.size(), c.decoders.size());
        for (size_t i = 0; i < decoders.size(); ++i)
            EXPECT_NE(decoders[i].find("{\"decoder\": " + c.decoders[i]), std::string::npos) << decoders[i];
    }
}

TEST_F(KovtoolPlay, BadInputAndUsage) {
    const std::string path = record(1);
    // Files that open but hold no picture: nothing to play is no success.
    test::write_file(dir.file("empty.doz"), {});
    test::write_file(dir.file("noise.doz"), std::vector<uint8_t>(5000, 0x5a));
    struct Case { std::vector<std::string> args; int exit; std::string err; };
    const Case cases[] = {
        {{dir.file("missing.doz")}, 1, "missing.doz"},
        {{dir.file("empty.doz")}, 1, "empty.doz: no pictures in the record"},
        {{dir.file("noise.doz"), "--virtual-audio"}, 1, "noise.doz: no pictures in the record"},
        {{}, 2, "no FILE"},
        {{path, "--do", "jump 3"}, 2, "unknown command"},
        {{path, "--do", "speed 3"}, 2, "speed CODE"},
        {{path, "--do", "play"}, 2, "needs a number"},
        {{path, "--do", "wait-shown -1"}, 2, "wait-shown N must not be negative"},
        {{path, "--bogus"}, 2, "unknown option"},
        {{path, "--hwdec", "yes"}, 2, "--hwdec: auto, vaapi or no"},
        {{path, "--hwdec"}, 2, "--hwdec needs"},
        {{path, "--virtual-audio", "--do", "play 6; wait 200; close", "--dump-frame", "50", dir.file("x.bmp")}, 1,
         "fewer than 51 pictures"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const auto r = play(c.args);
        EXPECT_EQ(r.exit_code, c.exit);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    const auto bad_env = test::run_program({"/usr/bin/env", "KOV_HWDEC=gpu", test::kovtool_path(), "play", path});
    EXPECT_EQ(bad_env.exit_code, 2);
    EXPECT_NE(bad_env.err.find("KOV_HWDEC"), std::string::npos) << bad_env.err;
    const auto help = play({"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("--dump-frame"), std::string::npos);
}

}  // namespace
}  // namespace kov

namespace kov {
namespace {

// The pictures each script shows, by their place in the frame position list, on a 3-second
// record at 30 pictures per second (key pictures at 0, 30 and 60).
TEST_F(KovtoolPlay, EveryScriptShowsExactlyItsPictures) {
    const std::string path = record(3);
    // The record has 3 x 30 = 90 pictures, so indices run from 0 to 89. "play 8" steps back and
    // "play 7" forward; stepping forward at 89 shows 89 again, and "seek-picture 500" also ends at
    // 89.
    struct Case {
        const char* script;
        std::vector<long long> indices;  // the first ones shown, in order
    };
    // Each step waits for its picture, so a loaded machine cannot merge or reorder them.
    const Case cases[] = {
        {"play 6; wait-pictures 1; play 7; wait-pictures 1; play 7; wait-pictures 1; play 8; "
         "wait-pictures 1",
         {0, 1, 2, 1}},
        {"seek-picture 31; wait-pictures 1; play 8; wait-pictures 1; play 8; wait-pictures 1; "
         "play 8; wait-pictures 1",
         {31, 30, 29, 28}},
        {"play 5; wait-pictures 1; play 8; wait-pictures 1; play 7; wait-pictures 1; play 7; "
         "wait-pictures 1",
         {89, 88, 89, 89}},
        {"seek-picture 45; wait-pictures 1; pause; play 3; wait-pictures 2; pause", {45, 46, 47}},
        // Backward at 1x (at 4x a loaded machine may leave pictures out, as it should).
        {"seek-picture 40; wait-pictures 1; play 4; wait-pictures 4; pause", {40, 39, 38, 37, 36}},
        {"seek-picture 500; wait-pictures 1", {89}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const auto r = play({path, "--virtual-audio", "--do", std::string(c.script) + "; close"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        std::vector<long long> shown;
        for (const auto& l : lines(r.out))
            if (l.find("\"index\"") != std::string::npos) shown.push_back(field(l, "index"));
        // More pictures may come out before a pause takes hold, so only a minimum is asked for.
        ASSERT_GE(shown.size(), c.indices.size());
        // Cuts off the extra pictures. Without the check above, a short list would be filled up
        // with zeros, which look like picture 0.
        shown.resize(c.indices.size());
        EXPECT_EQ(shown, c.indices);
    }
    // A negative picture is a usage error.
    EXPECT_EQ(play({path, "--do", "seek-picture -1"}).exit_code, 2);
}

}  // namespace
}  // namespace kov
