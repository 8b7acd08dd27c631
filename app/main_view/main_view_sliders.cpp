// The three sliders (position, speed, volume) and the mouse-wheel zoom of the main video window.
#include "app/main_view/main_view.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "ui/controls/bitmap_slider.h"
#include "ui/controls/label.h"
#include "ui/controls/ui_track_look_button.h"
#include "app/main_view/main_view_layout.h"
#include "app/main_view/position_scrub.h"
#include "engine/record_scan.h"
#include "ui/widgets/mirn_chart.h"
#include "ui/widgets/speed_marks.h"
#include "ui/widgets/video_wnd.h"

namespace kov {
namespace {

constexpr uint32_t kChartCursorGrey = 0x464646;
// The elapsed time label follows the thumb along the row under the position slider.
constexpr int kElapsedLabelY = 699;
// Wide enough for the elapsed time and the record's length; its right edge stops where the
// elapsed time alone used to stop.
constexpr int kElapsedLabelWidth = 112;
constexpr int kElapsedLabelRightmost = 618 + 50 - kElapsedLabelWidth;
constexpr int kElapsedLabelFollowLimit = 643 + 50 - kElapsedLabelWidth;
constexpr int kZoomStep = 50;

}  // namespace

void C_mirn_eye_player_exe_view::OnSliderDrag(int id) {
    if (m_bLoading) return;  // the loader has the player
    if (id == idc::kSpeedSlider) {
        // The speed itself changes only when the drag ends.
        const int mark = SnapSpeedMark(m_pSpeedSlider->GetPosition());
        m_pSpeedSlider->SetPosition(mark);
        if (mark == kSpeedNormal && m_player.get_state() == PlayState::Forward) m_player.play(PlayState::Forward);
    } else if (id == idc::kVolumeSlider) {
        if (m_player.source()) m_player.set_volume(EffectiveVolume());
    }
    if (id != idc::kPositionSlider || m_framePositions.empty()) return;
    // A preview is not loaded for playback: its picture follows only the release.
    if (!m_player.is_open() || m_player.get_state() == PlayState::Idle) return;
    if (!m_pScrub) {
        // A seek is on its way until the window draws a picture: the player names the target
        // as shown from the moment it starts going there.
        m_pScrub = new CPositionScrub(
            this, [this](int index) { m_player.seek_picture(index); },
            [this] { return m_pVideoWnd[0]->FramesRendered(); });
    }
    const int index = std::clamp(m_pPositionSlider->GetPosition(), 0,
                                 static_cast<int>(m_framePositions.size()) - 1);
    m_pScrub->Request(ScrubPictureFor(index));
}

int C_mirn_eye_player_exe_view::ScrubPictureFor(int index) {
    const std::vector<uint32_t>& seconds = m_infoPositions;
    const uint32_t at = m_framePositions[static_cast<size_t>(index)];
    const auto info = std::upper_bound(seconds.begin(), seconds.end(), at);
    if (info == seconds.begin()) return index;  // before the first info chunk: as it is
    const auto first = std::lower_bound(m_framePositions.begin(), m_framePositions.end(), *(info - 1));
    return static_cast<int>(first - m_framePositions.begin());
}

void C_mirn_eye_player_exe_view::OnSliderDragEnd(int id, int released) {
    if (m_bLoading) return;
    if (id == idc::kSpeedSlider) {
        SetSpeedMark(m_pSpeedSlider->GetPosition());
    } else if (id == idc::kPositionSlider) {
        if (m_pScrub) m_pScrub->Cancel();
        // Exactly the picture there, in the state the player is in: paused stays paused on it,
        // playing plays on from it. A preview (state 0) is not loaded for playback: it plays.
        if (m_player.get_state() == PlayState::Idle) OnPlay();
        // A picture drawn between the release and this message puts the thumb back on it: the
        // release's own place counts.
        if (released >= 0) m_pPositionSlider->SetPosition(released);
        // The slider's maximum (one past the last picture) stands for the last picture.
        const int value = m_pPositionSlider->GetPosition();
        if (!m_framePositions.empty()) {
            const size_t index = std::min(static_cast<size_t>(std::max(value, 0)),
                                          m_framePositions.size() - 1);
            // Past the end of a record cut short: refused, the thumb back on the picture shown.
            if (RefuseSeekPast(static_cast<int>(index))) {
                m_pPositionSlider->SetPosition(
                    static_cast<int>(std::clamp<int64_t>(m_player.shown_picture_index(), 0, m_nPositionCount - 1)));
                return;
            }
            m_player.seek_picture(static_cast<int64_t>(index));
        } else {
            m_player.seek(-1, m_nPositionCount);
        }
    }
}

void C_mirn_eye_player_exe_view::SetSpeedMark(int value) {
    const int mark = SnapSpeedMark(value);
    m_pSpeedSlider->SetPosition(mark);
    if (!m_bLoading && m_player.is_open()) m_player.set_speed(SpeedCodeOfMark(mark));
}

void C_mirn_eye_player_exe_view::SeekToPictureIndex(int index) {
    if (m_bLoading || !m_player.is_open() || m_player.get_state() == PlayState::Idle ||
        m_framePositions.empty())
        return;
    if (RefuseSeekPast(index)) return;
    m_pPositionSlider->SetPosition(std::clamp(index, 0, m_nPositionCount));
    OnSliderDragEnd(idc::kPositionSlider);
}

void C_mirn_eye_player_exe_view::OnChartClicked(double fraction) {
    // The chart's cursor stands at width / count * index: the picture nearest the click.
    const int count = m_pPositionSlider->GetRangeMax() - m_pPositionSlider->GetRangeMin();
    if (count <= 0) return;
    const int index = static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * count));
    SeekToPictureIndex(std::min(index, count - 1));
}

