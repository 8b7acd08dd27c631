// The dialog's controls: texts from the text table, the controls kept hidden, the edits'
// validation messages, and Enter never pressing Apply.
#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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

// Checks the setup dialog from the outside: a test builds a CSetupDlg on the fixture's card, finds
// its widgets by control id and reads or drives them as a user would. The language file has to be
// set before the dialog is built, because the texts are compared straight after construction. Text
// put into an edit goes through validation, which either moves the matching slider or leaves a
// message in the fixture's messages_. Apply is judged by whether SETUP.DOZ appears on the card,
// which starts without one.
class SetupControls : public test::CardTest {};

// Tries the widget kinds that carry a caption in turn. A null pointer or any other kind gives the
// marker text, so a wrong control fails the comparison instead of matching by accident.
QString TextOf(const QWidget* w) {
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
    return QStringLiteral("<no text>");
}

TEST_F(SetupControls, TextsComeFromTheTextTable) {
    // Every key given a value of its own in the language file.
    const struct {
        int id;
        LangText key;
    } texts[] = {
        {sidc::kRecordOptionGroup, lang::RECORD_OPTION}, {sidc::kResolutionLabel, lang::RESOLUTION},
        {sidc::kQualityLabel, lang::IMAGE_QUALITY},     {sidc::kFrameRateLabel, lang::FRAME_RATE},
        {sidc::kSensitivityGroup, lang::SENSITIVITY},   {sidc::kEventAlarmLabel, lang::EVENT_ALARM},
        {sidc::kButtonSoundLabel, lang::BUTTON_SOUND},  {sidc::kAudioLabel, lang::AUDIO},
        {sidc::kAvOutLabel, lang::AV_OUT},              {sidc::kTimeSet, lang::TIMESET_BTN},
        {sidc::kFormat, lang::FORMAT_BTN},              {sidc::kFactory, lang::FACTORY_BTN},
        {sidc::kApply, lang::APPLY},                    {sidc::kCancel, lang::CANCEL},
        {sidc::kAlarmOn, lang::ON},                     {sidc::kButtonSoundOn, lang::ON},
        {sidc::kAudioOn, lang::ON},                     {sidc::kAlarmOff, lang::OFF},
        {sidc::kButtonSoundOff, lang::OFF},             {sidc::kAudioOff, lang::OFF},
        {sidc::kBackupFileLabel, lang::BACKUP_FILE},
    };
    std::string ini = "[English]\nDEVICE_SETUP=t:DEVICE_SETUP\n";
    for (const auto& t : texts) ini += std::string(t.key.key) + "=t:" + t.key.key + "\n";
    for (const char* q : {"Very Low", "Low", "Normal", "High", "Very High"})
        ini += std::string(q) + "=t:" + q + "\n";
    test::write_text_file(dir_.file("lang.ini"), ini);
    SetLangFile(QString::fromStdString(dir_.file("lang.ini")));

    CSetupDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "t:DEVICE_SETUP");
    for (const auto& t : texts) {
        const QWidget* w = GetDlgItem(&dlg, t.id);
        ASSERT_NE(w, nullptr) << t.id;
        EXPECT_EQ(TextOf(w), QStringLiteral("t:") + t.key.key) << t.id;
    }
    EXPECT_EQ(TextOf(GetDlgItem(&dlg, sidc::kNtsc)), "NTSC");
    EXPECT_EQ(TextOf(GetDlgItem(&dlg, sidc::kPal)), "PAL");
    auto* quality = GetDlgItem<QComboBox>(&dlg, sidc::kQuality);
    ASSERT_EQ(quality->count(), 5);
    EXPECT_EQ(quality->itemText(0), "t:Very Low");
    EXPECT_EQ(quality->itemText(4), "t:Very High");

    // The fixed lists.
    auto items = [&](int id) {
        QStringList l;
        auto* box = GetDlgItem<QComboBox>(&dlg, id);
        for (int i = 0; i < box->count(); ++i) l << box->itemText(i);
        return l;
    };
    EXPECT_EQ(items(sidc::kResolution), QStringList{"640x480"});
    EXPECT_EQ(items(sidc::kFrameRate), (QStringList{"5", "10", "15", "30"}));
    EXPECT_EQ(items(sidc::kBackupFile), (QStringList{"1", "5", "10", "20", "30", "40", "48"}));
    auto range = [&](int id) {
        auto* s = GetDlgItem<QSlider>(&dlg, id);
        return std::make_pair(s->minimum(), s->maximum());
    };
    EXPECT_EQ(range(sidc::kSliderX), std::make_pair(4, 9));
    EXPECT_EQ(range(sidc::kSliderY), std::make_pair(4, 9));
    EXPECT_EQ(range(sidc::kSliderZ), std::make_pair(6, 11));
}

