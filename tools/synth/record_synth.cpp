#include "tools/synth/record_synth.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "platform/little_endian.h"
#include "tools/synth/drive_route.h"
#include "tools/synth/test_picture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

namespace kov {

namespace {

constexpr uint32_t kInfo = 0xFEDC1234, kVideoKey = 0xFEDC1231, kVideo = 0xFEDC1232,
                   kAudio = 0xFEDC1235;
// The sound chunk is four blocks long: 32 header bytes, 8000 samples and 160 zeros, so it keeps
// the stream on a block boundary. The GPS field's 85 bytes run from offset 32 to 116, right before
// the status byte at 117.
constexpr size_t kBlock = 2048, kInfoSize = 128, kVideoHeader = 16, kAudioHeader = 32,
                 kAudioPayload = 8000, kAudioChunk = 8192, kGpsField = 85;

// Reads four bytes, low byte first. Random filler is tested with this so that it does not pass for
// a chunk start.
bool is_magic(const uint8_t* p) {
    const uint32_t v =
        uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return v == kInfo || v == kVideoKey || v == kVideo || v == kAudio;
}

void put_date(std::vector<uint8_t>& b, size_t at, const CalendarTime& t) {
    b[at] = uint8_t(t.year - 2000);
    b[at + 1] = uint8_t(t.month);
    b[at + 2] = uint8_t(t.day);
    b[at + 3] = uint8_t(t.hour);
    b[at + 4] = uint8_t(t.minute);
    b[at + 5] = uint8_t(t.second);
    b[at + 6] = 0;  // sub-second part: info chunks fall on whole seconds
}

void pad_to_block(std::vector<uint8_t>& b, int64_t file_pos) {
    const int64_t end = file_pos + int64_t(b.size());
    // Counts from the start of the file, not of the buffer: an end at 5000 is 904 bytes into its
    // block, so 1144 zeros bring it to 6144. An aligned end adds nothing.
    const int64_t rem = end % int64_t(kBlock);
    if (rem) b.resize(b.size() + size_t(int64_t(kBlock) - rem), 0);
}

std::string av_error(int err) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, buf, sizeof buf);
    return buf;
}

struct CodecContextDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// True when the Annex B access unit holds an IDR slice and a sequence parameter set.
bool has_idr_and_sps(const uint8_t* data, int size) {
    bool idr = false, sps = false;
    for (int i = 0; i + 3 < size; ++i) {
        // Matches the three-byte start code, which also finds the four-byte form from its second
        // byte. The low five bits of the next byte are the NAL unit type, so 0x67 counts as a
        // parameter set and 0x65 as an IDR slice.
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            const int type = data[i + 3] & 0x1F;
            idr |= type == 5;
            sps |= type == 7;
            i += 2;
        }
    }
    return idr && sps;
}

// One H.264 encoder for a whole record: one access unit out for every picture in.
class Encoder {
public:
    bool open(const SynthOptions& o, std::string* error) {
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        if (!codec) return fail(error, "libavcodec has no libx264 encoder");
        ctx_.reset(avcodec_alloc_context3(codec));
        frame_.reset(av_frame_alloc());
        packet_.reset(av_packet_alloc());
        if (!ctx_ || !frame_ || !packet_) return fail(error, "out of memory");
        ctx_->width = o.width;
        ctx_->height = o.height;
        ctx_->pix_fmt = AV_PIX_FMT_YUV420P;
        ctx_->time_base = AVRational{1, o.fps};
        ctx_->framerate = AVRational{o.fps, 1};
        // One key picture a second: the interval equals the frame rate, and scenecut=0 below stops
        // extra ones at sudden changes. Without B-frames the units come out in picture order.
        ctx_->gop_size = o.fps;
        ctx_->keyint_min = o.fps;
        ctx_->max_b_frames = 0;
        // One thread per encoder: records are encoded a second at a time on several encoders.
        ctx_->thread_count = 1;
        av_opt_set(ctx_->priv_data, "preset", "ultrafast", 0);
        av_opt_set(ctx_->priv_data, "tune", "zerolatency", 0);
        av_opt_set(ctx_->priv_data, "forced-idr", "1", 0);
        // A constant quantiser makes every second a function of its pictures alone, so the
        // file does not depend on which encoder took which second.
        const std::string params =
            "scenecut=0:log=-1:qp=" + std::to_string(o.quantiser > 0 ? o.quantiser : 28);
        av_opt_set(ctx_->priv_data, "x264-params", params.c_str(), 0);
        if (int err = avcodec_open2(ctx_.get(), codec, nullptr); err < 0)
            return fail(error, "cannot open the H.264 encoder: " + av_error(err));
        frame_->format = AV_PIX_FMT_YUV420P;
        frame_->width = o.width;
        frame_->height = o.height;
        if (int err = av_frame_get_buffer(frame_.get(), 32); err < 0)
            return fail(error, "cannot allocate a picture: " + av_error(err));
        return true;
    }

