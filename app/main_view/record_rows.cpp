#include "app/main_view/record_rows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "engine/record_format.h"
#include "text/text_table.h"

namespace kov {
namespace {

constexpr int kSortTail = 17;                  // YYMMDD?HHMMSS.doz
constexpr qint64 kFirstInfoReach = 64 * 1024;  // how far into a renamed file its first info chunk is looked for

bool is_digit(QChar c) { return c >= u'0' && c <= u'9'; }

// True when a time text begins with a two-character day-half marker, a space and two hour
// digits ("오전 12:05:30"): the only shape in which the hour sits at the fourth and fifth
// characters.
bool hour_after_day_half_marker(const QString& time_text) {
    return time_text.size() >= 5 && !time_text[0].isSpace() && !is_digit(time_text[0]) &&
           !time_text[1].isSpace() && !is_digit(time_text[1]) && time_text[2] == u' ' &&
           is_digit(time_text[3]) && is_digit(time_text[4]);
}

bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool is_real_time(const CalendarTime& t) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (t.month < 1 || t.month > 12 || t.day < 1) return false;
    const int days = kDays[t.month - 1] + (t.month == 2 && is_leap(t.year) ? 1 : 0);
    return t.day <= days && t.hour < 24 && t.minute < 60 && t.second < 60;
}

// A record's start from its first info chunk, when that is a real date and time.
std::optional<CalendarTime> real_start(const InfoChunk& info) {
    CalendarTime t = info.time();
    t.milliseconds = 0;
    if (!is_real_time(t)) return std::nullopt;
    return t;
}

// The kind texts, looked up once per listing (each lookup reads the language file).
struct KindTexts {
    QString continuous = GetLangText(lang::CONTINUOUS);
    QString sensor = GetLangText(lang::SENSOR);
    QString manual = GetLangText(lang::MANUAL);
    QString unknown = GetLangText(lang::UNKNOWN);
    QString other = GetLangText(lang::OTHER);
};

// The kind of a recorder's name, as the recorder's software reads it: C..., or E... ending in S or P.
QString name_kind(const QString& kind_part, const KindTexts& k) {
    const QChar first = kind_part.isEmpty() ? QChar() : kind_part.front().toUpper();
    const QChar last = kind_part.isEmpty() ? QChar() : kind_part.back().toUpper();
    if (first == u'C') return k.continuous;
    if (first == u'E') return last == u'S' ? k.sensor : last == u'P' ? k.manual : k.unknown;
    return k.other;
}

// The kind of any other name: what its leading letters say when they are one of the recorder's
// prefixes (CONT, EVTs, EVTp), else Other.
QString renamed_kind(const QString& name, const KindTexts& k) {
    qsizetype end = 0;
    while (end < name.size() && name[end].isLetter()) ++end;
    const QString prefix = name.left(end).toUpper();
    if (prefix == QLatin1String("CONT")) return k.continuous;
    if (prefix == QLatin1String("EVTS")) return k.sensor;
    if (prefix == QLatin1String("EVTP")) return k.manual;
    return k.other;
}

QString stamp_of(const CalendarTime& t) {
    return QString::asprintf("%04u%02u%02u_%02u%02u%02u", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

RecordRow make_row(const QString& folder, const QString& name, const CalendarTime& t, QString kind,
                   const QString& date_picture, const QString& time_picture, const LocalePictures& locale) {
    RecordRow row;
    row.date = format_date(date_picture, t, locale);
    row.time = format_time(time_picture, t, locale);
    // The twelve-hour clock shows the first hour after midnight as 12; where the hour follows
    // a two-character day-half marker it is shown as 00 instead. Elsewhere the hour is not at
    // that place and is left alone.
    if (t.hour == 0 && hour_after_day_half_marker(row.time)) {
        row.time[3] = u'0';
        row.time[4] = u'0';
    }
    row.kind = std::move(kind);
    row.path = folder + name;
    row.stamp = stamp_of(t);
    return row;
}

}  // namespace

QChar record_kind_rank(const QString& name) {
    if (name.isEmpty()) return u'1';
    if (name[0] == u'C') return u'4';
    const QChar fourth = name.size() < 4 ? name.back() : name[3];
    if (fourth == u'p') return u'3';
    if (fourth == u's') return u'2';
    return u'1';
}

QString record_sort_key(const QString& ranked_name) {
    if (ranked_name.isEmpty()) return {};
    return ranked_name.left(1) + ranked_name.mid(1).right(kSortTail);
}

QStringList order_record_names(const QStringList& names) {
    QStringList work;
    std::vector<QString> keys;
    work.reserve(names.size());
    keys.reserve(names.size());
    for (const QString& n : names) {
        work << record_kind_rank(n) + n;
        keys.push_back(record_sort_key(work.back()));
    }
    // The exchange sort: names with equal keys end up in the order it gives them, which a
    // library sort would not reproduce.
    const qsizetype count = work.size();
    for (qsizetype i = 0; i + 1 < count; ++i) {
        for (qsizetype j = i + 1; j < count; ++j) {
            if (keys[j] > keys[i]) {
                std::swap(keys[i], keys[j]);
                work.swapItemsAt(i, j);
            }
        }
    }
    QStringList ordered;
    ordered.reserve(count);
    for (qsizetype i = count - 1; i >= 0; --i) ordered << work[i].mid(1);
    return ordered;
}

std::optional<CalendarTime> record_name_time(const QString& name) {
    const qsizetype u = name.indexOf(u'_');
    if (u < 0 || name.size() != u + 18 || !name.endsWith(QLatin1String(".doz"), Qt::CaseInsensitive))
        return std::nullopt;
    int v[6];
    for (int i = 0; i < 6; ++i) {
        const qsizetype at = u + 1 + 2 * i + (i >= 3 ? 1 : 0);
        if (!is_digit(name[at]) || !is_digit(name[at + 1])) return std::nullopt;
        v[i] = (name[at].unicode() - u'0') * 10 + (name[at + 1].unicode() - u'0');
    }
    CalendarTime t;
    t.year = static_cast<uint16_t>(2000 + v[0]);
    t.month = static_cast<uint16_t>(v[1]);
    t.day = static_cast<uint16_t>(v[2]);
    t.hour = static_cast<uint16_t>(v[3]);
    t.minute = static_cast<uint16_t>(v[4]);
    t.second = static_cast<uint16_t>(v[5]);
    if (!is_real_time(t)) return std::nullopt;
    return t;
}

std::optional<CalendarTime> record_file_start(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // The recorder starts its files with an info chunk: the first block is nearly always enough
    // (a card reads small pieces much faster); the rest of the reach only when it is not.
    QByteArray head = file.read(kBlockSize);
    InfoChunk info;
    if (head.size() >= int64_t(kInfoChunkSize) &&
        parse_info_chunk(reinterpret_cast<const uint8_t*>(head.constData()), &info))
        return real_start(info);
    if (head.size() == kBlockSize) head += file.read(kFirstInfoReach - kBlockSize);
    const auto* bytes = reinterpret_cast<const uint8_t*>(head.constData());
    const int64_t size = head.size();
    // As the open scan walks: block starts, over whole audio chunks.
    for (int64_t block = 0; block + int64_t(kInfoChunkSize) <= size;) {
        if (read_le32(bytes + block) == kAudioMagic) {
            block += kAudioChunkSize;
        } else if (parse_info_chunk(bytes + block, &info)) {
            return real_start(info);
        } else {
            block += kBlockSize;
        }
    }
    return std::nullopt;
}

bool is_recorder_command_file(const QString& name) {
    return name.startsWith(QLatin1String("DOZ"), Qt::CaseInsensitive) ||
           name.compare(QLatin1String("SETUP.DOZ"), Qt::CaseInsensitive) == 0;
}

std::optional<RecordRow> record_row(const QString& folder, const QString& name,
                                    const QString& date_picture, const QString& time_picture,
                                    const LocalePictures& locale) {
    if (is_recorder_command_file(name)) return std::nullopt;
    const auto t = record_name_time(name);
    if (!t) return std::nullopt;
    return make_row(folder, name, *t, name_kind(name.left(name.indexOf(u'_')), KindTexts()), date_picture,
                    time_picture, locale);
}

QString record_date_picture(const LocalePictures& locale) {
    return widen_date_picture(locale.short_date);
}

QString record_time_picture(const LocalePictures& locale) {
    return widen_time_picture(locale.time);
}

QString record_folder_of(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

QStringList enumerate_record_names(const QString& folder, bool* ok) {
    QDir dir(folder);
    if (ok) *ok = dir.exists() && dir.isReadable();
    QStringList names;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& fi : entries) {
        const QString name = fi.fileName();
        if (name.endsWith(QLatin1String(".doz"), Qt::CaseInsensitive)) names << name;
    }
    // A fixed starting order, so that names with equal sort keys always list the same way.
    std::sort(names.begin(), names.end());
    return names;
}

RecordListing list_record_folder(const QString& folder_path, const LocalePictures& locale) {
    RecordListing listing;
    const QString folder = record_folder_of(folder_path);
    if (folder.isEmpty()) return listing;
    const QString date_picture = record_date_picture(locale);
    const QString time_picture = record_time_picture(locale);
    const KindTexts kinds;
    QStringList named;
    std::vector<RecordRow> renamed;
    for (const QString& name : enumerate_record_names(folder)) {
        if (is_recorder_command_file(name)) continue;
        if (record_name_time(name)) {
            named << name;
        } else if (const auto start = record_file_start(folder + name)) {
            renamed.push_back(make_row(folder, name, *start, renamed_kind(name, kinds), date_picture,
                                       time_picture, locale));
        } else {
            ++listing.not_records;
        }
    }
    for (const QString& name : order_record_names(named)) {
        listing.rows.push_back(make_row(folder, name, *record_name_time(name),
                                        name_kind(name.left(name.indexOf(u'_')), kinds), date_picture,
                                        time_picture, locale));
    }
    std::stable_sort(renamed.begin(), renamed.end(),
                     [](const RecordRow& a, const RecordRow& b) { return a.stamp < b.stamp; });
    for (RecordRow& row : renamed) listing.rows.push_back(std::move(row));
    return listing;
}

std::vector<RecordRow> list_record_rows(const QString& folder) {
    return list_record_rows(folder, system_locale_pictures());
}

std::vector<RecordRow> list_record_rows(const QString& folder, const LocalePictures& locale) {
    return list_record_folder(folder, locale).rows;
}

}  // namespace kov
