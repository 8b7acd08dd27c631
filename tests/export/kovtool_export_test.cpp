// The export commands as a user runs them: output, exit status and messages, the burnt-in clip
// read back with ffmpeg, and Ctrl-C leaving no file.
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <sstream>

#include "tests/support/fixtures.h"

// These tests run the kovtool program as a child process on synthetic records written into a fresh
// TempDir, then judge its exit status, its output and the files left in that folder. options()
// fixes the picture rate and start time of the records, so that the expected times and picture
// numbers can be worked out by hand. Most runs go through test::kovtool, which hands back the
// finished result. The Ctrl-C test spawns the process itself with this environment, because it
// needs the process id while the export is still running.
extern char** environ;

namespace kov {
namespace {

using test::run_program;

// Empty lines are dropped, so a trailing newline adds no entry. On empty output a caller's .at(0)
// throws, which fails the test instead of reading past the end.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) out.push_back(l);
    return out;
}

using test::kovtool;

size_t files_in(const std::string& dir) {
    size_t n = 0;
    // The bool adds 0 or 1. Folders are not counted and not entered.
    for (const auto& e : std::filesystem::directory_iterator(dir)) n += e.is_regular_file();
    return n;
}

SynthOptions options(int seconds) {
    SynthOptions o;
    o.seconds = seconds;
    // At 10 pictures a second, picture n lies n * 100 ms after the start; the expected numbers in
    // the tests rest on this.
    o.fps = 10;
    o.start = test::calendar_time(2026, 12, 18, 8, 30, 0);
    return o;
}

TEST(KovtoolExport, UsageAndInputErrors) {
    test::TempDir dir;
    const std::string rec = test::make_record(dir, options(2));
    SynthOptions no_gps = options(2);
    no_gps.gps = false;
    const std::string silent = test::make_record(dir, no_gps, "nogps.doz");
    struct Case {
        std::vector<std::string> args;
        int status;
        // Only a part of the message is matched, so the wording around it may change freely.
        const char* message;  // in stderr
    };
    // Status 2 stands for a command line that is wrong in itself, status 1 for a well-formed one
    // that its files cannot satisfy, such as --from 30 on a record of 2 seconds.
    const Case cases[] = {
        {{"gpx", rec}, 2, "--out is missing"},
        {{"csv", "--out", dir.file("x.csv")}, 2, "no FILE"},
        {{"events", "--threshold", "0", rec}, 2, "--threshold"},
        {{"events", "--min-duration", "soon", rec}, 2, "--min-duration"},
        {{"events", "--impact", "0", rec}, 2, "--impact"},
        {{"clip", "--out", dir.file("x.mp4"), "--from", "8", "--to", "3", rec}, 2, "after --from"},
        {{"clip", "--out", dir.file("x.mp4"), "--from", "1:2", rec}, 2, "--from"},
        {{"clip", "--out", dir.file("x.mp4"), "--loud", rec}, 2, "unknown option"},
        {{"gpx", "--out", dir.file("x.gpx"), silent, silent}, 1, "nogps.doz, "},
        {{"csv", "--out", dir.path(), rec}, 1, "is a folder"},
        {{"csv", "--out", rec, rec}, 1, "one of the record files"},
        {{"events", dir.file("none.doz")}, 1, "none.doz: no such file"},
        {{"clip", "--out", dir.file("x.mp4"), "--from", "30", rec}, 1, "no pictures"},
    };
    for (const Case& c : cases) {
        const test::RunResult r = kovtool(c.args);
        EXPECT_EQ(r.exit_code, c.status) << c.args[0] << " " << c.message << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // The two are the records made above. Counting after the whole table also catches a partial or
    // temporary file left by a failed run.
    EXPECT_EQ(files_in(dir.path()), 2u);  // nothing was written
}

TEST(KovtoolExport, EventsAreJsonLinesNamingTheRecordAndThePicture) {
    test::TempDir dir;
    const std::string rec = test::make_record(dir, options(12));
    SynthOptions calm = options(12);
    calm.calm = true;
    const std::string quiet = test::make_record(dir, calm, "calm.doz");
    const test::RunResult r = kovtool({"events", rec, quiet});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    bool braking = false;
    for (const std::string& l : lines(r.out)) {
        QJsonParseError e;
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(l), &e).object();
        ASSERT_EQ(e.error, QJsonParseError::NoError) << l;
        // The calm record was passed too, so this also proves that it yields no event at the
        // default threshold.
        EXPECT_EQ(o.value("record").toString().toStdString(), rec) << l;
        if (o.value("axis") == "y" && o.value("peak_mg").toInt() < -500) {
            braking = true;
            // Picture 60 at 10 a second is 6 s after the 08:30:00 start, hence 08:30:06.000 here
            // and index 60 below.
            EXPECT_EQ(o.value("time").toString(), QStringLiteral("2026-12-18 08:30:06.000"));
            EXPECT_EQ(o.value("position_index").toInt(), 60);
            EXPECT_EQ(o.value("kind").toString(), QStringLiteral("braking"));
            EXPECT_GE(o.value("duration_ms").toInt(), 1000) << l;
        }
    }
    EXPECT_TRUE(braking) << r.out;

    // A threshold of 30 mg through the environment finds the calm drive's road noise too.
    setenv("KOV_EVENT_THRESHOLD_MG", "30", 1);
    const test::RunResult low = kovtool({"events", quiet});
    // The variable must be gone before the next run, which is the control: the same record without
    // it has to give no events.
    unsetenv("KOV_EVENT_THRESHOLD_MG");
    EXPECT_EQ(kovtool({"events", quiet}).out, "");
    EXPECT_FALSE(low.out.empty());
}

TEST(KovtoolExport, AnOverlayClipStartsExactlyAndCarriesTheTexts) {
    test::TempDir dir;
    const std::string rec = test::make_record(dir, options(4));
    const std::string copied = dir.file("copy.mp4"), burnt = dir.file("burnt.mp4");
    test::RunResult r = kovtool({"clip", "--out", copied, "--from", "1.5", "--to", "3", rec});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Without --overlay the clip begins before --from: 20 pictures at 10 a second are 2 s, so it
    // covers 1.0 s to 3.0 s although 1.5 s was asked for.
    EXPECT_EQ(lines(r.out).at(0), "{\"pictures\": 20, \"duration_ms\": 2000, \"audio\": true}");
    r = kovtool({"clip", "--out", burnt, "--from", "1.5", "--to", "3", "--overlay", rec});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // With --overlay the start is exact: 1.5 s to 3 s is 1.5 s, or 15 pictures.
    EXPECT_EQ(lines(r.out).at(0), "{\"pictures\": 15, \"duration_ms\": 1500, \"audio\": true}");

    // Grey pictures of both, the burnt one's first against the copied one's sixth (1.5 s).
    auto grey = [&](const std::string& mp4, int picture) {
        const std::string png = dir.file("f.pgm");
        // The filter numbers pictures from 0. The backslash keeps ffmpeg from taking the comma as
        // the separator between two filters. Both calls write the same file, which -y allows, so
        // the pixels are read into memory each time.
        const test::RunResult d = run_program(
            {"/usr/bin/ffmpeg", "-v", "error", "-y", "-i", mp4, "-vf",
             "select=eq(n\\," + std::to_string(picture) + ")", "-frames:v", "1", "-pix_fmt",
             "gray", png});
        EXPECT_EQ(d.exit_code, 0) << d.err;
        std::vector<uint8_t> bytes = test::read_file(png);
        // PGM: "P5\n640 480\n255\n" then the pixels.
        return std::vector<uint8_t>(bytes.end() - 640 * 480, bytes.end());
    };
    // The copied clip starts at 1.0 s, so its picture 5 is the one at 1.5 s, where the burnt clip
    // starts.
    const std::vector<uint8_t> a = grey(copied, 5), b = grey(burnt, 0);
    // ffprobe decodes and counts the pictures, which checks the file apart from what kovtool
    // printed about it.
    const test::RunResult count = run_program({"/usr/bin/ffprobe", "-v", "error", "-count_frames",
                                              "-select_streams", "v", "-show_entries",
                                              "stream=nb_read_frames", "-of", "csv=p=0", burnt});
    EXPECT_EQ(lines(count.out).at(0), "15");
    int text = 0;
    double below = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const int d = std::abs(int(a[size_t(y) * 640 + x]) - b[size_t(y) * 640 + x]);
            // The top 40 rows count strongly changed pixels, while the rest adds up every
            // difference for an average.
            if (y < 40) text += d > 60;
            else below += d;
        }
    EXPECT_GT(text, 500);                      // the texts
    // The average runs over 440 * 640 = 281600 pixels. Some difference has to be allowed, since
    // burning in texts means encoding the pictures anew.
    EXPECT_LT(below / (440.0 * 640.0), 3.0);   // the same picture under them
}

