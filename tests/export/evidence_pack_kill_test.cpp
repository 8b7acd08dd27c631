// A pack killed or hung up while it is written: its folder never appears half-written, a hang-up
// stops it cleanly, and the next pack beside it removes what a killed one left.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/temp_file.h"
#include "tests/support/fixtures.h"

namespace kov {
namespace {

namespace fs = std::filesystem;

// kovtool with the write-fault library preloaded ("kill": killed at its first write into a
// temporary file, "hup": sent SIGHUP there).
test::RunResult faulty_kovtool(const std::string& fault, const std::vector<std::string>& args) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::vector<std::string> argv{"/usr/bin/env", std::string("LD_PRELOAD=") + KOV_WRITE_FAULT_LIB,
                                  "KOV_WRITE_FAULT=" + fault,
                                  std::string("ASAN_OPTIONS=") + (asan ? asan : "") +
                                      ":verify_asan_link_order=0",
                                  test::kovtool_path()};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::run_program(argv);
}

std::vector<std::string> temporaries_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (ParseTempFileName(e.path().filename().string(), nullptr))
            names.push_back(e.path().filename().string());
    return names;
}

TEST(EvidencePackKill, NoHalfPackIsEverLeftUnderItsNameAndLeftoversGoWithTheNextPack) {
    test::TempDir dir, data;
    setenv("KOV_DATA_DIR", data.path().c_str(), 1);
    SynthOptions o;
    o.seconds = 4;
    o.fps = 10;
    o.calm = true;
    const std::string record = test::make_record(dir, o, "rec.doz");
    const std::string out = dir.path() + "/out";
    fs::create_directory(out);

    // Killed at its first write: no pack folder, one hidden temporary folder of ours.
    const test::RunResult killed = faulty_kovtool("kill", {"evidence", "--out", out + "/pack", record});
    EXPECT_EQ(killed.exit_code, -1) << "not killed: " << killed.err;
    EXPECT_FALSE(fs::exists(out + "/pack"));
    const std::vector<std::string> left = temporaries_in(out);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind(".pack.kovtmp-", 0), 0u) << left[0];
    EXPECT_TRUE(fs::is_directory(out + "/" + left[0]));

    // Hung up (the terminal closed) as it writes: stopped as by Ctrl-C, nothing stays.
    const test::RunResult hung = faulty_kovtool("hup", {"evidence", "--no-clip", "--out", out + "/hup", record});
    EXPECT_EQ(hung.exit_code, 130) << hung.err;
    EXPECT_NE(hung.err.find("stopped"), std::string::npos) << hung.err;
    EXPECT_FALSE(fs::exists(out + "/hup"));

    // The next pack beside them removes the killed one's folder and stands whole.
    const test::RunResult next = test::kovtool({"evidence", "--no-clip", "--out", out + "/pack", record});
    ASSERT_EQ(next.exit_code, 0) << next.err;
    EXPECT_TRUE(temporaries_in(out).empty());
    EXPECT_EQ(test::run_program({"/bin/sh", "-c", "cd '" + out + "/pack' && sha256sum -c --quiet SHA256SUMS"})
                  .exit_code,
              0);
    // A second pack under a taken name is refused and leaves the first as it was.
    const test::RunResult again = test::kovtool({"evidence", "--no-clip", "--out", out + "/pack", record});
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_NE(again.err.find("not empty"), std::string::npos) << again.err;
    EXPECT_TRUE(temporaries_in(out).empty());
    unsetenv("KOV_DATA_DIR");
}

}  // namespace
}  // namespace kov
