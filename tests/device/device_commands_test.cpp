// The three device commands: the exact command files, their questions and messages, the
// factory setting, and what happens when the card does not take a file.
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "features/device/setup_dlg.h"
#include "tests/device/card_fixture.h"
#include "ui/controls/dlg_item.h"

namespace kov {
namespace {

namespace fs = std::filesystem;
namespace sidc = setup_idc;
using test::expected_bytes;
using test::read_file;
using test::same_bytes;

class DeviceCommands : public test::CardTest {};

// The sum is cut to eight bits: 2000 + 48 is 2048, or 8 * 256, and gives 0; 2255 gives 255, 2256
// wraps to 0 again, and 2300 + 48 is 2348, which leaves 44 over 9 * 256.
TEST(TimeCommand, YearByteIsTheLowByteOfYearPlus48) {
    const struct {
        int year;
        uint8_t byte;
    } cases[] = {{2000, 0}, {2010, 10}, {2026, 26}, {2255, 255}, {2256, 0}, {2300, 44}};
    for (const auto& c : cases) {
        const auto bytes = BuildTimeCommand(LocalTime{c.year, 12, 31, 23, 59, 58});
        EXPECT_EQ(bytes[16], c.byte) << c.year;
        EXPECT_EQ(bytes[21], 58);
    }
}

TEST_F(DeviceCommands, TimeSettingWritesTheLocalTimeAndSaysSo) {
    CSetupDlg dlg;
    dlg.SetClock([] { return LocalTime{2010, 11, 2, 9, 5, 7}; });
    const DeviceResult r = dlg.OnTimeSet();
    EXPECT_EQ(r.outcome, DeviceOutcome::Written);
    EXPECT_EQ(r.path.toStdString(), CardFile("DOZ_TIME.DOZ"));
    EXPECT_TRUE(same_bytes(expected_bytes("time_2010-11-02_09-05-07.hex"),
                           read_file(CardFile("DOZ_TIME.DOZ"))));
    ASSERT_EQ(messages_.calls.size(), 1u);
    EXPECT_EQ(messages_.calls[0].text,
              "Date and time were synchronized with your computer's date and time.");
    EXPECT_EQ(messages_.calls[0].icon, MsgIcon::Information);  // news, not a fault
    EXPECT_EQ(messages_.calls[0].buttons, MsgButtons::Ok);
}

TEST_F(DeviceCommands, FormatAsksFirstAndCancelWritesNothing) {
    CSetupDlg dlg;
    messages_.answers = {IDCANCEL};
    EXPECT_EQ(dlg.OnFormat().outcome, DeviceOutcome::Cancelled);
    EXPECT_FALSE(fs::exists(CardFile("DOZ_FORMAT.DOZ")));
    ASSERT_EQ(messages_.calls.size(), 1u);
    EXPECT_EQ(messages_.calls[0].text,
              "Formatting will erase all video data on this recorder. Are you sure to format?");
    EXPECT_EQ(messages_.calls[0].icon, MsgIcon::Question);
    EXPECT_EQ(messages_.calls[0].buttons, MsgButtons::OkCancel);

    messages_.calls.clear();
    messages_.answers = {IDOK};
    EXPECT_EQ(dlg.OnFormat().outcome, DeviceOutcome::Written);
    EXPECT_TRUE(same_bytes(expected_bytes("format.hex"), read_file(CardFile("DOZ_FORMAT.DOZ"))));
    ASSERT_EQ(messages_.calls.size(), 2u);
    EXPECT_EQ(messages_.calls[1].text,
              QString::fromUtf8("Formatting KOV\u2026   Please disconnect the device after beep sound."));
    EXPECT_EQ(messages_.calls[1].icon, MsgIcon::Information);
}

TEST_F(DeviceCommands, FactorySettingWritesTheDefaultsAndKeepsTheDialogOpen) {
    PutSetupFile("setup_outside_lists.in.hex");
    const auto before = read_file(CardFile("SETUP.DOZ"));
    CSetupDlg dlg;
    dlg.show();

    messages_.answers = {IDCANCEL};
    EXPECT_EQ(dlg.OnFactory().outcome, DeviceOutcome::Cancelled);
    EXPECT_EQ(read_file(CardFile("SETUP.DOZ")), before);
    EXPECT_EQ(GetDlgItem<QComboBox>(&dlg, sidc::kFrameRate)->currentIndex(), -1);

    messages_.answers = {IDOK};
    EXPECT_EQ(dlg.OnFactory().outcome, DeviceOutcome::Written);
    EXPECT_TRUE(same_bytes(expected_bytes("setup_factory.hex"), read_file(CardFile("SETUP.DOZ"))));
    EXPECT_EQ(messages_.calls.size(), 2u);  // the two questions only
    EXPECT_EQ(messages_.calls[1].text,
              "Restore all settings to the default setting. Are you sure to change?");
    EXPECT_TRUE(dlg.isVisible());
    // The controls show what was written.
    EXPECT_EQ(GetDlgItem<QComboBox>(&dlg, sidc::kFrameRate)->currentIndex(), 3);
    EXPECT_EQ(GetDlgItem<QComboBox>(&dlg, sidc::kBackupFile)->currentIndex(), 2);
    for (int id : {sidc::kEditX, sidc::kEditY, sidc::kEditZ})
        EXPECT_EQ(GetDlgItem<QLineEdit>(&dlg, id)->text(), "1") << id;
    EXPECT_EQ(GetDlgItem<QSlider>(&dlg, sidc::kSliderZ)->value(), 7);
    EXPECT_TRUE(GetDlgItem<QAbstractButton>(&dlg, sidc::kAlarmOn)->isChecked());
    EXPECT_TRUE(GetDlgItem<QAbstractButton>(&dlg, sidc::kNtsc)->isChecked());

    // Apply afterwards writes the same file again.
    EXPECT_EQ(dlg.OnApply().outcome, DeviceOutcome::Written);
    EXPECT_TRUE(same_bytes(expected_bytes("setup_factory.hex"), read_file(CardFile("SETUP.DOZ"))));
}

TEST_F(DeviceCommands, WithoutCardNothingIsWrittenAndTheUserIsTold) {
    CSetupDlg dlg;
    // The card goes away after the dialog was built, so the commands have to look for it again
    // when they run.
    fs::remove_all(card_);
    messages_.answers = {IDOK, IDOK};
    EXPECT_EQ(dlg.OnTimeSet().outcome, DeviceOutcome::NoCard);
    EXPECT_EQ(dlg.OnFormat().outcome, DeviceOutcome::NoCard);
    EXPECT_EQ(dlg.OnFactory().outcome, DeviceOutcome::NoCard);
    EXPECT_FALSE(fs::exists(card_));
    // No success message: the question (format, factory) and the missing card only.
    EXPECT_EQ(messages_.Texts().count("Connect to KOV-Series Device."), 3);
    // Time gives one box, format and factory two each: the question comes before the card is
    // looked for.
    EXPECT_EQ(messages_.calls.size(), 5u);
}

// A card that does not take the files: a folder in the way of each name (so creating fails
// even for root), and a "full card" whose writes fail part way.
TEST_F(DeviceCommands, UnwritableCardReportsTheFileAndLeavesTheOldSetup) {
    PutSetupFile("setup_outside_lists.in.hex");
    const auto before = read_file(CardFile("SETUP.DOZ"));
    CSetupDlg dlg;
    // Opening a folder for writing fails whatever the user's rights are, so the test behaves the
    // same for root.
    fs::create_directory(CardFile("DOZ_TIME.DOZ"));
    // Apply writes SETUP.TMP first and renames it to SETUP.DOZ, so blocking the temporary name is
    // enough to stop it before the old setup is touched.
    fs::create_directory(CardFile("SETUP.TMP"));
    // /dev/full can be opened, but writes to it fail with "no space left". Through the link,
    // creating the format file succeeds and only the writing fails.
    fs::create_symlink("/dev/full", CardFile("DOZ_FORMAT.DOZ"));

    messages_.answers = {IDOK};
    const DeviceResult time = dlg.OnTimeSet();
    EXPECT_EQ(time.outcome, DeviceOutcome::WriteFailed);
    EXPECT_EQ(time.path.toStdString(), CardFile("DOZ_TIME.DOZ"));
    const DeviceResult format = dlg.OnFormat();
    EXPECT_EQ(format.outcome, DeviceOutcome::WriteFailed);
    EXPECT_FALSE(format.error.isEmpty());
    // is_symlink looks at the link itself; exists would follow it to /dev/full and report true for
    // as long as the link stayed.
    EXPECT_FALSE(fs::is_symlink(CardFile("DOZ_FORMAT.DOZ")));  // the cut file is not left
    const DeviceResult apply = dlg.OnApply();
    EXPECT_EQ(apply.outcome, DeviceOutcome::WriteFailed);
    // A failed Apply must not accept the dialog, or the user's choices would be gone along with
    // the unwritten file.
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(read_file(CardFile("SETUP.DOZ")), before);

    const QStringList texts = messages_.Texts();
    ASSERT_EQ(texts.size(), 4);  // time failed; format question, failed; apply failed
    EXPECT_TRUE(texts[0].startsWith(QString::fromStdString(CardFile("DOZ_TIME.DOZ")) +
                                    " could not be written: "))
        << texts[0].toStdString();
    EXPECT_TRUE(texts[2].startsWith(QString::fromStdString(CardFile("DOZ_FORMAT.DOZ"))));
    // The message names SETUP.DOZ, the file the user knows, although it was SETUP.TMP that could
    // not be created.
    EXPECT_TRUE(texts[3].startsWith(QString::fromStdString(CardFile("SETUP.DOZ"))));
    EXPECT_FALSE(texts.contains("Date and time were synchronized with your computer's date and time."));

    // The setup file renamed onto a folder: the old file stays, the temporary one goes.
    fs::remove(CardFile("SETUP.TMP"));
    fs::remove(CardFile("SETUP.DOZ"));
    // A file cannot be renamed onto a folder, and the entry inside keeps a plain remove from
    // clearing the way. SETUP.TMP is free again by now, so this failure comes at the rename and
    // not at the creation.
    fs::create_directories(CardFile("SETUP.DOZ") + "/inside");
    EXPECT_EQ(dlg.OnApply().outcome, DeviceOutcome::WriteFailed);
    EXPECT_TRUE(fs::is_directory(CardFile("SETUP.DOZ")));
    EXPECT_FALSE(fs::exists(CardFile("SETUP.TMP")));
}

// SETUP.TMP keeps its name (the card's own); one left by a killed writer goes with the next
// write to the card, unless a writer still holds it.
TEST_F(DeviceCommands, ALeftoverSetupTmpGoesOnlyOnceNobodyWritesIt) {
    PutSetupFile("setup_outside_lists.in.hex");
    const auto before = read_file(CardFile("SETUP.DOZ"));
    test::write_text_file(CardFile("SETUP.TMP"), "half");
    // A read-only descriptor is enough for flock. The lock belongs to this open file and not to
    // the process, so the dialog's own open of the same file conflicts with it even though both
    // run in this test program.
    const int writer = ::open(CardFile("SETUP.TMP").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    CSetupDlg dlg;
    // A held SETUP.TMP does not stop the time command, which writes another file; it only has to
    // be left alone.
    EXPECT_EQ(dlg.OnTimeSet().outcome, DeviceOutcome::Written);
    EXPECT_EQ(test::read_text_file(CardFile("SETUP.TMP")), "half");
    const DeviceResult apply = dlg.OnApply();
    EXPECT_EQ(apply.outcome, DeviceOutcome::WriteFailed);
    EXPECT_NE(apply.error.indexOf("another program is writing"), -1) << apply.error.toStdString();
    // Still "half": Apply must find out about the lock before it truncates or writes the file.
    EXPECT_EQ(test::read_text_file(CardFile("SETUP.TMP")), "half");
    EXPECT_EQ(read_file(CardFile("SETUP.DOZ")), before);

    ::close(writer);  // that writer is gone
    // Closing the only descriptor released the lock. A time command is enough to remove the
    // leftover; it does not take another Apply.
    EXPECT_EQ(dlg.OnTimeSet().outcome, DeviceOutcome::Written);
    EXPECT_FALSE(fs::exists(CardFile("SETUP.TMP")));
}

TEST_F(DeviceCommands, ReadOnlyCardFolder) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    CSetupDlg dlg;
    // Read and execute let the folder be listed and entered, but without write permission no file
    // can be created in it.
    fs::permissions(card_, fs::perms::owner_read | fs::perms::owner_exec);
    const DeviceResult r = dlg.OnTimeSet();
    // Restored before the checks, so that a failing one cannot leave a folder that the cleanup is
    // unable to empty.
    fs::permissions(card_, fs::perms::owner_all);
    EXPECT_EQ(r.outcome, DeviceOutcome::WriteFailed);
    EXPECT_EQ(r.error, QString::fromLocal8Bit(std::strerror(EACCES)));
    EXPECT_FALSE(fs::exists(CardFile("DOZ_TIME.DOZ")));
}

}  // namespace
}  // namespace kov
