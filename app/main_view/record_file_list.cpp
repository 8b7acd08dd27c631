#include "app/main_view/record_file_list.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleOption>

#include <algorithm>

#include "app/main_view/record_file_list_sort.h"
#include "text/text_table.h"

namespace kov {

namespace {

constexpr int kStampRole = Qt::UserRole + 1;  // RecordRow::stamp

// A click on a title label sorts by its column.
class TitleClicks : public QObject {
public:
    TitleClicks(CRecordFileList* list, int column) : QObject(list), m_list(list), m_column(column) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            m_list->cycleSort(m_column);
            return true;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    CRecordFileList* m_list;
    int m_column;
};

// The rows' check boxes as the platform's list draws them: a light box with a dark tick, which
// stays visible on the list's dark background.
class CheckBoxStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        // Only the check mark of item views is drawn here; every other element goes to the base
        // style unchanged.
        if (element != PE_IndicatorItemViewItemCheck) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // The box is a square of at most 13 pixels, centred in the space given. In a space of 16
        // by 20 it is 13 wide and starts 1 pixel in and 3 down.
        const int side = std::min({option->rect.width(), option->rect.height(), 13});
        const QRect box(option->rect.x() + (option->rect.width() - side) / 2,
                        option->rect.y() + (option->rect.height() - side) / 2, side, side);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->fillRect(box, QColor(236, 236, 236));
        painter->setPen(QColor(28, 28, 28));
        // A one-pixel outline covers one pixel more than the rectangle's width and height, so the
        // rectangle is made smaller by one to keep the frame inside the filled box.
        painter->drawRect(box.adjusted(0, 0, -1, -1));
        if (option->state & State_On) {
            QPen pen(QColor(20, 20, 20), 2);
            painter->setPen(pen);
            painter->setRenderHint(QPainter::Antialiasing, true);
            // The tick's three points are fractions of the side, so it keeps its shape when the
            // box is smaller than 13 pixels.
            const QPointF a(box.left() + side * 0.22, box.top() + side * 0.52);
            const QPointF b(box.left() + side * 0.42, box.top() + side * 0.72);
            const QPointF c(box.left() + side * 0.78, box.top() + side * 0.28);
            painter->drawPolyline(QPolygonF({a, b, c}));
        }
        painter->restore();
    }
};

}  // namespace

CRecordFileList::CRecordFileList(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QString::number(kRecordFileListId));
    setColumnCount(3);
    setHeaderLabels({QStringLiteral("DATE"), QStringLiteral("TIME"), QStringLiteral("CONDITIONS")});
    setHeaderHidden(true);
    header()->setStretchLastSection(false);
    setColumnWidth(0, 100);
    setColumnWidth(1, 100);
    setColumnWidth(2, 102);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    auto* style = new CheckBoxStyle;
    // setStyle does not take ownership of a style, so the list is made its parent to have it
    // deleted with the list.
    style->setParent(this);
    setStyle(style);

    QPalette pal = palette();
    const QColor back(63, 63, 63), text(162, 162, 162);
    // The colours are set for all three groups so that the list looks the same when its window is
    // inactive or the list is disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Base, back);
        pal.setColor(group, QPalette::Window, back);
        pal.setColor(group, QPalette::AlternateBase, back);
        pal.setColor(group, QPalette::Text, text);
    }
    // The selection stays visible when the list has no focus.
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(pal);
    setAutoFillBackground(true);

    connect(this, &QTreeWidget::itemSelectionChanged, this, &CRecordFileList::notifyItemChanged);
    // Ticking a box arrives as an item change and is reported like a new selection, with the path
    // of the selected row.
    connect(this, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem*, int) { notifyItemChanged(); });
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        const int row = indexOfTopLevelItem(item);
        if (row >= 0) emit recordDoubleClicked(rowPath(row));
    });
}

bool CRecordFileList::fill(const QString& folder_path) {
    return fill(folder_path, system_locale_pictures());
}

