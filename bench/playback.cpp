// Playback benchmarks, each against a reference measured in the same run:
//   - unpaced playback (state 0) against a decode-only loop over the same samples, one thread
//     each: the pipeline's overhead (1.0 = none);
//   - pacing at normal speed on the timer clock and with sound (the virtual device, and SDL's
//     output, on its "dummy" driver unless SDL_AUDIODRIVER says otherwise): mean and 99th
//     percentile of the interval between presented pictures over the frame duration, and the
//     99th percentile of |picture timestamp - clock| (the playback clock, and the sound clock);
//   - half and quarter speed on the timer clock: mean interval over the nominal one;
//   - peak resident memory while playing a 1280 x 1024 record, the heap set up as the programs'
//     main sets it (two arenas) and the freed memory of making the record handed back first, as
//     the window does after a record closes: otherwise the figure counts what the encoder of the
//     synthesizer and per-thread arenas leave behind, which no program carries.
//     KOV_BENCH_ONLY=memory measures that alone, KOV_BENCH_ONLY=av the pacing with sound.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "bench/record_samples.h"
#include "engine/client_site.h"
#include "engine/ffmpeg_wrapper.h"
#include "engine/file_io.h"
#include "engine/record_format.h"
#include "engine/record_scan.h"
#include "platform/heap_arenas.h"
#include "platform/sound_buffer.h"
#include "tools/synth/record_synth.h"

namespace {

using namespace std::chrono;
using steady = steady_clock;

struct Shot {
    double wall_ms;
    int64_t timestamp;
    int64_t clock;
    int64_t sound;  // -1: no sound playing
};

struct Recorder {
    std::mutex m;
    std::condition_variable cv;
    std::vector<Shot> shots;
    kov::CClientSite* player = nullptr;
    steady::time_point t0 = steady::now();

    static void callback(const kov::FrameInfo& f, void* ctx) {
        auto* r = static_cast<Recorder*>(ctx);
        const double wall = duration<double, std::milli>(steady::now() - r->t0).count();
        const int64_t clock = r->player->clock().load();
        int64_t sound = -1;
        if (!r->player->read_sound_clock(&sound)) sound = -1;
        std::lock_guard<std::mutex> g(r->m);
        r->shots.push_back({wall, f.timestamp, clock, sound});
        if (r->shots.size() == r->target) r->cv.notify_all();  // wake the waiter once
    }
    bool wait_count(size_t n, seconds limit) {
        std::unique_lock<std::mutex> l(m);
        target = n;
        return cv.wait_for(l, limit, [&] { return shots.size() >= n; });
    }
    size_t target = 0;
    std::vector<Shot> get() {
        std::lock_guard<std::mutex> g(m);
        return shots;
    }
};

std::string synth(const std::string& dir, const std::string& name, kov::SynthOptions o) {
    o.detail = kov::bench_detail_from_environment();
    return kov::bench::synth_or_exit(dir + "/" + name, o, "bench_playback");
}

using kov::bench::read_samples;

// Decodes every sample once on this thread; the seconds it took.
double decode_only(const std::vector<std::unique_ptr<kov::MediaSample>>& samples, long* pictures) {
    const auto t0 = steady::now();
    kov::CFFMpegWrapper codec;
    {
        std::lock_guard<std::mutex> g(kov::codec_lock());
        codec.open_codec(false);
    }
    for (const auto& s : samples) {
        kov::DecodeCall call;
        call.data = s->payload.data();
        call.size = int32_t(s->payload_size);
        if (codec.decode_frame(&call) && call.got_picture) ++*pictures;
    }
    const double t = duration<double>(steady::now() - t0).count();
    std::lock_guard<std::mutex> g(kov::codec_lock());
    codec.close_codec();
    return t;
}

// Opens the record with `rec` as the render callback's recorder and starts forward play.
void open_and_play(kov::CClientSite& player, Recorder& rec, const std::string& path) {
    rec.player = &player;
    kov::OpenParams p;
    p.path = path;
    player.open(&p, &Recorder::callback, &rec, false);
    player.play(kov::PlayState::Forward);
}

// Plays the record unpaced (state 0) until every picture was presented; the seconds per
// picture from the first presented picture to the last, so that the start of the run (sound
// device, threads, the first picture paced before state 0 takes effect) is not counted.
double play_unpaced(const std::string& path, size_t pictures) {
    kov::CClientSite player;
    Recorder rec;
    open_and_play(player, rec, path);
    player.set_state(kov::PlayState::Idle);
    rec.wait_count(pictures, seconds(120));
    player.close(true);
    const std::vector<Shot> shots = rec.get();
    if (shots.size() < 2) return 1e9;
    return (shots.back().wall_ms - shots.front().wall_ms) / 1000.0 / double(shots.size() - 1);
}

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(std::ceil(q * double(v.size()))) - 1);
    return v[i];
}

