#include "library/record_clock.h"

#include "engine/engine_types.h"
#include "trip/recorder_clock.h"
#include "trip/trip_reader.h"

namespace kov::library {

namespace {

QVariant UtcText(LocalMs t, int64_t shift) {
    if (t == kNoTime) return QVariant(QMetaType::fromType<QString>());
    return QString::fromStdString(iso_utc_text(UtcOf(t, shift)));
}

}  // namespace

void SetZoneClock(RecordFacts* f) {
    f->drift_s = 0;
    f->utc_offset_min =
        f->start == kNoTime
            ? 0
            : clock_from_system_zone(epoch_ms_to_calendar(f->start), f->clock_zone).utc_offset_minutes;
}

ClockColumns ClockColumnsOf(const RecordFacts& f) {
    const int64_t shift = f.utc_shift_ms();
    ClockColumns c;
    c.offset_min = f.utc_offset_min;
    c.drift_s = f.drift_s;
    c.source = QString::fromStdString(f.clock_source);
    c.zone = f.clock_zone.empty() ? QVariant(QMetaType::fromType<QString>())
                                  : QVariant(QString::fromStdString(f.clock_zone));
    c.shift_ms = qlonglong(shift);
    c.start_utc = UtcText(f.start, shift);
    c.end_utc = UtcText(f.end, shift);
    return c;
}

}  // namespace kov::library
