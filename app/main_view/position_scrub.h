#pragma once
// The main picture following a dragged position thumb. Seeks go to the player one at a time:
// while one is on its way (until the window draws a picture after it) the latest asked-for
// picture waits, and the ones before it are dropped, so that a fast drag does not queue up
// seeks the player would show late.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>

namespace kov {

class CPositionScrub : public QObject {
public:
    // `seek` sends the player to a picture; `drawn` counts the pictures the window has drawn.
    CPositionScrub(QObject* parent, std::function<void(int)> seek,
                   std::function<uint64_t()> drawn);

    // The picture the thumb stands at now: sent at once when no seek is on its way.
    void Request(int index);
    // The drag ended (its release seeks exactly): what waits is dropped.
    void Cancel();

    int SeeksSent() const { return m_nSent; }
    bool Busy() const { return m_nInFlight >= 0 || m_nPending >= 0; }

private:
    void Pump();
    // The window still shows the picture of the last seek (nothing drawn since it came).
    bool LastStillShown() const;

    std::function<void(int)> m_seek;
    std::function<uint64_t()> m_drawn;
    QTimer m_timer;
    QElapsedTimer m_sinceSent;
    int m_nPending = -1;
    int m_nInFlight = -1;
    int m_nLastSent = -1;
    uint64_t m_nDrawnAtSend = 0;
    uint64_t m_nDrawnAtArrival = 0;
    bool m_bArrived = false;  // the last seek's picture was drawn
    int m_nSent = 0;
};

}  // namespace kov
