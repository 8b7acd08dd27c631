#include "app/main_frame.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

namespace kov {

bool CMainFrame::s_dragging = false;
QPoint CMainFrame::s_downGlobal;
QPoint CMainFrame::s_frameAtDown;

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
        s_downGlobal = e->globalPosition().toPoint();
        s_frameAtDown = pos();
    }
    QWidget::mousePressEvent(e);
}

void CMainFrame::mouseMoveEvent(QMouseEvent* e) {
    if (s_dragging) {
        // Measured on the screen: a window system that applies moves late would otherwise
        // report positions relative to where the frame was, and the frame would jitter.
        move(s_frameAtDown + (e->globalPosition().toPoint() - s_downGlobal));
    }
    QWidget::mouseMoveEvent(e);
}

void CMainFrame::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) s_dragging = false;
    QWidget::mouseReleaseEvent(e);
}

}  // namespace kov
