#include "app/main_view/position_scrub.h"

#include <utility>

namespace kov {
namespace {

// A seek whose picture never comes (a damaged group) frees the way after this long.
constexpr qint64 kGiveUpMs = 400;
constexpr int kScrubPollMs = 8;

}  // namespace

CPositionScrub::CPositionScrub(QObject* parent, std::function<void(int)> seek,
                               std::function<uint64_t()> drawn)
    : QObject(parent), m_seek(std::move(seek)), m_drawn(std::move(drawn)) {
    m_timer.setInterval(kScrubPollMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { Pump(); });
}

bool CPositionScrub::LastStillShown() const {
    return m_bArrived && m_drawn() == m_nDrawnAtArrival;
}

void CPositionScrub::Request(int index) {
    if (index < 0) return;
    if (m_nInFlight < 0 && m_nPending < 0 && index == m_nLastSent) return;  // already there
    m_nPending = index;
    Pump();
    if (Busy() && !m_timer.isActive()) m_timer.start();
}

void CPositionScrub::Cancel() {
    m_nPending = -1;
    m_nInFlight = -1;
    m_nLastSent = -1;
    m_bArrived = false;
    m_timer.stop();
}

void CPositionScrub::Pump() {
    if (m_nInFlight >= 0) {
        // The player stops the run before it goes to a picture: whatever is drawn after the
        // seek is the seek's.
        const uint64_t drawn = m_drawn();
        if (drawn != m_nDrawnAtSend) {
            m_bArrived = true;
            m_nDrawnAtArrival = drawn;
        } else if (m_sinceSent.elapsed() < kGiveUpMs) {
            return;
        }
        m_nInFlight = -1;
    }
    if (m_nPending < 0) {
        m_timer.stop();
        return;
    }
    const int index = m_nPending;
    m_nPending = -1;
    if (index == m_nLastSent && LastStillShown()) return;
    m_nInFlight = index;
    m_nLastSent = index;
    m_bArrived = false;
    m_nDrawnAtSend = m_drawn();
    ++m_nSent;
    m_sinceSent.start();
    m_seek(index);
}

}  // namespace kov
