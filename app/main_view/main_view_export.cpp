#include "app/main_view/main_view_export.h"

#include <QDesktopServices>
#include <QFile>
#include <QDir>
#include <QPushButton>
#include <QUrl>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QShortcut>
#include <QStandardPaths>

#include <algorithm>
#include <optional>
#include <tuple>

#include "engine/client_site.h"
#include "engine/file_io.h"
#include "trip/trip_reader.h"
#include "features/output/progress_dlg.h"
#include "text/text_table.h"
#include "ui/controls/bitmap_slider.h"
#include "app/main_view/main_view_clock.h"
#include "features/export/evidence_pack.h"
#include "features/export/evidence_pack_window.h"
#include "ui/controls/label.h"
#include "trip/recorder_clock.h"
#include "app/main_view/view_host.h"
#include "app/main_view/record_file_list.h"
#include "app/main_view/record_rows.h"
#include "ui/widgets/mirn_chart.h"
#include "ui/widgets/slider_marks.h"

namespace kov {

namespace {

// Any mode but the G-sensor loader's: Esc asks the worker to stop.
constexpr int kProgressModeExport = 2;

}  // namespace

// The arguments fill the text's placeholders in a fixed order: kind, peak, duration. The duration
// is turned into seconds with two decimals, so 1234 ms reads 1.23. A translation has to number its
// placeholders to match.
QString EventTip(const DrivingEvent& e) {
    return GetLangText(lang::EVENT_TIP)
        .arg(EventKindText(e.kind))
        .arg(e.peak_mg)
        .arg(e.duration_ms / 1000.0, 0, 'f', 2);
}

bool AskOpenWrittenFolder(QWidget* owner, const QString& text, bool fault) {
    QMessageBox box(fault ? QMessageBox::Warning : QMessageBox::Information,
                    GetLangText(lang::MESSAGE_TITLE), text, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    QPushButton* open = box.addButton(GetLangText(lang::OPEN_FOLDER), QMessageBox::ActionRole);
    open->setObjectName(QStringLiteral("openFolder"));
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    return box.clickedButton() == open;
}

CMainViewExport::CMainViewExport(IViewHost& host, Parts parts)
    : QObject(host.Widget()), m_host(host), m_view(host.Widget()), m_parts(std::move(parts)) {
    QWidget* view = m_view;
    m_chooser = Remembering([](QWidget* owner, const QString& suggested, const QString& filter) {
        return QFileDialog::getSaveFileName(owner, QString(), suggested, filter);
    });
    m_question = [](QWidget* owner, const QString& text) {
        return QMessageBox::question(owner, GetLangText(lang::MESSAGE_TITLE), text) ==
               QMessageBox::Yes;
    };
    m_message = [](QWidget* owner, const QString& text) {
        QMessageBox::warning(owner, GetLangText(lang::MESSAGE_TITLE), text);
    };
    m_folder_chooser = [](QWidget* owner, const QString& suggested) {
        return QFileDialog::getExistingDirectory(owner, GetLangText(lang::EVIDENCE_FOLDER),
                                                 suggested, QFileDialog::ShowDirsOnly);
    };
    m_written = AskOpenWrittenFolder;
    m_open_folder = [](const QUrl& folder) { return QDesktopServices::openUrl(folder); };
    m_seal = AskEvidenceSealing;

    CRecordFileList* list = m_parts.list;
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& at) {
        QMenu* menu = MakeContextMenu(list, list->indexOfTopLevelItem(list->itemAt(at)));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(list->viewport()->mapToGlobal(at));
    });

    if (CBitmapSlider* slider = m_parts.position) m_marks = new CSliderMarks(slider);
    m_clock = new CRecorderClockLabel(view);

    const std::pair<Qt::Key, void (CMainViewExport::*)()> keys[] = {
        {Qt::Key_I, &CMainViewExport::MarkIn},
        {Qt::Key_O, &CMainViewExport::MarkOut},
        {Qt::Key_N, &CMainViewExport::NextEvent},
        {Qt::Key_P, &CMainViewExport::PreviousEvent},
    };
    for (const auto& [key, slot] : keys) {
        auto* s = new QShortcut(QKeySequence(key), view);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, slot);
    }
}

