// Posted window messages: a message number with two numeric parameters, delivered later to the
// receiver's event() on its own thread. Receivers dispatch on msg() by the message numbers.
#pragma once

#include <QEvent>
#include <QObject>
#include <QtGlobal>

namespace kov {

inline constexpr unsigned WM_USER = 0x0400;
inline constexpr unsigned WM_COMMAND = 0x0111;
inline constexpr unsigned WM_HSCROLL = 0x0114;

// The one event type that carries posted messages.
inline constexpr QEvent::Type kPostedMessageEventType =
    static_cast<QEvent::Type>(QEvent::User + 0x28);

class PostedMessageEvent : public QEvent {
public:
    PostedMessageEvent(unsigned msg, quintptr wParam, qintptr lParam)
        : QEvent(kPostedMessageEventType), m_msg(msg), m_wParam(wParam), m_lParam(lParam) {}

    unsigned msg() const { return m_msg; }
    quintptr wParam() const { return m_wParam; }
    qintptr lParam() const { return m_lParam; }

private:
    unsigned m_msg;
    quintptr m_wParam;
    qintptr m_lParam;
};

// Queues the message for `receiver` and returns at once (never blocks; any thread). A null
// receiver drops it; messages still queued when the receiver is destroyed are dropped.
void postMessage(QObject* receiver, unsigned msg, quintptr wParam, qintptr lParam);

// The event as a posted message, or null when it is something else.
inline const PostedMessageEvent* asPostedMessage(const QEvent* e) {
    return e && e->type() == kPostedMessageEventType ? static_cast<const PostedMessageEvent*>(e)
                                                     : nullptr;
}

}  // namespace kov
