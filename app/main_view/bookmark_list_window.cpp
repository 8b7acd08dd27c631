/*
 * Builds the bookmark window and turns clicks, keys and cell edits into signals carrying row
 * numbers, leaving the bookmarks themselves to the receiver. Data comes in through SetRows, which
 * refills the table with m_filling raised so that its own writes are not reported as edits. The
 * row numbers index the list last passed to SetRows, so the receiver has to keep its own order in
 * step with that list.
 */
#include "app/main_view/bookmark_list_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "text/text_table.h"

namespace kov {

CBookmarkListWindow::CBookmarkListWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("bookmarksWindow"));
    setWindowTitle(GetLangText(lang::BOOKMARKS_TITLE));
    // The skin's dark greys and amber, as the keys window.
    setStyleSheet(QStringLiteral(R"(
QDialog#bookmarksWindow { background-color: #202020; }
QLabel { color: #cfd1d7; }
QTableWidget { background-color: #151515; color: #e8e8e8; gridline-color: #3b3b3b;
               selection-background-color: #ffae2a; selection-color: #151515; }
QHeaderView::section { background-color: #2f3033; color: #cfd1d7; border: 0; padding: 3px; }
QLineEdit { background-color: #ffffff; color: #151515; }
QPushButton { color: #e8e8e8; border: 1px solid #111111; border-radius: 4px; padding: 4px 12px;
              background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4b4c50, stop:1 #2f3033); }
QPushButton:disabled { color: #6a6a6a; }
QPushButton:focus { border-color: #ffae2a; }
)"));

    m_record = new QLabel(this);
    m_record->setObjectName(QStringLiteral("bookmarkRecord"));
    // Plain text, so that a record name or message containing < or & is shown as it stands and not
    // read as markup.
    m_record->setTextFormat(Qt::PlainText);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("bookmarkMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);

    m_table = new QTableWidget(0, 2, this);
    m_table->setObjectName(QStringLiteral("bookmarkTable"));
    m_table->setHorizontalHeaderLabels(
        {GetLangText(lang::TIME), GetLangText(lang::BOOKMARK_NOTE_COLUMN)});
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // These triggers open an editor in the note column only, because SetRows creates the time
    // cells without the editable flag.
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    m_table->setWordWrap(false);

    m_go = new QPushButton(GetLangText(lang::BOOKMARK_GO), this);
    m_go->setObjectName(QStringLiteral("bookmarkGo"));
    m_remove = new QPushButton(GetLangText(lang::BOOKMARK_REMOVE), this);
    m_remove->setObjectName(QStringLiteral("bookmarkRemove"));
    auto* close = new QPushButton(GetLangText(lang::BOOKMARK_CLOSE), this);
    close->setObjectName(QStringLiteral("bookmarkClose"));
    // Buttons in a QDialog are auto-default, so Enter would press one of them. With that off,
    // Enter can reach keyPressEvent and jump to the selected row.
    for (QPushButton* b : {m_go, m_remove, close}) b->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_go);
    buttons->addWidget(m_remove);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_record);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_message);
    layout->addLayout(buttons);
    resize(460, 300);

    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(m_go, &QPushButton::clicked, this, [this] {
        // The check is needed although the button is disabled without a selection, as it is still
        // enabled until the first SetRows. With rows 2 and 5 selected the jump goes to 2.
        const QList<int> rows = SelectedRows();
        if (!rows.isEmpty()) emit jumpRequested(rows.front());
    });
    connect(m_remove, &QPushButton::clicked, this, [this] {
        const QList<int> rows = SelectedRows();
        // The rows go out as one ascending list, because removing them one at a time would shift
        // the numbers of those that follow.
        if (!rows.isEmpty()) emit removeRequested(rows);
    });
    // The time cell jumps on a double click; the note cell opens its editor instead.
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (column == 0) emit jumpRequested(row);
    });
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // itemChanged fires for setText called from code as well as for the editor, hence the
        // flag.
        if (!m_filling && item->column() == 1) emit noteEdited(item->row(), item->text());
    });
    connect(m_table, &QTableWidget::itemSelectionChanged, this, [this] {
        const bool any = !SelectedRows().isEmpty();
        m_go->setEnabled(any);
        m_remove->setEnabled(any);
    });
}

void CBookmarkListWindow::SetRows(const QString& record, const QList<Row>& rows,
                                  const QString& message) {
    m_filling = true;
    // Read before the row count changes, since dropping rows can move the current one.
    const int current = m_table->currentRow();
    m_record->setText(record);
    // Items are reused, not replaced: an edited note's item may be the one reporting it.
    m_table->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        for (int column : {0, 1}) {
            QTableWidgetItem* item = m_table->item(i, column);
            if (!item) {
                item = new QTableWidgetItem;
                Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
                if (column == 1) flags |= Qt::ItemIsEditable;
                item->setFlags(flags);
                m_table->setItem(i, column, item);
            }
            item->setText(column == 0 ? rows[i].time : rows[i].note);
        }
    }
    // Nothing is selected again when the old row no longer exists: with row 4 current and four
    // rows left, the valid rows are 0 to 3.
    if (current >= 0 && current < m_table->rowCount()) m_table->selectRow(current);
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    // Repeated here because itemSelectionChanged stays silent when the selection does not change,
    // as on a first filling with nothing selected, where the buttons must become disabled.
    const bool any = !SelectedRows().isEmpty();
    m_go->setEnabled(any);
    m_remove->setEnabled(any);
    m_filling = false;
}

// The selection model does not promise rows in table order, so they are sorted; callers rely on
// front() being the topmost one.
QList<int> CBookmarkListWindow::SelectedRows() const {
    QList<int> rows;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows()) rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CBookmarkListWindow::keyPressEvent(QKeyEvent* e) {
    // Enter on a row jumps to it (an open note editor takes Enter itself); Delete removes.
    const QList<int> rows = SelectedRows();
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !rows.isEmpty()) {
        emit jumpRequested(rows.front());
        return;
    }
    if (e->key() == Qt::Key_Delete && !rows.isEmpty()) {
        emit removeRequested(rows);
        return;
    }
    // Other keys, and these two without a selection, get QDialog's own handling, such as Escape
    // closing the window.
    QDialog::keyPressEvent(e);
}

}  // namespace kov
