// Date and time pictures in the Windows notation (d, dd, ddd, dddd, M, MM, MMM, MMMM, y, yy,
// yyyy, h, hh, H, HH, m, mm, s, ss, t, tt and 'quoted text'), their formatting, and the
// system locale's pictures converted from QLocale. The whole program formats the dates and
// times it shows through these, so that list, overlay, print page and tools agree.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include "platform/calendar_time.h"

namespace kov {

// What formatting needs of a locale: its two pictures and its names.
struct LocalePictures {
    QString short_date;  // Windows picture, e.g. "M/d/yyyy"
    QString time;        // Windows picture with seconds, e.g. "h:mm:ss tt"
    QStringList short_days;    // 7, Sunday first
    QStringList long_days;     // 7, Sunday first
    QStringList short_months;  // 12, January first
    QStringList long_months;   // 12
    QString am;
    QString pm;
};

// The pictures and names of one Qt locale.
LocalePictures locale_pictures(const QLocale& locale);

// The pictures of the system default locale, or of the locale set with
// set_system_locale_override (tests, tools).
LocalePictures system_locale_pictures();
void set_system_locale_override(const QLocale& locale);
void clear_system_locale_override();

// A Qt date/time format (QLocale::dateFormat/timeFormat) in the Windows notation. Qt's "h" is a
// 12-hour hour only when the format carries an AM/PM marker; Windows' "h" always is.
// Time zone and millisecond fields have no Windows counterpart and are dropped.
QString windows_picture_from_qt(const QString& qt_format);

// Formatting of a calendar time with a Windows picture. format_date reads only the date
// letters (d, M, y; "g" era is dropped), format_time only the time letters (h, H, m, s, t);
// every other character is copied. The day of week comes from the date itself. Fields out of
// range are shown as numbers, names out of range as empty text.
QString format_date(const QString& picture, const CalendarTime& t, const LocalePictures& names);
QString format_time(const QString& picture, const CalendarTime& t, const LocalePictures& names);

// The widenings every shown date and time gets: every "yy" becomes "yyyy" (a four-digit
// year), every "h" becomes "hh" (a two-digit hour), a lone "m" or "s" becomes "mm" or "ss"
// (two-digit minutes and seconds, which some locales' long time leaves single).
QString widen_date_picture(const QString& short_date);
QString widen_time_picture(const QString& time);
// The overlay's and print page's date: the short date with " ddd" appended, then widened.
QString date_with_day_picture(const QString& short_date);

}  // namespace kov
