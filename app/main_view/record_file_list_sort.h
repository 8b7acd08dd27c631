// The record list's sorting by a column title: each click on a title goes from the list's own
// order to ascending, descending and back; the rows' order for a column. No widgets.
#pragma once

#include <QString>
#include <Qt>

#include <vector>

namespace kov {

// What one click on the title of `column` does to the sort in effect (-1: the list's own order).
void next_record_sort(int column, int* sort_column, Qt::SortOrder* order);

struct SortableRow {
    QString stamp;  // RecordRow::stamp, "YYYYMMDD_hhmmss"
    QString kind;   // the kind column's text
    qsizetype own;  // place in the list's own order
};

// The rows' order (indexes into `rows`) for a sort by `sort_column`: 0 date and time, 1 time of
// day (then date), 2 kind (then date and time), -1 the list's own order. Equal keys keep the
// list's own order.
std::vector<size_t> sorted_record_order(const std::vector<SortableRow>& rows, int sort_column,
                                        Qt::SortOrder order);

}  // namespace kov
