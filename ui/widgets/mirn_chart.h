// The G-sensor chart below the video window: series of numbers scaled into the window and drawn
// into a back buffer, with a cursor line at the playback position. It knows nothing of
// G-sensor data; the loader feeds it from its worker thread while the window paints on the
// user-interface thread, so the back buffer is guarded by a lock.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <mutex>
#include <vector>

namespace kov {

inline constexpr int kChartId = 843;

class CMirnChart : public QWidget {
    Q_OBJECT
public:
    explicit CMirnChart(QWidget* parent = nullptr);
    ~CMirnChart() override;

    // A new back buffer of the window's current size, every pixel 0x191919. Any thread.
    void ResetBackground();

    // One polyline of `count` values into the back buffer, x spread evenly from x_start to
    // x_end, y scaled so that y_maximum is the top row and y_minimum the row just below the
    // bottom; a vertical line at `marker` when it is above 0. Colours are 0x00BBGGRR. Shows
    // the back buffer at once. Any thread.
    void DrawSeries(int count, const double* values, uint32_t colour, double x_start,
                    double x_end, double y_minimum, double y_maximum, double marker);

    // The cursor scale (the main view sets 0 .. 620, one unit per pixel) and the cursor.
    // User-interface thread; repaint() to show.
    void SetRange(double minimum, double maximum);
    void SetCursorPosition(double position) { m_cursor_position = position; }
    void SetCursorColour(uint32_t colour) { m_cursor_colour = colour; }
    double RangeMinimum() const { return m_range_minimum; }
    double RangeMaximum() const { return m_range_maximum; }
    double CursorPosition() const { return m_cursor_position; }
    uint32_t CursorColour() const { return m_cursor_colour; }

    // Driving events: marks at the top and bottom edges, each at a fraction (0..1) of the
    // width, with the tooltip text of each (what kind of event). ResetBackground removes them.
    // User-interface thread.
    void SetEventMarks(std::vector<double> fractions, std::vector<QString> tips = {});
    std::vector<double> EventMarks() const;
    // The tips of the marks within a few pixels of x, one per line; empty when none.
    QString EventMarkTipAt(int x) const;

    // A copy of the back buffer (null before the first ResetBackground).
    QImage BackBuffer() const;

    // 0x00BBGGRR to an opaque 0xAARRGGBB pixel.
    static uint32_t PixelFromColour(uint32_t colour);

signals:
    // A left click at a fraction (0..1) of the width: the view seeks to the picture there.
    void clickedAt(double fraction);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Presses stay in the chart (they do not drag the window); a left one reports clickedAt.
    void mousePressEvent(QMouseEvent* event) override;

private:
    void showBackBuffer();

    mutable std::mutex m_lock;  // m_back and m_size: the loader's thread and painting
    QImage m_back;
    QSize m_size;

    double m_range_minimum = 0;
    double m_range_maximum = 0;
    double m_cursor_position = 0;
    uint32_t m_cursor_colour = 0x464646;
    std::vector<double> m_event_marks;  // under m_lock
    std::vector<QString> m_event_tips;  // user-interface thread
};

}  // namespace kov
