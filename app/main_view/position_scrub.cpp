#include "app/main_view/position_scrub.h"

#include <utility>

namespace kov {
namespace {

// A seek whose picture never comes (a damaged group) frees the way after this long.
constexpr qint64 kGiveUpMs = 400;
constexpr int kScrubPollMs = 8;

}  // namespace

CPositionScrub::CPositionScrub(QObject* parent, std::function<void(int)> seek,
                               std::function<int64_t()> shown)
    : QObject(parent), m_seek(std::move(seek)), m_shown(std::move(shown)) {
    m_timer.setInterval(kScrubPollMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { Pump(); });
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
    m_timer.stop();
}

void CPositionScrub::Pump() {
    if (m_nInFlight >= 0) {
        if (m_shown() != m_nInFlight && m_sinceSent.elapsed() < kGiveUpMs) return;
        m_nInFlight = -1;
    }
    if (m_nPending < 0) {
        m_timer.stop();
        return;
    }
    const int index = m_nPending;
    m_nPending = -1;
    if (index == m_nLastSent && m_shown() == index) return;
    m_nInFlight = index;
    m_nLastSent = index;
    ++m_nSent;
    m_sinceSent.start();
    m_seek(index);
}

}  // namespace kov
