#include "features/output/avi_converter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "engine/file_io.h"
#include "engine/record_format.h"
#include "platform/little_endian.h"

namespace kov {

namespace {

// In mu-law the byte 0xFF is a zero sample, while 0x00 is close to full volume, so a buffer filled
// with zeros would be loud.
constexpr uint8_t kMuLawSilence = 0xFF;

// One record to one AVI file.
class Conversion {
public:
    Conversion(FileIO& file, AviFile& avi, const BackupHooks& hooks)
        : file_(file), avi_(avi), hooks_(hooks), size_(file.size()) {}

    // False with the reason in `error`.
    bool Run(std::string* error);

private:
    bool CreateVideoStreams(const InfoChunk& info);
    bool CreateAudioStream();
    using Fill = std::function<bool(uint8_t*)>;
    // One video chunk (a video and a text sample, unless past the frame limit) and one audio
    // chunk; `fill` puts the payload straight into the AVI file's buffer.
    bool WriteFrame(bool key, uint32_t size, const Fill& fill);
    bool WriteAudio(const Fill& fill);
    bool Tail(int64_t at);
    // The walk ended at `at`: the rest of a cut record kept, unless it was cut while converted.
    bool Finish(int64_t at, std::string* error);
    void Progress(int64_t position);
    bool Fail(std::string* error, const std::string& what) {
        *error = what + (avi_.LastError().empty() ? "" : ": " + avi_.LastError());
        return false;
    }