bool CRecordFileList::fill(const QString& folder_path, const LocalePictures& locale) {
    const QString folder = record_folder_of(folder_path);
    if (folder.isEmpty()) return false;

    m_filling = true;
    setUpdatesEnabled(false);
    m_row_paths.clear();
    clear();
    m_record_folder = folder;
    QList<QTreeWidgetItem*> items;
    const RecordListing listing = list_record_folder(folder, locale);
    for (const RecordRow& row : listing.rows) {
        auto* item = new QTreeWidgetItem({row.date, row.time, row.kind});
        for (int c = 0; c < 3; ++c) item->setTextAlignment(c, Qt::AlignCenter);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable |
                       Qt::ItemNeverHasChildren);
        item->setCheckState(0, Qt::Unchecked);
        item->setData(0, Qt::UserRole, row.path);
        item->setData(0, kStampRole, row.stamp);
        m_row_paths << row.path;
        items << item;
    }
    addTopLevelItems(items);
    m_fill_order = m_row_paths;
    if (m_sort_column >= 0) applySort();
    if (!m_playing.isEmpty()) setPlayingPath(m_playing);
    updateNote(listing.not_records);
    fitColumns();
    setUpdatesEnabled(true);
    m_filling = false;
    // Putting texts into new rows is a change of those rows too.
    if (!items.isEmpty()) notifyItemChanged();
    return true;
}

QString CRecordFileList::rowPath(int row) const {
    return row >= 0 && row < m_row_paths.size() ? m_row_paths[row] : QString();
}

QString CRecordFileList::rowText(int row, int column) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(column) : QString();
}

bool CRecordFileList::isRowChecked(int row) const {
    // A row out of range has no item and counts as unchecked.
    const QTreeWidgetItem* item = topLevelItem(row);
    return item && item->checkState(0) == Qt::Checked;
}

