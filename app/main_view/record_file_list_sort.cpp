#include "app/main_view/record_file_list_sort.h"

#include <algorithm>
#include <numeric>

namespace kov {

void next_record_sort(int column, int* sort_column, Qt::SortOrder* order) {
    if (*sort_column != column) {
        *sort_column = column;
        *order = Qt::AscendingOrder;
    } else if (*order == Qt::AscendingOrder) {
        *order = Qt::DescendingOrder;
    } else {
        *sort_column = -1;  // back to the list's own order
    }
}

std::vector<size_t> sorted_record_order(const std::vector<SortableRow>& rows, int sort_column,
                                        Qt::SortOrder order) {
    auto key = [sort_column](const SortableRow& r) -> QString {
        switch (sort_column) {
        case 0: return r.stamp;
        case 1: return r.stamp.mid(9) + r.stamp.left(8);
        case 2: return r.kind + u'\x1f' + r.stamp;
        default: return QString();
        }
    };
    std::vector<QString> keys;
    keys.reserve(rows.size());
    for (const SortableRow& r : rows) keys.push_back(key(r));
    std::vector<size_t> at(rows.size());
    std::iota(at.begin(), at.end(), size_t{0});
    std::stable_sort(at.begin(), at.end(), [&](size_t a, size_t b) {
        if (sort_column < 0 || keys[a] == keys[b]) return rows[a].own < rows[b].own;
        return order == Qt::AscendingOrder ? keys[a] < keys[b] : keys[b] < keys[a];
    });
    return at;
}

}  // namespace kov
