#include "app/main_frame.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

namespace kov {

bool CMainFrame::s_dragging = false;
QPoint CMainFrame::s_down;

CMainFrame::CMainFrame(QWidget* parent) : QWidget(parent) {
    // A pop-up style window: no caption, border or system menu; the title never changes.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("KOV Manager"));
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect geometry =
        InitialGeometry(screen ? screen->geometry().size() : QSize(kWidth, kHeight));
    setFixedSize(geometry.size());
    move(geometry.topLeft());
}

CMainFrame::~CMainFrame() = default;

QRect CMainFrame::InitialGeometry(const QSize& screen) {
    return QRect(screen.width() / 2 - kWidth / 2, screen.height() / 2 - kHeight / 2, kWidth,
                 kHeight);
}

void CMainFrame::SetView(QWidget* view) {
    if (view == m_view) return;
    delete m_view;
    m_view = view;
    if (!m_view) return;
    m_view->setParent(this);
    m_view->setGeometry(0, 0, kWidth, kHeight);
    m_view->show();
}

void CMainFrame::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        // The press grabs the mouse for the frame until the release.
        s_dragging = true;
        s_down = e->position().toPoint();
    }
    QWidget::mousePressEvent(e);
}

void CMainFrame::mouseMoveEvent(QMouseEvent* e) {
    if (s_dragging) {
        const QPoint p = e->position().toPoint();
        move(pos() + (p - s_down));
    }
    QWidget::mouseMoveEvent(e);
}

void CMainFrame::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) s_dragging = false;
    QWidget::mouseReleaseEvent(e);
}

}  // namespace kov
