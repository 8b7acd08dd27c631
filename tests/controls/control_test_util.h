// Helpers for the control tests: solid pictures, synthetic mouse input and a parent that
// records the messages posted to it.
#pragma once

#include <QApplication>
#include <QColor>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>

#include <vector>

#include "platform/qt/posted_message.h"

namespace kov::test {

inline QPixmap solid(int w, int h, QColor color) {
    QPixmap pm(w, h);
    pm.fill(color);
    return pm;
}

inline void send_mouse(QWidget* w, QEvent::Type type, QPoint pos,
                       Qt::MouseButton button = Qt::LeftButton,
                       Qt::MouseButtons buttons = Qt::LeftButton) {
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

struct Posted {
    unsigned msg;
    quintptr wParam;
    qintptr lParam;
};

class MessageSink : public QWidget {
public:
    std::vector<Posted> messages;

    // Delivers what is queued and hands it over.
    std::vector<Posted> take() {
        QCoreApplication::sendPostedEvents(this, kPostedMessageEventType);
        std::vector<Posted> out;
        out.swap(messages);
        return out;
    }

protected:
    bool event(QEvent* e) override {
        if (const PostedMessageEvent* m = asPostedMessage(e)) {
            messages.push_back({m->msg(), m->wParam(), m->lParam()});
            return true;
        }
        return QWidget::event(e);
    }
};

inline QRgb pixel_of(QWidget& w, QPoint p) {
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32).pixel(p) & 0xFFFFFF;
}

}  // namespace kov::test
