// kovtool still, print and the exports killed at their first write, or meeting a full disk: the file already
// under the name stays as it was, nothing partial appears under a final name, the failure is
// named, and the next job in the folder removes what a killed one left.
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/temp_file.h"
#include "tests/support/fixtures.h"
#include "ui/widgets/print_page.h"

namespace kov {
namespace {

// kovtool with the write-fault library preloaded: "kill" ends it at its first write into a
// temporary file, "full" fails every such write as a full disk does; "" runs it plainly.
test::RunResult kovtool(const std::string& fault, const std::vector<std::string>& args) {
    std::vector<std::string> argv;
    if (!fault.empty()) {
        const char* asan = std::getenv("ASAN_OPTIONS");
        argv = {"/usr/bin/env", std::string("LD_PRELOAD=") + KOV_WRITE_FAULT_LIB,
                "KOV_WRITE_FAULT=" + fault,
                std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0"};
    }
    argv.push_back(test::kovtool_path());
    argv.insert(argv.end(), args.begin(), args.end());
    return test::run_program(argv);
}

std::set<std::string> temporaries_in(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (ParseTempFileName(e.path().filename().string(), nullptr))
            names.insert(e.path().filename().string());
    return names;
}

struct Writer {
    const char* name;
    std::vector<std::string> (*args)(const std::string& record, const std::string& out);
    const char* out;       // the name asked for, which holds an older file
    const char* written;   // where a new file lands: a still never replaces one
};

const Writer kWriters[] = {
    {"still",
     [](const std::string& rec, const std::string& out) {
         return std::vector<std::string>{"still", rec, "--frame", "3", out};
     },
     "k.jpg", "k_000.jpg"},
    {"print",
     [](const std::string& rec, const std::string& out) {
         return std::vector<std::string>{"print", rec, "--frame", "3", "--pdf", out, "--dpi", "150"};
     },
     "page.pdf", "page.pdf"},
    // The exports write through the same scheme (stdio and libavformat underneath).
    {"csv",
     [](const std::string& rec, const std::string& out) {
         return std::vector<std::string>{"csv", "--out", out, rec};
     },
     "rows.csv", "rows.csv"},
    {"clip",
     [](const std::string& rec, const std::string& out) {
         return std::vector<std::string>{"clip", "--out", out, rec};
     },
     "clip.mp4", "clip.mp4"},
};

class WriterFaults : public ::testing::Test {
protected:
    void SetUp() override {
        SynthOptions o;
        o.seconds = 1;
        o.fps = 5;
        record = test::make_record(dir, o);
        ASSERT_FALSE(record.empty());
    }
    // An older file under the writer's name, made by the writer itself.
    std::vector<uint8_t> older_file(const Writer& w) {
        const test::RunResult r = kovtool("", w.args(record, dir.file(w.out)));
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return test::read_file(dir.file(w.out));
    }
    bool whole(const Writer& w, const std::string& path) {
        const std::string name = w.name;
        if (name == "print") return PdfFileProblem(QString::fromStdString(path)).isEmpty();
        if (name == "still") return !QImage(QString::fromStdString(path)).isNull();
        return std::filesystem::file_size(path) > 0;
    }

    test::TempDir dir;
    std::string record;
};

TEST_F(WriterFaults, AKillAtTheFirstWriteLeavesTheOldFileAndTheNextJobCleansUp) {
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        const std::vector<uint8_t> old = older_file(w);
        ASSERT_FALSE(old.empty());

        const test::RunResult killed = kovtool("kill", w.args(record, dir.file(w.out)));
        EXPECT_EQ(killed.exit_code, -1) << "not killed: " << killed.err;
        EXPECT_EQ(test::read_file(dir.file(w.out)), old);
        if (std::string(w.written) != w.out) {
            EXPECT_FALSE(test::file_exists(dir.file(w.written)));
        }
        // It died while writing: its temporary file is what it left.
        EXPECT_EQ(temporaries_in(dir.path()).size(), 1u);

        const test::RunResult next = kovtool("", w.args(record, dir.file(w.out)));
        EXPECT_EQ(next.exit_code, 0) << next.err;
        EXPECT_TRUE(whole(w, dir.file(w.written)));
        EXPECT_TRUE(temporaries_in(dir.path()).empty());
        std::filesystem::remove(dir.file(w.out));
        std::filesystem::remove(dir.file(w.written));
    }
}

TEST_F(WriterFaults, AFullDiskFailsNamingTheFileAndLeavesNothing) {
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        const std::vector<uint8_t> old = older_file(w);
        const test::RunResult full = kovtool("full", w.args(record, dir.file(w.out)));
        EXPECT_EQ(full.exit_code, 1);
        EXPECT_NE(full.err.find(dir.file(w.written)), std::string::npos) << full.err;
        EXPECT_EQ(full.out, "");
        EXPECT_EQ(test::read_file(dir.file(w.out)), old);
        if (std::string(w.written) != w.out) {
            EXPECT_FALSE(test::file_exists(dir.file(w.written)));
        }
        EXPECT_TRUE(temporaries_in(dir.path()).empty());
        std::filesystem::remove(dir.file(w.out));
    }
    // The still writes the file itself and knows the system's reason.
    older_file(kWriters[0]);
    const test::RunResult still = kovtool("full", kWriters[0].args(record, dir.file("k.jpg")));
    EXPECT_NE(still.err.find("No space left on device"), std::string::npos) << still.err;
}

// A real full file system: a 3 MiB tmpfs filled up, in a mount namespace of its own (root, or
// a user namespace). Skipped where neither can be had.
TEST_F(WriterFaults, PrintOntoAFullFileSystemKeepsTheOldPdf) {
    const std::vector<uint8_t> old = older_file(kWriters[1]);
    const std::string mnt = dir.file("mnt");
    std::filesystem::create_directory(mnt);
    const std::string script =
        "mount -t tmpfs -o size=3M kovfull '" + mnt + "' || exit 77\n"
        "cp '" + dir.file("page.pdf") + "' '" + mnt + "/page.pdf'\n"
        "dd if=/dev/zero of='" + mnt + "/fill' bs=4k 2>/dev/null\n"
        "'" + test::kovtool_path() + "' print '" + record + "' --frame 3 --pdf '" + mnt +
        "/page.pdf' --dpi 150 2>&1\n"
        "echo \"status=$?\"\n"
        "cmp -s '" + dir.file("page.pdf") + "' '" + mnt + "/page.pdf' && echo intact\n"
        "ls -a '" + mnt + "'\n";
    const char* how = ::geteuid() == 0 ? "-m" : "-rm";
    const test::RunResult r = test::run_program({"/usr/bin/unshare", how, "/bin/sh", "-c", script});
    if (r.exit_code == 77 || r.exit_code < 0 || r.out.find("status=") == std::string::npos)
        GTEST_SKIP() << "no small file system can be mounted here: " << r.err;
    EXPECT_NE(r.out.find("status=1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("No space left on device"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("intact"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(".kovtmp-"), std::string::npos) << r.out;
    EXPECT_EQ(test::read_file(dir.file("page.pdf")), old);
}

// The page JSON sent to a full device: the command fails and says so.
TEST_F(WriterFaults, LostStandardOutputOfTheWindowCommandsIsReported) {
    for (const std::string& c :
         {"print '" + record + "' --frame 3 --pdf '" + dir.file("p.pdf") + "' --dpi 150",
          "gpx --out '" + dir.file("r.gpx") + "' '" + record + "'",
          "gpx --out /dev/full '" + record + "'"}) {
        SCOPED_TRACE(c);
        const test::RunResult r =
            test::run_program({"/bin/sh", "-c", test::kovtool_path() + " " + c + " >/dev/full"});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Unknown error"), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace kov
