#pragma once
// The main picture following a dragged position thumb. Seeks go to the player one at a time:
// while one is on its way the latest asked-for picture waits, and the ones before it are
// dropped, so that a fast drag does not queue up seeks the player would show late.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>

namespace kov {

class CPositionScrub : public QObject {
public:
    // `seek` sends the player to a picture; `shown` is the index of the picture shown last.
    CPositionScrub(QObject* parent, std::function<void(int)> seek,
                   std::function<int64_t()> shown);

    // The picture the thumb stands at now: sent at once when no seek is on its way.
    void Request(int index);
    // The drag ended (its release seeks exactly): what waits is dropped.
    void Cancel();

    int SeeksSent() const { return m_nSent; }
    bool Busy() const { return m_nInFlight >= 0 || m_nPending >= 0; }

private:
    void Pump();

    std::function<void(int)> m_seek;
    std::function<int64_t()> m_shown;
    QTimer m_timer;
    QElapsedTimer m_sinceSent;
    int m_nPending = -1;
    int m_nInFlight = -1;
    int m_nLastSent = -1;
    int m_nSent = 0;
};

}  // namespace kov