    // Hands out the one frame that is reused for every picture. The encoder may still hold a
    // reference to its data, so it is made writable before the caller draws.
    AVFrame* picture() {
        av_frame_make_writable(frame_.get());
        return frame_.get();
    }

    // Encodes the picture from picture(); `out` gets the access unit.
    bool encode(int64_t pts, bool key, std::vector<uint8_t>* out, bool* is_key,
                std::string* error) {
        frame_->pts = pts;
        frame_->pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        if (int err = avcodec_send_frame(ctx_.get(), frame_.get()); err < 0)
            return fail(error, "encoding failed: " + av_error(err));
        const int err = avcodec_receive_packet(ctx_.get(), packet_.get());
        if (err < 0)  // zerolatency never holds a picture back
            return fail(error, "the encoder gave no picture: " + av_error(err));
        out->assign(packet_->data, packet_->data + packet_->size);
        *is_key =
            (packet_->flags & AV_PKT_FLAG_KEY) && has_idr_and_sps(packet_->data, packet_->size);
        av_packet_unref(packet_.get());
        return true;
    }

private:
    static bool fail(std::string* error, const std::string& m) {
        if (error) *error = m;
        return false;
    }
    std::unique_ptr<AVCodecContext, CodecContextDeleter> ctx_;
    std::unique_ptr<AVFrame, FrameDeleter> frame_;
    std::unique_ptr<AVPacket, PacketDeleter> packet_;
};

// One second of tone: 440 Hz with an 880 Hz tick over the first 100 ms of every second.
std::vector<uint8_t> tone_second() {
    std::vector<uint8_t> out(kAudioPayload);
    for (size_t i = 0; i < kAudioPayload; ++i) {
        const double t = double(i) / 8000.0;
        // 800 of the 8000 samples are the tick. It spans 88 whole cycles and the 440 Hz part 396,
        // so the wave is at zero phase at the change and between seconds, without a jump.
        const double f = i < 800 ? 880.0 : 440.0;
        out[i] = linear_to_mulaw(int16_t(std::lround(6000.0 * std::sin(2 * M_PI * f * t))));
    }
    return out;
}

std::string two(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

// The RMC sentence for one second: UTC, from the recorder's clock less its offset and drift.
std::string rmc_sentence(const CalendarTime& local, const RoutePoint& p, bool fix,
                         int64_t clock_ahead_s) {
    // With an offset of 540 minutes and no drift, 32400 s come off: 08:30 becomes 23:30 UTC on the
    // day before, and the date field follows.
    const CalendarTime utc = add_seconds(local, -clock_ahead_s);
    const std::string time = two(utc.hour) + two(utc.minute) + two(utc.second) + ".000";
    const std::string date = two(utc.day) + two(utc.month) + two(utc.year % 100);
    // Without a fix the sentence keeps its time and date but has status V and empty position,
    // speed and course fields.
    if (!fix) return nmea_with_checksum("GPRMC," + time + ",V,,,,,,," + date + ",,,N");
    auto nmea_angle = [](double deg, int degree_digits) {
        const double a = std::fabs(deg);
        // NMEA joins whole degrees and minutes: 37.5759 gives 37 and 34.554, written 3734.5540.
        // The sign is dropped here and becomes the hemisphere letter.
        const int d = int(a);
        const double m = (a - d) * 60.0;
        char b[32];
        std::snprintf(b, sizeof b, "%0*d%07.4f", degree_digits, d, m);
        return std::string(b);
    };
    char tail[64];
    std::snprintf(tail, sizeof tail, "%.2f,%.2f", p.speed_kmh / 1.852, p.course);
    return nmea_with_checksum("GPRMC," + time + ",A," + nmea_angle(p.latitude, 2) +
                              (p.latitude < 0 ? ",S," : ",N,") + nmea_angle(p.longitude, 3) +
                              (p.longitude < 0 ? ",W," : ",E,") + tail + "," + date + ",,,A");
}

uint8_t gsensor_byte(double g) {
    // One count is 16 mg, so 1 g gives 62.5, rounded to 63. Clamping to a signed byte limits
    // readings to -2.048 to 2.032 g.
    const long v = std::clamp(std::lround(g * 1000.0 / 16.0), -128L, 127L);
    return uint8_t(int8_t(v));
}

}  // namespace

