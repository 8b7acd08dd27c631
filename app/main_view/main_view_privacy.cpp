#include "app/main_view/main_view_privacy.h"

#include <QKeySequence>
#include <QShortcut>
#include <QTimerEvent>

#include <algorithm>

#include "app/main_view/view_host.h"
#include "engine/client_site.h"
#include "features/privacy/privacy_overlay.h"
#include "features/privacy/privacy_worker.h"
#include "privacy/record_finding.h"
#include "privacy/track_completion.h"
#include "privacy/track_store.h"
#include "text/text_table.h"
#include "ui/controls/bitmap_slider.h"
#include "ui/widgets/video_wnd.h"

namespace kov {

namespace {

constexpr int kPollMs = 100;          // the shown picture is looked at this often
constexpr int64_t kFollowMost = 450;  // pictures followed each way from a box (15 s at 30)

}  // namespace

CMainViewPrivacy::CMainViewPrivacy(IViewHost& host, CVideoWnd* picture)
    : QObject(host.Widget()), m_host(host), m_picture(picture) {
    setObjectName(QStringLiteral("privacyReviewMode"));
    auto* s = new QShortcut(QKeySequence(Qt::Key_R), host.Widget());
    s->setContext(Qt::WindowShortcut);
    connect(s, &QShortcut::activated, this, &CMainViewPrivacy::Toggle);
}

// The overlay is built on the video window, not on this object, so it has to be removed here.
CMainViewPrivacy::~CMainViewPrivacy() { Leave(); }

void CMainViewPrivacy::Toggle() {
    if (Active()) Leave();
    else Enter();
}

int CMainViewPrivacy::CurrentPicture() const {
    // The picture the main window shows, by its place in the file: the slider can lie a few
    // pictures off it after a seek.
    const FrameInfo shown = m_picture->LastFrame();
    const std::vector<uint32_t>& positions = m_host.FramePositions();
    const auto it = std::lower_bound(positions.begin(), positions.end(), uint32_t(shown.chunk_position));
    if (shown.chunk_position > 0 && it != positions.end() && int64_t(*it) == shown.chunk_position)
        return int(it - positions.begin());
    return m_host.SliderPicture();
}

void CMainViewPrivacy::Enter() {
    if (Active()) return;
    m_finders.clear();
    const QString record = m_host.CurrentRecord();
    // Only a record loaded for playback, not a preview.
    if (!PlaysRecord(m_host, record)) return;
    m_host.Pause();
    if (record != m_record || !m_worker) {
        m_worker.reset();
        m_record = record;
        m_review = privacy::TrackReview(privacy::TrackSet{record.toStdString(), {}, {}});
        m_generation.clear();
        m_loaded = false;
        m_width = m_height = 0;
        m_worker = std::make_unique<CPrivacyWorker>(record.toStdString());
    }
    CVideoWnd* wnd = m_picture;
    m_overlay = new CPrivacyOverlay(wnd);
    m_overlay->setProperty(kOwnKeysProperty, true);  // Tab, Del, the arrows are the review's
    m_overlay->SetTracks(&m_review.set());
    connect(m_overlay, &CPrivacyOverlay::boxAdded, this, [this](qint64 p, QRect b) { AddBox(p, b); });
    connect(m_overlay, &CPrivacyOverlay::boxChanged, this,
            [this](int id, qint64 p, QRect b) { ChangeBox(id, p, b); });
    connect(m_overlay, &CPrivacyOverlay::removeRequested, this, &CMainViewPrivacy::RemoveTrack);
    connect(m_overlay, &CPrivacyOverlay::trackStepRequested, this, &CMainViewPrivacy::StepTrack);
    connect(m_overlay, &CPrivacyOverlay::pictureStepRequested, this, [this](int d) {
        m_host.StepPicture(d);
    });
    connect(m_overlay, &CPrivacyOverlay::findRequested, this, &CMainViewPrivacy::Find);
    connect(m_overlay, &CPrivacyOverlay::closeRequested, this, &CMainViewPrivacy::Leave);
    m_overlay->show();
    m_overlay->raise();
    m_overlay->setFocus();
    m_timer = startTimer(kPollMs);

    if (!m_loaded) {
        ++m_busy;
        const std::string path = record.toStdString();
        m_worker->Post([this, path](privacy::RecordPictureSource* src, const std::string& error,
                                    const std::atomic<bool>&) {
            privacy::TrackSet stored;
            bool found = false;
            std::string why = error;
            if (src) privacy::load_stored_tracks(path, &stored, &found, &why);
            const int w = src ? src->width() : 0, h = src ? src->height() : 0;
            QMetaObject::invokeMethod(this, [this, stored, found, w, h, why] {
                --m_busy;
                m_width = w;
                m_height = h;
                m_loaded = true;
                if (found) {
                    m_review = privacy::TrackReview(stored);
                }
                if (m_overlay) m_overlay->SetTracks(&m_review.set());
                if (w == 0 && m_overlay) m_overlay->SetStatus(QString::fromStdString(why));
                else if (!found) Find();  // nothing reviewed yet: start with what is found
                Refresh();
            }, Qt::QueuedConnection);
        });
    }
    Refresh();
}

// Only the overlay and the timer go. The worker and the review stay, so jobs under way still
// deliver their results, which is why those check m_overlay before using it.
void CMainViewPrivacy::Leave() {
    if (m_timer) killTimer(m_timer);
    m_timer = 0;
    delete m_overlay.data();
    m_overlay = nullptr;
}

void CMainViewPrivacy::timerEvent(QTimerEvent* e) {
    if (e->timerId() == m_timer) Refresh();
}

void CMainViewPrivacy::Refresh() {
    if (!m_overlay) return;
    m_overlay->setGeometry(m_picture->rect());
    m_overlay->SetPicture(CurrentPicture(), m_width, m_height);
    ShowStatus();
}

void CMainViewPrivacy::ShowStatus() {
    if (!m_overlay || (m_loaded && m_width == 0)) return;
    const size_t tracks = m_review.set().tracks.size();
    QString text = tracks == 1 ? GetLangText(lang::PRIVACY_HELP_ONE)
                               : GetLangText(lang::PRIVACY_HELP).arg(tracks);
    if (m_find_percent >= 0) text = GetLangText(lang::PRIVACY_FINDING).arg(m_find_percent) + QStringLiteral("  ") + text;
    else if (m_busy > 0) text = GetLangText(lang::PRIVACY_FOLLOWING) + QStringLiteral("  ") + text;
    if (!m_finders.isEmpty()) text += QStringLiteral("  [") + m_finders + QStringLiteral("]");
    if (text != m_overlay->Status()) m_overlay->SetStatus(text);
}

void CMainViewPrivacy::Save() {
    if (!m_worker) return;
    // The job gets its own copy, so edits made before it runs do not change what it writes.
    const privacy::TrackSet set = m_review.set();
    const std::string path = m_record.toStdString();
    m_worker->Post([set, path](privacy::RecordPictureSource*, const std::string&, const std::atomic<bool>&) {
        std::string why;
        privacy::save_stored_tracks(path, set, &why);
    });
}

void CMainViewPrivacy::AddBox(int64_t picture, const QRect& box) {
    if (!m_loaded || picture < 0) return;
    const int id = m_review.add_box(picture, privacy::Box{box.x(), box.y(), box.width(), box.height()});
    if (m_overlay) m_overlay->SetSelected(id);
    // The drawn box is posted for saving before the following, which can take long and saves again
    // when its result is accepted.
    Save();
    Follow(id);
}

void CMainViewPrivacy::ChangeBox(int id, int64_t picture, const QRect& box) {
    if (!m_review.set_box(id, picture, privacy::Box{box.x(), box.y(), box.width(), box.height()})) return;
    Save();
    Follow(id);
}

void CMainViewPrivacy::RemoveTrack(int id) {
    if (!m_review.remove(id)) return;
    // A following still under way for this track now carries an old number, and its result is
    // dropped.
    ++m_generation[id];
    if (m_overlay) m_overlay->SetSelected(-1);
    Save();
    Refresh();
}

void CMainViewPrivacy::StepTrack(int direction) {
    const int from = m_overlay ? m_overlay->Selected() : -1;
    int id = direction > 0 ? m_review.next(from) : m_review.previous(from);
    if (id < 0) id = direction > 0 ? m_review.next(-1) : m_review.previous(-1);  // round again
    const privacy::Track* t = m_review.set().find(id);
    if (!t || t->boxes.empty()) return;
    if (m_overlay) m_overlay->SetSelected(id);
    // An exact seek of the paused player: the track's picture is drawn, with its boxes and its
    // figures, and stays (pausing after a seek would stop it before it was drawn).
    if (IsPlayingState(m_host.Player().get_state())) m_host.Pause();
    m_host.SeekToPictureIndex(int(t->boxes.front().picture));
    Refresh();
}

void CMainViewPrivacy::Follow(int id) {
    const privacy::Track* t = m_review.set().find(id);
    if (!t || !m_worker) return;
    // Each following carries the number of the edit that started it. Two quick changes to a track
    // give 1 and 2; when the first result arrives the map holds 2, so it is dropped and only the
    // second is taken.
    const int generation = ++m_generation[id];
    const privacy::Track given = *t;
    ++m_busy;
    Refresh();
    m_worker->Post([this, given, generation](privacy::RecordPictureSource* src, const std::string&,
                                             const std::atomic<bool>& stop) {
        privacy::Track done = given;
        privacy::CompleteOptions o;
        o.max_follow = kFollowMost;
        if (src) privacy::complete_track(&done, src, 0, src->count(), o, &stop);
        done.follow = false;  // every picture has its box now: the export takes them as they are
        QMetaObject::invokeMethod(this, [this, done, generation] {
            --m_busy;
            // The track must also still be in the review, or a result would be put in for one that
            // was removed.
            if (m_generation[done.id] == generation && m_review.set().find(done.id)) {
                m_review.replace(done);
                Save();
            }
            Refresh();
            if (m_overlay) m_overlay->update();
        }, Qt::QueuedConnection);
    });
}

void CMainViewPrivacy::Find() {
    if (!m_worker || m_find_percent >= 0) return;
    m_find_percent = 0;
    ++m_busy;
    Refresh();
    m_worker->Post([this](privacy::RecordPictureSource* src, const std::string&,
                          const std::atomic<bool>& stop) {
        std::vector<privacy::Track> found;
        privacy::DetectorOptions d;
        d.plates = true;
        std::string why;
        std::string finders;
        int shown = 0;
        auto progress = [this, &shown](int64_t done, int64_t total) {
            const int percent = int(done * 100 / std::max<int64_t>(1, total));
            if (percent == shown) return;
            shown = percent;
            QMetaObject::invokeMethod(this, [this, percent] {
                if (m_find_percent >= 0) m_find_percent = percent;
                ShowStatus();
            }, Qt::QueuedConnection);
        };
        // As kovtool detect and the clip export find: the same pool of finders and interval.
        privacy::RecordFinding result;
        if (src && privacy::find_record_tracks(*src, 0, src->count(), d,
                                               privacy::BuildOptions{.detect_every = 0}, &stop,
                                               progress, &result, &why)) {
            finders = result.finders;
            for (const std::string& n : result.notes) finders += "; " + n;
            found = std::move(result.tracks);
        }
        if (finders.empty()) finders = why;
        QMetaObject::invokeMethod(this, [this, found, finders] {
            --m_busy;
            m_find_percent = -1;
            m_finders = QString::fromStdString(finders);
            const bool any = m_review.merge_found(found) > 0;
            if (any) Save();
            if (m_overlay) m_overlay->SetTracks(&m_review.set());
            // What was found is shown: its first track's picture with the boxes.
            if (any && m_overlay && m_overlay->Selected() < 0) StepTrack(1);
            Refresh();
        }, Qt::QueuedConnection);
    });
}

}  // namespace kov
