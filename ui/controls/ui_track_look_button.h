// A push button drawn from four skin pictures (normal, hover, disabled, pressed) that follows the
// mouse over its window region. Clicks come as QAbstractButton::clicked.
#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QRegion>

namespace kov {

class CUITrackLookButton : public QAbstractButton {
    Q_OBJECT
public:
    // Which of the four pictures the button shows.
    enum class Picture { Normal, Hover, Disabled, Pressed, None };

    explicit CUITrackLookButton(QWidget* parent = nullptr, int id = 0);
    ~CUITrackLookButton() override;

    // Loads the four skin pictures by resource number (drops the previous ones). A picture that
    // is missing falls back to the normal one when drawn.
    void SetBitmaps(int normal_id, int hover_id, int disabled_id, int pressed_id);
    void SetPixmaps(const QPixmap& normal, const QPixmap& hover, const QPixmap& disabled,
                    const QPixmap& pressed);

    // The region (in the button's coordinates) that is the button: it clips the picture and
    // the hover test. Without one the whole rectangle counts.
    void SetWindowRegion(const QRegion& region);
    QRegion WindowRegion() const { return m_region; }

    // True when the point lies in the region's bounding box and in the region.
    bool HitTest(const QPoint& p) const;

    // The picture the next paint draws (after the fall-back to the normal picture).
    Picture CurrentPicture() const;

    bool IsHover() const { return m_bHover; }
    bool IsButtonDown() const { return m_bButtonDown; }
    int PressState() const { return m_nPressState; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    bool hitButton(const QPoint& pos) const override;

private:
    const QPixmap& PixmapOf(Picture p) const;

    QPixmap m_normal, m_hover, m_disabled, m_pressed;
    QRegion m_region;
    bool m_bHover = false;
    bool m_bButtonDown = false;
    int m_nPressState = 2;  // 1 pressed, 2 released or left, 0 just after a double click
};

}  // namespace kov