CalendarTime add_seconds(const CalendarTime& start, int64_t seconds) {
    using namespace std::chrono;
    const sys_days day =
        year_month_day{year{start.year}, month{start.month}, std::chrono::day{start.day}};
    const sys_seconds t = day + hours{start.hour} + minutes{start.minute} +
                          std::chrono::seconds{start.second + seconds};
    // floor goes to the earlier day even for times before 1970, so the remainder is never negative
    // and a negative shift can cross midnight.
    const sys_days new_day = floor<days>(t);
    const year_month_day ymd{new_day};
    const hh_mm_ss<std::chrono::seconds> hms{t - new_day};
    CalendarTime r = start;
    r.year = uint16_t(int(ymd.year()));
    r.month = uint16_t(unsigned(ymd.month()));
    r.day = uint16_t(unsigned(ymd.day()));
    r.hour = uint16_t(hms.hours().count());
    r.minute = uint16_t(hms.minutes().count());
    r.second = uint16_t(hms.seconds().count());
    return r;
}

std::string nmea_with_checksum(const std::string& body) {
    uint8_t sum = 0;
    for (char c : body) sum ^= uint8_t(c);
    char cs[4];
    std::snprintf(cs, sizeof cs, "%02X", sum);
    return "$" + body + "*" + cs;
}

uint8_t linear_to_mulaw(int16_t sample) {
    constexpr int kBias = 0x84, kClip = 32635;
    int s = sample;
    const int sign = s < 0 ? 0x80 : 0;
    if (s < 0) s = -s;
    if (s > kClip) s = kClip;
    // The bias puts the top set bit at bit 7 or higher, and the clip keeps the sum within 32767.
    // The exponent is that bit's position less 7 and the mantissa the four bits below it: 1000
    // becomes 1132, exponent 3, mantissa 1, and inverts to 0xCE.
    s += kBias;
    int exponent = 7;
    for (int mask = 0x4000; !(s & mask) && exponent > 0; mask >>= 1) --exponent;
    const int mantissa = (s >> (exponent + 3)) & 0x0F;
    return uint8_t(~(sign | exponent << 4 | mantissa));
}

std::string record_file_name(const SynthOptions& o) {
    const char* kind = o.kind == SynthOptions::Sensor   ? "EVTs"
                       : o.kind == SynthOptions::Manual ? "EVTp"
                                                        : "CONT";
    char name[64];
    std::snprintf(name, sizeof name, "%s_%02d%02d%02d_%02d%02d%02d.doz", kind,
                  (o.start.year - 2000) % 100, o.start.month, o.start.day, o.start.hour,
                  o.start.minute, o.start.second);
    return name;
}

int bench_detail_from_environment() {
    const char* v = std::getenv("KOV_BENCH_DETAIL");
    if (!v || !*v) return 0;
    if (std::string(v) == "recorder") return kRecorderDetail;
    return std::clamp(std::atoi(v), 0, 64);
}

