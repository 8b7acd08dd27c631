#include "app/main_view/main_view_events.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <set>

#include "app/main_view/event_pictures.h"
#include "app/main_view/main_view_export.h"
#include "app/main_view/main_view_trip_filters.h"
#include "app/main_view/main_view_trips.h"
#include "app/main_view/record_file_list.h"
#include "app/main_view/view_host.h"
#include "library/library.h"
#include "text/text_table.h"
#include "trip/driving_events.h"
#include "ui/controls/label.h"

namespace kov {

namespace {

// Left of the TRIPS switch in the title bar; the days above the list, where the file list's
// column titles stand; the list takes the file list's place below them.
constexpr QRect kToggleRect(810, 23, 64, 17);
constexpr QRect kFilterRect(712, 23, 96, 17);
constexpr QRect kVehicleFilterRect(616, 23, 92, 17);
constexpr QRect kKindFilterRect(520, 23, 92, 17);
constexpr QRect kFromRect(677, 77, 92, 18);
constexpr QRect kToRect(773, 77, 92, 18);
constexpr QRect kListRect(675, 97, 328, 146);
constexpr QSize kPictureSize(CEventPictures::kWidth, 30);

const char* const kButtonStyle =
    "QPushButton { color: white; background: #2b2b2b; border: 1px solid #5a5a5a; font: bold 11px; }"
    "QPushButton:checked { background: #ff1b26; }";

// The status a key sets.
const char* StatusOfKey(int key) {
    switch (key) {
    case Qt::Key_N: return "new";
    case Qt::Key_V: return "reviewed";
    case Qt::Key_D: return "dismissed";
    case Qt::Key_C: return "needs_coaching";
    case Qt::Key_K: return "coached";
    default: return nullptr;
    }
}

// A status as the user reads it (the library keeps the names of kReviewStatuses).
QString StatusText(const std::string& status) {
    static const LangText* const texts[] = {&lang::STATUS_NEW, &lang::STATUS_REVIEWED, &lang::STATUS_DISMISSED,
                                            &lang::STATUS_NEEDS_COACHING, &lang::STATUS_COACHED};
    for (size_t i = 0; i < std::size(library::kReviewStatuses); ++i)
        if (status == library::kReviewStatuses[i]) return GetLangText(*texts[i]);
    return QString::fromStdString(status);
}

constexpr EventKind kKinds[] = {EventKind::Braking, EventKind::Acceleration, EventKind::Cornering,
                                EventKind::Impact, EventKind::Bump};

QString KindText(const std::string& kind) {
    for (EventKind k : kKinds)
        if (kind == event_kind_name(k)) return EventKindText(k);
    return QString::fromStdString(kind);
}

// What a row shows until its picture is made: the picture's room, so that rows keep one height.
const QIcon& BlankPicture() {
    static const QIcon blank = [] {
        QPixmap p(kPictureSize);
        p.fill(QColor(0x20, 0x20, 0x20));
        return QIcon(p);
    }();
    return blank;
}

}  // namespace

CMainViewEvents::CMainViewEvents(IViewHost& host, CRecordFileList* files, CMainViewTrips* trips,
                                 std::vector<CLabel*> titles)
    : QObject(host.Widget()), m_host(host), m_view(host.Widget()), m_files(files), m_trips(trips),
      m_titles(std::move(titles)) {
    QWidget* view = m_view;
    setObjectName(QStringLiteral("mainViewEvents"));
    m_location = library::LocationFromEnvironment();
    m_message = [](QWidget* owner, const QString& text) {
        QMessageBox::information(owner, GetLangText(lang::MESSAGE_TITLE), text);
    };
    m_watch = new QTimer(this);
    m_watch->setObjectName(QStringLiteral("eventsLook"));
    m_watch->setInterval(2000);
    connect(m_watch, &QTimer::timeout, this, &CMainViewEvents::LookForChanges);
    m_soon = new QTimer(this);
    m_soon->setSingleShot(true);
    m_soon->setInterval(50);
    connect(m_soon, &QTimer::timeout, this, &CMainViewEvents::LookForChanges);

    m_ask_note = [](QWidget* owner, QString* note) {
        bool ok = false;
        *note = QInputDialog::getText(owner, GetLangText(lang::EVENTS_VIEW), GetLangText(lang::EVENT_NOTE),
                                      QLineEdit::Normal, QString(), &ok);
        return ok;
    };
    m_toggle = new QPushButton(GetLangText(lang::EVENTS_VIEW), view);
    m_toggle->setObjectName(QStringLiteral("eventsToggle"));
    m_toggle->setGeometry(kToggleRect);
    m_toggle->setFlat(true);
    m_toggle->setCheckable(true);
    m_toggle->setFocusPolicy(Qt::NoFocus);
    m_toggle->setStyleSheet(QLatin1String(kButtonStyle));
    connect(m_toggle, &QPushButton::toggled, this, &CMainViewEvents::ShowEvents);

    auto combo = [view](const QRect& rect, const char* name, const QString& all) {
        auto* box = new QComboBox(view);
        box->setObjectName(QLatin1String(name));
        box->setGeometry(rect);
        box->setFocusPolicy(Qt::NoFocus);
        box->addItem(all, QString());
        box->hide();
        return box;
    };
    m_filter = combo(kFilterRect, "eventStatusFilter", GetLangText(lang::FILTER_ALL_STATUSES));
    for (const char* s : library::kReviewStatuses) m_filter->addItem(StatusText(s), QLatin1String(s));
    m_filter->setCurrentIndex(1);  // the queue: what is new
    m_status = "new";
    connect(m_filter, &QComboBox::currentIndexChanged, this,
            [this](int i) { SetStatusFilter(m_filter->itemData(i).toString().toStdString()); });
    m_vehicleFilter = MakeVehicleBox(view, kVehicleFilterRect, "eventVehicleFilter");
    m_kindFilter = combo(kKindFilterRect, "eventKindFilter", GetLangText(lang::FILTER_ALL_KINDS));
    for (EventKind k : kKinds) m_kindFilter->addItem(EventKindText(k), QLatin1String(event_kind_name(k)));
    connect(m_vehicleFilter, &QComboBox::currentIndexChanged, this,
            [this](int i) { SetVehicleFilter(m_vehicleFilter->itemData(i).toString().toStdString()); });
    connect(m_kindFilter, &QComboBox::currentIndexChanged, this,
            [this](int i) { SetKindFilter(m_kindFilter->itemData(i).toString().toStdString()); });
    m_from = MakeDayEdit(view, kFromRect, "eventFrom");
    m_to = MakeDayEdit(view, kToRect, "eventTo");
    connect(m_from, &QDateEdit::dateChanged, this, &CMainViewEvents::ApplyDays);
    connect(m_to, &QDateEdit::dateChanged, this, &CMainViewEvents::ApplyDays);

    m_list = new QTreeWidget(view);
    m_list->setObjectName(QStringLiteral("eventList"));
    m_list->setGeometry(kListRect);
    m_list->setColumnCount(5);
    m_list->setHeaderLabels({GetLangText(lang::DATE), GetLangText(lang::EVENTS_VEHICLE), GetLangText(lang::EVENTS_KIND),
                             GetLangText(lang::EVENTS_PEAK), GetLangText(lang::EVENTS_STATUS)});
    if (CRecordFileList* files = m_files) {
        m_list->setPalette(files->palette());
        m_list->setStyleSheet(files->styleSheet());
        m_list->setFont(files->font());
        m_list->header()->setPalette(files->palette());
    }
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setIconSize(kPictureSize);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->header()->setStretchLastSection(false);
    // The picture and the day above the time in the first column; beside the vertical scroll
    // bar the columns fill the width, a longer text cut with an ellipsis.
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setTextElideMode(Qt::ElideRight);
    FitColumns();
    m_list->installEventFilter(this);
    m_list->hide();
    connect(m_list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int) { PlayEvent(m_list->indexOfTopLevelItem(item)); });

