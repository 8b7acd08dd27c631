// A record cut short while it is loaded (a card taken out, a file truncated): play stops at
// the last whole picture, the notice bar says where the record now ends, the slider, the
// length and the ten-second keys follow the new end, and a seek past it is refused.
#include "app/main_view/main_view.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>

#include "app/main_view/elapsed_text.h"
#include "app/main_view/main_view_layout.h"
#include "text/text_table.h"
#include "ui/controls/bitmap_slider.h"

namespace kov {
namespace {

CalendarTime plus_seconds(const CalendarTime& t, int seconds) {
    const QDateTime at = QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second))
                             .addSecs(seconds);
    CalendarTime out = t;
    out.year = static_cast<uint16_t>(at.date().year());
    out.month = static_cast<uint16_t>(at.date().month());
    out.day = static_cast<uint16_t>(at.date().day());
    out.hour = static_cast<uint16_t>(at.time().hour());
    out.minute = static_cast<uint16_t>(at.time().minute());
    out.second = static_cast<uint16_t>(at.time().second());
    return out;
}

}  // namespace

bool C_mirn_eye_player_exe_view::CheckCutShort() {
    if (m_bLoading || m_framePositions.empty() || !PlaysRecord(*this, m_strCurrentRecord))
        return m_bCutShort;
    const QFileInfo file(m_strCurrentRecord);
    // A record whose name went keeps its bytes while it is open: it plays to its end.
    if (!file.exists() || file.size() >= m_nLoadedFileSize) return m_bCutShort;
    m_nLoadedFileSize = file.size();
    // A picture is whole when the chunk after it starts inside what is left.
    const auto left = std::upper_bound(m_framePositions.begin(), m_framePositions.end(),
                                       static_cast<uint64_t>(file.size()),
                                       [](uint64_t v, uint32_t p) { return v < p; });
    const int whole = std::max(0, static_cast<int>(left - m_framePositions.begin()) - 1);
    if (whole >= m_nPositionCount) return m_bCutShort;
    m_bCutShort = true;
    // With no whole picture left the first stays (its second is all there is to show).
    m_framePositions.resize(size_t(std::max(whole, 1)));
    m_nPositionCount = static_cast<int32_t>(m_framePositions.size());
    const int last = m_nPositionCount - 1;
    m_secondStarts.erase(std::upper_bound(m_secondStarts.begin(), m_secondStarts.end(),
                                          static_cast<uint32_t>(last)),
                         m_secondStarts.end());
    // The record's length ends with the second of its last whole picture.
    m_cutEndTime = plus_seconds(m_startTime, std::max<int>(0, int(m_secondStarts.size()) - 1));
    const bool dragging = m_pPositionSlider->IsDragging();
    m_pPositionSlider->SetRange(0, m_nPositionCount);
    if (!dragging && m_pPositionSlider->GetPosition() > last) m_pPositionSlider->SetPosition(last);
    m_pPositionSlider->update();
    ShowCutShortNotice();
    // Past the end already (the reader got there first): stopped where the pictures end.
    if (m_player.shown_picture_index() >= last && IsPlayingState(m_player.get_state()))
        OnCommand(idc::kPause);
    return true;
}

void C_mirn_eye_player_exe_view::ShowCutShortNotice() {
    ShowNotice(GetLangText(lang::RECORD_ENDED_EARLY)
                   .arg(QFileInfo(m_strCurrentRecord).fileName(),
                        ElapsedText(m_startTime, plus_seconds(m_cutEndTime, 1))),
               m_strCurrentRecord);
}

bool C_mirn_eye_player_exe_view::RefuseSeekPast(int index) {
    if (!CheckCutShort() || index < m_nPositionCount) return false;
    ShowCutShortNotice();
    return true;
}

}  // namespace kov
