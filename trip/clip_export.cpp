#include "trip/clip_export.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <memory>

#include "trip/clip_pictures.h"
#include "trip/clip_sources.h"
#include "trip/clip_writer.h"

namespace kov {

namespace {

// A null flag means the export cannot be stopped. Relaxed order is enough because only the flag's
// own value is used.
bool stopped(const std::atomic<bool>* stop) {
    return stop && stop->load(std::memory_order_relaxed);
}

ClipResult failed(ClipResult::Status status, const std::string& message) {
    ClipResult r;
    clip_failed(&r, status, message);
    return r;
}

}  // namespace

// An index past the end gives a default FrameInfo. A picture with no second (p.second below 0)
// gets only its own timestamp, position and g-sensor values; date, speed and place keep their
// defaults.
FrameInfo frame_info_for(const TripRecord& trip, size_t i) {
    FrameInfo f;
    if (i >= trip.pictures.size()) return f;
    const TripPicture& p = trip.pictures[i];
    f.timestamp = p.timestamp;
    f.chunk_position = p.chunk_position;
    f.gsensor_x = p.gx;
    f.gsensor_y = p.gy;
    f.gsensor_z = p.gz;
    if (p.second >= 0) {
        const TripSecond& s = trip.seconds[size_t(p.second)];
        f.date_time = s.time;
        f.frame_rate = s.frame_rate;
        f.info_position = f.info_position_copy = s.position;
        f.speed = s.gps.speed;
        f.latitude = s.gps.latitude;
        f.longitude = s.gps.longitude;
        f.status = s.status;
    }
    return f;
}

ClipResult export_clip(const ClipRequest& req) {
    ClipResult failure;
    ClipSources sources;
    int frame_rate = 0;
    if (!open_clip_sources(req, &sources, &failure) ||
        !check_clip_picture_size(sources, &frame_rate, &failure))
        return failure;
    AvPacketPtr packet(av_packet_alloc());
    if (!packet) return failed(ClipResult::Failed, "out of memory");
    ClipFirstPicture first;
    if (!probe_first_key_picture(sources, packet.get(), &first, &failure)) return failure;

    ClipWriter writer;
    std::unique_ptr<ClipPictures> pictures;  // after the writer: it writes into it
    if (req.painter || req.before_painter)
        pictures = std::make_unique<EncodedClipPictures>(req, sources, writer);
    else
        pictures = std::make_unique<CopiedClipPictures>(sources, writer);
    const ClipRange& range = sources.range;
    const int64_t start_ms = sources.at(pictures->first_out()).ms;
    const int64_t end_ms = sources.at(range.end - 1).ms + sources.at(range.end - 1).duration;
    std::string why;
    if (!writer.open(req.out, &why)) return failed(ClipResult::Failed, why);
    if (!pictures->add_stream(writer, first, frame_rate, &failure)) return failure;
    if (sources.has_sound() && !writer.add_sound(&why)) return failed(ClipResult::Failed, why);
    if (!writer.start(start_ms, end_ms, &why)) return failed(ClipResult::Failed, why);

    ClipSoundChunks sound(sources, start_ms);
    auto sound_until = [&](int64_t ms) {
        if (!writer.has_sound()) return true;
        sound.read_until(ms, [&](int64_t at, const uint8_t* mulaw) { writer.add_sound_chunk(at, mulaw); });
        return writer.write_sound(&why);
    };
    const int64_t total = int64_t(range.end - range.key_begin);
    int64_t done = 0;
    for (size_t i = range.key_begin; i < range.end; ++i) {
        if (stopped(req.stop)) return failed(ClipResult::Stopped, "stopped");
        const ClipPicture& cp = sources.at(i);
        if (!sound_until(cp.ms)) return failed(ClipResult::Failed, why);
        if (!read_clip_picture(*sources.files[cp.record], sources.picture(cp), packet.get()))
            return failed(ClipResult::BadInput, sources.trips[cp.record].path + ": cannot read a picture");
        if (!pictures->add(i, packet.get(), &failure)) return failure;
        ++done;
        if (req.progress) req.progress(done, total);
    }
    if (!pictures->finish(&failure)) return failure;
    if (!sound_until(end_ms) || !writer.finish_sound(&why)) return failed(ClipResult::Failed, why);
    if (stopped(req.stop)) return failed(ClipResult::Stopped, "stopped");
    if (!writer.finish(&why)) return failed(ClipResult::Failed, why);

    ClipResult r;
    r.status = ClipResult::Done;
    r.pictures = writer.pictures();
    r.first_ms = start_ms;
    r.end_ms = end_ms;
    r.audio = writer.has_sound();
    return r;
}

}  // namespace kov
