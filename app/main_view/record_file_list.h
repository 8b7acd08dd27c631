// The record file list: which files of a record folder are recordings, in which order they are
// listed, and what each row shows (date, time, kind) — read from the file names alone.
// The pure functions are shared with `kovtool list`; CRecordFileList is the list control of the
// main view (control 885) that shows them with a check box per row.
#pragma once

#include <QString>
#include <QStringList>
#include <QTreeWidget>

class QLabel;

#include <optional>
#include <vector>

#include "engine/engine_types.h"
#include "platform/qt/locale_format.h"

namespace kov {

inline constexpr int kRecordFileListId = 885;

// One row of the list.
struct RecordRow {
    QString date;  // column 0
    QString time;  // column 1
    QString kind;  // column 2
    QString path;  // record folder + file name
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

// The row of one file name, or nothing for a name that is not a recording (no underscore, or
// a recorder command file beginning with "DOZ"). The date and time pictures are the widened
// ones (see record_date_picture / record_time_picture).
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

// Every row of a record folder in list order, with the system locale's pictures.
// `folder` is taken up to its last '/' (pass a folder with a trailing '/').
std::vector<RecordRow> list_record_rows(const QString& folder);
std::vector<RecordRow> list_record_rows(const QString& folder, const LocalePictures& locale);

// The list control: three centred columns without a header, a check box per row, full-row
// single selection that stays visible without focus.
class CRecordFileList : public QTreeWidget {
    Q_OBJECT
public:
    explicit CRecordFileList(QWidget* parent = nullptr);

    // Rebuilds the rows from the record folder of `folder_path` (up to its last '/').
    // A path without '/' leaves the list as it is and returns false.
    bool fill(const QString& folder_path);
    // As fill, with the pictures and names of the given locale.
    bool fill(const QString& folder_path, const LocalePictures& locale);

    int rowCount() const { return topLevelItemCount(); }
    QString rowPath(int row) const;             // empty for a row that does not exist
    const QStringList& rowPaths() const { return m_row_paths; }
    QString rowText(int row, int column) const;
    QString recordFolder() const { return m_record_folder; }

    bool isRowChecked(int row) const;
    void setRowChecked(int row, bool checked);
    QStringList checkedPaths() const;  // in row order (ADD's play list)

    int selectedRow() const;  // -1 when none
    void selectRow(int row);

    // The row of the record playing, drawn bold in the skin's orange (the selection is left
    // alone: selecting would preview). Empty: none.
    void setPlayingPath(const QString& path);
    QString playingPath() const { return m_playing; }

    // Sorting by a column title (a label over the list): each click on it goes from the
    // list's own order to ascending, descending and back. Column 0 sorts by date and time,
    // 1 by the time of day, 2 by kind (then date and time).
    void attachSortTitle(QLabel* title, int column);
    void cycleSort(int column);
    int sortColumn() const { return m_sort_column; }  // -1: the list's own order
    Qt::SortOrder sortOrderNow() const { return m_sort_order; }

    // The line in the list area: "No recordings in FOLDER", or how many .doz files are not
    // listed because they are not named as the recorder names them; empty when neither.
    QString noteText() const;

    // The columns fitted to their texts (dates, times, kinds in the list's font; the first
    // column also holds the check box), the rest of the width to the kind column; the titles
    // attached with attachSortTitle stand over their columns. Done by every fill.
    void fitColumns();
    // The room a column's texts need, with its margins (and the check box in column 0).
    int neededColumnWidth(int column) const;
    int playingRow() const { return static_cast<int>(m_row_paths.indexOf(m_playing)); }

    // The check-all box (1130): OnCheckAll inverts the kept value and checks or unchecks every
    // row to match; setCheckAllValue only sets the kept value (OPEN resets it to 0).
    void OnCheckAll();
    int checkAllValue() const { return m_check_all; }
    void setCheckAllValue(int value) { m_check_all = value ? 1 : 0; }

signals:
    // Any change of a row's selection or check box, and the end of a fill that added rows.
    // `selected_path` is the selected row's path, empty when no row is selected: the view
    // empties its position labels always and previews the path when there is one.
    void recordItemChanged(const QString& selected_path);
    // A double click on a row (the view loads and plays it).
    void recordDoubleClicked(const QString& path);

private:
    void notifyItemChanged();

    QStringList m_row_paths;
    QString m_record_folder;
    QString m_playing;
    QStringList m_fill_order;  // the rows' paths in the list's own order
    int m_sort_column = -1;
    Qt::SortOrder m_sort_order = Qt::AscendingOrder;
    struct SortTitle {
        QLabel* label;
        int column;
        QString text;
    };
    std::vector<SortTitle> m_titles;
    QLabel* m_note = nullptr;
    void applySort();
    void showNote(const QString& text);
    void updateNote(const QStringList& names);
    int m_check_all = 0;
    bool m_filling = false;
};

}  // namespace kov
