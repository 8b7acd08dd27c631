// A progress bar that draws a gradient segment with an optional percentage or position text.
// Snake mode draws a segment of "tail size" units that ends at the position; rubber mode spreads
// the gradient over the segment instead of the whole bar.
#pragma once

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QString>
#include <QVector>

namespace kov {

// Bar style bits.
inline constexpr unsigned PBS_VERTICAL = 0x04;
inline constexpr unsigned PBS_LEFT = 0x10;
inline constexpr unsigned PBS_RIGHT = 0x20;
inline constexpr unsigned PBS_TOP = 0x40;
inline constexpr unsigned PBS_BOTTOM = 0x80;
inline constexpr unsigned PBS_SHOW_PERCENT = 0x100;
inline constexpr unsigned PBS_SHOW_POSITION = 0x200;
inline constexpr unsigned PBS_SHOW_TEXTONLY = 0x300;
inline constexpr unsigned PBS_TIED_TEXT = 0x1000;
inline constexpr unsigned PBS_RUBBER_BAR = 0x2000;
inline constexpr unsigned PBS_REVERSE = 0x4000;
inline constexpr unsigned PBS_SNAKE = 0x8000;

class CProgressCtrlX : public QFrame {
    Q_OBJECT
public:
    explicit CProgressCtrlX(QWidget* parent = nullptr, int id = 0);
    ~CProgressCtrlX() override;

    // The font is the caller's and must outlive the control; null draws with the widget font.
    void SetFont(const QFont* font);
    void SetGradientColors(int count, const QColor* colors);
    void SetGradientColors(const QColor& from, const QColor& to);
    void SetBkColor(const QColor& color);
    void SetTextColor(const QColor& on_bar, const QColor& on_background);
    void SetBarMargins(int left, int top, int right, int bottom);
    // Removes then adds style bits and repaints.
    void ModifyBarStyle(unsigned remove, unsigned add);
    unsigned GetBarStyle() const { return m_dwStyle; }
    // The frame's static edge (a one-pixel sunken border).
    void SetStaticEdge(bool edge);
    void SetTextFormat(const QString& format);
    QString GetTextFormat() const { return m_strTextFormat; }

    void SetRange(int lower, int upper);
    int GetLower() const { return m_nLower; }
    int GetUpper() const { return m_nUpper; }
    // These do not repaint: the user updates the control after a change.
    int SetPos(int pos);
    int OffsetPos(int delta);
    int StepIt() { return OffsetPos(m_nStep); }
    int SetStep(int step);
    int GetPos() const { return m_nPos; }
    int GetTail() const { return m_nTail; }
    void SetSnakeTail(int size) { m_nTailSize = size; }
    int GetSnakeTail() const { return m_nTailSize; }

    // Where the next paint puts things, in the control's coordinates.
    QRect BarArea() const;
    // The painted segment (empty when there is none).
    QRect SegmentRect() const;
    // The text drawn over the bar (empty when the style shows none).
    QString BarText() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int ToPixels(int value, int length) const;

    QVector<QColor> m_colors;
    QColor m_clrBk;
    QColor m_clrTextOnBar;
    QColor m_clrTextOnBk;
    int m_nMarginLeft = 0, m_nMarginTop = 0, m_nMarginRight = 0, m_nMarginBottom = 0;
    int m_nLower = 0, m_nUpper = 100;
    int m_nPos = 0;
    int m_nStep = 10;
    int m_nTail = 0;
    int m_nTailSize = 40;
    QString m_strTextFormat;
    const QFont* m_pFont = nullptr;
    unsigned m_dwStyle = 0;
};

}  // namespace kov