// Returns the first broken rule as a message, or an empty string when the options can be used. The
// date is checked before add_seconds() runs on it, and the encoder count and the byte-sized fields
// rely on these limits.
std::string check_synth_options(const SynthOptions& o) {
    if (o.seconds < 1) return "the length must be at least one second";
    if (!((o.width == 640 && o.height == 480) || (o.width == 1280 && o.height == 1024)))
        return "the picture size must be 640x480 or 1280x1024";
    if (o.fps < 1 || o.fps > 60) return "the frame rate must be 1 to 60";
    const CalendarTime& s = o.start;
    if (s.year < 2000 || s.year > 2255) return "the start year must be 2000 to 2255";
    const std::chrono::year_month_day ymd{std::chrono::year{s.year}, std::chrono::month{s.month},
                                          std::chrono::day{s.day}};
    if (!ymd.ok()) return "the start date is not a calendar date";
    if (s.hour > 23 || s.minute > 59 || s.second > 59) return "the start time is not a time of day";
    const CalendarTime end = add_seconds(s, o.seconds);
    if (end.year > 2255) return "the recording would run past the year 2255";
    if (o.quantiser < 0 || o.quantiser > 51) return "the quantiser must be 1 to 51 (0: default)";
    // A negative value passes and means that the index is worked out from the frame rate.
    if (o.highest_frame_index > 255) return "the highest frame index must be at most 255";
    if (o.detail < 0 || o.detail > 64) return "the detail must be 0 to 64";
    for (int n : o.no_fix_seconds)
        if (n < 0) return "a second without a fix cannot be negative";
    if (o.utc_offset_minutes < -14 * 60 || o.utc_offset_minutes > 14 * 60)
        return "the UTC offset must be -14:00 to +14:00";
    if (o.clock_drift_s < -366 * 86400 || o.clock_drift_s > 366 * 86400)
        return "the clock drift must be at most a year";
    for (const SynthOptions::GPulse& g : o.g_pulses)
        if (g.picture < 0 || g.axis < 0 || g.axis > 2 || g.pictures < 1 || !std::isfinite(g.g))
            return "a G pulse needs a picture (0 or more), an axis x, y or z and a length";
    return {};
}

namespace {

// The pictures of one second, encoded.
struct EncodedSecond {
    std::vector<std::vector<uint8_t>> units;
    std::vector<bool> keys;
};

constexpr int kEncoders = 8;

// Encodes the seconds of a record on several encoders at once (second s on encoder s mod n),
// keeping at most a few seconds ahead of the writer.
class EncodePipeline {
public:
    EncodePipeline(const SynthOptions& o) : o_(o), done_(size_t(o.seconds)) {
        // A fixed number of encoders: each one's stream headers depend on which seconds it
        // took, so the bytes stay the same from machine to machine.
        workers_ = std::min(kEncoders, o.seconds);
        // Must be set, like workers_, before the threads start, since they read both. It bounds
        // how many finished seconds wait in memory.
        window_ = 2 * workers_;
        for (int w = 0; w < workers_; ++w) threads_.emplace_back([this, w] { work(w); });
    }
    ~EncodePipeline() {
        {
            std::lock_guard lock(m_);
            // Set under the lock so that a worker about to wait cannot miss it. A worker in the
            // middle of a second finishes that second before it looks.
            abort_ = true;
        }
        cv_.notify_all();
        for (auto& t : threads_) t.join();
    }