struct Pacing {
    double mean_interval = 0, p99_interval = 0, p99_av = 0, p99_sound = 0;
    double with_sound = 0;  // share of pictures presented while sound played
};

// Plays at `speed` for `ms` and measures the presented pictures (the first second, where the
// clock settles, is left out).
Pacing play_paced(const std::string& path, int ms, int32_t speed = 1) {
    kov::CClientSite player;
    Recorder rec;
    open_and_play(player, rec, path);
    player.set_speed(speed);
    std::this_thread::sleep_for(milliseconds(ms));
    player.close(true);
    const auto shots = rec.get();
    std::vector<double> intervals, av, sound;
    for (size_t i = 1; i < shots.size(); ++i) {
        if (shots[i].wall_ms < 1000) continue;
        intervals.push_back(shots[i].wall_ms - shots[i - 1].wall_ms);
        av.push_back(double(std::llabs(shots[i].timestamp - shots[i].clock)));
        if (shots[i].sound >= 0) sound.push_back(double(std::llabs(shots[i].timestamp - shots[i].sound)));
    }
    Pacing r;
    for (double d : intervals) r.mean_interval += d;
    if (!intervals.empty()) r.mean_interval /= double(intervals.size());
    r.p99_interval = percentile(intervals, 0.99);
    r.p99_av = percentile(av, 0.99);
    r.p99_sound = percentile(sound, 0.99);
    r.with_sound = av.empty() ? 0 : double(sound.size()) / double(av.size());
    return r;
}

long status_kib(const char* key) {
    std::ifstream f("/proc/self/status");
    std::string line;
    const size_t n = std::char_traits<char>::length(key);
    while (std::getline(f, line))
        if (line.compare(0, n, key) == 0) return std::atol(line.c_str() + n);
    return 0;
}

void reset_peak_rss() {
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
}

}  // namespace