void CMainViewExport::OnRecordLoaded(const QString& path) {
    m_record = path;
    m_events.clear();
    m_in = m_out = m_last_event = -1;
    ShowMarks();
    m_clock->ShowClock(RecorderClock{}, m_parts.gps_indicator);
    FileIO f;
    if (!f.open(path.toStdString())) return;
    const TripRecord trip = read_trip(f);
    RecorderClock clock = clock_from_gps(trip);
    if (clock.source == RecorderClock::None && !trip.seconds.empty())
        clock = clock_from_system_zone(trip.seconds.front().time, system_zone_name());
    m_clock->ShowClock(clock, m_parts.gps_indicator);
    m_events = find_driving_events(g_samples(trip), event_settings_from_environment());
    m_frames_per_second = 30;
    if (!trip.seconds.empty() && trip.seconds.front().frame_rate > 0)
        m_frames_per_second = trip.seconds.front().frame_rate;
    std::vector<double> marks;
    std::vector<QString> tips;
    const double count = double(trip.pictures.size());
    for (const DrivingEvent& e : m_events) {
        marks.push_back(double(e.first) / count);
        tips.push_back(EventTip(e));
    }
    // The chart is drawn per picture; its marks follow the same scale.
    if (CMirnChart* chart = m_parts.chart) chart->SetEventMarks(std::move(marks), std::move(tips));
}

namespace {

// Several records are exported in the order they were recorded (the list may show EVTs before
// CONT): by each one's first recording time, from its first info chunk, else its name. Records
// of one recorder share its clock, so its offset from UTC changes nothing here.
QStringList InRecordingOrder(QStringList records) {
    if (records.size() < 2) return records;
    auto key = [](const CalendarTime& t) {
        return std::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.second, t.milliseconds);
    };
    using Key = decltype(key(CalendarTime{}));
    std::vector<std::pair<std::optional<Key>, QString>> keyed;
    for (const QString& r : records) {
        std::optional<CalendarTime> t = record_file_start(r);
        if (!t) t = record_name_time(QFileInfo(r).fileName());
        keyed.emplace_back(t ? std::optional<Key>(key(*t)) : std::nullopt, r);
    }
    // A record whose start cannot be read goes last; equal starts keep the list's order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (!a.first || !b.first) return a.first.has_value() && !b.first.has_value();
        return *a.first < *b.first;
    });
    QStringList out;
    for (auto& [k, r] : keyed) out << r;
    return out;
}

}  // namespace

QStringList CMainViewExport::ExportRecords() const {
    CRecordFileList* list = m_parts.list;
    QStringList checked = list->checkedPaths();
    const QString clicked = list->rowPath(m_clicked_row);
    // A right click on a row that is not checked means that row.
    if (!clicked.isEmpty() && !checked.contains(clicked)) return {clicked};
    if (!checked.isEmpty()) return InRecordingOrder(checked);
    const int row = list->selectedRow();
    return row >= 0 ? QStringList{list->rowPath(row)} : QStringList{};
}

// The first record that opens and has at least one second sets the reference, and the first later
// one that differs is returned. Records that are unreadable or without seconds are passed over and
// never reported here.
QString CMainViewExport::MismatchedPictureSize(const QStringList& records) {
    int first = -1;
    for (const QString& path : records) {
        FileIO f;
        if (!f.open(path.toStdString())) continue;  // the export names what it cannot read
        const TripRecord trip = read_trip(f);
        if (trip.seconds.empty()) continue;
        // Reduced to 0 or 1 so that -1 in `first` can mean that no record has been seen yet.
        const int flag = trip.seconds.front().picture_size_flag ? 1 : 0;
        if (first < 0) first = flag;
        else if (flag != first) return path;
    }
    return {};
}

QMenu* CMainViewExport::MakeContextMenu(QWidget* parent, int clicked_row) {
    // Has to be stored before ExportRecords is called, which reads it. The chosen action calls
    // ExportRecords again and so works from the same row as the menu's first line.
    m_clicked_row = clicked_row;
    auto* menu = new QMenu(parent);
    const QStringList records = ExportRecords();
    const bool any = !records.isEmpty();
    // What the exports will take, before one is chosen.
    QAction* count = menu->addAction(
        !any                  ? GetLangText(lang::EXPORT_NONE)
        : records.size() == 1 ? QFileInfo(records.front()).fileName()
                              : GetLangText(lang::EXPORT_COUNT).arg(records.size()));
    count->setObjectName(QStringLiteral("exportRecords"));
    // An information line, not a choice, so it is disabled even when there are records.
    count->setEnabled(false);
    menu->addSeparator();
    QAction* a = menu->addAction(GetLangText(lang::EXPORT_GPX), this, &CMainViewExport::ExportRoute);
    a->setObjectName(QStringLiteral("exportGpx"));
    a->setEnabled(any);
    a = menu->addAction(GetLangText(lang::EXPORT_CSV), this, &CMainViewExport::ExportData);
    a->setObjectName(QStringLiteral("exportCsv"));
    a->setEnabled(any);
    a = menu->addAction(GetLangText(lang::EXPORT_MP4), this, &CMainViewExport::ExportClip);
    a->setObjectName(QStringLiteral("exportMp4"));
    a->setEnabled(any);
    a = menu->addAction(GetLangText(lang::EXPORT_EVIDENCE), this, &CMainViewExport::ExportEvidence);
    a->setObjectName(QStringLiteral("exportEvidence"));
    a->setEnabled(any);
    return menu;
}

