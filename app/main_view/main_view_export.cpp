#include "app/main_view/main_view_export.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QShortcut>

#include <algorithm>

#include "engine/client_site.h"
#include "engine/file_io.h"
#include "trip/trip_reader.h"
#include "features/output/progress_dlg.h"
#include "text/text_table.h"
#include "ui/controls/bitmap_slider.h"
#include "app/main_view/main_view.h"
#include "app/main_view/main_view_layout.h"
#include "app/main_view/record_file_list.h"
#include "ui/widgets/mirn_chart.h"
#include "ui/widgets/slider_marks.h"

namespace kov {

namespace {

// Any mode but the G-sensor loader's: Esc asks the worker to stop.
constexpr int kProgressModeExport = 2;

}  // namespace

CMainViewExport::CMainViewExport(C_mirn_eye_player_exe_view* view)
    : QObject(view), m_view(view) {
    m_chooser = [](QWidget* owner, const QString& suggested, const QString& filter) {
        return QFileDialog::getSaveFileName(owner, QString(), suggested, filter);
    };
    m_question = [](QWidget* owner, const QString& text) {
        return QMessageBox::question(owner, GetLangText(lang::MESSAGE_TITLE), text) ==
               QMessageBox::Yes;
    };
    m_message = [](QWidget* owner, const QString& text) {
        QMessageBox::warning(owner, GetLangText(lang::MESSAGE_TITLE), text);
    };

    CRecordFileList* list = view->FileList();
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& at) {
        QMenu* menu = MakeContextMenu(list);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(list->viewport()->mapToGlobal(at));
    });

    if (CBitmapSlider* slider = view->Slider(idc::kPositionSlider)) m_marks = new CSliderMarks(slider);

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
    FileIO f;
    if (!f.open(path.toStdString())) return;
    const TripRecord trip = read_trip(f);
    m_events = find_driving_events(g_samples(trip), event_settings_from_environment());
    m_frames_per_second = 30;
    if (!trip.seconds.empty() && trip.seconds.front().frame_rate > 0)
        m_frames_per_second = trip.seconds.front().frame_rate;
    std::vector<double> marks;
    const double count = double(trip.pictures.size());
    for (const DrivingEvent& e : m_events) marks.push_back(double(e.first) / count);
    // The chart is drawn per picture; its marks follow the same scale.
    if (CMirnChart* chart = m_view->Chart()) chart->SetEventMarks(std::move(marks));
}

QStringList CMainViewExport::ExportRecords() const {
    CRecordFileList* list = m_view->FileList();
    QStringList checked = list->checkedPaths();
    if (!checked.isEmpty()) return checked;
    const int row = list->selectedRow();
    return row >= 0 ? QStringList{list->rowPath(row)} : QStringList{};
}

QMenu* CMainViewExport::MakeContextMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    const bool any = !ExportRecords().isEmpty();
    QAction* a = menu->addAction(GetLangText(lang::EXPORT_GPX), this, &CMainViewExport::ExportRoute);
    a->setObjectName(QStringLiteral("exportGpx"));
    a->setEnabled(any);
    a = menu->addAction(GetLangText(lang::EXPORT_CSV), this, &CMainViewExport::ExportData);
    a->setObjectName(QStringLiteral("exportCsv"));
    a->setEnabled(any);
    a = menu->addAction(GetLangText(lang::EXPORT_MP4), this, &CMainViewExport::ExportClip);
    a->setObjectName(QStringLiteral("exportMp4"));
    a->setEnabled(any);
    return menu;
}

QString CMainViewExport::Suggested(const QStringList& records, const char* extension) const {
    const QFileInfo first(records.front());
    return first.absolutePath() + u'/' + first.completeBaseName() + QLatin1String(extension);
}

void CMainViewExport::Run(const Job& job) {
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
}

void CMainViewExport::ExportRoute() {
    const QStringList records = ExportRecords();
    if (records.isEmpty()) return;
    const QString out =
        m_chooser(m_view, Suggested(records, ".gpx"), QStringLiteral("GPX (*.gpx)"));
    if (out.isEmpty()) return;
    Run([&](const std::atomic<bool>& stop, const ExportProgress& progress) {
        return ExportGpx(records, out, stop, progress);
    });
}

void CMainViewExport::ExportData() {
    const QStringList records = ExportRecords();
    if (records.isEmpty()) return;
    const QString out =
        m_chooser(m_view, Suggested(records, ".csv"), QStringLiteral("CSV (*.csv)"));
    if (out.isEmpty()) return;
    Run([&](const std::atomic<bool>& stop, const ExportProgress& progress) {
        return ExportCsv(records, out, stop, progress);
    });
}

void CMainViewExport::ExportClip() {
    const QStringList records = ExportRecords();
    if (records.isEmpty()) return;
    const QString out =
        m_chooser(m_view, Suggested(records, ".mp4"), QStringLiteral("MP4 (*.mp4)"));
    if (out.isEmpty()) return;
    const bool overlay = m_question(m_view, GetLangText(lang::EXPORT_OVERLAY));
    // The marks belong to the loaded record: they cut the clip when it is the one exported.
    int64_t from = -1, to = -1;
    if (records.size() == 1 && records.front() == m_record && m_record == m_view->CurrentRecord()) {
        from = m_in;
        to = m_out;
        if (from >= 0 && to >= 0 && to < from) std::swap(from, to);
    }
    Run([&](const std::atomic<bool>& stop, const ExportProgress& progress) {
        return kov::ExportClip(records, out, overlay, from, to, stop, progress);
    });
}

bool CMainViewExport::Playing() const {
    // State 0 is a preview (or nothing loaded for playback): the keys leave it alone.
    return !m_record.isEmpty() && m_record == m_view->CurrentRecord() &&
           m_view->Player().is_open() && m_view->Player().get_state() != 0;
}

int CMainViewExport::CurrentPicture() const {
    const CBitmapSlider* slider = m_view->Slider(idc::kPositionSlider);
    const int count = m_view->PositionCount();
    if (!slider || count <= 0) return -1;
    return std::clamp(slider->GetPosition(), 0, count - 1);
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
    const std::vector<uint32_t>& positions = m_view->FramePositions();
    const size_t picture = m_events[index].first;
    if (picture >= positions.size()) return;
    m_last_event = int(index);
    // The event's own picture, in the play state the player is in.
    m_view->SeekToPictureIndex(int(picture));
}

void CMainViewExport::NextEvent() {
    if (m_events.empty() || !Playing()) return;
    int at = CurrentPicture();
    // The seek shows the first picture of the event's second: still "at" that event.
    if (m_last_event >= 0 &&
        std::abs(at - int(m_events[size_t(m_last_event)].first)) <= m_frames_per_second)
        at = int(m_events[size_t(m_last_event)].first);
    for (size_t i = 0; i < m_events.size(); ++i)
        if (int(m_events[i].first) > at) return JumpToEvent(i);
}

void CMainViewExport::PreviousEvent() {
    if (m_events.empty() || !Playing()) return;
    int at = CurrentPicture();
    if (m_last_event >= 0 &&
        std::abs(at - int(m_events[size_t(m_last_event)].first)) <= m_frames_per_second)
        at = int(m_events[size_t(m_last_event)].first);
    for (size_t i = m_events.size(); i-- > 0;)
        if (int(m_events[i].first) < at) return JumpToEvent(i);
}

}  // namespace kov