    // Waits for second s; null when an encoder failed (see error()).
    std::unique_ptr<EncodedSecond> take(int s) {
        std::unique_lock lock(m_);
        // A failure wins even when second s is ready. Each second can be taken once, as its slot
        // is emptied below.
        cv_.wait(lock, [&] { return done_[size_t(s)] || failed_; });
        if (failed_) return nullptr;
        // Moves the window on: with 8 workers and a window of 16, second 16 may start once second
        // 0 is taken. Callers must therefore go through the seconds in ascending order.
        taken_ = s + 1;
        cv_.notify_all();
        return std::move(done_[size_t(s)]);
    }
    std::string error() {
        std::lock_guard lock(m_);
        return error_;
    }

private:
    // Body of one thread. The encoder and drawing objects are its own, and the slow drawing and
    // encoding happen outside the lock.
    void work(int w) {
        Encoder encoder;
        std::string why;
        if (!encoder.open(o_, &why)) return fail(why);
        TestPicture picture(o_.width, o_.height);
        std::unique_ptr<SceneDrawer> scene;
        if (o_.scene) scene = std::make_unique<SceneDrawer>(*o_.scene, o_.width, o_.height);
        // With 20 seconds and 8 workers, worker 3 takes seconds 3, 11 and 19.
        for (int s = w; s < o_.seconds; s += workers_) {
            {
                std::unique_lock lock(m_);
                cv_.wait(lock, [&] { return abort_ || failed_ || s < taken_ + window_; });
                if (abort_ || failed_) return;
            }
            auto out = std::make_unique<EncodedSecond>();
            const CalendarTime now = add_seconds(o_.start, s);
            for (int i = 0; i < o_.fps; ++i) {
                const int64_t frame_number = int64_t(s) * o_.fps + i;
                if (scene)
                    scene->draw(encoder.picture(), frame_number, int64_t(o_.seconds) * o_.fps);
                else
                    picture.draw(encoder.picture(), frame_number, o_.fps, now, i);
                // Seeds the detail from the record seed, shifted to the high half, mixed with the
                // picture number, so it depends on the picture and not on the thread.
                TestPicture::add_detail(encoder.picture(), o_.detail,
                                        uint64_t(o_.seed) << 32 ^ uint64_t(frame_number));
                std::vector<uint8_t> unit;
                bool key = false;
                if (!encoder.encode(frame_number, i == 0, &unit, &key, &why)) return fail(why);
                // A second must decode by itself because the one before it came from another
                // encoder whenever there are several.
                if (i == 0 && !key)
                    return fail("the encoder did not start a second with an IDR picture");
                out->units.push_back(std::move(unit));
                out->keys.push_back(key);
            }
            std::lock_guard lock(m_);
            done_[size_t(s)] = std::move(out);
            cv_.notify_all();
        }
    }
    void fail(const std::string& why) {
        std::lock_guard lock(m_);
        if (!failed_) error_ = why;
        failed_ = true;
        cv_.notify_all();
    }

    const SynthOptions o_;
    int workers_ = 1, window_ = 2;
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::unique_ptr<EncodedSecond>> done_;
    int taken_ = 0;
    bool abort_ = false, failed_ = false;
    std::string error_;
    std::vector<std::thread> threads_;
};

}  // namespace

