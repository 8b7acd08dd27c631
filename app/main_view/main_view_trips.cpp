#include "app/main_view/main_view_trips.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <map>

#include "app/main_view/record_file_list.h"
#include "app/main_view/record_rows.h"
#include "platform/qt/locale_format.h"
#include "trip/trip_reader.h"
#include "app/main_view/view_host.h"
#include "features/output/progress_dlg.h"
#include "library/fleet.h"
#include "library/importer.h"
#include "text/text_table.h"
#include "ui/controls/label.h"
#include "ui/widgets/google_map.h"

namespace kov {

namespace {

// The switch sits in the title bar left of the window buttons (the list's header row names the
// playing record); the trips take the list's place with its column titles.
constexpr QRect kToggleRect(876, 23, 64, 17);
constexpr QRect kTripListRect(675, 76, 328, 167);
constexpr int kProgressModeImport = 3;

// The date as the file list writes it; times on the 24-hour clock, which keeps "start - end"
// short in every language.
QString DateText(library::LocalMs t, const LocalePictures& locale) {
    return format_date(record_date_picture(locale), epoch_ms_to_calendar(t), locale);
}
QString ClockText(library::LocalMs t) {
    return QString::fromStdString(library::LocalText(t)).mid(11, 8);
}

constexpr int kColumnWidths[] = {78, 104, 56, 40, 34, 52};

// To the nearest second: a minute of pictures is 1:00, as the player shows its length.
QString Duration(int64_t ms) {
    const int64_t s = (std::max<int64_t>(0, ms) + 500) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

CMainViewTrips::CMainViewTrips(IViewHost& host, CRecordFileList* files,
                               std::vector<QWidget*> titles, GoogleMap* map)
    : QObject(host.Widget()),
      m_host(host),
      m_view(host.Widget()),
      m_files(files),
      m_titles(std::move(titles)),
      m_map(map) {
    QWidget* view = m_view;
    m_location = library::LocationFromEnvironment();
    m_chooser = [](QWidget* owner) {
        return QFileDialog::getExistingDirectory(owner, GetLangText(lang::LIBRARY_IMPORT));
    };
    m_message = [](QWidget* owner, const QString& text) {
        QMessageBox::information(owner, GetLangText(lang::MESSAGE_TITLE), text);
    };
    // Another program's import shows once it has committed: a cheap count every two seconds.
    m_watch = new QTimer(this);
    m_watch->setInterval(2000);
    connect(m_watch, &QTimer::timeout, this, &CMainViewTrips::WatchForChanges);

    m_toggle = new QPushButton(GetLangText(lang::TRIPS), view);
    m_toggle->setObjectName(QStringLiteral("tripsToggle"));
    m_toggle->setGeometry(kToggleRect);
    m_toggle->setFlat(true);
    m_toggle->setCheckable(true);
    m_toggle->setFocusPolicy(Qt::NoFocus);
    m_toggle->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background: #2b2b2b; border: 1px solid #5a5a5a; font: bold 11px; }"
        "QPushButton:checked { background: #ff1b26; }"));
    connect(m_toggle, &QPushButton::toggled, this, &CMainViewTrips::ShowTrips);

    m_list = new QTreeWidget(view);
    m_list->setObjectName(QStringLiteral("tripList"));
    m_list->setGeometry(kTripListRect);
    m_list->setColumnCount(6);
    m_list->setHeaderLabels({GetLangText(lang::DATE), GetLangText(lang::TRIP_START_END),
                             GetLangText(lang::TRIP_DURATION), GetLangText(lang::TRIP_KM),
                             GetLangText(lang::TRIP_EVENTS), QStringLiteral("Vehicle")});
    // The file list's look (colours, font) for the list in its place.
    if (files) {
        m_list->setPalette(files->palette());
        // Its column header in the skin's colours, as the file list's titles stand.
        m_list->setStyleSheet(files->styleSheet() + QStringLiteral(
            "QHeaderView::section { background: #2b2b2b; color: #c8c8c8; border: 0;"
            " border-right: 1px solid #3c3c3c; padding: 1px 3px; }"));
        m_list->setFont(files->font());
        m_list->header()->setPalette(files->palette());
    }
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->header()->setStretchLastSection(false);
    for (int c = 0; c < 6; ++c) m_list->setColumnWidth(c, kColumnWidths[c]);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setAcceptDrops(true);
    m_list->viewport()->setAcceptDrops(true);
    m_list->viewport()->installEventFilter(this);
    m_list->hide();
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
        const auto items = m_list->selectedItems();
        if (!items.isEmpty()) SelectTrip(m_list->indexOfTopLevelItem(items.front()));
    });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int) { PlayTrip(m_list->indexOfTopLevelItem(item)); });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        auto* menu = new QMenu(m_list);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QAction* a = menu->addAction(GetLangText(lang::LIBRARY_IMPORT), this,
                                     &CMainViewTrips::ChooseAndImport);
        a->setObjectName(QStringLiteral("libraryImport"));
        menu->popup(m_list->viewport()->mapToGlobal(at));
    });

    if (map)
        connect(map, &GoogleMap::placeMenuRequested, this, [this](double lat, double lon) {
            QMenu* menu = MakePlaceMenu(lat, lon, m_view);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(QCursor::pos());
        });
}

