// Navigation benchmarks, each against a reference measured in the same run:
//   - going to a picture in the middle of a group (1280 x 1024, the recorder's detail) over
//     decoding that group from its key picture up to it on one thread;
//   - a back step after the first one in a group over one colour conversion of the picture (the
//     callback does nothing, so the ratio is what the player adds: in the window the callback
//     converts the picture, and a step costs this ratio plus one);
//   - backward play at 1x and 4x (640 x 480 and 1280 x 1024, the recorder's detail): the rate
//     reached over the chosen one, the pictures left out, the CPU time per second of record
//     over forward play's, and the resident memory it adds.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "bench/record_samples.h"
#include "engine/client_site.h"
#include "engine/color_converter.h"
#include "engine/ffmpeg_wrapper.h"
#include "engine/file_io.h"
#include "engine/record_format.h"
#include "engine/record_scan.h"
#include "platform/sound_buffer.h"
#include "tools/synth/record_synth.h"

namespace {

using namespace std::chrono;
using steady = steady_clock;

struct Shown {
    double wall_ms;  // since the watcher's t0, taken in the callback
    int64_t timestamp;
    int64_t chunk_position;
};

struct Watcher {
    std::mutex m;
    std::vector<Shown> shown;
    steady::time_point t0 = steady::now();
    static void callback(const kov::FrameInfo& f, void* ctx) {
        auto* w = static_cast<Watcher*>(ctx);
        const double wall = duration<double, std::milli>(steady::now() - w->t0).count();
        std::lock_guard<std::mutex> g(w->m);
        w->shown.push_back({wall, f.timestamp, f.chunk_position});
    }
    size_t count() {
        std::lock_guard<std::mutex> g(m);
        return shown.size();
    }
    std::vector<Shown> since(size_t from) {
        std::lock_guard<std::mutex> g(m);
        return {shown.begin() + long(std::min(from, shown.size())), shown.end()};
    }
};

std::string synth(const std::string& dir, const std::string& name, int w, int h, int seconds) {
    kov::SynthOptions o;
    o.seconds = seconds;
    o.width = w;
    o.height = h;
    o.audio = false;
    o.detail = kov::kRecorderDetail;
    return kov::bench::synth_or_exit(dir + "/" + name, o, "bench_navigation");
}

using kov::bench::read_samples;

// Milliseconds to decode samples [from, to] with a codec opened beforehand.
double decode_ms(const std::vector<std::unique_ptr<kov::MediaSample>>& samples, size_t from, size_t to) {
    kov::CFFMpegWrapper codec;
    {
        // Opening and closing a codec happen under the process-wide codec lock, as the player may
        // have codecs of its own. Both stay outside the timed part.
        std::lock_guard<std::mutex> g(kov::codec_lock());
        codec.open_codec(false);
    }
    const auto t0 = steady::now();
    // Both ends are included: from 30 to 45 is 16 pictures. The caller starts at a key picture,
    // because the others in a group are predicted from earlier ones.
    for (size_t i = from; i <= to; ++i) {
        kov::DecodeCall call;
        call.data = samples[i]->payload.data();
        call.size = int32_t(samples[i]->payload_size);
        codec.decode_frame(&call);
    }
    const double ms = duration<double, std::milli>(steady::now() - t0).count();
    std::lock_guard<std::mutex> g(kov::codec_lock());
    codec.close_codec();
    return ms;
}

// Waits until the player shows picture `index` (after a new callback); the milliseconds it took.
double wait_shown(kov::CClientSite& player, Watcher& w, size_t before, int64_t index,
                  steady::time_point t0) {
    const auto limit = t0 + seconds(10);
    while (steady::now() < limit) {
        // Both tests are needed. The index alone could match before the picture is delivered, and
        // a new callback alone could belong to another picture. The caller therefore has to read
        // the count before giving its command.
        if (w.count() > before && player.shown_picture_index() == index)
            return duration<double, std::milli>(steady::now() - t0).count();
        // Polling every 200 microseconds limits how finely a wait can be measured to about 0.2 ms.
        std::this_thread::sleep_for(microseconds(200));
    }
    // After 10 seconds the wait gives up with a huge value, which stands out in the results where
    // an endless wait would hang the run.
    return 1e9;
}

// Milliseconds from `t0` to the callback that presented the picture at `chunk_position` after
// callback `before`: the time of the presentation itself, not of the poll that saw it (a poll
// every 200 us would add up to that much to a step of well under a millisecond).
double presented_ms(Watcher& w, size_t before, int64_t chunk_position, steady::time_point t0) {
    const double from = duration<double, std::milli>(t0 - w.t0).count();
    for (const Shown& s : w.since(before))
        if (s.chunk_position == chunk_position) return s.wall_ms - from;
    return 1e9;
}

// Sorts its own copy. An even count gives the upper of the two middle values, so {1, 2, 3, 4}
// gives 3; an empty list gives 0.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// User and system time of the whole process, so the work of the player's threads is counted with
// that of the caller.
double cpu_s() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Finds the line that starts with the key and reads the number after it: "VmRSS:   12345 kB" gives
// 12345. The key has to include the colon, where atol starts reading; a missing line gives 0.
long status_kib(const char* key) {
    std::ifstream f("/proc/self/status");
    std::string line;
    const size_t n = std::char_traits<char>::length(key);
    while (std::getline(f, line))
        if (line.compare(0, n, key) == 0) return std::atol(line.c_str() + n);
    return 0;
}

// Writing 5 makes Linux set the peak, VmHWM, back to the present resident size. Otherwise a peak
// from an earlier run would be charged to the next one.
void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

void open(kov::CClientSite& player, Watcher& w, const std::string& path) {
    kov::OpenParams p;
    p.path = path;
    player.open(&p, &Watcher::callback, &w, false);
}

void seek_and_steps(const std::string& path) {
    kov::FileIO file;
    file.open(path);
    const kov::RecordIndex ix = kov::index_record(file);
    file.close();
    const auto samples = read_samples(path);
    std::vector<size_t> keys;
    for (size_t i = 0; i < ix.key_pictures.size(); ++i)
        if (ix.key_pictures[i]) keys.push_back(i);
    keys.push_back(ix.key_pictures.size());

    kov::CClientSite player;
    Watcher w;
    open(player, w, path);
    player.play(kov::PlayState::First);  // the first picture, paused
    wait_shown(player, w, 0, 0, steady::now());

    kov::CColorConverter converter;
    std::vector<double> seek_ratio, seek_ms, step_ratio, step_ms, convert_ms;
    // A group apart each time, so that no decoded group is kept from the time before.
    for (size_t g = 1; g + 1 < keys.size(); g += 2) {
        const size_t key = keys[g], mid = key + (keys[g + 1] - key) / 2;
        if (mid <= key + 2 || mid >= samples.size()) continue;
        const double reference = decode_ms(samples, key, mid);
        size_t before = w.count();
        const auto seek_t0 = steady::now();
        player.seek_picture(int64_t(mid));
        wait_shown(player, w, before, int64_t(mid), seek_t0);
        const double ms = presented_ms(w, before, ix.video_positions[mid], seek_t0);
        seek_ms.push_back(ms);
        seek_ratio.push_back(ms / reference);
        // The first back step in the group, then the ones after it.
        before = w.count();
        player.play(kov::PlayState::StepBackward);
        wait_shown(player, w, before, int64_t(mid) - 1, steady::now());
        std::vector<double> steps;
        for (int64_t k = 2; k <= 3; ++k) {
            before = w.count();
            const auto t0 = steady::now();
            player.play(kov::PlayState::StepBackward);
            wait_shown(player, w, before, int64_t(mid) - k, t0);
            steps.push_back(presented_ms(w, before, ix.video_positions[mid - size_t(k)], t0));
        }
        // One colour conversion of the same picture size.
        kov::DecodeCall call;
        kov::CFFMpegWrapper codec;
        {
            std::lock_guard<std::mutex> lg(kov::codec_lock());
            codec.open_codec(false);
        }
        call.data = samples[key]->payload.data();
        call.size = int32_t(samples[key]->payload_size);
        codec.decode_frame(&call);
        double convert = 1e9;
        if (call.got_picture) {
            converter.init(call.width, call.height);
            const uint8_t* planes[3] = {call.planes[0], call.planes[1], call.planes[2]};
            for (int r = 0; r < 5; ++r) {
                const auto t0 = steady::now();
                converter.convert(call.strides[0], call.strides[1], planes, call.width, call.height);
                convert = std::min(convert, duration<double, std::milli>(steady::now() - t0).count());
            }
        }
        {
            std::lock_guard<std::mutex> lg(kov::codec_lock());
            codec.close_codec();
        }
        step_ratio.push_back(median(steps) / convert);
        step_ms.push_back(median(steps));
        convert_ms.push_back(convert);
    }
    player.close(true);
    std::printf("seek_mid_group_1280x1024_over_group_decode: %.2f\n", median(seek_ratio));
    std::printf("seek_mid_group_1280x1024_ms: %.1f\n", median(seek_ms));
    std::printf("back_step_after_first_1280x1024_over_colour_conversion: %.2f\n", median(step_ratio));
    std::fprintf(stderr, "back step %.3f ms, colour conversion %.3f ms (medians)\n", median(step_ms),
                 median(convert_ms));
}

// What one pass of play_through found. The rate and the CPU time stay 0 when fewer than two
// pictures were shown, as there is no span to divide by.
struct Run {
    double rate = 0;            // record seconds per wall second
    double cpu_per_record_s = 0;
    double extra_rss_mib = 0;
    int64_t dropped = 0;
};

// Plays the whole record forward (from its first picture) or backward (from its last).
Run play_through(const std::string& path, int32_t speed, bool backward, int64_t pictures) {
    kov::CClientSite player;
    Watcher w;
    open(player, w, path);
    player.play(backward ? kov::PlayState::Last : kov::PlayState::First);
    wait_shown(player, w, 0, backward ? pictures - 1 : 0, steady::now());
    player.set_speed(speed);
    std::this_thread::sleep_for(milliseconds(200));
    reset_peak_rss();
    const long rss_before = status_kib("VmRSS:");
    const size_t before = w.count();
    const double cpu0 = cpu_s();
    player.play(backward ? kov::PlayState::Backward : kov::PlayState::Forward);
    wait_shown(player, w, before, backward ? 0 : pictures - 1, steady::now());
    const double cpu = cpu_s() - cpu0;
    Run r;
    r.extra_rss_mib = double(status_kib("VmHWM:") - rss_before) / 1024.0;
    if (kov::I_media_transform* t = player.transform()) r.dropped = t->dropped_pictures();
    player.close(true);
    const auto shown = w.since(before);
    if (shown.size() < 2) return r;
    const double record_s = double(std::llabs(shown.back().timestamp - shown.front().timestamp)) / 1000.0;
    const double wall_s = (shown.back().wall_ms - shown.front().wall_ms) / 1000.0;
    r.rate = record_s / std::max(wall_s, 1e-9);
    r.cpu_per_record_s = cpu / std::max(record_s, 1e-9);
    return r;
}

}  // namespace

