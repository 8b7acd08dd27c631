#pragma once
// The speed marks under the speed slider ("1/4" ... "4x"): the chosen one in the skin's accent
// colour, the others grey. Drawn over the skin, which carries no highlight of its own; a click
// on one chooses it.
#include <QWidget>

#include <array>

namespace kov {

class CBitmapSlider;

class CSpeedMarks : public QWidget {
    Q_OBJECT
public:
    // Stands under `slider` (range 0..40, marks every 10) in the slider's parent.
    explicit CSpeedMarks(CBitmapSlider* slider);

    // The chosen mark: 0, 10, 20, 30 or 40.
    void SetMark(int mark);
    int Mark() const { return m_mark; }
    // Where the centre of mark `i` (0..4) stands, in the parent's coordinates.
    int MarkCentreX(int i) const;

signals:
    // A mark was clicked: 0, 10, 20, 30 or 40.
    void markClicked(int mark);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    CBitmapSlider* m_slider;
    int m_mark = 20;
};

}  // namespace kov
