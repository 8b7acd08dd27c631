// The record list's sorting by its column titles and its note line (an empty folder, files not
// named as the recorder names them).
#include "app/main_view/record_file_list.h"

#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>

#include <algorithm>

#include "text/text_table.h"

namespace kov {
namespace {

// "YYMMDD?HHMMSS" of a recorder's file name.
QString stamp_of(const QString& path) {
    // The first underscore counts, and 13 characters are taken after it, so "4_240131_101530.doz"
    // gives "240131_101530". A name without an underscore gives an empty stamp, which sorts before
    // all others when ascending.
    const QString name = QFileInfo(path).fileName();
    const qsizetype underscore = name.indexOf(u'_');
    return underscore < 0 ? QString() : name.mid(underscore + 1, 13);
}

// A click on a title label sorts by its column.
class TitleClicks : public QObject {
public:
    // The list is the parent and deletes this filter, so m_list stays valid for as long as the
    // filter can be called.
    TitleClicks(CRecordFileList* list, int column) : QObject(list), m_list(list), m_column(column) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            m_list->cycleSort(m_column);
            // The release ends here and the label does not get it; other events take their usual
            // way.
            return true;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    CRecordFileList* m_list;
    int m_column;
};

}  // namespace

void CRecordFileList::attachSortTitle(QLabel* title, int column) {
    title->installEventFilter(new TitleClicks(this, column));
    title->setCursor(Qt::PointingHandCursor);
    // The text at this moment is the one applySort adds its arrow to, so a title needs its final
    // text before it is attached.
    m_titles.push_back({title, column, title->text()});
    fitColumns();
}

// Three clicks on column 1 give ascending, descending, then column -1. A click on another column
// starts that one at ascending, whatever state the last one was in.
void CRecordFileList::cycleSort(int column) {
    if (m_sort_column != column) {
        m_sort_column = column;
        m_sort_order = Qt::AscendingOrder;
    } else if (m_sort_order == Qt::AscendingOrder) {
        m_sort_order = Qt::DescendingOrder;
    } else {
        m_sort_column = -1;  // back to the list's own order
    }
    applySort();
}

// Moves the existing items rather than building new ones, so check boxes and row data survive a
// sort. m_row_paths is rebuilt in the same pass and stays index for index in step with the items.
void CRecordFileList::applySort() {
    for (SortTitle& t : m_titles) {
        // Starting from the kept text keeps arrows from piling up on repeated sorts.
        QString text = t.text;
        if (t.column == m_sort_column)
            text += m_sort_order == Qt::AscendingOrder ? QStringLiteral(" \u25B2") : QStringLiteral(" \u25BC");
        t.label->setText(text);
    }
    // The titles are already up to date here, so an empty or one-row list still shows the arrow.
    if (rowCount() < 2) return;

    // Kept by path, because the row number means nothing after the sort and taking the items out
    // loses the selection.
    const QString selected = rowPath(selectedRow());
    struct Row {
        QTreeWidgetItem* item;
        QString path;
        qsizetype own;  // place in the list's own order
    };
    std::vector<Row> rows;
    const bool filling = m_filling;
    m_filling = true;  // moving rows is no change of a row
    while (topLevelItemCount() > 0) {
        // Taking an item out hands its ownership to this function until addTopLevelItem gives it
        // back; leaving between the two loops would leak the rows.
        QTreeWidgetItem* item = takeTopLevelItem(0);
        const QString path = item->data(0, Qt::UserRole).toString();
        rows.push_back({item, path, m_fill_order.indexOf(path)});
    }
    auto key = [this](const Row& r) -> QString {
        const QString stamp = stamp_of(r.path);
        switch (m_sort_column) {
        case 0: return stamp;
        // Time first, then date: "240131_101530" becomes "101530240131", so equal times of day are
        // ordered by date.
        case 1: return stamp.mid(7) + stamp.left(6);
        // The separator is lower than any printable character, so a kind that is the beginning of
        // a longer one comes before it, whatever the stamps are.
        case 2: return r.item->text(2) + u'\x1f' + stamp;
        default: return QString();
        }
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
        if (m_sort_column < 0) return a.own < b.own;
        const QString ka = key(a), kb = key(b);
        // Equal keys fall back to the list's own order in both directions; descending swaps the
        // comparison of the keys and leaves ties alone.
        if (ka == kb) return a.own < b.own;
        return m_sort_order == Qt::AscendingOrder ? ka < kb : kb < ka;
    });
    m_row_paths.clear();
    for (const Row& r : rows) {
        addTopLevelItem(r.item);
        m_row_paths << r.path;
    }
    const int at = static_cast<int>(m_row_paths.indexOf(selected));
    if (at >= 0) setCurrentItem(topLevelItem(at));
    // Put back to the value found, not to false, so a caller that had already set it keeps it set.
    m_filling = filling;
}

QString CRecordFileList::noteText() const { return m_note ? m_note->text() : QString(); }

void CRecordFileList::showNote(const QString& text) {
    if (!m_note) {
        // The label is a child of the list and not of its viewport, so it does not scroll with the
        // rows and can lie in the viewport's margin.
        m_note = new QLabel(this);
        // Plain text, so a folder name with markup characters is shown as it is written.
        m_note->setTextFormat(Qt::PlainText);
        m_note->setAlignment(Qt::AlignCenter);
        m_note->setWordWrap(true);
        m_note->setStyleSheet(QStringLiteral("color: rgb(215, 215, 215); background: rgb(50, 50, 50);"));
        // Clicks on the note reach the list beneath it.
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

// Goes by the rows now in the list and by m_record_folder, so both must be set before the call.
// `names` are the folder's file names, listed or not.
void CRecordFileList::updateNote(const QStringList& names) {
    if (rowCount() == 0) {
        showNote(GetLangText(lang::LIST_EMPTY).arg(m_record_folder));
        return;
    }
    // The recorder's own setup and command files are not recordings and are not counted.
    qsizetype not_listed = 0;
    for (const QString& name : names) {
        if (name.startsWith(QLatin1String("DOZ"), Qt::CaseInsensitive) ||
            name.compare(QLatin1String("SETUP.DOZ"), Qt::CaseInsensitive) == 0)
            continue;
        // Of "trip.doz", "DOZ1.doz" and "4_240131_101530.doz" just the first is counted: the
        // second is a command file and the third has its underscore.
        if (!name.contains(u'_')) ++not_listed;
    }
    if (not_listed == 0) return showNote(QString());
    showNote(not_listed == 1 ? GetLangText(lang::LIST_NOT_LISTED_ONE)
                             : GetLangText(lang::LIST_NOT_LISTED).arg(not_listed));
}

}  // namespace kov