CMainViewTrips::~CMainViewTrips() = default;

void CMainViewTrips::SetLocation(const QString& location) {
    m_location = location;
    // Dropping the open library makes the next Open use the new location. Rows already listed stay
    // until the next Refresh.
    m_library.reset();
}

library::Library* CMainViewTrips::Open() {
    // A failed attempt leaves m_library null, so the next call tries again instead of remembering
    // the failure.
    if (!m_library) m_library = library::OpenLibrary(m_location, &m_error);
    return m_library.get();
}

// Shows whatever m_error holds, so a caller whose error came from somewhere other than Open must
// store it there first.
void CMainViewTrips::ShowLibraryError() {
    m_message(m_view, GetLangText(lang::LIBRARY_UNAVAILABLE) + u'\n' + m_error);
}

bool CMainViewTrips::TripsShown() const { return !m_list->isHidden(); }

void CMainViewTrips::ShowTrips(bool on) {
    if (m_toggle->isChecked() != on) {
        const QSignalBlocker quiet(m_toggle);
        m_toggle->setChecked(on);
    }
    m_toggle->setText(GetLangText(on ? lang::FILES : lang::TRIPS));
    m_list->setVisible(on);
    if (m_files) m_files->setVisible(!on);
    for (QWidget* title : m_titles) title->setVisible(!on);
    if (on) {
        m_list->raise();
        Refresh();
        m_watch->start();
    } else {
        m_watch->stop();
    }
    emit tripsShown(on);
}

void CMainViewTrips::Refresh() { Reload(true); }

void CMainViewTrips::SetFilter(const library::TimeRange& range, const std::string& vehicle) {
    m_range = range;
    m_vehicle = vehicle;
    if (TripsShown()) Reload(true);
}

void CMainViewTrips::WatchForChanges() {
    if (!m_library || !TripsShown()) return;
    std::string stamp;
    QString error;
    // A library busy for a moment is asked again at the next tick, without a word.
    if (!m_library->ChangeStamp(&stamp, &error) || stamp == m_stamp) return;
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    const library::Trip* was = row >= 0 && size_t(row) < m_trips.size() ? &m_trips[size_t(row)] : nullptr;
    const std::pair<std::string, library::LocalMs> selected =
        was ? std::pair(was->source, was->start) : std::pair(std::string(), library::kNoTime);
    if (!Reload(false)) return;
    // The trip that was selected stays selected (its route is drawn already).
    for (size_t i = 0; i < m_trips.size(); ++i)
        if (m_trips[i].source == selected.first && m_trips[i].start == selected.second) {
            const QSignalBlocker quiet(m_list);
            m_list->setCurrentItem(m_list->topLevelItem(int(i)));
        }
}

bool CMainViewTrips::Reload(bool report) {
    if (report) {  // asked for: no list that may be out of date
        m_list->clear();
        m_trips.clear();
    }
    library::Library* lib = Open();
    if (!lib) {
        if (report) ShowLibraryError();
        return false;
    }
    // Read before the trips: a change in between shows at the next look.
    QString error;
    if (!lib->ChangeStamp(&m_stamp, &error)) m_stamp.clear();
    std::vector<library::Trip> trips;
    std::map<int64_t, std::string> vehicles;
    const auto fleet = library::Fleet::Open(m_location, library::Access::Read, &error);
    if (!library::FindTrips(*lib, m_range, "", library::kDefaultTripGapMs, &trips, &error) || !fleet ||
        !fleet->RecordVehicles(&vehicles, &error)) {
        m_error = error;
        if (report) ShowLibraryError();
        return false;
    }
    m_list->clear();
    m_trips.clear();
    m_vehicles.clear();
    // Newest first.
    for (auto t = trips.rbegin(); t != trips.rend(); ++t)
        if (m_vehicle.empty() || library::TripHasVehicle(*t, vehicles, m_vehicle)) {
            m_trips.push_back(*t);
            m_vehicles.push_back(library::VehicleOfTrip(*t, vehicles));
        }
    const LocalePictures locale = system_locale_pictures();
    for (size_t i = 0; i < m_trips.size(); ++i) {
        const library::Trip& t = m_trips[i];
        // A trip ends after its last picture's interval: the end shown is that picture's time.
        const library::LocalMs last = std::max(t.start, t.end - 1);
        auto* item = new QTreeWidgetItem(
            {DateText(t.start, locale),
             ClockText(t.start) + QStringLiteral("-") + ClockText(last),
             Duration(t.end - t.start),
             QString::number(t.distance_m / 1000, 'f', 1), QString::number(t.events),
             QString::fromStdString(m_vehicles[i])});
        for (int c = 0; c < 5; ++c) item->setTextAlignment(c, Qt::AlignCenter);
        m_list->addTopLevelItem(item);
    }
    // Each column as wide as its texts and title; what room is left goes to the times.
    int used = 0;
    for (int c = 0; c < 6; ++c) {
        m_list->resizeColumnToContents(c);
        used += m_list->columnWidth(c);
    }
    const int room = m_list->viewport()->width() - used;
    if (room > 0) m_list->setColumnWidth(1, m_list->columnWidth(1) + room);
    return true;
}

