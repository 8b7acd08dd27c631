#include "features/export/evidence_report_text.h"

#include "platform/qt/locale_format.h"
#include "trip/trip_reader.h"

namespace kov {

QString TextOf(const LangText& text, TextUse use) {
    return use == TextUse::Shown ? GetLangText(text) : QString::fromUtf8(text.english);
}

QString EventKindText(EventKind kind) {
    switch (kind) {
    case EventKind::Braking: return GetLangText(lang::EVENT_BRAKING);
    case EventKind::Acceleration: return GetLangText(lang::EVENT_ACCELERATION);
    case EventKind::Cornering: return GetLangText(lang::EVENT_CORNERING);
    case EventKind::Impact: return GetLangText(lang::EVENT_IMPACT);
    case EventKind::Bump: return GetLangText(lang::EVENT_BUMP);
    }
    return GetLangText(lang::EVENT_IMPACT);
}

QString ReportTimeText(const CalendarTime& t) {
    // English keeps the one unambiguous form of the pack's data files.
    if (LangName() == QLatin1String("English")) return QString::fromStdString(calendar_text_ms(t));
    const LocalePictures locale = system_locale_pictures();
    return format_date(widen_date_picture(locale.short_date), t, locale) +
           QString::asprintf(" %02u:%02u:%02u.%03u", t.hour, t.minute, t.second, t.milliseconds);
}

}  // namespace kov
