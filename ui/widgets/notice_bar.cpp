/*
 * Shows one notice at a time and hides it when a single-shot timer runs out or on a click. Notify
 * keeps the whole text, and Elide cuts the visible one from it afresh for each notice and resize,
 * so a widened bar gets its words back.
 */
#include "ui/widgets/notice_bar.h"

#include <QFontMetrics>
#include <QMouseEvent>

namespace kov {

CNoticeBar::CNoticeBar(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("notice"));
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral(
        "QLabel#notice { background: rgba(20, 20, 20, 220); color: rgb(240, 240, 240);"
        " border: 1px solid rgb(90, 90, 90); border-radius: 3px; padding: 2px 8px; }"));
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &QWidget::hide);
    hide();
}

void CNoticeBar::Notify(const QString& text, const QString& details, int ms) {
    m_full = text;
    m_history << text;
    setToolTip(details.isEmpty() ? text : text + u'\n' + details);
    Elide();
    show();
    raise();
    // Starting a running timer restarts it, so a newer notice gets its full time.
    m_timer.start(ms);
}

void CNoticeBar::Elide() {
    const int room = contentsRect().width() - 16;
    setText(room > 0 ? fontMetrics().elidedText(m_full, Qt::ElideMiddle, room) : m_full);
}

void CNoticeBar::resizeEvent(QResizeEvent* e) {
    QLabel::resizeEvent(e);
    Elide();
}

void CNoticeBar::mousePressEvent(QMouseEvent* e) {
    // A click puts it away at once.
    hide();
    e->accept();
}

}  // namespace kov
