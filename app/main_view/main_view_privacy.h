// The blur review of the loaded record (key R): over the paused main picture the tracks' boxes
// are shown; a false track is removed, a box added by dragging is followed forward and
// backward, a moved or resized box is followed again from its picture, Tab steps through the
// tracks. Tracks are kept by the record's content in the user's data folder and the clip
// export blurs them.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <map>
#include <memory>

#include "features/privacy/privacy_overlay.h"
#include "privacy/track_review.h"

namespace kov {

class CPrivacyWorker;
class CVideoWnd;
class IViewHost;

class CMainViewPrivacy : public QObject {
    Q_OBJECT
public:
    // The review's layer goes over `picture` (the main video window).
    CMainViewPrivacy(IViewHost& host, CVideoWnd* picture);
    ~CMainViewPrivacy() override;

    bool Active() const { return m_overlay != nullptr; }
    void Toggle();
    void Enter();
    void Leave();

    // What the review shows (tests).
    const privacy::TrackReview& Review() const { return m_review; }
    CPrivacyOverlay* Overlay() const { return m_overlay; }
    bool Busy() const { return m_busy > 0; }

    void AddBox(int64_t picture, const QRect& box);
    void ChangeBox(int id, int64_t picture, const QRect& box);
    void RemoveTrack(int id);
    void StepTrack(int direction);
    void Find();

protected:
    void timerEvent(QTimerEvent*) override;

private:
    int CurrentPicture() const;
    void Follow(int id);
    void Save();
    void ShowStatus();
    void Refresh();

    IViewHost& m_host;
    CVideoWnd* m_picture;
    QPointer<CPrivacyOverlay> m_overlay;
    std::unique_ptr<CPrivacyWorker> m_worker;
    privacy::TrackReview m_review;
    QString m_record;
    int m_width = 0, m_height = 0;
    bool m_loaded = false;  // the stored tracks have been read
    int m_busy = 0;         // jobs under way
    int m_find_percent = -1;
    QString m_finders;  // what the last find ran, and what it could not see
    int m_timer = 0;
    std::map<int, int> m_generation;  // per track: edits so far (a late following is dropped)
};

}  // namespace kov
