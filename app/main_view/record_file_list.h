// The record file list: the list control of the main view (control 885) that shows the rows of a
// record folder (record_rows.h) with a check box per row, sorts them by its column titles
// (record_file_list_sort.h) and says what it leaves out.
#pragma once

#include <QString>
#include <QStringList>
#include <QTreeWidget>

class QLabel;

#include <vector>

#include "app/main_view/record_rows.h"
#include "platform/qt/locale_format.h"

namespace kov {

inline constexpr int kRecordFileListId = 885;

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
    // listed because they are no recordings; empty when neither.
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
    void updateNote(int not_records);
    int m_check_all = 0;
    bool m_filling = false;
};

}  // namespace kov