// A 243-byte name is legal (up to 255): each output's temporary name is cut to fit beside it.
TEST(KovtoolExport, ALongRecordNameExportsUnderItsLongNames) {
    test::TempDir dir;
    // 239 characters and a four-character extension make 243, for the record and for each output
    // alike.
    const std::string stem = std::string(239, 'r');
    const std::string rec = test::make_record(dir, options(2), stem + ".doz");
    ASSERT_FALSE(rec.empty());
    const std::string out = dir.file(stem);
    const std::vector<std::vector<std::string>> commands = {
        {"clip", "--out", out + ".mp4", rec},
        {"csv", "--out", out + ".csv", rec},
        {"gpx", "--out", out + ".gpx", rec},
        {"still", rec, "--frame", "3", out + ".jpg"},
        {"print", rec, "--frame", "3", "--pdf", out + ".pdf", "--dpi", "100"},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c[0]);
        const test::RunResult r = kovtool(c);
        EXPECT_EQ(r.exit_code, 0) << r.err;
    }
    for (const char* ext : {".mp4", ".csv", ".gpx", ".jpg", ".pdf"})
        EXPECT_GT(std::filesystem::file_size(out + ext), 0u) << ext;
    EXPECT_EQ(files_in(dir.path()), 6u);  // the record and its five outputs, nothing else
}

