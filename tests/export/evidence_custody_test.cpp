// The custody record's facts of a file system: a card's label and UUID as udev names its
// device (escaped blanks decoded), and the system clock's state as the kernel tells it.
#include <gtest/gtest.h>

#include <filesystem>

#include "features/export/evidence_custody.h"
#include "tests/support/fixtures.h"

namespace kov {
namespace {

namespace fs = std::filesystem;

TEST(EvidenceCustody, TheCardsLabelAndUuidComeFromTheLinksToItsDevice) {
    test::TempDir dir;
    // Two "devices" (plain files stand in for the nodes) and udev's links to them.
    test::write_text_file(dir.file("sdb1"), "");
    test::write_text_file(dir.file("sdc1"), "");
    fs::create_directories(dir.file("by-label"));
    fs::create_symlink(dir.file("sdc1"), dir.file("by-label/OTHER"));
    fs::create_symlink(dir.file("sdb1"), dir.file("by-label/KOV\\x20CARD"));
    const std::string device = fs::canonical(dir.file("sdb1")).string();
    EXPECT_EQ(DiskLinkName(dir.file("by-label"), device), "KOV CARD");
    EXPECT_EQ(DiskLinkName(dir.file("by-label"), fs::canonical(dir.file("sdc1")).string()), "OTHER");
    EXPECT_EQ(DiskLinkName(dir.file("by-label"), "/dev/none"), "");
    EXPECT_EQ(DiskLinkName(dir.file("no-such-folder"), device), "");

    std::string state;
    const bool synced = SystemClockSynchronised(&state);
    EXPECT_EQ(state.rfind(synced ? "synchronised (adjtimex" : "not synchronised", 0), 0u) << state;
}

}  // namespace
}  // namespace kov
