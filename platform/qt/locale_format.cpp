/*
 * Turns Qt locale formats into Windows pictures and fills such pictures from a calendar time. A
 * locale goes through locale_pictures, which converts its date and time formats with
 * windows_picture_from_qt. The picture, widened if wanted, then goes to format_date or
 * format_time, and both hand format_picture a callback that supplies the text for a run of one
 * letter. The only shared state is the optional override locale, which is read and changed under
 * its lock.
 */
#include "platform/qt/locale_format.h"

#include <QDate>

#include <mutex>
#include <optional>

namespace kov {

namespace {

std::mutex g_override_lock;
std::optional<QLocale> g_override;

bool is_ascii_letter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Length of the run of `c` starting at i.
qsizetype run_length(const QString& s, qsizetype i) {
    // Position i must lie inside the string, since s[i] is counted without a check.
    qsizetype n = 1;
    while (i + n < s.size() && s[i + n] == s[i]) ++n;
    return n;
}

void append_quoted(QString* out, const QString& text) {
    if (text.isEmpty()) return;
    QString escaped = text;
    // A quote inside quoted text is written twice, so o'clock becomes 'o''clock'.
    escaped.replace(u'\'', QStringLiteral("''"));
    *out += u'\'' + escaped + u'\'';
}

// True when a Qt format carries an AM/PM marker outside quoted text.
bool qt_has_am_pm(const QString& f) {
    bool quoted = false;
    for (QChar c : f) {
        // A doubled quote flips the state twice and so leaves it as it was.
        if (c == u'\'') quoted = !quoted;
        else if (!quoted && (c == u'A' || c == u'a' || c == u'B')) return true;
    }
    return false;
}

QString two_digits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

QString name_at(const QStringList& names, int index) {
    // An index out of range gives an empty name, so callers can pass -1 for "no such day".
    return index >= 0 && index < names.size() ? names[index] : QString();
}

// Walks a Windows picture: literal text is copied, quoted text unquoted, and every run of one
// letter that `field` accepts is replaced by its text.
template <typename Field>
QString format_picture(const QString& picture, Field field) {
    QString out;
    qsizetype i = 0;
    bool quoted = false;
    while (i < picture.size()) {
        const QChar c = picture[i];
        if (c == u'\'') {
            // A doubled quote stands for one quote character inside and outside quoted text alike,
            // so it is tested before the toggle.
            if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
                out += u'\'';
                i += 2;
            } else {
                quoted = !quoted;
                ++i;
            }
            continue;
        }
        if (quoted) {
            out += c;
            ++i;
            continue;
        }
        const qsizetype n = run_length(picture, i);
        QString text;
        if (field(c.unicode(), int(n), &text)) {
            out += text;
        } else {
            // A run the callback refuses is copied whole: separators, but also letters of the
            // other kind of picture, so format_date leaves "hh" as it stands.
            out += picture.mid(i, n);
        }
        i += n;
    }
    return out;
}

}  // namespace

LocalePictures locale_pictures(const QLocale& locale) {
    LocalePictures p;
    p.short_date = windows_picture_from_qt(locale.dateFormat(QLocale::ShortFormat));
    // The long time format is the one with seconds, as the system time picture has.
    p.time = windows_picture_from_qt(locale.timeFormat(QLocale::LongFormat));
    // Qt numbers the days from Monday = 1 to Sunday = 7; taking 7 first puts Sunday at index 0,
    // where format_date looks for it.
    for (int d : {7, 1, 2, 3, 4, 5, 6}) {
        p.short_days << locale.dayName(d, QLocale::ShortFormat);
        p.long_days << locale.dayName(d, QLocale::LongFormat);
    }
    for (int m = 1; m <= 12; ++m) {
        p.short_months << locale.monthName(m, QLocale::ShortFormat);
        p.long_months << locale.monthName(m, QLocale::LongFormat);
    }
    p.am = locale.amText();
    p.pm = locale.pmText();
    return p;
}

LocalePictures system_locale_pictures() {
    std::lock_guard<std::mutex> lock(g_override_lock);
    return locale_pictures(g_override ? *g_override : QLocale::system());
}

void set_system_locale_override(const QLocale& locale) {
    std::lock_guard<std::mutex> lock(g_override_lock);
    g_override = locale;
}

void clear_system_locale_override() {
    std::lock_guard<std::mutex> lock(g_override_lock);
    g_override.reset();
}

