#include "engine/client_site.h"

#include "engine/record_format.h"

namespace kov {

CClientSite::CClientSite() = default;

CClientSite::~CClientSite() {
    close(true);
    CMultimediaTimer::stop();
}

void CClientSite::release_objects() {
    // The read thread pushes into the transform and the transform's threads use the source's
    // flags: stop both before either goes.
    if (m_source) m_source->close(0);
    if (m_transform) m_transform->stop(true);
    std::lock_guard<std::mutex> g(m_source_lock);
    m_source.reset();
    m_transform.reset();
}

bool CClientSite::open(OpenParams* params, RenderCallback callback, void* context,
                       bool keep_open) {
    if (!params) return false;
    if (!keep_open) close(false);
    params->clock = &m_global_ts;
    if (params->source_kind != 2) return false;

    // Objects of an earlier file that was not closed with release go first.
    release_objects();
    auto transform = std::make_unique<c_ruza_media_transform>();
    auto source = std::make_unique<c_mirn_eye_media_source>();
    m_callback = callback;
    transform->set_render_callback(callback, context);
    {
        std::lock_guard<std::mutex> g(m_source_lock);
        m_transform = std::move(transform);
        m_source = std::move(source);
    }
    m_source->set_prepare_hook(m_prepare_hook);
    m_source->set_crossing_observer(m_crossing_observer);
    m_global_ts = 0;
    start(kClockPeriodMs);  // fails harmlessly when already running
    return m_source->open_source(params, m_transform.get());
}

void CClientSite::close(bool release) {
    if (!m_source) return;
    m_source->close(0);
    // No picture of a closed file may reach the callback afterwards, so the transform stops
    // here too; with release both objects go.
    if (m_transform) m_transform->stop(true);
    if (release) release_objects();
}

bool CClientSite::play(PlayState mode) {
    if (!current()) return false;
    if (mode == PlayState::StepForward) return current()->step_forward();
    if (mode == PlayState::StepBackward) return current()->step_backward();
    return current()->play(mode);
}

void CClientSite::set_channel_mask(int32_t mask) {
    if (!current()) return;
    current()->set_channel_mask(mask);
    // A running mode restarts in the same mode with the new mask. A paused player (after pause or
    // a step) stays paused; its next play or step takes the mask up. Restarting those states as
    // play modes would read the whole record unpaced while the state says paused.
    const PlayState state = current()->get_state();
    if (state == PlayState::Paused || state == PlayState::StepForward ||
        state == PlayState::StepBackward)
        return;
    current()->play(state);
}

void CClientSite::pause() {
    if (current()) current()->pause();
}

bool CClientSite::is_open() { return current() && current()->is_open() != 0; }

void CClientSite::get_start_time(CalendarTime* out) {
    if (current() && out) packed_to_calendar(current()->get_start_time(), out);
}
PackedDateTime CClientSite::get_start_time_packed() {
    return current() ? current()->get_start_time() : 0;
}
void CClientSite::get_end_time(CalendarTime* out) {
    if (current() && out) packed_to_calendar(current()->get_end_time(), out);
}
PackedDateTime CClientSite::get_end_time_packed() {
    return current() ? current()->get_end_time() : 0;
}
void CClientSite::get_current_calendar_time(CalendarTime* out) {
    if (current() && out) packed_to_calendar(current()->get_current_time(), out);
}
int64_t CClientSite::get_current_time() { return current() ? current()->get_current_time() : 0; }
int64_t CClientSite::get_first_info_position() {
    return current() ? current()->get_first_info_position(0) : 0;
}
int64_t CClientSite::get_last_info_position() {
    return current() ? current()->get_last_info_position(0) : 0;
}
int64_t CClientSite::get_current_info_position() {
    return current() ? current()->get_current_info_position(true) : 0;
}
void CClientSite::seek(int64_t position, int32_t count) {
    if (current()) current()->seek(position, count);
}
void CClientSite::set_speed(int32_t speed) {
    if (current()) current()->set_speed(speed);
}
PlayState CClientSite::get_state() { return current() ? current()->get_state() : PlayState::Idle; }
void CClientSite::set_audio_sync(int32_t value) {
    if (current()) current()->set_audio_sync(value);
}
int32_t CClientSite::get_speed() { return current() ? current()->get_speed() : 0; }
int32_t CClientSite::get_reader_status() { return current() ? current()->get_reader_status() : 3; }
std::vector<RouteSecond> CClientSite::read_route(const std::string& path) {
    std::vector<RouteSecond> route;
    kov::read_route(path, &route);
    return route;
}

int64_t CClientSite::get_file_size() { return current() ? current()->get_file_size() : 0; }

int64_t CClientSite::get_current_frame_position() {
    return current() ? current()->get_current_frame_position(true) : 0;
}
void CClientSite::set_state(PlayState state) {
    if (current()) current()->set_state(state);
}
std::vector<uint32_t> CClientSite::list_positions(int32_t kind) {
    return current() ? current()->list_positions(kind) : std::vector<uint32_t>{};
}
void CClientSite::get_g_sensor(std::vector<int32_t>* x, std::vector<int32_t>* y,
                               std::vector<int32_t>* z, int32_t* has_gps) {
    if (current()) current()->get_g_sensor(x, y, z, has_gps);
}
bool CClientSite::seek_picture(int64_t index) {
    return current() && current()->show_picture(index);
}
int64_t CClientSite::shown_picture_index() {
    return current() ? current()->shown_picture_index() : -1;
}
void CClientSite::set_volume(int32_t volume) {
    if (current()) current()->set_volume(volume);
}

c_mirn_eye_media_source* CClientSite::current() {
    if (m_source) m_source->adopt_shown_record();
    return m_source.get();
}

bool CClientSite::prepare_next(const OpenParams& params, bool forward) {
    if (!current() || params.source_kind != 2 || params.file_marker != -1) return false;
    OpenParams p = params;
    p.clock = &m_global_ts;
    return m_source->prepare_next(p, forward);
}
void CClientSite::drop_next() {
    if (current()) m_source->drop_next();
}
IPlayer::NextStatus CClientSite::next_status(bool forward) {
    return current() ? m_source->next_status(forward) : kNoNext;
}
uint32_t CClientSite::record_serial() { return current() ? m_source->record_serial() : 0; }
std::string CClientSite::record_path() {
    return current() ? m_source->record_path() : std::string();
}
void CClientSite::set_prepare_hook(std::function<void(const std::string&)> hook) {
    m_prepare_hook = std::move(hook);
    if (m_source) m_source->set_prepare_hook(m_prepare_hook);
}
void CClientSite::set_crossing_observer(std::function<void(uint32_t)> observer) {
    m_crossing_observer = std::move(observer);
    if (m_source) m_source->set_crossing_observer(m_crossing_observer);
}

bool CClientSite::read_sound_clock(int64_t* ms) {
    // The source outlives every callback: it goes only after the transform has stopped.
    return m_source && m_source->sound_clock().read(std::chrono::steady_clock::now(), ms);
}

void CClientSite::on_timer() {
    std::lock_guard<std::mutex> g(m_source_lock);
    if (!m_source) return;
    const PlayState state = m_source->get_state();
    const int32_t speed = m_source->get_speed();
    const int64_t step = speed > 0 ? int64_t(kClockPeriodMs) * speed : int64_t(kClockPeriodMs);
    // Normal play with sound heard: the clock is the time of that sound. Counted on by ticks it
    // ran up to a tick ahead of it after every update from the sound, and on while the device
    // stalled.
    int64_t heard = 0;
    if (state == PlayState::Forward && speed == 1 &&
        m_source->sound_clock().read(std::chrono::steady_clock::now(), &heard)) {
        m_global_ts = heard;
        return;
    }
    if (state == PlayState::Idle || state == PlayState::Forward || state == PlayState::StepForward)
        m_global_ts += step;
    else if (state == PlayState::Backward || state == PlayState::StepBackward)
        m_global_ts += speed > 0 ? step : -step;
}

}  // namespace kov
