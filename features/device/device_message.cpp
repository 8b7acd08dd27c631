#include "features/device/device_message.h"

#include <QMessageBox>
#include <QPushButton>

#include "text/text_table.h"

namespace kov {
namespace {

MessageBoxHook& hook() {
    static MessageBoxHook h;
    return h;
}

}  // namespace

void SetMessageBoxHook(MessageBoxHook h) { hook() = std::move(h); }

int DeviceMessageBox(QWidget* owner, const QString& text, MsgIcon icon, MsgButtons buttons) {
    const MessageBoxCall call{owner, text, GetLangText(lang::MESSAGE_TITLE), icon, buttons,
                              buttons == MsgButtons::OkCancel ? IDCANCEL : IDOK};
    if (hook()) return hook()(call);

    const QMessageBox::Icon qicon = icon == MsgIcon::Warning    ? QMessageBox::Warning
                                    : icon == MsgIcon::Question ? QMessageBox::Question
                                    : icon == MsgIcon::Information ? QMessageBox::Information
                                                                   : QMessageBox::NoIcon;
    QMessageBox box(qicon, call.caption, text, QMessageBox::NoButton, owner);
    box.setTextFormat(Qt::PlainText);
    QAbstractButton* ok = box.addButton(QMessageBox::Ok);
    if (buttons == MsgButtons::OkCancel) {
        box.setDefaultButton(box.addButton(QMessageBox::Cancel));
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setEscapeButton(QMessageBox::Ok);
    }
    box.exec();
    if (box.clickedButton() == ok) return IDOK;
    return buttons == MsgButtons::Ok ? IDOK : IDCANCEL;
}

}  // namespace kov