QString CMainViewExport::SuggestedFolder() const {
    QString folder = m_lastFolder;
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
        if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
    }
    return folder;
}

QString CMainViewExport::Suggested(const QStringList& records, const char* extension) const {
    const QFileInfo first(records.front());
    return QDir(SuggestedFolder()).filePath(first.completeBaseName() + QLatin1String(extension));
}

CMainViewExport::SaveChooser CMainViewExport::Remembering(SaveChooser c) {
    return [this, c = std::move(c)](QWidget* owner, const QString& suggested, const QString& filter) {
        const QString out = c(owner, suggested, filter);
        if (!out.isEmpty()) m_lastFolder = QFileInfo(out).absolutePath();
        return out;
    };
}

void CMainViewExport::TellWritten(const QString& text, const QString& written, bool fault) {
    const QFileInfo info(written);
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    const QString where =
        GetLangText(lang::EXPORT_WRITTEN).arg(QDir::toNativeSeparators(info.absoluteFilePath()));
    const QString all = text.isEmpty() ? where : text + QStringLiteral("\n\n") + where;
    if (m_written && m_written(m_view, all, fault) && m_open_folder)
        m_open_folder(QUrl::fromLocalFile(folder));
}

ExportOutcome CMainViewExport::Run(const Job& job) {
    ExportOutcome outcome;
    {
        CProgressDlg dlg(kProgressModeExport, m_view);
        dlg.setWindowTitle(GetLangText(lang::EXPORTING));
        dlg.SetWorker([&job, &outcome](CProgressDlg& d) {
            std::atomic<bool> stop{false};
            int shown = -1;
            const ExportProgress progress = [&](int64_t done, int64_t total) {
                if (d.StopRequested()) stop = true;
                const int percent = total > 0 ? int(done * 100 / total) : 0;
                if (percent != shown) {
                    shown = percent;
                    d.Post(WM_PROGRESS_SAVE, quintptr(done), qintptr(total));
                }
            };
            outcome = job(stop, progress);
            d.Post(WM_PROGRESS_DONE, 0, 0);
        });
        dlg.exec();
        // The dialog joins its worker as it goes.
    }
    if (outcome.kind == ExportOutcome::Failed) m_message(m_view, outcome.message);
    return outcome;
}

void CMainViewExport::ExportRoute() {
    const QStringList records = ExportRecords();
    if (records.isEmpty()) return;
    const QString out =
        m_chooser(m_view, Suggested(records, ".gpx"), QStringLiteral("GPX (*.gpx)"));
    if (out.isEmpty()) return;
    const IBookmarkStore* store = &m_parts.bookmarks();  // made here, read by the job
    Run([&](const std::atomic<bool>& stop, const ExportProgress& progress) {
        return ExportGpx(records, out, stop, progress, store);
    });
}

void CMainViewExport::ExportData() {
    const QStringList records = ExportRecords();
    if (records.isEmpty()) return;
    const QString out =
        m_chooser(m_view, Suggested(records, ".csv"), QStringLiteral("CSV (*.csv)"));
    if (out.isEmpty()) return;
    const IBookmarkStore* store = &m_parts.bookmarks();  // made here, read by the job
    Run([&](const std::atomic<bool>& stop, const ExportProgress& progress) {
        return ExportCsv(records, out, stop, progress, store);
    });
}

void CMainViewExport::ExportClip() {
    const QStringList records = ExportRecords();
    if (records.isEmpty()) return;
    // Said before a name is asked for: such records cannot make one clip.
    const QString odd = MismatchedPictureSize(records);
    if (!odd.isEmpty()) {
        m_message(m_view, GetLangText(lang::EXPORT_SIZES_DIFFER).arg(QFileInfo(odd).fileName()));
        return;
    }
    const QString out =
        m_chooser(m_view, Suggested(records, ".mp4"), QStringLiteral("MP4 (*.mp4)"));
    if (out.isEmpty()) return;
    const bool overlay = m_question(m_view, GetLangText(lang::EXPORT_OVERLAY));
    // The marks belong to the loaded record: they cut the clip when it is the one exported.
    int64_t from = -1, to = -1;
    if (records.size() == 1 && records.front() == m_record && m_record == m_host.CurrentRecord()) {
        from = m_in;
        to = m_out;
        if (from >= 0 && to >= 0 && to < from) std::swap(from, to);
    }
    const ExportOutcome outcome =
        Run([&](const std::atomic<bool>& stop, const ExportProgress& progress) {
            return kov::ExportClip(records, out, overlay, from, to, stop, progress);
        });
    if (outcome.kind == ExportOutcome::Done)
        TellWritten(QString(), out, false);
}

