/*
 * Turns a record's clock into one line of text and shows it in a label over the chart. The same
 * text goes to the label, its tooltip and the indicator's, and an empty one hides the label.
 */
#include "app/main_view/main_view_clock.h"

#include <cmath>

#include "app/main_view/main_view_layout.h"
#include "text/text_table.h"

namespace kov {

QString RecorderClockText(const RecorderClock& clock) {
    const QString offset = QString::fromStdString(utc_offset_text(clock.utc_offset_minutes));
    switch (clock.source) {
    case RecorderClock::None: return QString();
    case RecorderClock::Zone:
        return GetLangText(lang::CLOCK_ZONE).arg(offset, QString::fromStdString(clock.zone));
    case RecorderClock::Gps:
        break;
    }
    // The limit itself still counts as no drift: 2.0 shows the offset alone, 2.1 adds "+2.1".
    if (std::fabs(clock.drift_s) <= kClockDriftShownS) return GetLangText(lang::CLOCK_GPS).arg(offset);
    // QString::number writes only a minus, so the plus is added by hand. From 100 s the decimal is
    // dropped: 12.34 gives "+12.3", -150.4 gives "-150".
    const QString drift = (clock.drift_s > 0 ? QStringLiteral("+") : QString()) +
                          QString::number(clock.drift_s, 'f', std::fabs(clock.drift_s) < 100 ? 1 : 0);
    return GetLangText(lang::CLOCK_DRIFT).arg(offset, drift);
}

CRecorderClockLabel::CRecorderClockLabel(QWidget* view) : QLabel(view) {
    setObjectName(QStringLiteral("recorderClock"));
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(10);
    setFont(f);
    setStyleSheet(QStringLiteral("color: #b4b4b4; background: transparent;"));
    // The label must receive mouse events for its tooltip to appear.
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // Inside the chart's top right corner, clear of its scale on the left.
    setGeometry(kChartRect.right() - 260, kChartRect.top() + 1, 256, 12);
    hide();
}

void CRecorderClockLabel::ShowClock(const RecorderClock& clock, QWidget* indicator) {
    m_clock = clock;
    const QString text = RecorderClockText(clock);
    setText(text);
    setToolTip(text);
    if (indicator) indicator->setToolTip(text);
    setVisible(!text.isEmpty());
    if (!text.isEmpty()) raise();
}

}  // namespace kov
