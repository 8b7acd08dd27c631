/*
 * Sends a numbered message through Qt's event queue, which owns and deletes the event.
 */
#include "platform/qt/posted_message.h"

#include <QCoreApplication>

namespace kov {

void postMessage(QObject* receiver, unsigned msg, quintptr wParam, qintptr lParam) {
    if (!receiver) return;
    QCoreApplication::postEvent(receiver, new PostedMessageEvent(msg, wParam, lParam));
}

}  // namespace kov
