// In and out marks for a clip, drawn over a position slider: a transparent child as large as
// the slider that paints a tick at each mark's slider position and lets the mouse through.
#pragma once

#include <QWidget>

namespace kov {

class CBitmapSlider;

class CSliderMarks : public QWidget {
    Q_OBJECT
public:
    explicit CSliderMarks(CBitmapSlider* slider);

    // Slider positions; -1 for no mark.
    void SetMarks(int in, int out);
    int In() const { return m_in; }
    int Out() const { return m_out; }

protected:
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    CBitmapSlider* m_slider;
    int m_in = -1, m_out = -1;
};

}  // namespace kov