    m_pictures = new CEventPictures(this);
    connect(m_pictures, &CEventPictures::made, this,
            [this](const QString& path, qint64 picture, const QImage&) { PictureMade(path, picture); });
    m_onScreen = new QTimer(this);
    m_onScreen->setSingleShot(true);
    m_onScreen->setInterval(30);
    connect(m_onScreen, &QTimer::timeout, this, [this] {
        // The rows between the viewport's top and bottom, top first.
        std::vector<CEventPictures::Wanted> wanted;
        const QRect shown = m_list->viewport()->rect();
        QTreeWidgetItem* item = m_list->itemAt(QPoint(1, 1));
        for (int row = item ? m_list->indexOfTopLevelItem(item) : -1;
             row >= 0 && size_t(row) < m_events.size(); ++row) {
            QTreeWidgetItem* it = m_list->topLevelItem(row);
            if (!it || m_list->visualItemRect(it).top() > shown.bottom()) break;
            const library::FleetEvent& e = m_events[size_t(row)];
            wanted.push_back({QString::fromStdString(e.hit.path), e.hit.event.picture_index});
        }
        m_pictures->Want(wanted);
    });
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &CMainViewEvents::WantVisiblePictures);

    // The trips shown take the place: the events step aside (the file list stays hidden).
    if (CMainViewTrips* trips = m_trips)
        connect(trips->ToggleButton(), &QPushButton::toggled, this, [this](bool trips_on) {
            if (!trips_on || !EventsShown()) return;
            const QSignalBlocker quiet(m_toggle);
            m_toggle->setChecked(false);
            m_list->hide();
            for (QWidget* w : std::initializer_list<QWidget*>{m_filter, m_vehicleFilter, m_kindFilter, m_from, m_to})
                w->hide();
            m_watch->stop();
        });
}

