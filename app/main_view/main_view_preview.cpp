// A selected row's first picture in the preview window, and the open parameters of a record.
#include "app/main_view/main_view.h"

#include <QFile>
#include <QTimer>

#include <mutex>

#include "app/main_view/main_view_bookmarks.h"
#include "app/main_view/main_view_layout.h"
#include "app/main_view/row_preview.h"
#include "ui/controls/bitmap_slider.h"
#include "ui/controls/label.h"
#include "ui/controls/ui_track_look_button.h"
#include "ui/widgets/google_map.h"
#include "ui/widgets/mirn_chart.h"
#include "ui/widgets/video_wnd.h"

namespace kov {
namespace {

// How long a preview waits for its first picture before it shows the idle picture.
constexpr int kPreviewPictureWaitMs = 500;

}  // namespace

OpenParams C_mirn_eye_player_exe_view::MakeOpenParams(const QString& path, void* window) {
    OpenParams params;
    params.request_kind = 2;
    params.path = QFile::encodeName(path).toStdString();
    params.file_marker = -1;
    params.source_kind = 2;
    params.clock = nullptr;  // the player's own clock
    params.window = window;
    return params;
}

void C_mirn_eye_player_exe_view::Preview(const QString& path) {
    m_pPositionSlider->Enable(false);
    m_pPositionSlider->update();

    m_player.pause();
    m_player.close(true);
    m_pRowPreview->Cancel();

    OpenParams params = MakeOpenParams(path, this);
    CVideoWnd* main = m_pVideoWnd[0];
    {
        std::lock_guard<std::mutex> lock(main->WindowLock());
        main->SetZoom(main->ZoomAmount(), 0, 0);
    }

    m_player.pause();
    m_player.close(true);
    main->Clear();
    ClearRecordPanel(path);

    if (!m_player.open(&params, &C_mirn_eye_player_exe_view::PreviewRenderCallback, this, false))
        return;

    m_pMap->hide();
    m_pVideoWnd[1]->setGeometry(kPreviewRect);
    CVideoWnd* preview = m_pVideoWnd[1];
    const uint64_t frames_before = preview->FramesRendered();
    m_player.play(PlayState::StepForward);
    // The previous picture stays until this record's first one replaces it; a record that
    // gives none must not go on showing another record's picture.
    QTimer::singleShot(kPreviewPictureWaitMs, preview, [preview, frames_before] {
        if (preview->FramesRendered() == frames_before) preview->Clear();
    });

    for (int id : {idc::kPlay, idc::kFirst, idc::kPause}) Button(id)->setEnabled(false);
    m_pChart->ResetBackground();
    if (m_pBookmarks) m_pBookmarks->OnRecordLoaded(QString());  // nothing loaded for playback
}

void C_mirn_eye_player_exe_view::PreviewRenderCallback(const FrameInfo& frame, void* context) {
    auto* view = static_cast<C_mirn_eye_player_exe_view*>(context);
    if (frame.channel != 0 && frame.channel != 1) return;
    CVideoWnd* wnd = view->m_pVideoWnd[1];
    std::lock_guard<std::mutex> lock(wnd->WindowLock());
    CVideoWnd::RenderFrame(wnd, &frame, 1);
}

void C_mirn_eye_player_exe_view::OnRecordItemChanged(const QString& selected_path) {
    if (selected_path.isEmpty()) return;
    // While a record plays a selected row is only looked at: its first picture in the preview
    // pane, decoded apart from the player, and the record goes on playing.
    if (!m_bLoading && PlaysRecord(*this, m_strCurrentRecord)) {
        if (selected_path == m_strCurrentRecord) {
            m_pRowPreview->Cancel();
            m_pVideoWnd[1]->Clear();
            // The map had the pane's place: it gets it back.
            if (m_bMapShown) m_pVideoWnd[1]->setGeometry(kPreviewRect.x(), kPreviewRect.y(), 0, 0);
            return;
        }
        m_pVideoWnd[1]->setGeometry(kPreviewRect);
        m_pVideoWnd[1]->raise();
        m_pRowPreview->Show(selected_path);
        return;
    }
    PreviewRecord(selected_path);
}

void C_mirn_eye_player_exe_view::PreviewRecord(const QString& path) {
    for (int id : {idc::kLatitude, idc::kLongitude}) Label(id)->SetText(QString());
    m_strCurrentRecord = path;
    m_playList.clear();
    Preview(m_strCurrentRecord);
    // A preview is nothing loaded for playback.
    m_player.set_state(PlayState::Idle);
}

}  // namespace kov
