#pragma once
// The file a clip is written to: an MP4 container under a temporary name beside the final one,
// its video stream (copied or encoded pictures) and its sound (AAC, encoded on a thread of its
// own), the packets of both, and the move over the final name once complete. Every message
// names the file; a writer dropped before finish() leaves nothing behind.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "trip/aac_encoder.h"
#include "trip/clip_sound.h"
#include "trip/h264_stream.h"
#include "trip/mp4_writer.h"
#include "trip/output_file.h"

struct AVCodecContext;
struct AVPacket;

namespace kov {

class ClipWriter {
public:
    ClipWriter() = default;
    ~ClipWriter();
    ClipWriter(const ClipWriter&) = delete;
    ClipWriter& operator=(const ClipWriter&) = delete;

    bool open(const std::string& out, std::string* error);
    // The video stream, before start(): copied H.264 access units (with their avcC record) or
    // what an encoder gives.
    bool add_copied_video(int width, int height, int frame_rate, const std::vector<uint8_t>& avcc,
                          std::string* error);
    bool add_encoded_video(const AVCodecContext* encoder, std::string* error);
    // The sound stream, before start().
    bool add_sound(std::string* error);
    // Writes the header; the sound of [start_ms, end_ms) on the joined clock is encoded from here.
    bool start(int64_t start_ms, int64_t end_ms, std::string* error);

    // A picture's packet, its times in ms from the clip's start (the packet's data is taken).
    bool write_picture(AVPacket* packet, std::string* error);
    bool write_pictures(std::vector<AvPacketPtr>* packets, std::string* error);  // emptied
    // One sound chunk (8000 mu-law bytes) at `ms` on the joined clock, to the sound's thread.
    void add_sound_chunk(int64_t ms, const uint8_t* mulaw);
    // The sound the thread has encoded so far, into the file.
    bool write_sound(std::string* error);
    // The rest of the sound (silence up to the end) into the file.
    bool finish_sound(std::string* error);
    // The container's index written and the file moved over the final name.
    bool finish(std::string* error);

    bool has_sound() const { return sound_ != nullptr; }
    int64_t pictures() const { return pictures_; }
    // `why` with the file's name before it.
    std::string named(const std::string& why) const { return out_ + ": " + why; }

private:
    // The packets the sound's thread has so far (all of them when `last`), into the file.
    bool write_sound_packets(bool last, std::string* error);

    std::string out_;
    OutputFile output_;
    Mp4Writer mp4_;
    int video_stream_ = -1;
    AacEncoder aac_;
    int audio_stream_ = -1;
    std::unique_ptr<ClipSoundEncoder> sound_;  // after aac_: stopped before it goes
    std::vector<AvPacketPtr> sound_packets_;
    int64_t pictures_ = 0;
};

}  // namespace kov
