// A slider drawn from skin pictures: a channel (track) with an active part from the start to
// the thumb, and a thumb with an active picture while dragged. It posts its notifications to
// its parent: WM_SLIDER_DRAG while the thumb is dragged, WM_SLIDER_DRAG_END when the button is
// released (wParam = control id, lParam = position), and WM_HSCROLL whenever SetPosition runs
// (wParam = value << 16, the value before clamping; lParam = the slider's address).
#pragma once

#include <QPixmap>
#include <QWidget>

namespace kov {

inline constexpr unsigned WM_SLIDER_DRAG = 0x28D1;
inline constexpr unsigned WM_SLIDER_DRAG_END = 0x28D2;

class CBitmapSlider : public QWidget {
    Q_OBJECT
public:
    explicit CBitmapSlider(QWidget* parent = nullptr, int id = 0);
    ~CBitmapSlider() override;

    // Picture pairs by skin resource number; false (and the pair dropped) when either fails.
    bool SetChannelBitmaps(int channel_id, int active_channel_id);
    bool SetThumbBitmaps(int thumb_id, int active_thumb_id);
    bool SetChannelPixmaps(const QPixmap& channel, const QPixmap& active_channel);
    bool SetThumbPixmaps(const QPixmap& thumb, const QPixmap& active_thumb);

    void SetRange(int minimum, int maximum);
    void SetRangeMin(int minimum) { m_nMin = minimum; }
    void SetRangeMax(int maximum) { m_nMax = maximum; }
    int GetRangeMin() const { return m_nMin; }
    int GetRangeMax() const { return m_nMax; }
    void SetMargin(int left, int top, int right, int bottom);
    void SetMarginLeft(int m) { m_nMarginLeft = m; }
    void SetMarginRight(int m) { m_nMarginRight = m; }
    void SetMarginTop(int m) { m_nMarginTop = m; }
    void SetMarginBottom(int m) { m_nMarginBottom = m; }
    void SetVertical(bool vertical) { m_bVertical = vertical; }
    void DrawFocusRect(bool draw) { m_bDrawFocusRect = draw; }

    // Enabled sliders react to the mouse and draw their thumb. Disabling ends a drag.
    void Enable(bool enable);
    bool IsEnabled() const { return m_bEnable; }

    // Stores the value clamped to the range, repaints at once and posts WM_HSCROLL.
    void SetPosition(int value);
    int GetPosition() const { return m_nPos; }

    // Track geometry: the pixel of the thumb centre for a value, and the value at a pixel.
    int Pos2Pixel(int value) const;
    int Pixel2Pos(int pixel) const;

    bool IsDragging() const { return m_bDragging; }
    int ThumbWidth() const { return m_nThumbWidth; }
    int ThumbHeight() const { return m_nThumbHeight; }
    int ChannelWidth() const { return m_nWidth; }
    int ChannelHeight() const { return m_nHeight; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void HandleMove(const QPoint& p);
    int TrackLength() const;
    void Post(unsigned msg, quintptr wParam, qintptr lParam);

    int m_nMax = 10000;
    int m_nMin = 0;
    int m_nPos = 0;
    QRect m_rect;
    int m_nWidth = 0, m_nHeight = 0;
    int m_nThumbWidth = 0, m_nThumbHeight = 0;
    int m_nMarginLeft = 0, m_nMarginRight = 0, m_nMarginTop = 0, m_nMarginBottom = 0;
    bool m_bVertical = false;
    bool m_bChannel = false, m_bThumb = false;
    bool m_bChannelActive = false, m_bThumbActive = false;
    bool m_bDragging = false;
    int m_nMouseOffset = 0;
    bool m_bFocus = false;
    bool m_bFocusRect = false;
    bool m_bDrawFocusRect = true;
    bool m_bEnable = true;
    QPixmap m_bmChannel, m_bmChannelActive, m_bmThumb, m_bmThumbActive;
    QPixmap m_bmThumbBg;
    int m_nThumbBgX = -1, m_nThumbBgY = -1;
};

}  // namespace kov
