// A selected row's first picture in the preview window, and the open parameters of a record.
#include "app/main_view/main_view.h"

#include <QFile>
#include <QTimer>

#include <mutex>

#include "app/main_view/main_view_bookmarks.h"
#include "app/main_view/main_view_layout.h"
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
    for (int id : {idc::kLatitude, idc::kLongitude}) Label(id)->SetText(QString());
    if (selected_path.isEmpty()) return;
    m_strCurrentRecord = selected_path;
    m_playList.clear();
    Preview(m_strCurrentRecord);
    // A preview is nothing loaded for playback.
    m_player.set_state(PlayState::Idle);
}

}  // namespace kov