    // Held by reference: the record, the AVI file and the hooks belong to the caller and must
    // outlive the conversion.
    FileIO& file_;
    AviFile& avi_;
    const BackupHooks& hooks_;
    // The record's length when the conversion began; Finish compares it with the length at the
    // end.
    int64_t size_;
    // Stream numbers in the AVI file, -1 until the stream has been created.
    int video_ = -1, text_ = -1, audio_ = -1;
    // The frame's place since the last info chunk or key frame, and the highest place that is
    // still written.
    int frame_index_ = 0, frame_limit_ = 0;
    // The next sample number of each timeline. Video and text share sample_, which keeps them in
    // step; the sound counts bytes, one to a sample.
    int64_t sample_ = 0, audio_counter_ = 0;
    // Starts at -1 so that the report for 0 percent is not taken for a repeat.
    int last_percent_ = -1;
    // Used only by Tail; whole chunks never pass through it.
    std::vector<uint8_t> payload_;
};

bool Conversion::CreateVideoStreams(const InfoChunk& info) {
    const int width = info.picture_size_flag == 0 ? 640 : 1280;
    const int height = info.picture_size_flag == 0 ? 480 : 1024;
    // A rate of 0 would make a file no reader can time; such a record plays at 30 frames.
    const uint32_t rate = info.frame_rate ? info.frame_rate : 30;

    AviStreamInfo v;
    v.type = MakeFourCC("vids");
    v.handler = MakeFourCC("H264");
    v.rate = rate;
    v.frame[2] = int16_t(width);
    v.frame[3] = int16_t(height);
    v.name = "VideoStream";
    video_ = avi_.CreateStream(v);
    uint8_t bih[44] = {};
    store_le32(bih, 44);
    store_le32(bih + 4, uint32_t(width));
    store_le32(bih + 8, uint32_t(height));
    store_le16(bih + 12, 1);
    store_le16(bih + 14, 24);
    store_le32(bih + 16, MakeFourCC("H264"));
    store_le32(bih + 20, uint32_t(width * height * 3));
    if (video_ < 0 || !avi_.SetFormat(video_, bih, sizeof bih)) return false;

    AviStreamInfo t;
    t.type = MakeFourCC("txts");
    t.handler = MakeFourCC("GAB2");
    t.rate = rate;
    t.length = 1;
    t.name = "TextStream";
    text_ = avi_.CreateStream(t);
    const uint8_t none[4] = {};
    return text_ >= 0 && avi_.SetFormat(text_, none, sizeof none);
}

bool Conversion::CreateAudioStream() {
    AviStreamInfo a;
    a.type = MakeFourCC("auds");
    a.handler = MakeFourCC("G711");
    a.rate = 8000;
    a.sample_size = 1;
    a.name = "AudioStream";
    audio_ = avi_.CreateStream(a);
    uint8_t wfx[18] = {};
    store_le16(wfx, 7);  // mu-law
    store_le16(wfx + 2, 1);
    store_le32(wfx + 4, 8000);
    store_le32(wfx + 8, 8000);
    store_le16(wfx + 12, 1);
    store_le16(wfx + 14, 8);
    return audio_ >= 0 && avi_.SetFormat(audio_, wfx, sizeof wfx);
}

bool Conversion::WriteFrame(bool key, uint32_t size, const Fill& fill) {
    if (key) frame_index_ = 0;
    // The limit itself is still written: with 29, places 0 to 29 pass and the next frame is
    // dropped until a key frame or info chunk restarts the count. A dropped frame leaves sample_
    // alone, so the AVI timeline has no hole.
    if (frame_index_ > frame_limit_) {
        ++frame_index_;  // not written (the walker passes its payload)
        return true;
    }
    static const uint8_t kZero = 0;
    if (!avi_.WriteWith(video_, sample_, 1, size, key ? AVIIF_KEYFRAME : 0, fill) ||
        !avi_.Write(text_, sample_, 1, &kZero, 1, AVIIF_KEYFRAME))
        return false;
    ++frame_index_;
    ++sample_;
    return true;
}

bool Conversion::WriteAudio(const Fill& fill) {
    if (audio_ < 0 && !CreateAudioStream()) return false;
    if (!avi_.WriteWith(audio_, audio_counter_, int32_t(kAudioPayloadSize), kAudioPayloadSize,
                        AVIIF_KEYFRAME, fill))
        return false;
    audio_counter_ += kAudioPayloadSize;
    return true;
}

// The chunk at `at` runs past the end of the file: what was recorded of its payload is kept
// (the missing sound as silence).
bool Conversion::Tail(int64_t at) {
    // Sized for the audio header, so the video branch can only be reached while the video header
    // is no longer than that. Returning true with nothing written means there was nothing worth
    // keeping; false means the AVI file failed.
    uint8_t head[kAudioHeaderSize];
    if (!file_.seek(0, at)) return true;
    const uint32_t got = file_.read(head, sizeof head);
    if (got < 4) return true;
    const uint32_t magic = read_le32(head);
    if ((magic == kVideoKeyMagic || magic == kVideoMagic) && got >= kVideoHeaderSize &&
        video_ >= 0) {
        VideoChunkHeader h;
        parse_video_header(head, &h);
        const int64_t avail = std::max<int64_t>(0, size_ - (at + kVideoHeaderSize));
        if (h.payload_size > kMaxVideoPayload) return true;
        // Takes the smaller of what the header promises and what the file holds, then shrinks to
        // what was read: 5000 promised with 1200 left gives a frame of 1200 bytes.
        payload_.resize(size_t(std::min<int64_t>(avail, h.payload_size)));
        file_.seek(0, at + kVideoHeaderSize);
        payload_.resize(file_.read(payload_.data(), uint32_t(payload_.size())));
        if (payload_.empty()) return true;
        return WriteFrame(h.key, uint32_t(payload_.size()), [&](uint8_t* dest) {
            std::memcpy(dest, payload_.data(), payload_.size());
            return true;
        });
    }
    if (magic == kAudioMagic && got >= kAudioHeaderSize) {
        // Silence first, then the read overwrites the start of it, so the block keeps its full
        // length and the audio timeline stays even.
        payload_.assign(kAudioPayloadSize, kMuLawSilence);
        file_.seek(0, at + kAudioHeaderSize);
        file_.read(payload_.data(), kAudioPayloadSize);
        return WriteAudio([&](uint8_t* dest) {
            std::memcpy(dest, payload_.data(), kAudioPayloadSize);
            return true;
        });
    }
    return true;
}

void Conversion::Progress(int64_t position) {
    if (!hooks_.on_progress || size_ <= 0) return;
    // The bar moves in whole percents: reports that would not move it are left out.
    const int percent = int(double(position) / double(size_) * 100);
    if (percent == last_percent_) return;
    last_percent_ = percent;
    hooks_.on_progress(uint64_t(position), size_);
}

bool Conversion::Finish(int64_t at, std::string* error) {
    // A record that shrank after it was opened (a card pulled out) would give an AVI file that
    // only looks whole.
    const int64_t now = file_.size();
    if (now < size_) {
        *error = "the record was cut short while it was converted (" + std::to_string(now) +
                 " of " + std::to_string(size_) + " bytes)";
        return false;
    }
    // Comes after the length check, so a record that shrank fails before its remains are added.
    if (!Tail(at)) return Fail(error, "cannot write the AVI file");
    Progress(size_);
    return true;
}

bool Conversion::Run(std::string* error) {
    ChunkWalker walker(file_);
    Chunk chunk;
    for (;;) {
        const ChunkKind kind = walker.next(&chunk);
        if (kind == ChunkKind::End) return Finish(chunk.start, error);
        switch (kind) {
        case ChunkKind::Info:
            if (frame_index_ != frame_limit_) std::this_thread::yield();
            frame_index_ = 0;
            frame_limit_ = chunk.info.highest_frame_index;
            if (video_ < 0 && !CreateVideoStreams(chunk.info))
                return Fail(error, "cannot set the stream format");
            break;
        case ChunkKind::Video: {
            if (chunk.video.key) frame_index_ = 0;
            if (video_ < 0) break;  // nothing before the first info chunk counts
            // Set when the record, not the AVI file, caused the failure. The walk then ends at
            // this chunk's start, where Tail reads the header again.
            bool short_read = false;
            const Fill fill = [&](uint8_t* dest) {
                short_read = !walker.read_payload(dest);
                return !short_read;
            };
            if (!WriteFrame(chunk.video.key, chunk.video.payload_size, fill)) {
                if (!short_read) return Fail(error, "cannot write the AVI file");
                return Finish(chunk.start, error);
            }
            break;
        }
        case ChunkKind::Audio: {
            bool short_read = false;
            const Fill fill = [&](uint8_t* dest) {
                short_read = !walker.read_payload(dest);
                return !short_read;
            };
            if (!WriteAudio(fill)) {
                if (!short_read) return Fail(error, "cannot write the AVI file");
                return Finish(chunk.start, error);
            }
            break;
        }
        default:
            break;
        }
        Progress(file_.position());
    }
}

}  // namespace

// Cuts three characters without looking for a dot: "r01.dat" becomes "r01.avi". Shorter names get
// the ending added, as size() - 3 would wrap around.
std::string AviNameOf(const std::string& record_name) {
    if (record_name.size() < 3) return record_name + ".avi";
    return record_name.substr(0, record_name.size() - 3) + "avi";
}

std::vector<BackupOutcome> ConvertRecordsToAvi(const std::vector<std::string>& sources,
                                               const std::string& dest_folder,
                                               const BackupHooks& hooks, uint64_t limit) {
    std::vector<BackupOutcome> outcomes;
    outcomes.reserve(sources.size());
    bool ended = false, stopped = false;
    for (const std::string& source : sources) {
        BackupOutcome o;
        o.source = source;
        const std::string name = AviNameOf(FileNameOf(source));
        o.dest = dest_folder + "/" + name;
        // A stop is asked for between records only; one that has begun is carried through.
        if (!stopped && !ended && hooks.stop_requested && hooks.stop_requested()) stopped = true;
        if (stopped || ended) {
            o.cancelled = stopped;
            o.error = stopped ? "not converted: the backup was stopped"
                              : "not converted: the conversion ended at an earlier file";
            outcomes.push_back(std::move(o));
            continue;
        }
        if (hooks.on_file) hooks.on_file(name);

        FileIO file;
        std::error_code ec;
        if (!file.open(source)) {
            o.error = std::filesystem::exists(source, ec) ? "cannot open the record file"
                                                          : "no such file";
        } else if (std::filesystem::exists(o.dest, ec) &&
                   std::filesystem::equivalent(source, o.dest, ec)) {
            o.error = "not converted: the AVI file would replace the record itself";
        } else {
            AviFile avi(limit);
            if (!avi.Open(o.dest)) {
                o.error = std::string(kAviCreateError) + " " + o.dest + ": " + avi.LastError();
                // Only this failure ends the job; after the others the next record is still tried.
                ended = true;
            } else {
                Conversion conversion(file, avi, hooks);
                if (!conversion.Run(&o.error)) {
                    avi.Abort();
                } else if (!avi.Close()) {
                    o.error = "cannot finish the AVI file: " + avi.LastError();
                } else {
                    // Set only after Close() has succeeded, since a file that could not be
                    // finished does not count as converted.
                    o.ok = true;
                }
            }
        }
        outcomes.push_back(std::move(o));
    }
    return outcomes;
}

}  // namespace kov