TEST(KovtoolExport, CtrlCStopsAClipAndLeavesNoFile) {
    test::TempDir dir;
    // 40 s are 400 pictures to burn in, which gives the loop below time to see the export at work.
    const std::string rec = test::make_record(dir, options(40));
    const std::string out = dir.file("long.mp4");
    std::vector<std::string> argv = {test::kovtool_path(), "clip", "--overlay", "--out", out, rec};
    std::vector<char*> args;
    // The pointers lead into the strings of argv, which must stay alive and unchanged until the
    // spawn. The list has to end with a null pointer.
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ), 0);
    // Once the temporary file is there the export is writing.
    bool writing = false;
    while (!writing) {
        int st = 0;
        // WNOHANG returns at once with 0 while the child runs. Without this check an export that
        // ended early would leave the loop waiting forever.
        if (waitpid(pid, &st, WNOHANG) == pid) FAIL() << "kovtool ended before it was stopped";
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            writing |= e.path().filename().string().find(".kovtmp-") != std::string::npos;
    }
    kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A process killed by SIGINT itself would not count as exited, so kovtool has to catch the
    // signal and end by its own exit, with 130 = 128 + 2.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    // Counted only after waitpid, when the child can no longer be removing its temporary file.
    EXPECT_EQ(files_in(dir.path()), 1u);  // the record only
}

}  // namespace
}  // namespace kov
