/*
 * Turns the .doz files of a folder into rows of date, time and kind read from their names, and
 * shows them in a checkable list. A listing runs from enumerate_record_names through
 * order_record_names to record_row, which drops names that are not recordings; fill puts the
 * resulting rows into the tree. The widget keeps each row's path in m_row_paths, whose order must
 * match the rows because rowPath looks paths up by row number. Selection and check changes are
 * both reported through notifyItemChanged, which stays silent while m_filling is set, so that bulk
 * changes cause at most one report.
 */
#include "app/main_view/record_file_list.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleOption>

#include <algorithm>

#include "text/text_table.h"

namespace kov {

namespace {

constexpr int kSortTail = 17;  // YYMMDD?HHMMSS.doz

// The recorder's file names carry two-digit numbers; like the C library's conversion, the
// leading digits count and anything else gives 0.
uint16_t digits_value(const QString& piece) {
    int v = 0;
    for (QChar c : piece) {
        if (c < u'0' || c > u'9') break;
        v = v * 10 + (c.unicode() - u'0');
    }
    // The callers pass pieces of at most two characters, so the value is at most 99 and the
    // narrowing loses nothing.
    return static_cast<uint16_t>(v);
}

bool is_digit(QChar c) { return c >= u'0' && c <= u'9'; }

// True when a time text begins with a two-character day-half marker, a space and two hour
// digits ("오전 12:05:30"): the only shape in which the hour sits at the fourth and fifth
// characters.
bool hour_after_day_half_marker(const QString& time_text) {
    // The length is tested first because the tests after it index up to the fifth character. A
    // text such as "12:05:30" fails at once, since it begins with a digit.
    return time_text.size() >= 5 && !time_text[0].isSpace() && !is_digit(time_text[0]) &&
           !time_text[1].isSpace() && !is_digit(time_text[1]) && time_text[2] == u' ' &&
           is_digit(time_text[3]) && is_digit(time_text[4]);
}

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

// Gives the digit that order_record_names puts before a name to group it by kind. A leading C
// gives 4; otherwise the fourth character decides, or the last one in a shorter name.
// "Evtp_240105_120530.doz" has p there and gets 3. Letter case matters here.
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
    // The key is the rank and the last 17 characters, which leaves out the prefix before the date:
    // "4Cont_240105_120530.doz" gives "4240105_120530.doz". Taking the tail after removing the
    // rank keeps a short name from repeating it.
    return ranked_name.left(1) + ranked_name.mid(1).right(kSortTail);
}

// Sorts the ranked names by falling key and then reads them backwards, so the result rises: rank 1
// comes first and rank 4 last, with the oldest recording first within a rank.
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
            // Equal keys are not exchanged. Two names with the same key and no others around them
            // therefore leave in the reverse of the order they came in, because of the backward
            // reading below. Each exchange must move key and name together.
            if (keys[j] > keys[i]) {
                std::swap(keys[i], keys[j]);
                work.swapItemsAt(i, j);
            }
        }
    }
    QStringList ordered;
    ordered.reserve(count);
    // The rank was added only for sorting and is cut off again here.
    for (qsizetype i = count - 1; i >= 0; --i) ordered << work[i].mid(1);
    return ordered;
}

QString record_date_picture(const LocalePictures& locale) {
    return widen_date_picture(locale.short_date);
}

QString record_time_picture(const LocalePictures& locale) {
    return widen_time_picture(locale.time);
}