void CRecordFileList::setRowChecked(int row, bool checked) {
    // A real change of the box makes the tree emit itemChanged, so this causes a report unless
    // m_filling is set.
    if (QTreeWidgetItem* item = topLevelItem(row))
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

QStringList CRecordFileList::checkedPaths() const {
    QStringList paths;
    for (int r = 0; r < rowCount(); ++r)
        if (isRowChecked(r)) paths << rowPath(r);
    return paths;
}

// Gives -1 when nothing is selected, which rowPath turns into an empty path.
int CRecordFileList::selectedRow() const {
    int last = -1;
    for (QTreeWidgetItem* item : selectedItems()) last = std::max(last, indexOfTopLevelItem(item));
    return last;
}

void CRecordFileList::selectRow(int row) {
    // In single-selection mode making an item current also selects it, so this leads to a report
    // when the selection changes. A row out of range changes nothing.
    if (QTreeWidgetItem* item = topLevelItem(row)) setCurrentItem(item);
}

// Remembers the path even when no row has it, so that a later fill of its folder can mark it. An
// empty path removes the mark from all rows.
void CRecordFileList::setPlayingPath(const QString& path) {
    m_playing = path;
    // Fonts and colours of the rows change, not their boxes: no item-changed report.
    const bool filling = m_filling;
    m_filling = true;
    for (int r = 0; r < rowCount(); ++r) {
        QTreeWidgetItem* item = topLevelItem(r);
        const bool playing = !path.isEmpty() && rowPath(r) == path;
        QFont f = font();
        f.setBold(playing);
        for (int c = 0; c < columnCount(); ++c) {
            item->setFont(c, f);
            // Other rows get their colour override removed rather than a fixed colour, so that
            // they fall back to the palette's text colour.
            if (playing) item->setForeground(c, QColor(255, 150, 40));
            else item->setData(c, Qt::ForegroundRole, QVariant());
        }
        if (playing) scrollToItem(item);
    }
    // The earlier value is put back instead of false because fill calls this while its own guard
    // is still needed.
    m_filling = filling;
}

void CRecordFileList::OnCheckAll() {
    // The wanted state alternates with each call, starting from the last call and not from the
    // boxes. Rows that already have it are skipped, and if every row has it nothing is reported.
    m_check_all = m_check_all ? 0 : 1;
    // One notification for the whole change rather than one per row: each would preview the
    // selected record again.
    bool changed = false;
    m_filling = true;
    for (int r = 0; r < rowCount(); ++r) {
        if (isRowChecked(r) != (m_check_all == 1)) {
            setRowChecked(r, m_check_all == 1);
            changed = true;
        }
    }
    m_filling = false;
    if (changed) notifyItemChanged();
}

void CRecordFileList::notifyItemChanged() {
    if (m_filling) return;
    // Reports the selected row's path, which need not be the row whose box was changed; it is
    // empty when no row is selected.
    emit recordItemChanged(rowPath(selectedRow()));
}

void CRecordFileList::attachSortTitle(QLabel* title, int column) {
    title->installEventFilter(new TitleClicks(this, column));
    title->setCursor(Qt::PointingHandCursor);
    m_titles.push_back({title, column, title->text()});
    fitColumns();
}

void CRecordFileList::cycleSort(int column) {
    next_record_sort(column, &m_sort_column, &m_sort_order);
    applySort();
}

void CRecordFileList::applySort() {
    for (SortTitle& t : m_titles) {
        QString text = t.text;
        if (t.column == m_sort_column)
            text += m_sort_order == Qt::AscendingOrder ? QStringLiteral(" \u25B2") : QStringLiteral(" \u25BC");
        t.label->setText(text);
    }
    if (rowCount() < 2) return;

    const QString selected = rowPath(selectedRow());
    const bool filling = m_filling;
    m_filling = true;  // moving rows is no change of a row
    std::vector<QTreeWidgetItem*> items;
    std::vector<SortableRow> rows;
    while (topLevelItemCount() > 0) {
        QTreeWidgetItem* item = takeTopLevelItem(0);
        items.push_back(item);
        rows.push_back({item->data(0, kStampRole).toString(), item->text(2),
                        m_fill_order.indexOf(item->data(0, Qt::UserRole).toString())});
    }
    m_row_paths.clear();
    for (size_t i : sorted_record_order(rows, m_sort_column, m_sort_order)) {
        addTopLevelItem(items[i]);
        m_row_paths << items[i]->data(0, Qt::UserRole).toString();
    }
    const int at = static_cast<int>(m_row_paths.indexOf(selected));
    if (at >= 0) setCurrentItem(topLevelItem(at));
    m_filling = filling;
}

QString CRecordFileList::noteText() const { return m_note ? m_note->text() : QString(); }

void CRecordFileList::showNote(const QString& text) {
    if (!m_note) {
        m_note = new QLabel(this);
        m_note->setTextFormat(Qt::PlainText);
        m_note->setAlignment(Qt::AlignCenter);
        m_note->setWordWrap(true);
        m_note->setStyleSheet(QStringLiteral("color: rgb(215, 215, 215); background: rgb(50, 50, 50);"));
        m_note->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_note->setText(text);
    m_note->setToolTip(text);
    if (text.isEmpty()) {
        setViewportMargins(0, 0, 0, 0);
        m_note->hide();
        return;
    }
    if (rowCount() == 0) {
        // In the middle of the empty list.
        setViewportMargins(0, 0, 0, 0);
        m_note->setGeometry(rect().adjusted(6, 0, -6, 0));
    } else {
        // A strip under the rows, which keeps them all reachable.
        const int h = 2 * fontMetrics().height() + 2;
        setViewportMargins(0, 0, 0, h);
        m_note->setGeometry(0, height() - h, width(), h);
    }
    m_note->show();
    m_note->raise();
}

void CRecordFileList::updateNote(int not_records) {
    if (rowCount() == 0) return showNote(GetLangText(lang::LIST_EMPTY).arg(m_record_folder));
    if (not_records == 0) return showNote(QString());
    showNote(not_records == 1 ? GetLangText(lang::LIST_NOT_RECORDS_ONE)
                              : GetLangText(lang::LIST_NOT_RECORDS).arg(not_records));
}

}  // namespace kov
