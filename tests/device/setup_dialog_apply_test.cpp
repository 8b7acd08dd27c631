// What Apply writes: the whole file from the defaults, from a file with values outside the
// lists (with what the dialog shows for it), the kept bits, the sliders rather than the edits;
// and Apply without a card.
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

#include "features/device/setup_dlg.h"
#include "tests/device/card_fixture.h"
#include "ui/controls/dlg_item.h"

namespace kov {
namespace {

namespace sidc = setup_idc;
using test::expected_bytes;
using test::read_file;
using test::same_bytes;

class SetupApply : public test::CardTest {};

int Selection(const CSetupDlg& dlg, int id) {
    return GetDlgItem<QComboBox>(&dlg, id)->currentIndex();
}
QString EditText(const CSetupDlg& dlg, int id) { return GetDlgItem<QLineEdit>(&dlg, id)->text(); }

TEST_F(SetupApply, WithoutSetupFileTheDefaultsAreWritten) {
    CSetupDlg dlg;
    EXPECT_FALSE(dlg.SetupFileRead());
    EXPECT_EQ(Selection(dlg, sidc::kResolution), 0);
    EXPECT_EQ(Selection(dlg, sidc::kQuality), 4);
    EXPECT_EQ(Selection(dlg, sidc::kFrameRate), 3);
    EXPECT_EQ(Selection(dlg, sidc::kBackupFile), 2);
    EXPECT_EQ(EditText(dlg, sidc::kEditX), "1");
    EXPECT_EQ(EditText(dlg, sidc::kEditZ), "1");

    EXPECT_EQ(dlg.OnApply().outcome, DeviceOutcome::Written);
    EXPECT_TRUE(same_bytes(expected_bytes("setup_defaults.hex"), read_file(CardFile("SETUP.DOZ"))));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(messages_.calls.empty());
    EXPECT_FALSE(std::filesystem::exists(CardFile("SETUP.TMP")));
}

TEST_F(SetupApply, ValuesOutsideTheListsShowNoSelectionAndWriteTheFallbacks) {
    PutSetupFile("setup_outside_lists.in.hex");
    CSetupDlg dlg;
    ASSERT_TRUE(dlg.SetupFileRead());
    for (int id : {sidc::kResolution, sidc::kQuality, sidc::kFrameRate, sidc::kBackupFile})
        EXPECT_EQ(Selection(dlg, id), -1) << id;
    EXPECT_EQ(EditText(dlg, sidc::kEditX), "2");
    EXPECT_EQ(EditText(dlg, sidc::kEditY), "4");
    EXPECT_EQ(EditText(dlg, sidc::kEditZ), "4");
    EXPECT_EQ(dlg.EventAlarm(), 1);
    EXPECT_EQ(dlg.ButtonSound(), 0);
    EXPECT_EQ(dlg.AudioRecording(), 1);
    EXPECT_EQ(dlg.VideoOutput(), 1);
    EXPECT_TRUE(GetDlgItem<QAbstractButton>(&dlg, sidc::kAlarmOff)->isChecked());
    EXPECT_TRUE(GetDlgItem<QAbstractButton>(&dlg, sidc::kPal)->isChecked());

    EXPECT_EQ(dlg.OnApply().outcome, DeviceOutcome::Written);
    EXPECT_TRUE(same_bytes(expected_bytes("setup_outside_lists.hex"),
                           read_file(CardFile("SETUP.DOZ"))));
}

TEST_F(SetupApply, SlidersAreStoredNotTheEdits) {
    PutSetupFile("setup_sliders.in.hex");
    CSetupDlg dlg;
    auto* x = GetDlgItem<QSlider>(&dlg, sidc::kSliderX);
    auto* z = GetDlgItem<QSlider>(&dlg, sidc::kSliderZ);
    EXPECT_EQ(x->value(), 4);  // 0 read, held at the slider's minimum
    EXPECT_EQ(z->value(), 11);

    GetDlgItem<QLineEdit>(&dlg, sidc::kEditX)->setText(QStringLiteral("3"));
    EXPECT_EQ(x->value(), 7);
    GetDlgItem<QLineEdit>(&dlg, sidc::kEditZ)->setText(QStringLiteral("7"));
    EXPECT_EQ(z->value(), 11);
    ASSERT_EQ(messages_.calls.size(), 1u);

    // The refused edit is reported again by Apply and keeps the dialog open, but the sliders
    // are written.
    EXPECT_EQ(dlg.OnApply().outcome, DeviceOutcome::Written);
    EXPECT_TRUE(same_bytes(expected_bytes("setup_sliders.hex"), read_file(CardFile("SETUP.DOZ"))));
    EXPECT_EQ(messages_.calls.size(), 3u);
    EXPECT_NE(dlg.result(), QDialog::Accepted);
}

TEST_F(SetupApply, RadioChoicesSurviveASliderMove) {
    CSetupDlg dlg;
    dlg.show();
    for (int id : {sidc::kAlarmOff, sidc::kAudioOff, sidc::kPal})
        QTest::mouseClick(GetDlgItem<QAbstractButton>(&dlg, id), Qt::LeftButton);
    GetDlgItem<QSlider>(&dlg, sidc::kSliderX)->setValue(8);  // as a drag moves it
    EXPECT_EQ(EditText(dlg, sidc::kEditX), "4");
    for (int id : {sidc::kAlarmOff, sidc::kAudioOff, sidc::kPal})
        EXPECT_TRUE(GetDlgItem<QAbstractButton>(&dlg, id)->isChecked()) << id;

    EXPECT_EQ(dlg.OnApply().outcome, DeviceOutcome::Written);
    const auto file = read_file(CardFile("SETUP.DOZ"));
    ASSERT_EQ(file.size(), 2048u);
    EXPECT_EQ(file[23], 8);
    EXPECT_EQ(file[26], 0);  // event alarm OFF
    EXPECT_EQ(file[27], 1);  // button sound (hidden) ON
    EXPECT_EQ(file[28], 0);  // audio OFF
    EXPECT_EQ(file[30], 1);  // PAL
}

TEST_F(SetupApply, WithoutCardSaysSoAndWritesNothing) {
    CSetupDlg dlg;
    // The card goes away while the dialog is open.
    std::filesystem::remove_all(card_);
    const DeviceResult r = dlg.OnApply();
    EXPECT_EQ(r.outcome, DeviceOutcome::NoCard);
    EXPECT_EQ(messages_.Texts(), QStringList{"Connect to KOV-Series Device."});
    EXPECT_EQ(messages_.calls[0].icon, MsgIcon::Warning);
    EXPECT_EQ(messages_.calls[0].caption, "KOV Manager");
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(std::filesystem::exists(card_));
}

}  // namespace
}  // namespace kov
