// The record list's columns fitted to the texts they show, in any language, with the titles
// over them.
#include "app/main_view/record_file_list.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace kov {
namespace {

constexpr int kCellMargin = 10;  // both sides of a centred text together
// The widths the list starts with when its texts fit them.
constexpr int kStartWidths[3] = {100, 100, 102};

}  // namespace

int CRecordFileList::neededColumnWidth(int column) const {
    const QFontMetrics fm(font());
    int widest = 0;
    for (int r = 0; r < rowCount(); ++r) {
        const QTreeWidgetItem* item = topLevelItem(r);
        // Bold (the record playing) is the wider face.
        QFont bold = font();
        bold.setBold(true);
        widest = std::max({widest, fm.horizontalAdvance(item->text(column)),
                           QFontMetrics(bold).horizontalAdvance(item->text(column))});
    }
    int need = widest + kCellMargin;
    if (column == 0)
        need += style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) +
                style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, this);
    return need;
}

void CRecordFileList::fitColumns() {
    int widths[3];
    for (int c = 0; c < 3; ++c) widths[c] = std::max(kStartWidths[c], neededColumnWidth(c));
    // When the first two grow, the kind column gives back what it can spare.
    // The viewport's width once laid out (it may not be yet), less a scroll bar that shows.
    int room = maximumViewportSize().width();
    if (verticalScrollBar()->isVisible()) room -= verticalScrollBar()->width();
    if (widths[0] + widths[1] + widths[2] > room)
        widths[2] = std::max(neededColumnWidth(2), room - widths[0] - widths[1]);
    bool moved = false;
    for (int c = 0; c < 3; ++c) {
        moved = moved || widths[c] != kStartWidths[c];
        setColumnWidth(c, widths[c]);
    }
    // The titles keep their places on the skin while the columns keep theirs.
    if (!moved) return;
    for (const SortTitle& t : m_titles) {
        const QRect g = t.label->geometry();
        t.label->setGeometry(x() + columnViewportPosition(t.column), g.y(), columnWidth(t.column),
                             g.height());
    }
}

}  // namespace kov
