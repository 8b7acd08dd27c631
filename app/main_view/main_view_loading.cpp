// Choosing a record folder (OPEN), loading the checked records as a play list (ADD), the double
// click on a row, and loading one record for playback.
#include "app/main_view/main_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QMessageBox>
#include <QSignalBlocker>

#include <algorithm>
#include <mutex>

#include "platform/heap_arenas.h"
#include "text/text_table.h"
#include "ui/controls/bitmap_slider.h"
#include "ui/controls/label.h"
#include "ui/controls/path_text.h"
#include "ui/controls/ui_track_look_button.h"
#include "app/main_view/main_view_bookmarks.h"
#include "app/main_view/main_view_export.h"
#include "app/main_view/main_view_layout.h"
#include "app/main_view/row_preview.h"
#include "app/main_view/record_file_list.h"
#include "ui/widgets/google_map.h"
#include "ui/widgets/video_wnd.h"

namespace kov {
namespace {

constexpr double kNoFix = -9;
const QColor kGpsRed(255, 0, 0);
// A black circle, then "GPS >>".
const QString kGpsIndicatorText = QStringLiteral("\u25CFGPS >>");

// The wait cursor for as long as it lives.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { end(); }
    void end() {
        if (m_on) QApplication::restoreOverrideCursor();
        m_on = false;
    }

private:
    bool m_on = true;
};

// The system's folder dialog, opened on the folder listed now.
QString default_folder_chooser(QWidget* owner, const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(owner, title, start, QFileDialog::ShowDirsOnly);
}

}  // namespace

void C_mirn_eye_player_exe_view::OnOpen() {
    const QString title = GetLangText(lang::SELECT_FOLDER);
    const QString folder =
        m_folderChooser ? m_folderChooser(this, title)
                        : default_folder_chooser(this, title, m_pFileList->recordFolder());
    if (folder.isEmpty()) return;
    Fill(folder);
    m_pFileList->setCheckAllValue(0);
    m_pCheckAll->setChecked(false);
}

void C_mirn_eye_player_exe_view::OnAdd() {
    m_nGpsFlag = 0;
    m_playList.clear();
    WaitCursor wait;
    for (int row = 0; row < m_pFileList->rowCount(); ++row) {
        if (!m_pFileList->isRowChecked(row)) continue;
        const QString path = m_pFileList->rowPath(row);
        if (m_playList.isEmpty()) m_strCurrentRecord = path;
        m_playList << path;
    }
    if (m_playList.isEmpty()) return;
    if (LoadPlayListFrom(0)) OnPlay();
}

void C_mirn_eye_player_exe_view::OnRecordDoubleClicked(const QString&) {
    // A double click while a load runs its own event loop (the G-sensor dialog) is taken once
    // that load is done: the row selected last then plays.
    if (m_bLoading) {
        m_bDoubleClickWaiting = true;
        return;
    }
    bool loaded = false;
    do {
        m_bDoubleClickWaiting = false;
        m_nGpsFlag = 0;
        WaitCursor wait;
        const int row = m_pFileList->selectedRow();
        if (row < 0) return;
        {
            // One change of the boxes, not a preview for every row unchecked.
            const QSignalBlocker quiet(m_pFileList);
            for (int r = 0; r < m_pFileList->rowCount(); ++r) m_pFileList->setRowChecked(r, false);
            m_pFileList->setRowChecked(row, true);
        }
        m_playList.clear();
        m_strCurrentRecord = m_pFileList->rowPath(row);
        loaded = LoadRecord(m_strCurrentRecord);
    } while (m_bDoubleClickWaiting);
    if (loaded) OnPlay();
}

void C_mirn_eye_player_exe_view::PlayRecord(const QString& path) {
    m_nGpsFlag = 0;
    m_playList.clear();
    m_strCurrentRecord = path;
    if (LoadRecord(path)) OnPlay();
}