void CMainViewTrips::SelectTrip(int row) {
    if (row < 0 || size_t(row) >= m_trips.size() || !m_library) return;
    GoogleMap* map = m_map;
    if (!map) return;
    std::vector<MapRoutePoint> points;
    QString error;
    for (int64_t id : m_trips[size_t(row)].record_ids) {
        std::vector<library::RoutePoint> route;
        if (!m_library->Route(id, &route, &error)) break;
        for (const library::RoutePoint& p : route)
            points.push_back({p.latitude, p.longitude, p.speed_kmh, -1});
        points.push_back({-9, -9, 0, -1});  // records are lines of their own
    }
    // The whole trip only draws: its points lead to no picture until it is played.
    map->SetRoute(points, 0);
    for (const MapRoutePoint& p : points)
        if (GoogleMap::IsMapPosition(p.latitude, p.longitude)) {
            map->Animate(p.latitude, p.longitude);
            break;
        }
    map->show();
}

void CMainViewTrips::PlayTrip(int row) {
    if (row < 0 || size_t(row) >= m_trips.size()) return;
    QStringList paths;
    for (const std::string& p : m_trips[size_t(row)].paths) {
        const QString path = QString::fromStdString(p);
        if (QFileInfo::exists(path)) paths << path;
    }
    if (paths.isEmpty()) {
        m_message(m_view, GetLangText(lang::INVALID_FILE) + u'\n' +
                              QString::fromStdString(m_trips[size_t(row)].paths.front()));
        return;
    }
    m_host.PlayRecords(paths);
}

void CMainViewTrips::ChooseAndImport() {
    const QString folder = m_chooser(m_view);
    // Cancelling the folder chooser gives an empty string, and nothing is imported.
    if (!folder.isEmpty()) ImportFolder(folder);
}

void CMainViewTrips::ImportFolder(const QString& folder) {
    if (!Open()) {
        ShowLibraryError();
        return;
    }
    const auto files = library::CollectImportFiles({folder.toStdString()}, "", nullptr);
    int counts[5] = {};
    QStringList failed;  // the files that could not be imported, with the reason
    QString error;
    bool opened = true;
    {
        CProgressDlg dlg(kProgressModeImport, m_view);
        dlg.setWindowTitle(GetLangText(lang::LIBRARY_IMPORTING));
        dlg.SetWorker([&](CProgressDlg& d) {
            std::atomic<bool> stop{false};
            library::ImportOptions options;
            options.location = m_location;
            options.stop = &stop;
            size_t done = 0;
            opened = library::ImportRecords(
                files, options,
                [&](const library::ImportOutcome& out) {
                    ++counts[out.status];
                    if (out.status == library::ImportOutcome::Failed)
                        failed << QString::fromStdString(out.file + ": " + out.error);
                    d.Post(WM_PROGRESS_SAVE, quintptr(++done), qintptr(files.size()));
                    if (d.StopRequested()) stop = true;
                },
                &error);
            d.Post(WM_PROGRESS_DONE, 0, 0);
        });
        dlg.exec();
    }
    if (!opened) {
        m_error = error;
        ShowLibraryError();
        return;
    }
    Refresh();
    emit libraryChanged();
    QString summary = GetLangText(lang::LIBRARY_IMPORTED)
                          .arg(counts[library::ImportOutcome::Added])
                          .arg(counts[library::ImportOutcome::Known])
                          .arg(counts[library::ImportOutcome::Damaged])
                          .arg(counts[library::ImportOutcome::Failed]);
    // The files that failed are named, so that the user can look at them.
    if (!failed.isEmpty()) summary += QStringLiteral("\n\n") + failed.join(u'\n');
    m_message(m_view, summary);
}

bool CMainViewTrips::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_list->viewport()) {
        if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
            // Drag-enter and drag-move events both derive from QDropEvent, so one cast serves for
            // both.
            auto* d = static_cast<QDropEvent*>(e);
            if (d->mimeData()->hasUrls()) {
                // Any URL is accepted while dragging; whether it is a local folder is checked only
                // at the drop. Returning true keeps the tree's own drag handling from seeing the
                // event.
                d->acceptProposedAction();
                return true;
            }
        } else if (e->type() == QEvent::Drop) {
            auto* d = static_cast<QDropEvent*>(e);
            for (const QUrl& url : d->mimeData()->urls())
                if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir()) {
                    d->acceptProposedAction();
                    // Only the first local folder among the dropped URLs is imported, since the
                    // handler returns right after it.
                    ImportFolder(url.toLocalFile());
                    return true;
                }
        }
    }
    return QObject::eventFilter(watched, e);
}

}  // namespace kov
