// Which files of a record folder are recordings, in which order they are listed, and what each
// row shows (date, time, kind). A file named as the recorder names it (KIND_YYMMDD_hhmmss.doz,
// with a real date and time) is known by its name; any other .doz file by its first info chunk
// (one short read), and a file without one is no recording. Shared with `kovtool list`.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "engine/engine_types.h"
#include "platform/qt/locale_format.h"

namespace kov {

// One row of the list.
struct RecordRow {
    QString date;   // column 0
    QString time;   // column 1
    QString kind;   // column 2
    QString path;   // record folder + file name
    QString stamp;  // "YYYYMMDD_hhmmss" of the row's start, for sorting by date or time
};

// The one-character kind rank of a file name ('4' continuous ... '1' other), taken from the
// name as stored (case-sensitive).
QChar record_kind_rank(const QString& name);

// The sort key of a ranked name: its first character (the rank) and its last 17 characters.
QString record_sort_key(const QString& ranked_name);

// The names in list order: ranked, exchange-sorted into descending key order, walked from the
// last to the first. Names with equal keys keep the order this sort gives them, which depends
// on their order in `names`.
QStringList order_record_names(const QStringList& names);

// The date and time a recorder's file name carries (KIND_YYMMDD?hhmmss.doz), or nothing when
// the name is not laid out so or a field is out of its range (month 13, 25 o'clock, 31 April).
std::optional<CalendarTime> record_name_time(const QString& name);

// The start of a record from its first info chunk, looked for at the block starts of the
// file's first 64 KiB (one read); nothing when there is none or its date is impossible.
std::optional<CalendarTime> record_file_start(const QString& path);

// The recorder's own setup and command files (SETUP.DOZ, DOZ_TIME.DOZ, ...): not recordings,
// and not counted as files left out.
bool is_recorder_command_file(const QString& name);

// The row of a file named as the recorder names it, or nothing for any other name. The date
// and time pictures are the widened ones (see record_date_picture / record_time_picture).
std::optional<RecordRow> record_row(const QString& folder, const QString& name,
                                    const QString& date_picture, const QString& time_picture,
                                    const LocalePictures& locale);

// The pictures the list formats with: the short date with a four-digit year, the time with a
// two-digit hour.
QString record_date_picture(const LocalePictures& locale);
QString record_time_picture(const LocalePictures& locale);

// The record folder of a path: up to and including its last '/'; empty when it has none.
QString record_folder_of(const QString& path);

// The names of the folder's files that end in ".doz" (any case), in code-unit order.
// `ok` is false when the folder cannot be read.
QStringList enumerate_record_names(const QString& folder, bool* ok = nullptr);

// Every row of a record folder in list order: the recorder's names in their order, then the
// other records by their start time. `not_records` counts the .doz files that are no
// recordings (command files left aside).
struct RecordListing {
    std::vector<RecordRow> rows;
    int not_records = 0;
};
// `folder` is taken up to its last '/' (pass a folder with a trailing '/').
RecordListing list_record_folder(const QString& folder, const LocalePictures& locale);
std::vector<RecordRow> list_record_rows(const QString& folder);
std::vector<RecordRow> list_record_rows(const QString& folder, const LocalePictures& locale);

}  // namespace kov