CMainViewEvents::~CMainViewEvents() = default;

void CMainViewEvents::SetLocation(const QString& location) {
    m_location = location;
    m_fleet.reset();
    m_library.reset();
    m_notified = false;
}

library::Fleet* CMainViewEvents::Open() {
    if (!m_fleet) {
        m_fleet = library::Fleet::Open(m_location, library::Access::ReadWrite, &m_error);
        if (m_fleet) Watch();
    }
    return m_fleet.get();
}

void CMainViewEvents::Watch() {
    QString why;
    // The server's notice comes as the change commits; the look stays, seldom, for a notice
    // lost with the connection. SQLite sends none: the look every two seconds.
    m_notified = m_fleet->WatchChanges(this, [this] { m_soon->start(); }, &why);
    m_watch->setInterval(m_notified ? 30000 : 2000);
}

bool CMainViewEvents::EventsShown() const { return m_list->isVisible(); }

void CMainViewEvents::FitColumns() {
    // Kind and peak as wide as their longest text in this language (the kinds are few and
    // known); the vehicles' names shown come next; the status takes what is left, up to its
    // longest text, cut with an ellipsis below that.
    const QFontMetrics fm(m_list->font());
    const auto widest = [&](const QStringList& texts, int column) {
        int w = QFontMetrics(m_list->header()->font()).horizontalAdvance(m_list->headerItem()->text(column));
        for (const QString& t : texts) w = std::max(w, fm.horizontalAdvance(t));
        return w + 8;
    };
    QStringList kinds, statuses, vehicles;
    for (EventKind k : kKinds) kinds << EventKindText(k);
    for (const char* name : library::kReviewStatuses) statuses << StatusText(name);
    std::set<std::string> names;
    for (const library::FleetEvent& e : m_events) names.insert(e.vehicle);
    for (const std::string& n : names) vehicles << QString::fromStdString(n);
    const int first = 84;  // the key picture and the day above the time
    const int kind = widest(kinds, 2);
    const int peak = widest({QStringLiteral("-999")}, 3);
    // Laid out before the list is first shown: its own width, less its frame and scroll bar.
    const int room = m_list->width() - 2 * m_list->frameWidth() -
                     m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list);
    constexpr int kShortest = 40;
    const int left = room - first - kind - peak;
    const int status = std::clamp(left - widest(vehicles, 1), std::min(kShortest, left / 2), widest(statuses, 4));
    const int vehicle = std::max(kShortest, left - status);
    const int widths[] = {first, vehicle, kind, peak, status};
    for (int c = 0; c < 5; ++c) m_list->setColumnWidth(c, widths[c]);
}

void CMainViewEvents::ShowEvents(bool on) {
    if (m_toggle->isChecked() != on) {
        const QSignalBlocker quiet(m_toggle);
        m_toggle->setChecked(on);
    }
    // The trips and the events share the file list's place: one at a time.
    if (on && m_trips && m_trips->TripsShown()) m_trips->ToggleButton()->setChecked(false);
    m_list->setVisible(on);
    for (QWidget* w : std::initializer_list<QWidget*>{m_filter, m_vehicleFilter, m_kindFilter, m_from, m_to}) {
        w->setVisible(on);
        if (on) w->raise();
    }
    if (m_files) m_files->setVisible(!on);
    for (CLabel* l : m_titles)
        if (l) l->setVisible(!on);
    if (on) {
        m_list->raise();
        if (library::Fleet* fleet = Open()) FillVehicleBox(m_vehicleFilter, *fleet);
        ReloadOrSay();
        m_watch->start();
        m_list->setFocus();
    } else {
        m_watch->stop();
    }
    emit eventsShown(on);
}

void CMainViewEvents::Choose(QComboBox* box, const std::string& value) {
    const int i = box->findData(QString::fromStdString(value));
    if (i >= 0 && i != box->currentIndex()) {
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(i);
    }
}

void CMainViewEvents::ReloadOrSay() {
    if (!Reload()) m_message(m_view, GetLangText(lang::LIBRARY_UNAVAILABLE) + u'\n' + m_error);
}

void CMainViewEvents::SetStatusFilter(const std::string& status) {
    m_status = status;
    Choose(m_filter, status);
    if (EventsShown()) ReloadOrSay();
}

void CMainViewEvents::SetVehicleFilter(const std::string& vehicle) {
    m_vehicle = vehicle;
    Choose(m_vehicleFilter, vehicle);
    if (EventsShown()) ReloadOrSay();
}

