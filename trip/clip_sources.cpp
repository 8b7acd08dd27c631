#include "trip/clip_sources.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "trip/h264_stream.h"

namespace kov {

namespace {

bool stopped(const std::atomic<bool>* stop) {
    return stop && stop->load(std::memory_order_relaxed);
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

}  // namespace

bool clip_failed(ClipResult* result, ClipResult::Status status, const std::string& message) {
    *result = ClipResult{};
    result->status = status;
    result->error = message;
    return false;
}

bool ClipSources::has_sound() const {
    for (size_t r = at(range.key_begin).record; r <= at(range.end - 1).record; ++r)
        if (!trips[r].audio.empty()) return true;
    return false;
}

bool open_clip_sources(const ClipRequest& req, ClipSources* s, ClipResult* failure) {
    if (req.files.empty()) return clip_failed(failure, ClipResult::BadInput, "no record files given");
    // Every record indexed in one walk each.
    for (const std::string& path : req.files) {
        auto f = std::make_unique<FileIO>();
        if (!f->open(path))
            return clip_failed(failure, ClipResult::BadInput, path + ": cannot open the record file");
        s->trips.push_back(read_trip(*f, req.stop));
        if (stopped(req.stop)) return clip_failed(failure, ClipResult::Stopped, "stopped");
        s->files.push_back(std::move(f));
    }
    s->timeline = build_clip_timeline(s->trips);
    if (s->timeline.pictures.empty())
        return clip_failed(failure, ClipResult::BadInput, joined(req.files) + ": no pictures");
    s->range = resolve_clip_range(s->timeline, req.from, req.to);
    if (s->range.empty()) {
        // A clip starts at a key picture: a record without one gives nothing to start from.
        std::vector<std::string> keyless, names;
        for (const TripRecord& t : s->trips) {
            bool key = false;
            for (const TripPicture& p : t.pictures) key = key || p.key;
            if (!key && !t.pictures.empty()) keyless.push_back(t.path);
            names.push_back(t.path);
        }
        if (!keyless.empty())
            return clip_failed(failure, ClipResult::BadInput,
                               joined(keyless) + ": no key picture to start a clip at");
        return clip_failed(failure, ClipResult::BadInput, joined(names) + ": the range holds no pictures");
    }
    return true;
}

bool check_clip_picture_size(const ClipSources& s, int* frame_rate, ClipResult* failure) {
    int size_flag = -1;
    *frame_rate = 0;
    for (size_t i = s.range.key_begin; i < s.range.end; ++i) {
        const ClipPicture& cp = s.at(i);
        const TripPicture& p = s.picture(cp);
        if (p.second < 0) continue;
        const TripSecond& second = s.trips[cp.record].seconds[size_t(p.second)];
        if (*frame_rate == 0) *frame_rate = second.frame_rate;
        const int flag = second.picture_size_flag ? 1 : 0;
        if (size_flag >= 0 && flag != size_flag)
            return clip_failed(failure, ClipResult::BadInput,
                               s.trips[cp.record].path +
                                   ": its pictures are of another size than those before it; "
                                   "records of different sizes cannot be joined into one clip");
        size_flag = flag;
    }
    return true;
}

bool probe_first_key_picture(const ClipSources& s, AVPacket* packet, ClipFirstPicture* out,
                             ClipResult* failure) {
    const ClipPicture& first = s.at(s.range.key_begin);
    const TripRecord& trip = s.trips[first.record];
    if (!read_clip_picture(*s.files[first.record], trip.pictures[first.picture], packet))
        return clip_failed(failure, ClipResult::BadInput, trip.path + ": cannot read a picture");
    out->parameter_sets = annexb_parameter_sets(packet->data, size_t(packet->size));
    H264Decoder probe;
    std::string why;
    std::vector<AvFramePtr> frames;
    if (!probe.open(1, &why)) return clip_failed(failure, ClipResult::Failed, why);
    probe.decode(packet->data, size_t(packet->size), 0, &frames);
    probe.flush(&frames);
    if (frames.empty() || out->parameter_sets.empty())
        return clip_failed(failure, ClipResult::BadInput,
                           trip.path + ": its first key frame cannot be decoded");
    out->width = frames.front()->width;
    out->height = frames.front()->height;
    av_packet_unref(packet);
    return true;
}

bool read_clip_picture(FileIO& file, const TripPicture& p, AVPacket* packet) {
    if (av_new_packet(packet, int(p.payload_size)) < 0) return false;
    return file.seek(0, p.payload_position()) &&
           file.read(packet->data, p.payload_size) == p.payload_size;
}

ClipSoundChunks::ClipSoundChunks(const ClipSources& s, int64_t start_ms)
    : sources_(s),
      start_ms_(start_ms),
      record_(s.at(s.range.key_begin).record),
      last_record_(s.at(s.range.end - 1).record),
      mulaw_(kAudioPayloadSize) {}

void ClipSoundChunks::read_until(int64_t until_ms,
                                 const std::function<void(int64_t ms, const uint8_t* mulaw)>& add) {
    while (record_ <= last_record_) {
        const TripRecord& t = sources_.trips[record_];
        if (index_ >= t.audio.size()) {
            ++record_;
            index_ = 0;
            continue;
        }
        const int64_t ms = int64_t(t.audio[index_].timestamp) + sources_.timeline.record_offset[record_];
        if (ms > until_ms) break;
        FileIO& f = *sources_.files[record_];
        if (ms + 1000 > start_ms_ && f.seek(0, t.audio[index_].payload_position) &&
            f.read(mulaw_.data(), kAudioPayloadSize) == kAudioPayloadSize)
            add(ms, mulaw_.data());
        ++index_;
    }
}

}  // namespace kov
