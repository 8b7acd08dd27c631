// The main window's SETUP button: the setup dialog when the card is there, the CONNECT_KOV
// message otherwise; and the card named on kov-manager's command line.
#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/main_view/main_view_layout.h"
#include "app/app.h"
#include "app/main_frame.h"
#include "features/device/setup_dlg.h"
#include "platform/sound_buffer.h"
#include "tests/device/card_fixture.h"
#include "app/main_view/main_view.h"

namespace kov {
namespace {

class SetupCommand : public test::CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        use_virtual_sound_device(true);
    }
    // Presses SETUP; a dialog that opens is noted and closed again.
    QString PressSetup(C_mirn_eye_player_exe_view* view) {
        QString opened;
        QTimer::singleShot(0, [&] {
            if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                opened = dlg->objectName();
                dlg->reject();
            }
        });
        EXPECT_TRUE(view->OnCommand(idc::kSetup));
        QCoreApplication::processEvents();
        return opened;
    }
};

TEST_F(SetupCommand, OpensTheDialogOnlyWithTheCard) {
    C_mirn_eye_player_exe_view view(nullptr, QString::fromStdString(dir_.path()));
    view.show();
    EXPECT_EQ(PressSetup(&view), "705");
    EXPECT_TRUE(messages_.calls.empty());

    SetCardFolder(QString::fromStdString(dir_.file("absent")));
    EXPECT_EQ(PressSetup(&view), QString());
    ASSERT_EQ(messages_.calls.size(), 1u);
    EXPECT_EQ(messages_.calls[0].text, "Connect to KOV-Series Device.");
    EXPECT_EQ(messages_.calls[0].caption, "KOV Manager");
    EXPECT_EQ(messages_.calls[0].icon, MsgIcon::Warning);
    EXPECT_EQ(messages_.calls[0].owner, &view);
}

TEST_F(SetupCommand, CardOptionOfTheProgramNamesTheCard) {
    SetCardFolder(QString());
    qputenv("KOV_VOLUMES", dir_.file("no_volumes.json").c_str());  // no labelled card either
    auto* app = C_mirn_eye_player_exe_app::Instance();
    ASSERT_NE(app, nullptr);
    ASSERT_TRUE(app->InitInstance({"kov-manager", "--card", QString::fromStdString(card_)}));
    EXPECT_EQ(FindDeviceDrive(), QString::fromStdString(card_));
    auto* view = qobject_cast<C_mirn_eye_player_exe_view*>(app->MainFrame()->View());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(PressSetup(view), "705");
}

}  // namespace
}  // namespace kov
