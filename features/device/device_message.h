// The message boxes of the device features, with the text table's MESSAGE_TITLE caption. Tests
// and kovtool answer them through a hook instead of a modal window.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace kov {

enum class MsgIcon { None, Information, Warning, Question };
enum class MsgButtons { Ok, OkCancel };
// The answers, numbered as the dialog results they stand for.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

struct MessageBoxCall {
    QWidget* owner;
    QString text;
    QString caption;
    MsgIcon icon;
    MsgButtons buttons;
    int default_answer;  // what Enter gives: IDCANCEL when there is a Cancel button
};

// Shows the message box modally and gives IDOK or IDCANCEL (closing it counts as Cancel when
// there is a Cancel button, else as OK). With a Cancel button, Cancel is the default: the
// questions ask before something that cannot be undone (format, factory setting), and Enter
// must not answer yes.
int DeviceMessageBox(QWidget* owner, const QString& text, MsgIcon icon,
                     MsgButtons buttons = MsgButtons::Ok);

// While a hook is set, every message box goes to it instead and its result is the answer.
// An empty hook restores the real boxes.
using MessageBoxHook = std::function<int(const MessageBoxCall&)>;
void SetMessageBoxHook(MessageBoxHook hook);

}  // namespace kov