int main() {
    kov::LimitHeapArenas();
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    char tmpl[] = "/tmp/bench_playback_XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (!dir) return 1;
    kov::use_virtual_sound_device(true);

    // Peak memory first, while the process is still small.
    kov::SynthOptions big;
    big.seconds = 12;
    big.width = 1280;
    big.height = 1024;
    const std::string big_path = synth(dir, "big.doz", big);
    const size_t big_pictures = read_samples(big_path).size();
    kov::ReturnFreedHeap();
    reset_peak_rss();
    const long rss_before = status_kib("VmRSS:");
    play_unpaced(big_path, big_pictures);
    const long rss_peak = status_kib("VmHWM:");
    std::ifstream sz(big_path, std::ios::ate | std::ios::binary);
    const double big_size_kib = double(sz.tellg()) / 1024.0;
    std::fprintf(stderr, "1280x1024: %.1f MiB before play, %.1f MiB peak\n", double(rss_before) / 1024.0,
                 double(rss_peak) / 1024.0);
    const char* only = std::getenv("KOV_BENCH_ONLY");
    if (only && std::string(only) == "memory") {
        std::printf("peak_rss_1280x1024_mib: %.1f\n", double(rss_peak) / 1024.0);
        std::printf("peak_rss_growth_1280x1024_mib: %.1f\n", double(rss_peak - rss_before) / 1024.0);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        return 0;
    }

    if (only && std::string(only) == "av") {  // the sound-held pacing alone, both devices
        kov::SynthOptions sound;
        sound.seconds = 8;
        const std::string sound_path = synth(dir, "sound.doz", sound);
        const Pacing audio = play_paced(sound_path, 6000);
        kov::use_virtual_sound_device(false);
        const Pacing sdl = play_paced(sound_path, 6000);
        std::printf("audio_clock_p99_abs_timestamp_minus_clock_ms: %.0f\n", audio.p99_av);
        std::printf("sdl_audio_p99_abs_timestamp_minus_clock_ms: %.0f\n", sdl.p99_av);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        return 0;
    }
    // Pipeline overhead against decoding alone.
    kov::SynthOptions plain;
    plain.seconds = 60;
    const std::string plain_path = synth(dir, "plain.doz", plain);
    std::printf("record_640x480_mbit_per_s: %.1f\n",
                double(std::filesystem::file_size(plain_path)) * 8 / 1e6 / plain.seconds);
    long decoded = 0;
    double t_decode = 0, t_play = 0, t_read = 0;
    {
        const auto r0 = steady::now();
        const auto samples = read_samples(plain_path);
        t_read = duration<double>(steady::now() - r0).count();
        // Best of five each, alternating, so that neither gets the warmer machine.
        t_decode = t_play = 1e9;
        // t_decode and t_play are seconds per picture.
        for (int i = 0; i < 5; ++i) {
            decoded = 0;
            const double t = decode_only(samples, &decoded);
            t_decode = std::min(t_decode, t / double(std::max(decoded, 1L)));
            t_play = std::min(t_play, play_unpaced(plain_path, samples.size()));
        }
    }

    // Pacing at normal speed: timer clock (a record without sound), then the audio clock.
    kov::SynthOptions mute = plain;
    mute.seconds = 8;
    mute.audio = false;
    const Pacing timer = play_paced(synth(dir, "mute.doz", mute), 6000);
    const std::string mute_path = dir + std::string("/mute.doz");
    const Pacing half = play_paced(mute_path, 6000, -2);
    const Pacing quarter = play_paced(mute_path, 6000, -4);
    kov::SynthOptions sound = plain;
    sound.seconds = 8;
    const std::string sound_path = synth(dir, "sound.doz", sound);
    const Pacing audio = play_paced(sound_path, 6000);
    kov::use_virtual_sound_device(false);
    const Pacing sdl = play_paced(sound_path, 6000);
    kov::use_virtual_sound_device(true);
    const double frame_ms = 1000.0 / plain.fps;

    std::printf("decode_only_fps: %.1f\n", 1.0 / t_decode);
    std::printf("read_only_fps: %.1f\n", double(decoded) / t_read);
    std::printf("unpaced_playback_fps: %.1f\n", 1.0 / t_play);
    std::printf("unpaced_playback_over_decode_only: %.3f\n", t_decode / t_play);
    std::printf("timer_clock_mean_interval_over_frame: %.3f\n", timer.mean_interval / frame_ms);
    std::printf("timer_clock_p99_interval_over_frame: %.3f\n", timer.p99_interval / frame_ms);
    std::printf("audio_clock_mean_interval_over_frame: %.3f\n", audio.mean_interval / frame_ms);
    std::printf("audio_clock_p99_interval_over_frame: %.3f\n", audio.p99_interval / frame_ms);
    std::printf("audio_clock_p99_abs_timestamp_minus_clock_ms: %.0f\n", audio.p99_av);
    std::printf("audio_clock_p99_abs_timestamp_minus_clock_over_frame: %.2f\n", audio.p99_av / frame_ms);
    std::printf("audio_clock_p99_abs_timestamp_minus_sound_clock_ms: %.0f\n", audio.p99_sound);
    std::printf("audio_clock_share_with_sound_playing: %.2f\n", audio.with_sound);
    std::printf("sdl_audio_mean_interval_over_frame: %.3f\n", sdl.mean_interval / frame_ms);
    std::printf("sdl_audio_p99_interval_over_frame: %.3f\n", sdl.p99_interval / frame_ms);
    std::printf("sdl_audio_p99_abs_timestamp_minus_clock_ms: %.0f\n", sdl.p99_av);
    std::printf("sdl_audio_p99_abs_timestamp_minus_sound_clock_ms: %.0f\n", sdl.p99_sound);
    std::printf("sdl_audio_share_with_sound_playing: %.2f\n", sdl.with_sound);
    std::printf("half_speed_mean_interval_over_nominal: %.3f\n", half.mean_interval / (2 * frame_ms));
    std::printf("quarter_speed_mean_interval_over_nominal: %.3f\n", quarter.mean_interval / (4 * frame_ms));
    std::printf("peak_rss_1280x1024_mib: %.1f\n", double(rss_peak) / 1024.0);
    std::printf("peak_rss_growth_1280x1024_mib: %.1f\n", double(rss_peak - rss_before) / 1024.0);
    std::printf("peak_rss_growth_over_record_size: %.2f\n", double(rss_peak - rss_before) / big_size_kib);

    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
