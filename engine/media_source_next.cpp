// The record played on into: prepared (opened, scanned, walked) on a thread of its own while
// the one before plays, handed to the read thread at that one's end (or start, backward), and
// taken up as the caller's record once its first picture is shown.
#include <chrono>
#include <thread>

#include "engine/media_source.h"
#include "engine/record_scan.h"

namespace kov {

namespace {

void nap_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

bool c_mirn_eye_media_source::open_record(OpenRecord* rec) {
    const bool opened = rec->file.open(rec->params.path);
    rec->file_size = rec->file.size();
    const OpenScan scan = open_scan(rec->file);
    rec->first_info_position = scan.first_info_position;
    rec->last_info_position = scan.last_info_position;
    rec->start_time = scan.start_time;
    rec->end_time = scan.end_time;
    rec->file.seek(0, rec->first_info_position);
    return opened;
}

bool c_mirn_eye_media_source::prepare_next(const OpenParams& params, bool forward) {
    std::lock_guard<std::mutex> g(m_next_lock);
    if (m_next && m_next->params.path == params.path && m_next_forward == forward) return true;
    if (m_crossed) return false;
    m_prepare_stop = true;
    if (m_prepare_thread.joinable()) m_prepare_thread.join();
    m_prepare_stop = false;
    m_next = std::make_unique<OpenRecord>();
    m_next->params = params;
    m_next->serial = ++m_serials;
    m_next_forward = forward;
    m_next_decided = true;
    m_next_status = kPreparing;
    OpenRecord* rec = m_next.get();
    m_prepare_thread = std::thread([this, rec] {
        if (m_prepare_hook) m_prepare_hook(rec->params.path);
        bool ok = !m_prepare_stop.load() && open_record(rec);
        if (ok) {
            rec->index = index_record(rec->file, &m_prepare_stop);
            ok = !m_prepare_stop.load() && !rec->index->video_positions.empty();
        }
        m_next_status = ok ? kNextReady : kNextFailed;
    });
    return true;
}

void c_mirn_eye_media_source::drop_next() {
    std::lock_guard<std::mutex> g(m_next_lock);
    if (m_crossed) return;
    m_prepare_stop = true;
    if (m_prepare_thread.joinable()) m_prepare_thread.join();
    m_prepare_stop = false;
    m_next.reset();
    m_next_status = kNoNext;
    m_next_decided = true;
}

c_mirn_eye_media_source::NextStatus c_mirn_eye_media_source::next_status(bool forward) {
    std::lock_guard<std::mutex> g(m_next_lock);
    if (!m_next || m_next_forward != forward) return kNoNext;
    return static_cast<NextStatus>(m_next_status.load());
}

OpenRecord* c_mirn_eye_media_source::next_for_reading(bool forward, const OpenRecord* reading) {
    // Waits while the record read is the prepared one not yet taken up, or was taken up and
    // the caller has not said what follows it; then while the next one is being prepared.
    while (!m_stop.load()) {
        {
            std::lock_guard<std::mutex> g(m_next_lock);
            const bool undecided = !m_next_decided || m_next.get() == reading;
            if (!undecided) {
                if (!m_next || m_next_forward != forward) return nullptr;
                const int32_t status = m_next_status.load();
                if (status == kNextFailed) return nullptr;
                if (status == kNextReady) {
                    m_crossed = true;
                    return m_next.get();
                }
            }
        }
        nap_ms(2);
    }
    return nullptr;
}

void c_mirn_eye_media_source::adopt_shown_record() {
    if (!m_transform) return;
    std::lock_guard<std::mutex> g(m_next_lock);
    if (!m_next || m_next_status.load() != kNextReady) return;
    // A run started afresh in this record reads it: not while that reads it.
    if (!m_crossed && m_read_thread.joinable()) return;
    if (m_transform->get_shown_record() != m_next->serial) return;
    // Only the read thread pushes its samples: reading has gone on into it, the record before
    // is no longer read.
    if (m_prepare_thread.joinable()) m_prepare_thread.join();
    m_rec = std::move(m_next);
    m_crossed = false;
    m_next_status = kNoNext;
    // Reading waits at this record's end until the caller prepares what follows or says none.
    m_next_decided = false;
}

}  // namespace kov
