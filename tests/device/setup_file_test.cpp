// Reading a setup file: only bytes 20 to 31 count, a short file reads zeros, bits no byte feeds
// are kept, and the buffer and path readers agree.
#include <gtest/gtest.h>

#include <vector>

#include "features/device/setup_file.h"
#include "tests/device/device_test_util.h"

namespace kov {
namespace {

TEST(SetupFile, ReadsBytes20To31AndKeepsTheOtherBits) {
    std::vector<uint8_t> file = test::expected_bytes("setup_outside_lists.in.hex");
    // Bits beyond each field are dropped: quality 0x0D reads as 5, byte 29 0xFE as 2.
    file[21] = 0x0D;
    file[29] = 0xFE;
    SetupRecord r;
    ReadSetupBytes(file.data(), file.size(), &r);
    EXPECT_EQ(r.Resolution(), 1);
    EXPECT_EQ(r.Quality(), 5);
    EXPECT_EQ(r.FrameRate(), 25);
    EXPECT_EQ(r.x, 6);
    EXPECT_EQ(r.y, 8);
    EXPECT_EQ(r.z, 10);
    EXPECT_FALSE(r.Switch(kSwitchEventAlarm));
    EXPECT_TRUE(r.Switch(kSwitchButtonSound));
    EXPECT_FALSE(r.Switch(kSwitchAudio));
    EXPECT_EQ(r.KeptBits(), 2);
    EXPECT_TRUE(r.Switch(kSwitchPal));
    EXPECT_EQ(r.backup, 9);
    EXPECT_EQ(r.option & ~0x1FFu, 0xFFFFFE00u);
    EXPECT_EQ(r.switches & ~0x3Fu, 0xFFFFFFC0u);

    test::TempDir dir;
    test::write_file(dir.file("SETUP.DOZ"), file);
    SetupRecord from_path;
    ASSERT_TRUE(ReadSetupFile(dir.file("SETUP.DOZ"), &from_path));
    EXPECT_EQ(from_path.option, r.option);
    EXPECT_EQ(from_path.switches, r.switches);
    EXPECT_EQ(BuildSetupImage(from_path), BuildSetupImage(r));
}

TEST(SetupFile, ShortFileReadsMissingBytesAsZero) {
    std::vector<uint8_t> file = test::expected_bytes("setup_defaults.hex");
    file.resize(24);  // up to X only
    SetupRecord r;
    ReadSetupBytes(file.data(), file.size(), &r);
    EXPECT_EQ(r.Quality(), 5);
    EXPECT_EQ(r.x, 5);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.backup, 0);
    EXPECT_EQ(r.KeptBits(), 0);

    SetupRecord empty;
    ReadSetupBytes(nullptr, 0, &empty);
    EXPECT_EQ(empty.option & 0x1FFu, 0u);
    EXPECT_EQ(empty.z, 0);

    SetupRecord untouched;
    EXPECT_FALSE(ReadSetupFile("/nonexistent/SETUP.DOZ", &untouched));
    EXPECT_EQ(untouched.option, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace kov