void C_mirn_eye_player_exe_view::PlayRecords(const QStringList& paths, int first, int picture) {
    if (paths.isEmpty()) return;
    first = std::clamp(first, 0, int(paths.size()) - 1);
    m_nGpsFlag = 0;
    m_playList = paths;
    m_strCurrentRecord = paths[first];
    WaitCursor wait;
    const bool loaded = LoadRecord(m_strCurrentRecord);
    wait.end();
    if (!loaded) return;
    OnPlay();
    if (picture >= 0) SeekToPictureIndex(picture);
}

void C_mirn_eye_player_exe_view::GoToPlayListRecord(const QString& path, int index) {
    if (m_bLoading || !m_playList.contains(path)) return;
    const PlayState state = m_player.get_state();
    m_strCurrentRecord = path;
    if (!LoadRecord(path)) return;
    if (state == PlayState::Forward) OnPlay();
    else if (state == PlayState::Backward) OnBackPlay();
    SeekToPictureIndex(index);
}

bool C_mirn_eye_player_exe_view::LoadRecord(const QString& path) {
    // Reports and timers that come in while the G-sensor dialog (or a message) is up must not
    // reach for the player or start another load.
    struct Loading {
        bool& flag;
        explicit Loading(bool& f) : flag(f) { flag = true; }
        ~Loading() { flag = false; }
    } loading(m_bLoading);

    m_pPositionSlider->Enable(false);
    m_pPositionSlider->update();
    CVideoWnd* main = m_pVideoWnd[0];
    {
        std::lock_guard<std::mutex> lock(main->WindowLock());
        main->SetZoom(main->ZoomAmount(), 0, 0);
    }
    OpenParams params = MakeOpenParams(path, this);
    m_player.pause();
    m_player.close(true);
    // A play list's next record keeps the last picture until its own first replaces it.
    if (!m_bKeepPicture) main->Clear();
    // The preview pane shows no other record's picture while this one plays.
    m_pRowPreview->Cancel();
    m_pVideoWnd[1]->Clear();
    ClearRecordPanel(path);
    ReturnFreedHeap();
    // The flag is the loaded record's own: a record without GPS after one with it in a play
    // list must not keep the map.
    m_nGpsFlag = 0;

    auto invalid_file = [&] {
        m_player.close(true);
        // In a play list the record is named in a notice and the list goes on.
        if (!m_bPlayListLoad) {
            ShowPathMessage(this, QMessageBox::Critical, GetLangText(lang::MESSAGE_TITLE),
                            GetLangText(lang::INVALID_FILE) + QStringLiteral("\n\n") + path,
                            {path});
        }
        return false;
    };
    // A record that cannot be opened (unreadable, gone with its card) says so, as one
    // without pictures does: nothing else would tell it from one still loading.
    if (!m_player.open(&params, &C_mirn_eye_player_exe_view::PlaybackRenderCallback, this, false))
        return invalid_file();

    m_nRecordSerial = m_player.record_serial();
    if (m_player.list_positions(kPositionsVideo).empty()) return invalid_file();
    TakeOpenRecord(path, false);
    return true;
}

void C_mirn_eye_player_exe_view::TakeOpenRecord(const QString& path, bool played_on) {
    m_nLoadedFileSize = m_player.get_file_size();
    m_bCutShort = false;
    m_framePositions = m_player.list_positions(kPositionsVideo);
    m_infoPositions = m_player.list_positions(kPositionsInfo);
    m_nPositionCount = static_cast<int32_t>(m_framePositions.size());

    m_pPositionSlider->SetRange(0, m_nPositionCount);
    UpdateMapRoute();
    if (played_on) DrawWalkedGSensor();
    else RunGSensorLoading();

    if (m_nGpsFlag) {
        m_pVideoWnd[1]->setGeometry(kPreviewRect.x(), kPreviewRect.y(), 0, 0);
        CLabel* gps = Label(idc::kGpsIndicator);
        gps->SetTextColor(kGpsRed);
        gps->update();
        gps->SetText(kGpsIndicatorText);
        // Played on into, the map stays and follows the pictures' positions from here.
        if (!played_on) {
            if (m_latitude == m_lastLatitude && m_longitude == m_lastLongitude) {
                m_latitude = m_longitude = 0;
            } else {
                m_lastLatitude = m_latitude;
                m_lastLongitude = m_longitude;
            }
            if (m_latitude == 0 || m_longitude == 0) {
                m_bMapShown = false;
            } else {
                // Without a fix the map keeps the last fixed position.
                if (!(m_latitude == kNoFix && m_longitude == kNoFix))
                    m_pMap->Animate(m_latitude, m_longitude);
                m_pMap->show();
                m_bMapShown = true;
            }
        }
    } else {
        m_pVideoWnd[1]->setGeometry(kPreviewRect);
        m_pMap->hide();
        m_bMapShown = false;
        Label(idc::kGpsIndicator)->SetText(QString());
        update();
    }

    if (!played_on) {
        // A play list's next record starts playing at its own picture (StepIntoNextRecord).
        if (!m_bKeepPicture) m_player.play(PlayState::First);
        m_pPositionSlider->Enable(true);
        m_pPositionSlider->update();
        Button(idc::kPlay)->setEnabled(false);
        for (int id : {idc::kFirst, idc::kSetup, idc::kPause}) Button(id)->setEnabled(true);
    }
    if (m_pExport) m_pExport->OnRecordLoaded(path);
    SetPlayingRecord(path);
    if (m_pBookmarks) m_pBookmarks->OnRecordLoaded(path);
}