// Builds a row from the name alone, without opening the file. The name is expected as a kind, an
// underscore, six date digits, one separator and six time digits. "Cont_240105_003015.doz" gives
// year 2024, month 1, day 5 and the time 0:30:15.
std::optional<RecordRow> record_row(const QString& folder, const QString& name,
                                    const QString& date_picture, const QString& time_picture,
                                    const LocalePictures& locale) {
    const qsizetype underscore = name.indexOf(u'_');
    if (underscore < 0) return std::nullopt;
    // The recorder's command files (DOZ_TIME.DOZ, DOZ_FORMAT.DOZ) are not recordings.
    if (name.size() >= 3 && name[0].toUpper() == u'D' && name[1].toUpper() == u'O' &&
        name[2].toUpper() == u'Z')
        return std::nullopt;

    const QString kind_part = name.left(underscore);
    const QString date_digits = name.mid(underscore + 1, 6);
    // The offset of 8 passes the underscore, the six date digits and one separator, whichever
    // character that is.
    const QString time_digits = name.mid(underscore + 8, 6);
    // Taken from the name because a twelve-hour text shows both midnight and noon as 12, and the
    // two could not be told apart after formatting.
    const bool hour_zero = time_digits.left(2) == QLatin1String("00");

    CalendarTime t;
    t.year = static_cast<uint16_t>(2000 + digits_value(date_digits.mid(0, 2)));
    t.month = digits_value(date_digits.mid(2, 2));
    t.day = digits_value(date_digits.mid(4, 2));
    t.hour = digits_value(time_digits.mid(0, 2));
    t.minute = digits_value(time_digits.mid(2, 2));
    t.second = digits_value(time_digits.mid(4, 2));

    RecordRow row;
    row.date = format_date(date_picture, t, locale);
    row.time = format_time(time_picture, t, locale);
    // The twelve-hour clock shows the first hour after midnight as 12; where the hour follows
    // a two-character day-half marker it is shown as 00 instead. Elsewhere the hour is not at
    // that place and is left alone.
    if (hour_zero && hour_after_day_half_marker(row.time)) {
        // With time digits 003015, "오전 12:30:15" becomes "오전 00:30:15".
        row.time[3] = u'0';
        row.time[4] = u'0';
    }

    // A name that starts with the underscore has no kind part. The null characters then match no
    // branch and the kind stays empty, as it does for a first letter other than C or E.
    const QChar first = kind_part.isEmpty() ? QChar() : kind_part.front().toUpper();
    const QChar last = kind_part.isEmpty() ? QChar() : kind_part.back().toUpper();
    if (first == u'C') {
        row.kind = GetLangText("CONTINUOUS", QStringLiteral("Continuous"));
    } else if (first == u'E') {
        // The last letter before the underscore tells the events apart, in either case: "Evtp" is
        // shown as manual and "Evts" as sensor.
        if (last == u'S') row.kind = GetLangText("SENSOR", QStringLiteral("Sensor"));
        else if (last == u'P') row.kind = GetLangText("MANUAL", QStringLiteral("Manual"));
        else row.kind = GetLangText("UNKNOWN", QStringLiteral("Unknown"));
    }
    // The two are simply joined, so the folder must end with a slash, as record_folder_of returns
    // it.
    row.path = folder + name;
    return row;
}

// Keeps everything up to and including the last slash. "/a/b/" stays as it is, but "/a/b" gives
// "/a/", so a folder must be passed with its final slash. A path without a slash gives an empty
// string.
QString record_folder_of(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

QStringList enumerate_record_names(const QString& folder, bool* ok) {
    QDir dir(folder);
    // Lets a caller tell a folder that cannot be read from one that has no recordings, as both
    // give an empty list. The pointer may be null.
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

std::vector<RecordRow> list_record_rows(const QString& folder) {
    return list_record_rows(folder, system_locale_pictures());
}

std::vector<RecordRow> list_record_rows(const QString& folder_path, const LocalePictures& locale) {
    std::vector<RecordRow> rows;
    const QString folder = record_folder_of(folder_path);
    if (folder.isEmpty()) return rows;
    // The pictures are worked out once for the whole listing instead of once per file.
    const QString date_picture = record_date_picture(locale);
    const QString time_picture = record_time_picture(locale);
    for (const QString& name : order_record_names(enumerate_record_names(folder))) {
        if (auto row = record_row(folder, name, date_picture, time_picture, locale))
            rows.push_back(std::move(*row));
    }
    return rows;
}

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

// Replaces all rows with those of the folder. A path without a slash returns false and leaves the
// present rows alone; a folder without recordings empties the list and returns true.
bool CRecordFileList::fill(const QString& folder_path, const LocalePictures& locale) {
    const QString folder = record_folder_of(folder_path);
    if (folder.isEmpty()) return false;

    // Clearing and filling would otherwise send reports from a half-built list. There is no early
    // return between here and the reset, so the flag cannot stay set.
    m_filling = true;
    setUpdatesEnabled(false);
    m_row_paths.clear();
    clear();
    m_record_folder = folder;
    QList<QTreeWidgetItem*> items;
    for (RecordRow& row : list_record_rows(folder, locale)) {
        auto* item = new QTreeWidgetItem({row.date, row.time, row.kind});
        for (int c = 0; c < 3; ++c) item->setTextAlignment(c, Qt::AlignCenter);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable |
                       Qt::ItemNeverHasChildren);
        item->setCheckState(0, Qt::Unchecked);
        item->setData(0, Qt::UserRole, row.path);
        m_row_paths << row.path;
        items << item;
    }
    addTopLevelItems(items);
    // The order of the listing is kept apart from m_row_paths, before any column sort is applied.
    m_fill_order = m_row_paths;
    if (m_sort_column >= 0) applySort();
    // The new rows carry no playing mark, so it is put back from the remembered path. This comes
    // after the sort and relies on rowPath matching the rows.
    if (!m_playing.isEmpty()) setPlayingPath(m_playing);
    updateNote(enumerate_record_names(folder));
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

}  // namespace kov
