// The questions before a format and a factory setting default to Cancel: Enter on them writes
// nothing.
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

#include "features/device/device_message.h"
#include "features/device/setup_dlg.h"
#include "tests/device/card_fixture.h"

namespace kov {
namespace {

class ConfirmationDefault : public test::CardTest {};

TEST_F(ConfirmationDefault, FormatAndFactoryQuestionsDefaultToCancel) {
    CSetupDlg dlg;
    messages_.answers = {IDCANCEL, IDCANCEL};
    dlg.OnFormat();
    dlg.OnFactory();
    ASSERT_EQ(messages_.calls.size(), 2u);
    for (const MessageBoxCall& call : messages_.calls) {
        EXPECT_EQ(call.buttons, MsgButtons::OkCancel) << call.text.toStdString();
        EXPECT_EQ(call.default_answer, IDCANCEL) << call.text.toStdString();
    }
}

// The real box: Cancel is its default button, and Enter answers Cancel.
TEST_F(ConfirmationDefault, EnterOnTheRealQuestionCancels) {
    SetMessageBoxHook({});
    QString default_text;
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        if (QPushButton* d = box->defaultButton()) default_text = d->text();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box, &enter);
    });
    const int answer = DeviceMessageBox(nullptr, QStringLiteral("Format?"), MsgIcon::Question,
                                        MsgButtons::OkCancel);
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_EQ(default_text.remove(u'&'), QStringLiteral("Cancel"));
}

}  // namespace
}  // namespace kov
