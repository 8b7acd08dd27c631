// The loaded record's clock in the status area: a small label in the chart's top right corner
// with the recorder's UTC offset, its drift against GPS time when that is more than 2 s, or the
// time zone taken for a record without GPS time. The GPS indicator carries the same text as
// its tooltip.
#pragma once

#include <QLabel>
#include <QString>

#include "trip/recorder_clock.h"

namespace kov {

// A drift up to this is the GPS time's own jitter against whole-second recording times.
inline constexpr double kClockDriftShownS = 2.0;

// The label's text for a clock; empty for none.
QString RecorderClockText(const RecorderClock& clock);

class CRecorderClockLabel : public QLabel {
    Q_OBJECT
public:
    explicit CRecorderClockLabel(QWidget* view);
    // Shows the clock (hides the label for none) and sets `indicator`'s tooltip to it.
    void ShowClock(const RecorderClock& clock, QWidget* indicator);
    const RecorderClock& Clock() const { return m_clock; }

private:
    RecorderClock m_clock;
};

}  // namespace kov
