// kovtool still, print and backup, run as programs: output, exit codes, files written.
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/avi_probe.h"
#include "tests/support/fixtures.h"

namespace kov {
namespace {

// Runs the program with its own path as argv[0] and args after it, and returns its exit code and
// what it printed. In these tests 0 means success, 1 a job that failed, and 2 a command line that
// lacks a required argument.
test::RunResult kovtool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{test::kovtool_path()};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::run_program(argv);
}

TEST(KovtoolOutput, StillSavesPictureKWithNumberedNames) {
    test::TempDir dir;
    SynthOptions o;
    o.seconds = 2;
    const std::string record = test::make_record(dir, o);
    const std::string out = dir.file("k.jpg");
    // Two seconds give 60 pictures, numbered from 0 to 59, so 45 is valid and 60, tried further
    // down, is one too many.
    test::RunResult r = kovtool({"still", record, "--frame", "45", out});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, out + "\n");
    // The same command again must not overwrite k.jpg: the picture goes to the first numbered
    // name, and the program prints the name it really used.
    r = kovtool({"still", record, "--frame", "45", out});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, dir.file("k_000.jpg") + "\n");
    const QImage a(QString::fromStdString(out)), b(QString::fromStdString(dir.file("k_000.jpg")));
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a.size(), QSize(640, 480));
    EXPECT_EQ(a, b);  // the same picture both times

    r = kovtool({"still", record, "--frame", "60", out});  // a record of 60 pictures
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("60 pictures"), std::string::npos) << r.err;
    EXPECT_EQ(kovtool({"still", record, out}).exit_code, 2);
    EXPECT_EQ(kovtool({"still", dir.file("none.doz"), "--frame", "0", out}).exit_code, 1);
}

TEST(KovtoolOutput, PrintWritesThePageOnAPdfPrinter) {
    test::TempDir dir;
    SynthOptions o;
    o.seconds = 1;
    const std::string record = test::make_record(dir, o);
    const std::string pdf = dir.file("page.pdf");
    test::RunResult r = kovtool({"print", record, "--frame", "3", "--pdf", pdf});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // At 600 dpi a width of 5100 is 8.5 inches. The picture is 3600 wide, and 3600 * 480 / 640
    // gives its height of 2700, so the 640 x 480 shape is kept.
    EXPECT_NE(r.out.find("\"dpi\": 600, \"page_width\": 5100, \"picture\": [600, 1457, 3600, "
                         "2700], \"x0\": 650"),
              std::string::npos)
        << r.out;
    // The "-" makes pdftotext write to standard output, where the test can search the page's text.
    const test::RunResult text = test::run_program({"/usr/bin/pdftotext", pdf, "-"});
    EXPECT_NE(text.out.find("640 x 480 PIXEL"), std::string::npos) << text.out;
    r = kovtool({"print", record, "--frame", "3", "--pdf", dir.file("p300.pdf"), "--dpi", "300"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Half the resolution halves each number: 600 becomes 300, 3600 becomes 1800 and 2700 becomes
    // 1350, while 1457 gives 728.5, which is rounded up to 729.
    EXPECT_NE(r.out.find("\"picture\": [300, 729, 1800, 1350]"), std::string::npos) << r.out;
    EXPECT_EQ(kovtool({"print", record, "--frame", "3", "--pdf", dir.file("no/dir/p.pdf")})
                  .exit_code,
              1);
    EXPECT_EQ(kovtool({"print", record, "--frame", "3"}).exit_code, 2);
}

TEST(KovtoolOutput, BackupPrintsOneLinePerRecord) {
    test::TempDir dir;
    SynthOptions o;
    o.seconds = 1;
    const std::string a = test::make_record(dir, o, "a.doz");
    std::filesystem::create_directories(dir.file("out"));
    test::RunResult r = kovtool({"backup", "--out", dir.file("out"), a, dir.file("gone.doz")});
    // One failed record is enough for exit code 1, even though a.doz was copied.
    EXPECT_EQ(r.exit_code, 1);
    // The lines follow the order of the arguments, and a failed record still names the destination
    // it would have had.
    EXPECT_EQ(r.out, "{\"source\": \"" + a + "\", \"dest\": \"" + dir.file("out/a.doz") +
                         "\", \"ok\": true, \"error\": \"\"}\n{\"source\": \"" +
                         dir.file("gone.doz") + "\", \"dest\": \"" + dir.file("out/gone.doz") +
                         "\", \"ok\": false, \"error\": \"no such file\"}\n");
    EXPECT_EQ(test::read_file(dir.file("out/a.doz")), test::read_file(a));

    // The conversion swaps the extension, so a.avi lands beside the a.doz copied above.
    r = kovtool({"backup", "--avi", "--out", dir.file("out"), a});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("\"dest\": \"" + dir.file("out/a.avi") + "\", \"ok\": true"),
              std::string::npos);
    EXPECT_EQ(test::probe_streams(dir.file("out/a.avi")).size(), 3u);
    EXPECT_EQ(kovtool({"backup", a}).exit_code, 2);
    EXPECT_EQ(kovtool({"backup", "--out", dir.file("nope"), a}).exit_code, 1);
}

}  // namespace
}  // namespace kov
