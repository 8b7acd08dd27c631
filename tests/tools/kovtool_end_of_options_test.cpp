// "--" ends the options of every kovtool command: a file named "-r.doz" after it is a file, and
// so is "--help"; before it, the same name is refused as an unknown option.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"

namespace kov {
namespace {

// kovtool ARGS run in `folder` (names that begin with '-' are relative), its data folder there.
test::RunResult kovtool_in(const std::string& folder, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/bin/sh", "-c", "cd \"$1\" && shift && KOV_DATA_DIR=\"$PWD/data\" exec \"$0\" \"$@\"",
                                     test::kovtool_path(), folder};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::run_program(argv);
}

std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args) text += (text.empty() ? "" : " ") + a;
    return text;
}

TEST(KovtoolEndOfOptions, EveryCommandTakesTheNamesAfterTheDoubleDashAsFiles) {
    test::TempDir dir;
    SynthOptions o;
    o.seconds = 2;
    o.fps = 5;
    ASSERT_FALSE(test::make_record(dir, o, "-r.doz").empty());
    std::filesystem::create_directory(dir.file("-folder"));
    ASSERT_FALSE(test::make_record(dir, o, "-folder/CONT_261218_083000.doz").empty());
    std::filesystem::create_directory(dir.file("backup"));

    // Each command's options, then "--" and its operands.
    struct Case {
        std::vector<std::string> options, operands;
        std::string made;  // a file the command writes, "" none
    };
    const Case cases[] = {
        {{"frames"}, {"-r.doz"}, ""},
        {{"scan"}, {"-r.doz"}, ""},
        {{"check"}, {"-r.doz"}, ""},
        {{"gsensor"}, {"-r.doz"}, ""},
        {{"events", "--threshold", "50"}, {"-r.doz"}, ""},
        {{"positions", "--kind", "video"}, {"-r.doz"}, ""},
        {{"csv", "--out", "out.csv"}, {"-r.doz"}, "out.csv"},
        {{"h264"}, {"-r.doz", "-o.h264"}, "-o.h264"},
        {{"gpx", "--out", "out.gpx"}, {"-r.doz"}, "out.gpx"},
        {{"clip", "--out", "out.mp4"}, {"-r.doz"}, "out.mp4"},
        {{"detect", "--faces", "--to", "1"}, {"-r.doz"}, ""},
        {{"evidence", "--no-clip", "--out", "pack"}, {"-r.doz"}, "pack/SHA256SUMS"},
        {{"still", "--frame", "0"}, {"-r.doz", "-still.png"}, "-still.png"},
        {{"print", "--frame", "0", "--pdf", "page.pdf"}, {"-r.doz"}, "page.pdf"},
        {{"list"}, {"-folder"}, ""},
        {{"backup", "--out", "backup"}, {"-r.doz"}, "backup/-r.doz"},
        {{"play", "--virtual-audio", "--do", "close"}, {"-r.doz"}, ""},
        {{"synth", "--length", "1"}, {"-new.doz"}, "-new.doz"},
        {{"library", "--library", "lib.sqlite", "import"}, {"-r.doz"}, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.options;
        args.insert(args.end(), c.operands.begin(), c.operands.end());
        SCOPED_TRACE(joined(args));
        const test::RunResult without = kovtool_in(dir.path(), args);
        EXPECT_EQ(without.exit_code, 2) << "a name that begins with '-' is an option\n" << without.err;
        EXPECT_NE(without.err.find("unknown option"), std::string::npos) << without.err;

        args.insert(args.begin() + long(c.options.size()), "--");
        const test::RunResult with = kovtool_in(dir.path(), args);
        EXPECT_EQ(with.exit_code, 0) << with.err;
        if (!c.made.empty()) EXPECT_TRUE(test::file_exists(dir.file(c.made))) << c.made;
    }

    // Nothing after "--" is an option, --help neither; a command that takes no operand refuses it.
    struct Refused {
        std::vector<std::string> args;
        int exit_code;
        std::string message;
    };
    const Refused refused[] = {
        {{"check", "--", "--help"}, 1, "--help"},
        {{"play", "--", "-r.doz", "--do"}, 2, "only one FILE"},
        {{"device", "show", "--card", ".", "--", "--yes"}, 2, "unknown argument '--yes'"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(joined(r.args));
        const test::RunResult run = kovtool_in(dir.path(), r.args);
        EXPECT_EQ(run.exit_code, r.exit_code) << run.err;
        EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("usage:"), std::string::npos) << run.out;
    }
}

}  // namespace
}  // namespace kov