TEST_F(SetupControls, UnusedControlsStayHidden) {
    CSetupDlg dlg;
    dlg.show();
    for (int id : {sidc::kGpsLogButton, sidc::kGpsLogLabel, sidc::kGpsLogOn, sidc::kGpsLogOff,
                   sidc::kGpsLogLine, sidc::kButtonSoundLabel, sidc::kButtonSoundOn,
                   sidc::kButtonSoundOff}) {
        const QWidget* w = GetDlgItem(&dlg, id);
        ASSERT_NE(w, nullptr) << id;
        EXPECT_FALSE(w->isVisible()) << id;
    }
    EXPECT_TRUE(GetDlgItem(&dlg, sidc::kAlarmOn)->isVisible());
    EXPECT_TRUE(GetDlgItem(&dlg, sidc::kEditX)->isVisible());
}

TEST_F(SetupControls, EditValidationMessagesAndTheSliderStays) {
    const struct {
        const char* typed;
        const char* message;  // empty: accepted
        int slider;           // X slider afterwards (starts at 5)
    } cases[] = {
        {"6", "Please enter an integer between 0 and 5.", 5},
        {"-1", "Please enter an integer between 0 and 5.", 5},
        {"abc", "Please enter an integer.", 5},
        {"2x", "Please enter an integer.", 5},
        {"", "Please enter an integer.", 5},
        {"99999999999", "Please enter an integer.", 5},
        {"0", "", 4},
        {" 5 ", "", 9},
        {"+3", "", 7},
    };
    for (const auto& c : cases) {
        CSetupDlg dlg;
        messages_.calls.clear();
        auto* edit = GetDlgItem<QLineEdit>(&dlg, sidc::kEditX);
        edit->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(GetDlgItem<QSlider>(&dlg, sidc::kSliderX)->value(), c.slider) << c.typed;
        if (*c.message) {
            ASSERT_EQ(messages_.calls.size(), 1u) << c.typed;
            EXPECT_EQ(messages_.calls[0].text, c.message);
            EXPECT_EQ(messages_.calls[0].icon, MsgIcon::Warning);
        } else {
            EXPECT_TRUE(messages_.calls.empty()) << c.typed;
        }
    }

    // Typed as a user types: the message comes with the key that made the text invalid.
    CSetupDlg dlg;
    messages_.calls.clear();
    auto* edit = GetDlgItem<QLineEdit>(&dlg, sidc::kEditY);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("6"));
    ASSERT_EQ(messages_.calls.size(), 1u);
    EXPECT_EQ(messages_.calls[0].text, "Please enter an integer between 0 and 5.");
    EXPECT_EQ(GetDlgItem<QSlider>(&dlg, sidc::kSliderY)->value(), 5);
}

TEST_F(SetupControls, EnterNeverPressesApply) {
    CSetupDlg dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    auto* apply = GetDlgItem<QPushButton>(&dlg, sidc::kApply);
    ASSERT_TRUE(apply->isDefault());
    for (int id : {sidc::kEditX, sidc::kApply, sidc::kFrameRate, sidc::kAlarmOn, sidc::kSliderZ}) {
        QWidget* w = GetDlgItem(&dlg, id);
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Return);
        QTest::keyClick(w, Qt::Key_Enter);
        EXPECT_TRUE(dlg.isVisible()) << id;
    }
    EXPECT_FALSE(std::filesystem::exists(CardFile("SETUP.DOZ")));

    // Apply itself still works from the space bar.
    QTest::keyClick(apply, Qt::Key_Space);
    EXPECT_TRUE(std::filesystem::exists(CardFile("SETUP.DOZ")));
    EXPECT_FALSE(dlg.isVisible());
}

}  // namespace
}  // namespace kov