void CMainViewExport::ExportEvidence() {
    const QStringList records = ExportRecords();
    if (records.isEmpty()) return;
    // An empty folder, new or not: the pack refuses one with anything in it.
    const QString out = m_folder_chooser ? m_folder_chooser(m_view, SuggestedFolder()) : QString();
    if (out.isEmpty()) return;
    m_lastFolder = QFileInfo(out).absolutePath();
    EvidenceRequest req;
    for (const QString& r : records) req.records.push_back(QFile::encodeName(r).toStdString());
    req.out_dir = out;
    req.events = event_settings_from_environment();
    req.zone_name = system_zone_name();
    req.bookmarks = &m_parts.bookmarks();  // made here, read by the job
    // The marks cut the clip, the events and the bookmarks as they cut a clip export.
    if (records.size() == 1 && records.front() == m_record && m_record == m_host.CurrentRecord()) {
        int64_t from = m_in, to = m_out;
        if (from >= 0 && to >= 0 && to < from) std::swap(from, to);
        if (from >= 0) req.from = ClipTime{ClipTime::Picture, from};
        if (to >= 0) req.to = ClipTime{ClipTime::Picture, to + 1};
    }
    if (m_seal && !m_seal(m_view, &req)) return;
    req.action = TextOf(lang::REPORT_ACTION_WINDOW, TextUse::Data).toStdString();
    req.action_shown = GetLangText(lang::REPORT_ACTION_WINDOW);
    req.library = ExistingUserLibrary();
    ExportOutcome outcome;
    Run([&](const std::atomic<bool>& stop, const ExportProgress& progress) {
        outcome = ExportEvidencePack(req, stop, progress).outcome;
        return outcome;
    });
    // What the check of the written pack says.
    if (outcome.kind == ExportOutcome::Done) {
        bool holds = false;
        const QString text = EvidenceVerifyText(out, &holds);
        TellWritten(text, out, !holds);
    }
}

bool CMainViewExport::Playing() const {
    // A preview is nothing loaded for playback: the keys leave it alone.
    return PlaysRecord(m_host, m_record);
}

int CMainViewExport::CurrentPicture() const {
    return m_host.SliderPicture();
}

void CMainViewExport::ShowMarks() {
    if (m_marks) m_marks->SetMarks(m_in, m_out);
}

void CMainViewExport::MarkIn() {
    if (!Playing()) return;
    m_in = CurrentPicture();
    ShowMarks();
}

void CMainViewExport::MarkOut() {
    if (!Playing()) return;
    m_out = CurrentPicture();
    ShowMarks();
}

void CMainViewExport::JumpToEvent(size_t index) {
    const std::vector<uint32_t>& positions = m_host.FramePositions();
    const size_t picture = m_events[index].first;
    if (picture >= positions.size()) return;
    m_last_event = int(index);
    // The event's own picture, in the play state the player is in.
    m_host.SeekToPictureIndex(int(picture));
}

void CMainViewExport::NextEvent() {
    if (!Playing()) return;
    int at = CurrentPicture();
    // The seek shows the first picture of the event's second: still "at" that event.
    if (m_last_event >= 0 &&
        std::abs(at - int(m_events[size_t(m_last_event)].first)) <= m_frames_per_second)
        at = int(m_events[size_t(m_last_event)].first);
    for (size_t i = 0; i < m_events.size(); ++i)
        if (int(m_events[i].first) > at) return JumpToEvent(i);
    CrossToEvent(1);
}

void CMainViewExport::PreviousEvent() {
    if (!Playing()) return;
    int at = CurrentPicture();
    if (m_last_event >= 0 &&
        std::abs(at - int(m_events[size_t(m_last_event)].first)) <= m_frames_per_second)
        at = int(m_events[size_t(m_last_event)].first);
    for (size_t i = m_events.size(); i-- > 0;)
        if (int(m_events[i].first) < at) return JumpToEvent(i);
    CrossToEvent(-1);
}

void CMainViewExport::CrossToEvent(int direction) {
    // Inside a play list (a trip) the next record's first event, or the one before's last.
    const QStringList& list = m_host.PlayList();
    const qsizetype here = list.indexOf(m_record);
    for (qsizetype i = here + direction; here >= 0 && i >= 0 && i < list.size(); i += direction) {
        FileIO f;
        if (!f.open(list[i].toStdString())) continue;
        const std::vector<DrivingEvent> events =
            find_driving_events(g_samples(read_trip(f)), event_settings_from_environment());
        if (events.empty()) continue;
        const size_t pick = direction > 0 ? 0 : events.size() - 1;
        const QString path = list[i];
        m_host.GoToPlayListRecord(path, int(events[pick].first));
        if (m_record == path && pick < m_events.size()) m_last_event = int(pick);
        return;
    }
    m_host.ShowNotice(GetLangText(direction > 0 ? lang::NO_NEXT_EVENT : lang::NO_PREVIOUS_EVENT));
}

}  // namespace kov