bool synthesize_record(const std::string& path, const SynthOptions& o, std::string* error,
                       SynthReport* report) {
    auto fail = [&](const std::string& m) {
        if (error) *error = path + ": " + m;
        return false;
    };
    if (const std::string bad = check_synth_options(o); !bad.empty()) return fail(bad);

    std::vector<char> io_buffer(1 << 20);  // outlives the file, which may flush into it
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) return fail(std::string("cannot create the file: ") + std::strerror(errno));
    std::setvbuf(file.get(), io_buffer.data(), _IOFBF, io_buffer.size());
    auto abandon = [&](const std::string& m) {
        file.reset();
        std::remove(path.c_str());
        return fail(m);
    };

    SynthReport local;
    SynthReport& rep = report ? *report : local;
    rep = SynthReport{};
    std::mt19937 rng(o.seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::normal_distribution<double> noise(0.0, 0.012);  // g

    std::vector<uint8_t> buf;
    int64_t pos = 0;
    auto flush = [&]() {
        if (!buf.empty() && std::fwrite(buf.data(), 1, buf.size(), file.get()) != buf.size())
            return false;
        pos += int64_t(buf.size());
        buf.clear();
        return true;
    };

    // Noise before the first chunk, padded up to the block where the stream starts.
    if (o.junk_before) {
        buf.resize(o.junk_before);
        for (auto& b : buf) b = uint8_t(byte(rng));
        for (size_t at = 0; at + 4 <= buf.size(); at += kBlock)
            if (is_magic(&buf[at])) buf[at] ^= 0x55;
        pad_to_block(buf, 0);
        if (!flush()) return abandon(std::string("write failed: ") + std::strerror(errno));
    }
    rep.first_chunk_position = pos;

    const DriveRoute route(o.seconds, o.calm);
    const int damaged_second = o.damaged_block ? o.seconds / 2 : -1;
    const std::vector<uint8_t> tone = tone_second();
    const uint8_t frame_index_limit =
        uint8_t(o.highest_frame_index >= 0 ? o.highest_frame_index : std::min(o.fps - 1, 255));
    const bool event = o.kind != SynthOptions::Continuous;
    EncodePipeline pipeline(o);

    for (int s = 0; s < o.seconds; ++s) {
        const CalendarTime now = add_seconds(o.start, s);
        const uint32_t timestamp = uint32_t(s) * 1000u;
        const bool fix = o.gps && std::find(o.no_fix_seconds.begin(), o.no_fix_seconds.end(), s) ==
                                      o.no_fix_seconds.end();
        const RoutePoint here = route.at(double(s));

        // Info chunk.
        const size_t info_at = buf.size();
        rep.info_positions.push_back(pos + int64_t(info_at));
        rep.info_timestamps.push_back(timestamp);
        buf.resize(info_at + kInfoSize, 0);
        store_le32(&buf[info_at], kInfo);
        buf[info_at + 12] = o.width == 640 ? 0 : 1;
        buf[info_at + 13] = frame_index_limit;
        buf[info_at + 14] = uint8_t(o.fps);
        put_date(buf, info_at + 16, now);
        store_le32(&buf[info_at + 28], timestamp);
        if (o.gps) {
            const std::string rmc = rmc_sentence(
                now, here, fix, int64_t(o.utc_offset_minutes) * 60 + o.clock_drift_s);
            std::memcpy(&buf[info_at + 32], rmc.data(), std::min(rmc.size(), kGpsField - 1));
        }
        // Status: bit 0 GPS fix, bit 1 event recording, bit 2 sound recorded.
        buf[info_at + 117] = uint8_t((fix ? 1 : 0) | (event ? 2 : 0) | (o.audio ? 4 : 0));

        // That second's pictures, back to back.
        const std::unique_ptr<EncodedSecond> video = pipeline.take(s);
        if (!video) return abandon(pipeline.error());
        for (int i = 0; i < o.fps; ++i) {
            const int64_t frame_number = int64_t(s) * o.fps + i;
            Motion m = route.motion(s + double(i) / o.fps);
            for (const SynthOptions::GPulse& g : o.g_pulses) {
                if (frame_number < g.picture || frame_number >= g.picture + g.pictures) continue;
                (g.axis == 0 ? m.lateral_g : g.axis == 1 ? m.longitudinal_g : m.vertical_g) += g.g;
            }
            const std::vector<uint8_t>& unit = video->units[size_t(i)];
            const bool key = video->keys[size_t(i)];
            const size_t at = buf.size();
            rep.video_positions.push_back(pos + int64_t(at));
            buf.resize(at + kVideoHeader + unit.size(), 0);
            store_le32(&buf[at], key ? kVideoKey : kVideo);
            store_le32(&buf[at + 4], uint32_t(unit.size()));
            buf[at + 9] = gsensor_byte(m.lateral_g + noise(rng));
            buf[at + 10] = gsensor_byte(m.longitudinal_g + noise(rng));
            buf[at + 11] = gsensor_byte(1.0 + m.vertical_g + noise(rng));
            buf[at + 13] = uint8_t(frame_number);
            std::memcpy(&buf[at + kVideoHeader], unit.data(), unit.size());
            if (key) ++rep.key_frames;
        }
        pad_to_block(buf, pos);

        if (s == damaged_second) {
            // Card damage: the block holding the info chunk and the start of the pictures.
            rep.damaged_position = pos + int64_t(info_at);
            rep.damaged_second = s;
            for (size_t k = info_at; k < info_at + kBlock; ++k) buf[k] = uint8_t(byte(rng));
            if (is_magic(&buf[info_at])) buf[info_at] ^= 0x55;
        }

        if (o.audio) {
            const size_t at = buf.size();
            rep.audio_positions.push_back(pos + int64_t(at));
            buf.resize(at + kAudioChunk, 0);
            store_le32(&buf[at], kAudio);
            put_date(buf, at + 16, now);
            store_le32(&buf[at + 24], timestamp);
            std::memcpy(&buf[at + kAudioHeader], tone.data(), kAudioPayload);
        }
        if (!flush()) return abandon(std::string("write failed: ") + std::strerror(errno));
    }
    if (std::fflush(file.get()) != 0 || std::ferror(file.get()))
        return abandon(std::string("write failed: ") + std::strerror(errno));
    if (std::fclose(file.release()) != 0)
        return abandon(std::string("write failed: ") + std::strerror(errno));
    rep.file_size = pos;
    return true;
}

}  // namespace kov