void C_mirn_eye_player_exe_view::OnHScroll(quintptr wParam, qintptr lParam) {
    // The speed slider's marks show the mark it stands at.
    if (lParam == reinterpret_cast<qintptr>(m_pSpeedSlider) && m_pSpeedMarks)
        m_pSpeedMarks->SetMark(SnapSpeedMark(m_pSpeedSlider->GetPosition()));
    if (lParam != reinterpret_cast<qintptr>(m_pPositionSlider)) return;
    const unsigned p = static_cast<unsigned>((wParam >> 16) & 0xFFFF);
    const int r = m_pPositionSlider->GetRangeMax() - m_pPositionSlider->GetRangeMin();
    if (r <= 0) return;
    const double x = m_pChart->width() / static_cast<double>(r) * p;
    if (m_pChart->CursorPosition() != x || m_pChart->CursorColour() != kChartCursorGrey) {
        m_pChart->SetCursorPosition(x);
        m_pChart->SetCursorColour(kChartCursorGrey);
        m_pChart->update();  // painted with the window's next frame
    }
    // PAUSE stands for the player's state: on while it plays, off while it is paused.
    const PlayState state = m_player.get_state();
    Button(idc::kPause)->setEnabled(IsPlayingState(state));

    const int label_x = static_cast<int>(x) + 24;
    if (label_x <= kElapsedLabelFollowLimit && label_x != kElapsedLabelRightmost + 1) {
        Label(idc::kElapsedTime)
            ->setGeometry(std::min(label_x, kElapsedLabelRightmost), kElapsedLabelY,
                          kElapsedLabelWidth, 10);
    }
}

bool C_mirn_eye_player_exe_view::OnMouseWheel(const QPoint& global_position, int delta) {
    CVideoWnd* main = m_pVideoWnd[0];
    if (!main || delta == 0) return false;
    const QPoint local = main->mapFromGlobal(global_position);
    if (!main->rect().contains(local)) return false;
    std::lock_guard<std::mutex> lock(main->WindowLock());
    const int amount = std::max(0, main->ZoomAmount() + (delta > 0 ? kZoomStep : -kZoomStep));
    main->SetZoom(amount, local.x(), local.y());
    return true;
}

}  // namespace kov