void CMainViewEvents::SetKindFilter(const std::string& kind) {
    m_kind = kind;
    Choose(m_kindFilter, kind);
    if (EventsShown()) ReloadOrSay();
}

void CMainViewEvents::ApplyDays() {
    m_days = DaysRange(m_from, m_to);
    if (EventsShown()) ReloadOrSay();
}

void CMainViewEvents::LookForChanges() {
    if (!m_fleet || !EventsShown()) return;
    std::string stamp;
    QString error;
    if (!m_fleet->ReviewStamp(&stamp, &error) || stamp == m_stamp) return;  // busy: the next look
    Reload();
}

void CMainViewEvents::FillRow(QTreeWidgetItem* item, const library::FleetEvent& e) {
    const QString local = QString::fromStdString(library::LocalText(e.hit.event.time));  // YYYY-MM-DD hh:mm:ss
    item->setText(0, local.mid(5, 5) + u'\n' + local.mid(11, 5));                      // MM-DD over hh:mm
    const QImage* picture = m_pictures->Find(QString::fromStdString(e.hit.path), e.hit.event.picture_index);
    item->setIcon(0, picture ? QIcon(QPixmap::fromImage(*picture)) : BlankPicture());
    item->setText(1, QString::fromStdString(e.vehicle));
    item->setText(2, KindText(e.hit.event.kind));
    item->setText(3, QString::number(e.hit.event.peak_mg));
    item->setText(4, StatusText(e.status));
}

bool CMainViewEvents::Reload() {
    library::Fleet* fleet = Open();
    if (!fleet) return false;
    // The row that was current stays current where it is still listed.
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    const int64_t current = row >= 0 && size_t(row) < m_events.size() ? m_events[size_t(row)].id : 0;
    QString error;
    if (!fleet->ReviewStamp(&m_stamp, &error)) m_stamp.clear();
    library::EventQuery q;
    q.range = m_days;
    q.status = m_status;
    q.vehicle = m_vehicle;
    q.kind = m_kind;
    q.limit = kShownAtMost;
    std::vector<library::FleetEvent> events;
    if (!fleet->Events(q, &events, &m_error)) return false;
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    m_events = std::move(events);
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(m_events.size()));
    QTreeWidgetItem* chosen = nullptr;
    for (const library::FleetEvent& e : m_events) {
        auto* item = new QTreeWidgetItem;
        FillRow(item, e);
        if (e.id == current) chosen = item;
        items << item;
    }
    m_list->addTopLevelItems(items);
    FitColumns();
    if (chosen) m_list->setCurrentItem(chosen);
    WantVisiblePictures();
    return true;
}

void CMainViewEvents::WantVisiblePictures() {
    if (EventsShown()) m_onScreen->start();
}

void CMainViewEvents::PictureMade(const QString& path, qint64 picture) {
    const QImage* image = m_pictures->Find(path, picture);
    if (!image) return;
    const std::string p = path.toStdString();
    const QIcon icon(QPixmap::fromImage(*image));
    for (size_t row = 0; row < m_events.size(); ++row)
        if (m_events[row].hit.event.picture_index == picture && m_events[row].hit.path == p)
            if (QTreeWidgetItem* item = m_list->topLevelItem(int(row))) item->setIcon(0, icon);
}

bool CMainViewEvents::SetStatus(int row, const std::string& status, const std::string& note) {
    if (row < 0 || size_t(row) >= m_events.size()) return false;
    library::Fleet* fleet = Open();
    QString error;
    library::ReviewRow change;
    if (!fleet || !fleet->MayDo(library::desk::kReview, &error) ||
        !fleet->Review(m_events[size_t(row)].id, status, note, library::CurrentActor(), &change, &error)) {
        m_message(m_view, fleet ? error : m_error);
        return false;
    }
    m_events[size_t(row)].status = status;
    if (QTreeWidgetItem* item = m_list->topLevelItem(row)) item->setText(4, StatusText(status));
    return true;
}

bool CMainViewEvents::eventFilter(QObject* watched, QEvent* e) {
    if (watched != m_list || e->type() != QEvent::KeyPress) return QObject::eventFilter(watched, e);
    const auto* key = static_cast<QKeyEvent*>(e);
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        PlayEvent(row);
        return true;
    }
    if (key->key() == Qt::Key_T && key->modifiers() == Qt::NoModifier && row >= 0 &&
        size_t(row) < m_events.size()) {
        // The note goes with the status the event has.
        QString note;
        if (m_ask_note(m_view, &note)) SetStatus(row, m_events[size_t(row)].status, note.toStdString());
        return true;
    }
    if (const char* status = StatusOfKey(key->key()); status && key->modifiers() == Qt::NoModifier) {
        SetStatus(row, status);
        return true;
    }
    return QObject::eventFilter(watched, e);
}

}  // namespace kov