int main() {
    // The final 0 keeps a driver already chosen in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // mkdtemp writes the name it makes into this array, so it can't be a string constant, and dir
    // points into it until the program ends.
    char tmpl[] = "/tmp/bench_navigation_XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (!dir) return 1;
    kov::use_virtual_sound_device(true);

    // KOV_BENCH_ONLY=seek or =reverse runs one half (for profiling it).
    const std::string only = std::getenv("KOV_BENCH_ONLY") ? std::getenv("KOV_BENCH_ONLY") : "";
    // Made whichever half is chosen, because both use it.
    const std::string big = synth(dir, "big.doz", 1280, 1024, 10);
    if (only != "reverse") seek_and_steps(big);
    if (only == "seek") {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        return 0;
    }

    const std::string small = synth(dir, "small.doz", 640, 480, 10);
    for (const auto& [path, name] : {std::pair{small, "640x480"}, std::pair{big, "1280x1024"}}) {
        kov::FileIO file;
        file.open(path);
        // The number of pictures tells play_through which index is the last one, where forward
        // play ends and backward play begins.
        const int64_t pictures = int64_t(kov::index_record(file).video_positions.size());
        file.close();
        for (int32_t speed : {1, 4}) {
            // Forward play at the same speed is the reference for CPU time: 0.30 s per second of
            // record backward against 0.20 s forward prints 1.50.
            const Run fwd = play_through(path, speed, false, pictures);
            const Run back = play_through(path, speed, true, pictures);
            std::printf("reverse_%s_%dx_rate_over_nominal: %.3f\n", name, speed, back.rate / speed);
            std::printf("reverse_%s_%dx_dropped: %lld\n", name, speed, static_cast<long long>(back.dropped));
            std::printf("reverse_%s_%dx_cpu_per_record_s_over_forward: %.2f\n", name, speed,
                        back.cpu_per_record_s / std::max(fwd.cpu_per_record_s, 1e-9));
            std::printf("reverse_%s_%dx_extra_rss_mib: %.1f\n", name, speed, back.extra_rss_mib);
            std::printf("forward_%s_%dx_rate_over_nominal: %.3f\n", name, speed, fwd.rate / speed);
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
