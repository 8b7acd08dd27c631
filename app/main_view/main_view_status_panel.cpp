// The status panel: what the video window reports after each picture, what the two timers poll
// from the player, and the step into the next record of the play list at the end of a record.
#include "app/main_view/main_view.h"

#include <QTimer>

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

// How often the map may follow the pictures' positions between the second timer's ticks.
constexpr qint64 kMapFollowMs = 200;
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
    // The first report of a picture: one of a record played on into takes that record up.
    FollowPlayedOnRecord();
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
    // The figures belong to the picture just drawn (at 4x, or under a dragged thumb, too); the
    // map follows at most a few times a second, and the second timer brings it to the last.
    if (!m_bLoading) ShowPosition(!m_mapClock.isValid() || m_mapClock.elapsed() >= kMapFollowMs);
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
    FollowPlayedOnRecord();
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
    m_endTime = m_bCutShort ? m_cutEndTime : unpack(end);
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
    CheckCutShort();
    ShowPosition(true);
}

void C_mirn_eye_player_exe_view::ShowPosition(bool move_map) {
    const bool no_fix = m_latitude == kPanelNoFix && m_longitude == kPanelNoFix;
    if (m_latitude != 0 && m_longitude != 0) {
        SetLabelText(Label(idc::kLatitude),
                     GetLangText(lang::LATITUDE).arg(QString::asprintf("%1.4f", m_latitude)));
        SetLabelText(Label(idc::kLongitude),
                     GetLangText(lang::LONGITUDE).arg(QString::asprintf("%1.4f", m_longitude)));
        // Without a fix the map keeps the last fixed position rather than going to (-9, -9).
        if (move_map && !no_fix && (m_latitude != m_lastLatitude || m_longitude != m_lastLongitude)) {
            m_mapClock.start();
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
    FollowPlayedOnRecord();
    const PlayState state = m_player.get_state();
    const int64_t shown = m_player.shown_picture_index();
    ++m_nFramesSinceTick;
    UpdatePositionPanel();
    // At the end of what there is to play (the last picture forward, of a record cut short
    // too, or the first backward) play stops there: PAUSE goes out, PLAY lights.
    const qsizetype at = m_playList.indexOf(m_strCurrentRecord);
    const bool last_forward = state == PlayState::Forward && shown >= 0 &&
                              shown >= m_nPositionCount - 1 && at + 1 >= m_playList.size();
    const bool first_backward = state == PlayState::Backward && shown == 0 && at <= 0;
    if (last_forward || first_backward) {
        OnCommand(idc::kPause);
        return;
    }
    // Every picture is shown: a play list goes on past a record's last picture (forward) or its
    // first (backward), one picture interval after it.
    if (state == PlayState::Forward && shown >= 0 && shown == m_nPositionCount - 1) {
        ScheduleCrossing(true);
    } else if (state == PlayState::Backward && shown == 0) {
        ScheduleCrossing(false);
    }
}

void C_mirn_eye_player_exe_view::ScheduleCrossing(bool forward) {
    const qsizetype at = m_playList.indexOf(m_strCurrentRecord);
    if (at < 0 || (forward ? at + 1 >= m_playList.size() : at == 0)) return;  // the list's end
    if (m_bCrossing) return;
    // A record prepared ahead is played on into by the player itself; one still being opened
    // is waited for, one that failed is loaded here (and named and skipped).
    const IPlayer::NextStatus next = m_player.next_status(forward);
    if (next == IPlayer::kNextReady) return;
    if (next == IPlayer::kPreparing) {
        const QString record = m_strCurrentRecord;
        const PlayState state = forward ? PlayState::Forward : PlayState::Backward;
        QTimer::singleShot(20, this, [this, forward, record, state] {
            if (m_strCurrentRecord == record && !m_bLoading && m_player.get_state() == state)
                ScheduleCrossing(forward);
        });
        return;
    }
    m_bCrossing = true;
    const int fps = m_pVideoWnd[0]->LastFrame().frame_rate;
    const int interval_ms = fps > 0 ? 1000 / fps : 33;
    const QString from = m_strCurrentRecord;
    m_crossingClock.start();
    // The next record is opened at once; its first picture follows at the interval.
    QTimer::singleShot(0, this, [this, forward, from, interval_ms] {
        m_bCrossing = false;
        if (m_strCurrentRecord != from || m_bLoading) return;  // the user went elsewhere
        const PlayState state = m_player.get_state();
        if (state != (forward ? PlayState::Forward : PlayState::Backward)) return;
        if (forward) StepIntoNextRecord(interval_ms);
        else StepIntoPreviousRecord(interval_ms);
    });
}

void C_mirn_eye_player_exe_view::StepIntoNextRecord(int interval_ms) {
    const qsizetype at = m_playList.indexOf(m_strCurrentRecord);
    if (at < 0 || at + 1 >= m_playList.size()) return;  // playback stays at the last picture
    // The last picture stays until the next record's first replaces it; a record that cannot
    // be played is named and skipped: the list goes on with the next.
    m_bKeepPicture = true;
    const bool loaded = LoadPlayListFrom(at + 1);
    m_bKeepPicture = false;
    if (!loaded) return;
    // Forward from the first picture itself, at the speed set.
    PlayOnAfterInterval(interval_ms, 0, PlayState::Forward);
}

void C_mirn_eye_player_exe_view::StepIntoPreviousRecord(int interval_ms) {
    const qsizetype at = m_playList.lastIndexOf(m_strCurrentRecord);
    if (at <= 0) return;  // playback stays at the first picture
    m_strCurrentRecord = m_playList[at - 1];
    m_bKeepPicture = true;
    const bool loaded = LoadRecord(m_strCurrentRecord);
    m_bKeepPicture = false;
    if (!loaded) return;
    // Backward from the previous record's last picture, at the same speed.
    PlayOnAfterInterval(interval_ms, m_nPositionCount - 1, PlayState::Backward);
}

void C_mirn_eye_player_exe_view::PlayOnAfterInterval(int interval_ms, int index, PlayState state) {
    // The picture before stays its full interval; what the load took counts in it.
    const qint64 left = std::max<qint64>(0, interval_ms - m_crossingClock.elapsed());
    const QString record = m_strCurrentRecord;
    // The player is in the play state at once (the buttons, the speed); its first picture
    // comes when the one before has had its time.
    SetPlayState(state);
    QTimer::singleShot(int(left), this, [this, record, index, state] {
        if (m_strCurrentRecord != record || m_bLoading || !m_player.is_open()) return;
        // A command given meanwhile (PAUSE, a step, a seek) has its way.
        if (m_player.get_state() != state || m_player.shown_picture_index() >= 0) return;
        m_player.seek_picture(index);
    });
}

}  // namespace kov