void C_mirn_eye_player_exe_view::FollowPlayedOnRecord() {
    if (m_bLoading || m_nRecordSerial == 0) return;
    const uint32_t serial = m_player.record_serial();
    if (serial == m_nRecordSerial) return;
    m_nRecordSerial = serial;
    const QString path = QFile::decodeName(QByteArray::fromStdString(m_player.record_path()));
    m_strCurrentRecord = path;
    m_strPositionRecord = path;
    // Nothing of the record before stays: its positions, times and G values go; the picture
    // shown and its reports are already this record's.
    m_startTime = m_currentTime = m_endTime = CalendarTime{};
    m_gsensorX.clear();
    m_gsensorY.clear();
    m_gsensorZ.clear();
    m_pRowPreview->Cancel();
    m_pVideoWnd[1]->Clear();
    TakeOpenRecord(path, true);
    // On into the record after it, in the direction played.
    const PlayState state = m_player.get_state();
    if (state == PlayState::Forward || state == PlayState::Backward)
        PrepareNeighbour(state == PlayState::Forward);
}

void C_mirn_eye_player_exe_view::PrepareNeighbour(bool forward) {
    const qsizetype at = m_playList.indexOf(m_strCurrentRecord);
    const qsizetype next = forward ? at + 1 : at - 1;
    if (at < 0 || next < 0 || next >= m_playList.size()) {
        m_player.drop_next();
        return;
    }
    OpenParams params = MakeOpenParams(m_playList[next], this);
    m_player.prepare_next(params, forward);
}

const std::vector<RouteSecond>& C_mirn_eye_player_exe_view::RouteOf(const QString& path) {
    const QFileInfo info(path);
    const qint64 size = info.size();
    const qint64 modified = info.lastModified().toMSecsSinceEpoch();
    CachedRoute& cached = m_routes[path];
    if (cached.size != size || cached.modified != modified) {
        cached.seconds = CClientSite::read_route(QFile::encodeName(path).toStdString());
        cached.size = size;
        cached.modified = modified;
    }
    return cached.seconds;
}

void C_mirn_eye_player_exe_view::PlaybackRenderCallback(const FrameInfo& frame, void* context) {
    auto* view = static_cast<C_mirn_eye_player_exe_view*>(context);
    if (frame.channel != 0 && frame.channel != 1) return;
    CVideoWnd* wnd = view->m_pVideoWnd[frame.channel];
    std::lock_guard<std::mutex> lock(wnd->WindowLock());
    CVideoWnd::RenderFrame(wnd, &frame, 0);
    if (frame.channel == 0 && view->m_pictureObserver) view->m_pictureObserver(frame);
}

void C_mirn_eye_player_exe_view::SetPictureObserver(PictureObserver observer) {
    std::lock_guard<std::mutex> lock(m_pVideoWnd[0]->WindowLock());
    m_pictureObserver = std::move(observer);
}

}  // namespace kov
