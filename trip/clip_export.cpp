/*
 * Turns a stretch of one or more records into an MP4 file. export_clip indexes the records, lays
 * them on one timeline and resolves the range; one loop then reads the pictures in order and
 * either copies each as a sample or sends it through the decoder, the painter's thread and the
 * encoder. Sound is fed to its own encoding thread up to each picture's time. Both threads hand
 * their packets back to the loop, so the MP4 writer is used by the exporting thread alone. Streams
 * are added before start(), packets written between start() and finish(), and commit() comes last.
 */
#include "trip/clip_export.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "engine/file_io.h"
#include "trip/aac_encoder.h"
#include "trip/clip_painter_thread.h"
#include "trip/clip_sound.h"
#include "trip/h264_stream.h"
#include "trip/mp4_writer.h"
#include "trip/output_file.h"

namespace kov {

namespace {

// A null flag means the export cannot be stopped. Relaxed order is enough because only the flag's
// own value is used.
bool stopped(const std::atomic<bool>* stop) {
    return stop && stop->load(std::memory_order_relaxed);
}

ClipResult fail(ClipResult::Status status, const std::string& message) {
    ClipResult r;
    r.status = status;
    r.error = message;
    return r;
}

// Reads one picture's payload into a packet (with the zero padding the decoders want).
bool read_picture(FileIO& file, const TripPicture& p, AVPacket* packet) {
    // av_new_packet overwrites the packet's fields without freeing a buffer it already holds, so
    // callers unref the packet before the next read.
    if (av_new_packet(packet, int(p.payload_size)) < 0) return false;
    return file.seek(0, p.payload_position()) &&
           file.read(packet->data, p.payload_size) == p.payload_size;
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
    if (req.files.empty()) return fail(ClipResult::BadInput, "no record files given");

    // Index every record (one walk each).
    std::vector<TripRecord> trips;
    // Runs parallel to `trips`: a ClipPicture's record number indexes both, so the two must grow
    // together. The files stay open because pictures and sound are read from them later.
    std::vector<std::unique_ptr<FileIO>> files;
    for (const std::string& path : req.files) {
        auto f = std::make_unique<FileIO>();
        if (!f->open(path)) return fail(ClipResult::BadInput, path + ": cannot open the record file");
        trips.push_back(read_trip(*f, req.stop));
        // Tested after the walk because read_trip takes the flag too: a record walked while stop
        // was raised is not used.
        if (stopped(req.stop)) return fail(ClipResult::Stopped, "stopped");
        files.push_back(std::move(f));
    }
    const ClipTimeline tl = build_clip_timeline(trips);
    if (tl.pictures.empty()) {
        std::string names;
        for (const std::string& p : req.files) names += (names.empty() ? "" : ", ") + p;
        return fail(ClipResult::BadInput, names + ": no pictures");
    }
    const ClipRange range = resolve_clip_range(tl, req.from, req.to);
    if (range.empty()) {
        // A clip starts at a key picture: a record without one gives nothing to start from.
        std::string keyless, names;
        for (const TripRecord& t : trips) {
            bool key = false;
            for (const TripPicture& p : t.pictures) key = key || p.key;
            // Only records that have pictures but no key among them are named here; an empty
            // record is not blamed.
            if (!key && !t.pictures.empty()) keyless += (keyless.empty() ? "" : ", ") + t.path;
            names += (names.empty() ? "" : ", ") + t.path;
        }
        if (!keyless.empty())
            return fail(ClipResult::BadInput, keyless + ": no key picture to start a clip at");
        return fail(ClipResult::BadInput, names + ": the range holds no pictures");
    }

    const bool encode = req.painter || req.before_painter;
    // Decoding has to begin at a key picture in both modes. With key_begin 100 and begin 112, a
    // copied clip starts at picture 100, while an encoded one decodes 100 to 111 only as
    // references and starts its output at 112.
    const size_t out_begin = encode ? range.begin : range.key_begin;

    // One picture size for the whole clip.
    int size_flag = -1;
    int frame_rate = 0;
    // Checked from key_begin so that the lead-in pictures count too, and before any output is
    // created. Pictures without a second carry no size flag and are passed over; the frame rate is
    // the first non-zero one found.
    for (size_t i = range.key_begin; i < range.end; ++i) {
        const ClipPicture& cp = tl.pictures[i];
        const TripPicture& p = trips[cp.record].pictures[cp.picture];
        if (p.second < 0) continue;
        const TripSecond& s = trips[cp.record].seconds[size_t(p.second)];
        if (frame_rate == 0) frame_rate = s.frame_rate;
        const int flag = s.picture_size_flag ? 1 : 0;
        if (size_flag >= 0 && flag != size_flag)
            return fail(ClipResult::BadInput,
                        trips[cp.record].path +
                            ": its pictures are of another size than those before it; records "
                            "of different sizes cannot be joined into one clip");
        size_flag = flag;
    }

    // The first key frame: parameter sets and picture size.
    AvPacketPtr packet(av_packet_alloc());
    if (!packet) return fail(ClipResult::Failed, "out of memory");
    const ClipPicture& first = tl.pictures[range.key_begin];
    const TripRecord& first_trip = trips[first.record];
    if (!read_picture(*files[first.record], first_trip.pictures[first.picture], packet.get()))
        return fail(ClipResult::BadInput, first_trip.path + ": cannot read a picture");
    const std::vector<uint8_t> parameter_sets =
        annexb_parameter_sets(packet->data, size_t(packet->size));
    int width = 0, height = 0;
    {
        // A throwaway decoder finds the real width and height, which both kinds of video stream
        // need before the file can be started. The flush makes it give up a picture it may still
        // hold back, and success is judged by whether a frame came out.
        H264Decoder probe;
        std::string why;
        std::vector<AvFramePtr> frames;
        if (!probe.open(1, &why)) return fail(ClipResult::Failed, why);
        probe.decode(packet->data, size_t(packet->size), 0, &frames);
        probe.flush(&frames);
        if (frames.empty() || parameter_sets.empty())
            return fail(ClipResult::BadInput,
                        first_trip.path + ": its first key frame cannot be decoded");
        width = frames.front()->width;
        height = frames.front()->height;
    }
    // The main loop reads this same picture again into the same packet, so its buffer is released
    // first.
    av_packet_unref(packet.get());

    // The clip's times come from the pictures chosen, not from the times requested: it ends when
    // the last picture's duration is over. Output timestamps are counted from start_ms, so the
    // first written picture is at 0.
    const int64_t start_ms = tl.pictures[out_begin].ms;
    const int64_t end_ms = tl.pictures[range.end - 1].ms + tl.pictures[range.end - 1].duration;
    bool has_audio = false;
    // Looks only at the records the range touches. One with sound anywhere is enough for an audio
    // track, which is silent where no chunk falls inside the clip.
    for (size_t r = tl.pictures[range.key_begin].record; r <= tl.pictures[range.end - 1].record; ++r)
        has_audio = has_audio || !trips[r].audio.empty();

    OutputFile output;
    std::string why;
    if (!output.create(req.out, &why)) return fail(ClipResult::Failed, why);
    Mp4Writer mp4;
    if (!mp4.open(output.temp_path(), &why)) return fail(ClipResult::Failed, req.out + ": " + why);

    // Declared before the painter's thread, which keeps a reference to the encoder: on an early
    // return the thread is joined before the encoder goes. When copying, both stay unopened.
    H264Decoder decoder;
    H264Encoder encoder;
    int video_stream = -1;
    if (encode) {
        EncoderSettings es;
        es.width = width;
        es.height = height;
        es.frame_rate = frame_rate;
        es.crf = req.crf;
        // The encoder must be open before its context can describe the stream to the writer.
        if (!decoder.open(0, &why) || !encoder.open(es, &why))
            return fail(ClipResult::Failed, why);
        video_stream = mp4.add_encoded(encoder.context(), &why);
    } else {
        // The muxer would rewrite every access unit itself, scanning it a byte at a time.
        const std::vector<uint8_t> avcc = avcc_from_parameter_sets(parameter_sets);
        if (avcc.empty())
            return fail(ClipResult::BadInput,
                        first_trip.path + ": its first key frame has no usable parameter sets");
        video_stream = mp4.add_copied_h264(width, height, frame_rate, avcc, &why);
    }
    if (video_stream < 0) return fail(ClipResult::Failed, why);

    AacEncoder aac;
    int audio_stream = -1;
    if (has_audio) {
        if (!aac.open(true, &why)) return fail(ClipResult::Failed, why);
        audio_stream = mp4.add_encoded(aac.context(), &why);
        if (audio_stream < 0) return fail(ClipResult::Failed, why);
    }
    if (!mp4.start(&why)) return fail(ClipResult::Failed, req.out + ": " + why);

    std::unique_ptr<ClipSoundEncoder> sound;
    // Declared after `aac` for the same reason: its thread is joined before the encoder it uses is
    // destroyed.
    if (has_audio) sound = std::make_unique<ClipSoundEncoder>(aac, start_ms, end_ms);
    std::vector<AvPacketPtr> audio_packets, video_packets;
    std::vector<AvFramePtr> frames;
    std::vector<uint8_t> mulaw(kAudioPayloadSize);
    // Next audio chunk to place: record and index.
    size_t audio_record = tl.pictures[range.key_begin].record, audio_index = 0;
    const size_t last_record = tl.pictures[range.end - 1].record;
    // Pictures by their clock time, for the decoded ones.
    std::map<int64_t, size_t> by_ms;
    // Progress counts pictures read, lead-in included, while `written` counts those that reached
    // the file. An encoded clip can therefore report fewer pictures than its progress total.
    const int64_t total = int64_t(range.end - range.key_begin);
    int64_t done = 0, written = 0;

    // Queues the chunks that start no later than until_ms, then writes the packets that are ready.
    // The record and index live outside the lambda, so each call resumes at the first chunk not
    // yet due.
    auto write_audio_until = [&](int64_t until_ms) -> bool {
        while (has_audio && audio_record <= last_record) {
            const TripRecord& t = trips[audio_record];
            if (audio_index >= t.audio.size()) {
                ++audio_record;
                audio_index = 0;
                continue;
            }
            const int64_t ms = int64_t(t.audio[audio_index].timestamp) + tl.record_offset[audio_record];
            if (ms > until_ms) break;
            FileIO& f = *files[audio_record];
            // A chunk lasts 1000 ms, so one that ends at or before the start is not read: with
            // start_ms 5000 a chunk at 4000 is skipped, one at 4001 is kept. A chunk that cannot
            // be read is passed over, and the sound encoder fills its place with silence.
            if (ms + 1000 > start_ms &&
                f.seek(0, t.audio[audio_index].payload_position) &&
                f.read(mulaw.data(), kAudioPayloadSize) == kAudioPayloadSize) {
                sound->add(ms, mulaw.data());
            }
            ++audio_index;
        }
        // Whatever the sound thread has encoded by now.
        if (has_audio) {
            if (!sound->take(&audio_packets, &why)) return false;
            for (auto& p : audio_packets)
                if (!mp4.write(p.get(), audio_stream, AacEncoder::kSampleRate, &why)) return false;
            audio_packets.clear();
        }
        return true;
    };
    auto write_video_packets = [&]() -> bool {
        for (auto& p : video_packets) {
            if (!mp4.write(p.get(), video_stream, 1000, &why)) return false;
            ++written;
        }
        video_packets.clear();
        return true;
    };
    // Both callbacks run on the painter's thread, not on the exporting one, with before_painter
    // first so that the overlay lies on top of what it drew. `req` is captured by reference and
    // outlives the thread, which is joined before export_clip returns.
    std::unique_ptr<ClipPainterThread> painter;
    if (encode)
        painter = std::make_unique<ClipPainterThread>(
            encoder, [&req](uint8_t* const planes[3], const int strides[3], int w, int h,
                            const FrameInfo& info, size_t record, size_t picture) {
                if (req.before_painter) req.before_painter(planes, strides, w, h, record, picture);
                if (req.painter) req.painter(planes, strides, w, h, info);
            });
    // Decoded pictures to the painter's thread, its packets into the file.
    auto paint_and_encode = [&]() -> bool {
        for (AvFramePtr& f : frames) {
            // The decoder was given the clock time as timestamp, and that time leads back to the
            // picture. This is needed because a frame may come out some calls after its packet
            // went in.
            const int64_t pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
            const auto it = by_ms.find(pts);
            // Lead-in pictures, decoded only as references, are dropped here.
            if (it == by_ms.end() || it->second < range.begin) continue;
            const ClipPicture& cp = tl.pictures[it->second];
            // Removes the match and all earlier entries, including lead-in pictures and any the
            // decoder never returned, so the map stays small. `cp` refers into the timeline and
            // stays valid.
            by_ms.erase(by_ms.begin(), std::next(it));
            painter->push(std::move(f), frame_info_for(trips[cp.record], cp.picture), pts - start_ms,
                          cp.record, cp.picture);
        }
        frames.clear();
        return painter->take(&video_packets, &why) && write_video_packets();
    };

    std::vector<uint8_t> sample;
    for (size_t i = range.key_begin; i < range.end; ++i) {
        if (stopped(req.stop)) return fail(ClipResult::Stopped, "stopped");
        const ClipPicture& cp = tl.pictures[i];
        const TripPicture& p = trips[cp.record].pictures[cp.picture];
        // Sound due by this picture's time is handed over first, which keeps the two streams close
        // together in the file.
        if (!write_audio_until(cp.ms)) return fail(ClipResult::Failed, req.out + ": " + why);
        if (!read_picture(*files[cp.record], p, packet.get()))
            return fail(ClipResult::BadInput, trips[cp.record].path + ": cannot read a picture");
        if (encode) {
            // Entered before decoding, since the frame may come out of this very call.
            by_ms[cp.ms] = i;
            const bool ok = decoder.decode(packet->data, size_t(packet->size), cp.ms, &frames);
            av_packet_unref(packet.get());
            if (!ok) return fail(ClipResult::Failed, trips[cp.record].path + ": decoding failed");
            if (!paint_and_encode()) return fail(ClipResult::Failed, req.out + ": " + why);
        } else if (i >= out_begin) {
            sample.clear();
            // MP4 samples carry a length before each NAL unit instead of a start code, matching
            // the avcC header given to the stream. The size can change, so the packet is allocated
            // anew.
            annexb_to_length_prefixed(packet->data, size_t(packet->size), &sample);
            av_packet_unref(packet.get());
            if (av_new_packet(packet.get(), int(sample.size())) < 0)
                return fail(ClipResult::Failed, "out of memory");
            std::memcpy(packet->data, sample.data(), sample.size());
            // Equal pts and dts mean that stored order is also display order. Times are in
            // milliseconds, hence the 1000 units per second passed to write().
            packet->pts = packet->dts = cp.ms - start_ms;
            packet->duration = cp.duration;
            if (p.key) packet->flags |= AV_PKT_FLAG_KEY;
            if (!mp4.write(packet.get(), video_stream, 1000, &why))
                return fail(ClipResult::Failed, req.out + ": " + why);
            av_packet_unref(packet.get());
            ++written;
        }
        ++done;
        if (req.progress) req.progress(done, total);
    }
    if (encode) {
        // The order matters: the decoder's held frames go to the painter, finish() then drains the
        // encoder, and only after that are the last packets written.
        decoder.flush(&frames);
        if (!paint_and_encode() || !painter->finish(&video_packets, &why) ||
            !write_video_packets())
            return fail(ClipResult::Failed, req.out + ": " + why);
    }
    if (has_audio) {
        // A chunk starting exactly at end_ms is still queued here, but the sound encoder drops it
        // as beyond its total.
        if (!write_audio_until(end_ms) || !sound->finish(&audio_packets, &why))
            return fail(ClipResult::Failed, req.out + ": " + why);
        for (auto& p : audio_packets)
            if (!mp4.write(p.get(), audio_stream, AacEncoder::kSampleRate, &why))
                return fail(ClipResult::Failed, req.out + ": " + why);
    }
    // Last chance to stop: after this the file is completed and takes its final name.
    if (stopped(req.stop)) return fail(ClipResult::Stopped, "stopped");
    if (!mp4.finish(&why)) return fail(ClipResult::Failed, req.out + ": " + why);
    if (!output.commit(&why)) return fail(ClipResult::Failed, why);

    ClipResult r;
    r.status = ClipResult::Done;
    r.pictures = written;
    r.first_ms = start_ms;
    r.end_ms = end_ms;
    r.audio = has_audio;
    return r;
}

}  // namespace kov
