// The program's window: a borderless 1024 x 768 frame centred on the primary screen, moved by
// dragging its background. Its client area is one view (the main view).
#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

class QScreen;

namespace kov {

class CMainFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;

    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Puts `view` over the whole client area (the frame owns it; the previous view is deleted).
    void SetView(QWidget* view);
    QWidget* View() const { return m_view; }

    // Where the frame opens on a screen of the given size: centred, by integer halves.
    static QRect InitialGeometry(const QSize& screen);

    static bool IsDragging() { return s_dragging; }

protected:
    // Mouse presses, moves and releases that the view does not take reach the frame here.
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QWidget* m_view = nullptr;

    // One drag for the whole program, as there is one frame: where the button went down on the
    // screen and where the frame stood then.
    static bool s_dragging;
    static QPoint s_downGlobal;
    static QPoint s_frameAtDown;
};

}  // namespace kov
