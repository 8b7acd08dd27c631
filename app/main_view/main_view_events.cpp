#include "app/main_view/main_view_events.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <set>

#include "app/main_view/view_host.h"
#include "app/main_view/main_view_trips.h"
#include "app/main_view/record_file_list.h"
#include "text/text_table.h"
#include "ui/controls/label.h"

namespace kov {

namespace {

// Left of the TRIPS switch in the title bar; the list takes the file list's place.
constexpr QRect kToggleRect(810, 23, 64, 17);
constexpr QRect kFilterRect(712, 23, 96, 17);
constexpr QRect kVehicleFilterRect(616, 23, 92, 17);
constexpr QRect kKindFilterRect(520, 23, 92, 17);
constexpr QRect kListRect(675, 76, 328, 167);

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
    m_watch->setInterval(2000);
    connect(m_watch, &QTimer::timeout, this, &CMainViewEvents::LookForChanges);

    m_ask_note = [](QWidget* owner, QString* note) {
        bool ok = false;
        *note = QInputDialog::getText(owner, GetLangText(lang::EVENTS_VIEW), GetLangText(lang::BOOKMARK_NOTE),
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

    m_filter = new QComboBox(view);
    m_filter->setObjectName(QStringLiteral("eventStatusFilter"));
    m_filter->setGeometry(kFilterRect);
    m_filter->setFocusPolicy(Qt::NoFocus);
    m_filter->addItem(QStringLiteral("all"), QString());
    for (const char* s : library::kReviewStatuses) m_filter->addItem(QLatin1String(s), QLatin1String(s));
    m_filter->setCurrentIndex(1);  // the queue: what is new
    m_status = "new";
    m_filter->hide();
    connect(m_filter, &QComboBox::currentIndexChanged, this,
            [this](int i) { SetStatusFilter(m_filter->itemData(i).toString().toStdString()); });
    auto combo = [view](const QRect& rect, const char* name, const QString& all) {
        auto* box = new QComboBox(view);
        box->setObjectName(QLatin1String(name));
        box->setGeometry(rect);
        box->setFocusPolicy(Qt::NoFocus);
        box->addItem(all, QString());
        box->hide();
        return box;
    };
    m_vehicleFilter = combo(kVehicleFilterRect, "eventVehicleFilter", QStringLiteral("all vehicles"));
    m_kindFilter = combo(kKindFilterRect, "eventKindFilter", QStringLiteral("all kinds"));
    for (const char* k : {"braking", "acceleration", "cornering", "impact", "bump"})
        m_kindFilter->addItem(QLatin1String(k), QLatin1String(k));
    connect(m_vehicleFilter, &QComboBox::currentIndexChanged, this,
            [this](int i) { SetVehicleFilter(m_vehicleFilter->itemData(i).toString().toStdString()); });
    connect(m_kindFilter, &QComboBox::currentIndexChanged, this,
            [this](int i) { SetKindFilter(m_kindFilter->itemData(i).toString().toStdString()); });

    m_list = new QTreeWidget(view);
    m_list->setObjectName(QStringLiteral("eventList"));
    m_list->setGeometry(kListRect);
    m_list->setColumnCount(5);
    m_list->setHeaderLabels({GetLangText(lang::DATE), QStringLiteral("Vehicle"), QStringLiteral("Kind"),
                             QStringLiteral("Peak"), QStringLiteral("Status")});
    if (CRecordFileList* files = m_files) {
        m_list->setPalette(files->palette());
        m_list->setStyleSheet(files->styleSheet());
        m_list->setFont(files->font());
        m_list->header()->setPalette(files->palette());
    }
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->header()->setStretchLastSection(false);
    const int widths[] = {80, 60, 70, 44, 72};
    for (int c = 0; c < 5; ++c) m_list->setColumnWidth(c, widths[c]);
    m_list->installEventFilter(this);
    m_list->hide();
    connect(m_list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int) { PlayEvent(m_list->indexOfTopLevelItem(item)); });
    // The trips shown take the place: the events step aside (the file list stays hidden).
    if (CMainViewTrips* trips = m_trips)
        connect(trips->ToggleButton(), &QPushButton::toggled, this, [this](bool trips_on) {
            if (!trips_on || !EventsShown()) return;
            const QSignalBlocker quiet(m_toggle);
            m_toggle->setChecked(false);
            m_list->hide();
            for (QComboBox* box : {m_filter, m_vehicleFilter, m_kindFilter}) box->hide();
            m_watch->stop();
        });
}

CMainViewEvents::~CMainViewEvents() = default;

void CMainViewEvents::SetLocation(const QString& location) {
    m_location = location;
    m_fleet.reset();
}

library::Fleet* CMainViewEvents::Open() {
    if (!m_fleet) m_fleet = library::Fleet::Open(m_location, library::Access::ReadWrite, &m_error);
    return m_fleet.get();
}

bool CMainViewEvents::EventsShown() const { return m_list->isVisible(); }

void CMainViewEvents::ShowEvents(bool on) {
    if (m_toggle->isChecked() != on) {
        const QSignalBlocker quiet(m_toggle);
        m_toggle->setChecked(on);
    }
    // The trips and the events share the file list's place: one at a time.
    if (on && m_trips && m_trips->TripsShown()) m_trips->ToggleButton()->setChecked(false);
    m_list->setVisible(on);
    for (QComboBox* box : {m_filter, m_vehicleFilter, m_kindFilter}) {
        box->setVisible(on);
        if (on) box->raise();
    }
    if (m_files) m_files->setVisible(!on);
    for (CLabel* l : m_titles)
        if (l) l->setVisible(!on);
    if (on) {
        m_list->raise();
        FillVehicles();
        ReloadOrSay();
        m_watch->start();
        m_list->setFocus();
    } else {
        m_watch->stop();
    }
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

void CMainViewEvents::FillVehicles() {
    library::Fleet* fleet = Open();
    std::vector<library::CardRow> cards;
    QString error;
    if (!fleet || !fleet->Cards(&cards, &error)) return;  // the list says why
    std::set<QString> names;
    for (const library::CardRow& c : cards)
        if (!c.vehicle.empty()) names.insert(QString::fromStdString(c.vehicle));
    const QSignalBlocker quiet(m_vehicleFilter);
    m_vehicleFilter->clear();
    m_vehicleFilter->addItem(QStringLiteral("all vehicles"), QString());
    for (const QString& n : names) m_vehicleFilter->addItem(n, n);
    m_vehicleFilter->setCurrentIndex(std::max(0, m_vehicleFilter->findData(QString::fromStdString(m_vehicle))));
}

void CMainViewEvents::LookForChanges() {
    if (!m_fleet || !EventsShown()) return;
    std::string stamp;
    QString error;
    if (!m_fleet->ReviewStamp(&stamp, &error) || stamp == m_stamp) return;  // busy: the next look
    Reload();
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
    q.status = m_status;
    q.vehicle = m_vehicle;
    q.kind = m_kind;
    q.limit = kShownAtMost;
    std::vector<library::FleetEvent> events;
    if (!fleet->Events(q, &events, &m_error)) return false;
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    m_events = std::move(events);
    for (const library::FleetEvent& e : m_events) {
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, QString::fromStdString(library::LocalText(e.hit.event.time)).mid(5, 11));  // MM-DD hh:mm
        item->setText(1, QString::fromStdString(e.vehicle));
        item->setText(2, QString::fromStdString(e.hit.event.kind));
        item->setText(3, QString::number(e.hit.event.peak_mg));
        item->setText(4, QString::fromStdString(e.status));
        if (e.id == current) m_list->setCurrentItem(item);
    }
    return true;
}

void CMainViewEvents::PlayEvent(int row) {
    if (row < 0 || size_t(row) >= m_events.size()) return;
    const library::FleetEvent& e = m_events[size_t(row)];
    const QString path = QString::fromStdString(e.hit.path);
    if (!QFileInfo::exists(path)) {
        m_message(m_view, GetLangText(lang::INVALID_FILE) + u'\n' + path);
        return;
    }
    // The record's own picture rate back from the event's first picture.
    const double rate = e.record_seconds > 0 ? double(e.record_pictures) / double(e.record_seconds) : 30.0;
    const int64_t from = std::max<int64_t>(0, e.hit.event.picture_index - std::llround(rate * kLeadMs / 1000.0));
    m_host.PlayRecord(path);
    if (m_host.CurrentRecord() == path) m_host.SeekToPictureIndex(int(from));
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
    if (QTreeWidgetItem* item = m_list->topLevelItem(row)) item->setText(4, QString::fromStdString(status));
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