QString windows_picture_from_qt(const QString& f) {
    // Settled before the walk, because the marker may come after the hour it affects.
    const bool twelve_hour = qt_has_am_pm(f);
    QString out;
    QString literal;  // pending literal letters, quoted together
    // Each branch that writes to out calls this first, so that pending literal text keeps its
    // place before the new field.
    auto flush = [&] {
        append_quoted(&out, literal);
        literal.clear();
    };
    qsizetype i = 0;
    while (i < f.size()) {
        const QChar c = f[i];
        if (c == u'\'') {
            // Qt: '' is a quote character; 'text' is literal text.
            if (i + 1 < f.size() && f[i + 1] == u'\'') {
                flush();
                out += QStringLiteral("''");
                i += 2;
                continue;
            }
            // Inside quoted text, '' is a quote character too.
            ++i;
            // An opening quote without a partner takes the rest of the format as literal text.
            while (i < f.size()) {
                if (f[i] == u'\'') {
                    if (i + 1 < f.size() && f[i + 1] == u'\'') {
                        literal += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                literal += f[i++];
            }
            continue;
        }
        if (!is_ascii_letter(c)) {
            flush();
            out += c;
            ++i;
            continue;
        }
        qsizetype n = run_length(f, i);
        switch (c.unicode()) {
            case u'd':
            case u'M':
            case u'y':
            case u'm':
            case u's':
            case u'H':
                flush();
                out += f.mid(i, n);
                break;
            case u'h':
                flush();
                // "h:mm" becomes "H:mm", while "h:mm AP" becomes "h:mm tt". Runs longer than two
                // letters are cut to two.
                out += QString(qMin<qsizetype>(n, 2), twelve_hour ? u'h' : u'H');
                break;
            case u'A':
            case u'a':
            case u'B':
                // "AP", "ap", "A", "a" and the day period "B": the day-half marker.
                if (i + 1 < f.size() && (f[i + 1] == u'P' || f[i + 1] == u'p')) n = 2;
                flush();
                out += QStringLiteral("tt");
                break;
            case u'z':
            case u't':
                // Milliseconds and time zone: no Windows field; drop a separator before them.
                flush();
                // "HH:mm:ss.zzz" has become "HH:mm:ss." by now and loses the point here.
                while (!out.isEmpty() && (out.back() == u'.' || out.back() == u',' ||
                                          out.back().isSpace()))
                    out.chop(1);
                // "[t]", "(t)": the brackets go with the zone.
                if (!out.isEmpty() && (out.back() == u'[' || out.back() == u'(') &&
                    i + n < f.size() && (f[i + n] == u']' || f[i + n] == u')')) {
                    out.chop(1);
                    ++n;
                }
                break;
            default:
                // Letters that are no field here come out quoted, so that format_date and
                // format_time copy them instead of reading them as fields.
                literal += f.mid(i, n);
                break;
        }
        i += n;
    }
    flush();
    // Trimming takes the space that is left when "H:mm:ss (t)" loses its bracketed zone.
    return out.trimmed();
}

QString format_date(const QString& picture, const CalendarTime& t, const LocalePictures& names) {
    // A date that does not exist, such as 31 February, gives the day index -1: the weekday name is
    // then empty, while day, month and year still show.
    const QDate date(t.year, t.month, t.day);
    // Sunday = 0, as the calendar time counts.
    const int dow = date.isValid() ? date.dayOfWeek() % 7 : -1;
    return format_picture(picture, [&](char16_t c, int n, QString* text) {
        switch (c) {
            case u'd':
                if (n == 1) *text = QString::number(t.day);
                else if (n == 2) *text = two_digits(t.day);
                else if (n == 3) *text = name_at(names.short_days, dow);
                else *text = name_at(names.long_days, dow);
                return true;
            case u'M':
                if (n == 1) *text = QString::number(t.month);
                else if (n == 2) *text = two_digits(t.month);
                else if (n == 3) *text = name_at(names.short_months, t.month - 1);
                else *text = name_at(names.long_months, t.month - 1);
                return true;
            case u'y':
                // For 2005, y gives 5, yy gives 05 and a longer run gives 2005.
                if (n == 1) *text = QString::number(t.year % 100);
                else if (n == 2) *text = two_digits(t.year % 100);
                else *text = QString::number(t.year);
                return true;
            case u'g':
                // Empty text with a true result drops the run; a false result would copy the
                // letters.
                text->clear();
                return true;
            default:
                return false;
        }
    });
}

QString format_time(const QString& picture, const CalendarTime& t, const LocalePictures& names) {
    // Hours 0 and 12 both read 12 on a twelve-hour clock; 15 reads 3.
    const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
    const QString& marker = t.hour < 12 ? names.am : names.pm;
    return format_picture(picture, [&](char16_t c, int n, QString* text) {
        switch (c) {
            case u'h':
                *text = n == 1 ? QString::number(hour12) : two_digits(hour12);
                return true;
            case u'H':
                *text = n == 1 ? QString::number(t.hour) : two_digits(t.hour);
                return true;
            case u'm':
                *text = n == 1 ? QString::number(t.minute) : two_digits(t.minute);
                return true;
            case u's':
                *text = n == 1 ? QString::number(t.second) : two_digits(t.second);
                return true;
            // A single t takes only the first character of the marker, A for AM.
            case u't':
                *text = n == 1 ? marker.left(1) : marker;
                return true;
            default:
                return false;
        }
    });
}

QString widen_date_picture(const QString& short_date) {
    QString p = short_date;
    // A picture that already has yyyy ends up with eight y's, which format_date still shows as the
    // full year.
    return p.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
}

QString widen_time_picture(const QString& time) {
    QString p = time;
    // Only the lower-case h is widened, so H keeps its width. An existing hh grows to hhhh, which
    // format_time still shows as two digits.
    p.replace(u'h', QStringLiteral("hh"));
    // Minutes and seconds with two digits too ("09시 02분", not "09시 2분"); quoted text stays.
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QChar c = p[i];
        if (c == u'\'') quoted = !quoted;
        // A letter is single when neither neighbour in p is the same letter: "m:ss" becomes
        // "mm:ss". The neighbours are read from p, not from out, so the letter just added does not
        // count.
        const bool single = !quoted && (c == u'm' || c == u's') &&
                            (i == 0 || p[i - 1] != c) && (i + 1 >= p.size() || p[i + 1] != c);
        out += c;
        if (single) out += c;
    }
    return out;
}

QString date_with_day_picture(const QString& short_date) {
    // "M/d/yy" becomes "M/d/yyyy ddd".
    return widen_date_picture(short_date + QStringLiteral(" ddd"));
}

}  // namespace kov
