// The status panel: what the video window reports after each picture, what the two timers poll
// from the player, and the step into the next record of the play list at the end of a record.
#include "app/main_view/main_view.h"

#include <algorithm>

#include "platform/qt/posted_message.h"
#include "text/text_table.h"
#include "ui/controls/bitmap_slider.h"
#include "ui/controls/label.h"
#include "app/main_view/elapsed_text.h"
#include "app/main_view/main_view_layout.h"
#include "app/main_view/paint_later.h"
#include "ui/widgets/google_map.h"
#include "ui/widgets/speed_figures.h"
#include "ui/widgets/video_wnd.h"

namespace kov {
namespace {

// The position a frame without a GPS fix carries.
constexpr double kPanelNoFix = -9;
const QColor kPanelGpsRed(255, 0, 0);
const QColor kGpsWhite(255, 255, 255);

// Year, month, day, hour, minute and second of a packed date-time; the rest 0.
CalendarTime unpack(PackedDateTime packed) {
    const auto v = static_cast<uint64_t>(packed);
    CalendarTime t;
    t.year = static_cast<uint16_t>(2000 + ((v >> 56) & 0xFF));
    t.month = static_cast<uint16_t>((v >> 48) & 0xFF);
    t.day = static_cast<uint16_t>((v >> 40) & 0xFF);
    t.hour = static_cast<uint16_t>((v >> 32) & 0xFF);
    t.minute = static_cast<uint16_t>((v >> 24) & 0xFF);
    t.second = static_cast<uint16_t>((v >> 16) & 0xFF);
    return t;
}

}  // namespace

void C_mirn_eye_player_exe_view::OnVideoSpeed(quintptr wParam, qintptr lParam) {
    // The word parameter is the scale of the knots in the long one (1: whole knots).
    const double knots = static_cast<double>(lParam) / static_cast<double>(wParam > 1 ? wParam : 1);
    SetLabelText(Label(idc::kSpeedKmh), SpeedKmhText(knots));
    SetLabelText(Label(idc::kSpeedMph), SpeedMphText(knots));
}

void C_mirn_eye_player_exe_view::OnVideoStatus(qintptr lParam) {
    SetLabelText(Label(idc::kStatus), QString::asprintf("%d", lParam < 0 ? 0 : static_cast<int>(lParam)));
}

void C_mirn_eye_player_exe_view::OnVideoPosition(quintptr wParam, qintptr lParam) {
    // Both are 32-bit signed numbers (degrees x 10000); timer 1027 shows them.
    m_latitude = static_cast<int32_t>(wParam) / 10000.0;
    m_longitude = static_cast<int32_t>(lParam) / 10000.0;
}

void C_mirn_eye_player_exe_view::OnFrameTimer() {
    // While pictures come, the panel follows each of them (OnVideoFrame), so that its changes
    // are painted together with the picture; the timer does it when none came since its last
    // tick (paused, a step, a slow frame rate).
    if (m_nFramesSinceTick > 0) {
        m_nFramesSinceTick = 0;
        return;
    }
    UpdatePositionPanel();
}

void C_mirn_eye_player_exe_view::UpdatePositionPanel() {
    if (m_bLoading || !m_player.is_open()) return;
    const PackedDateTime start = m_player.get_start_time_packed();
    const PackedDateTime end = m_player.get_end_time_packed();

    // The positions are in file order, each once: the first equal entry is the one found here.
    const int64_t shown = m_player.get_current_frame_position();
    int index = -1;
    const auto it = std::lower_bound(m_framePositions.begin(), m_framePositions.end(), shown,
                                     [](uint32_t p, int64_t v) { return static_cast<int64_t>(p) < v; });
    if (it != m_framePositions.end() && static_cast<int64_t>(*it) == shown)
        index = static_cast<int>(it - m_framePositions.begin());
    // A thumb the user is dragging stays where the mouse puts it; its release seeks there.
    if (!m_pPositionSlider->IsDragging()) {
        // As the slider keeps it: the minimum first, then the maximum.
        const int clamped = std::max(m_pPositionSlider->GetRangeMin(),
                                     std::min(index, m_pPositionSlider->GetRangeMax()));
        if (clamped != m_pPositionSlider->GetPosition()) {
            PaintLater(m_pPositionSlider, [&] { m_pPositionSlider->SetPosition(index); });
        } else {
            // The thumb stays (paused, or a picture held): no repaint, only the scroll message
            // SetPosition would post.
            postMessage(this, WM_HSCROLL, static_cast<quintptr>(static_cast<qintptr>(index) * 65536),
                        reinterpret_cast<qintptr>(m_pPositionSlider));
        }
    }

    m_startTime = unpack(start);
    m_endTime = unpack(end);
    m_pVideoWnd[0]->GetFrameTime(&m_currentTime);
    if (start != 0 && static_cast<uint64_t>(start) < static_cast<uint64_t>(end) &&
        m_currentTime.year != 0) {
        SetLabelText(Label(idc::kElapsedTime),
                     ElapsedAndTotalText(m_startTime, m_currentTime, m_endTime));
    }

    if (index >= 0 && static_cast<size_t>(index) < m_gsensorX.size() &&
        static_cast<size_t>(index) < m_gsensorY.size() &&
        static_cast<size_t>(index) < m_gsensorZ.size()) {
        SetLabelText(Label(idc::kXValue), QString::asprintf("%1.1f", m_gsensorX[index]));
        SetLabelText(Label(idc::kYValue), QString::asprintf("%1.1f", m_gsensorY[index]));
        SetLabelText(Label(idc::kZValue), QString::asprintf("%1.1f", m_gsensorZ[index]));
    }
}

void C_mirn_eye_player_exe_view::OnSecondTimer() {
    if (m_bLoading) return;
    const bool no_fix = m_latitude == kPanelNoFix && m_longitude == kPanelNoFix;
    if (m_latitude != 0 && m_longitude != 0) {
        SetLabelText(Label(idc::kLatitude),
                     GetLangText(lang::LATITUDE).arg(QString::asprintf("%1.4f", m_latitude)));
        SetLabelText(Label(idc::kLongitude),
                     GetLangText(lang::LONGITUDE).arg(QString::asprintf("%1.4f", m_longitude)));
        // Without a fix the map keeps the last fixed position rather than going to (-9, -9).
        if (!no_fix && (m_latitude != m_lastLatitude || m_longitude != m_lastLongitude)) {
            m_pMap->Animate(m_latitude, m_longitude);
            if (!m_bMapShown && m_player.get_state() != PlayState::Idle) {
                m_pMap->show();
                m_bMapShown = true;
            }
            m_lastLatitude = m_latitude;
            m_lastLongitude = m_longitude;
        }
        SetLabelColour(Label(idc::kGpsIndicator), kPanelGpsRed);
    }
    if (no_fix) SetLabelColour(Label(idc::kGpsIndicator), kGpsWhite);
}

void C_mirn_eye_player_exe_view::OnVideoFrame() {
    if (m_bLoading) return;
    const int64_t first = m_player.get_first_info_position();
    const int64_t current = m_player.get_current_info_position();
    const int64_t last = m_player.get_last_info_position();
    const PlayState state = m_player.get_state();
    const QString record = m_strCurrentRecord;
    if (current == last && state == PlayState::Forward) {
        StepIntoNextRecord();
    } else if (state == PlayState::Backward && current == first && m_player.shown_picture_index() == 0) {
        // Backward play shows every picture: into the record before after its first one.
        StepIntoPreviousRecord();
    }
    if (m_strCurrentRecord != record) return;  // another record is loaded and playing
    ++m_nFramesSinceTick;
    UpdatePositionPanel();
}

void C_mirn_eye_player_exe_view::StepIntoNextRecord() {
    const qsizetype at = m_playList.indexOf(m_strCurrentRecord);
    if (at < 0 || at + 1 >= m_playList.size()) return;  // playback stays at the last picture
    // A record that cannot be played is named and skipped: the list goes on with the next.
    if (!LoadPlayListFrom(at + 1)) return;
    Preview(m_strCurrentRecord);
    if (!LoadRecord(m_strCurrentRecord)) return;
    OnPlay();
}

void C_mirn_eye_player_exe_view::StepIntoPreviousRecord() {
    const qsizetype at = m_playList.lastIndexOf(m_strCurrentRecord);
    if (at <= 0) return;  // playback stays at the first picture
    m_strCurrentRecord = m_playList[at - 1];
    if (!LoadRecord(m_strCurrentRecord)) return;
    // Backward from the previous record's last picture, at the same speed.
    OnBackPlay();
    m_player.seek_picture(m_nPositionCount - 1);
}

}  // namespace kov
