#include "trip/clip_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace kov {

ClipWriter::~ClipWriter() = default;

bool ClipWriter::open(const std::string& out, std::string* error) {
    out_ = out;
    std::string why;
    if (!output_.create(out, &why)) {
        *error = why;
        return false;
    }
    if (!mp4_.open(output_.temp_path(), &why)) {
        *error = named(why);
        return false;
    }
    return true;
}

bool ClipWriter::add_copied_video(int width, int height, int frame_rate,
                                  const std::vector<uint8_t>& avcc, std::string* error) {
    video_stream_ = mp4_.add_copied_h264(width, height, frame_rate, avcc, error);
    return video_stream_ >= 0;
}

bool ClipWriter::add_encoded_video(const AVCodecContext* encoder, std::string* error) {
    video_stream_ = mp4_.add_encoded(encoder, error);
    return video_stream_ >= 0;
}

bool ClipWriter::add_sound(std::string* error) {
    if (!aac_.open(true, error)) return false;
    audio_stream_ = mp4_.add_encoded(aac_.context(), error);
    return audio_stream_ >= 0;
}

bool ClipWriter::start(int64_t start_ms, int64_t end_ms, std::string* error) {
    std::string why;
    if (!mp4_.start(&why)) {
        *error = named(why);
        return false;
    }
    if (audio_stream_ >= 0) sound_ = std::make_unique<ClipSoundEncoder>(aac_, start_ms, end_ms);
    return true;
}

bool ClipWriter::write_picture(AVPacket* packet, std::string* error) {
    std::string why;
    if (!mp4_.write(packet, video_stream_, 1000, &why)) {
        *error = named(why);
        return false;
    }
    ++pictures_;
    return true;
}

bool ClipWriter::write_pictures(std::vector<AvPacketPtr>* packets, std::string* error) {
    for (auto& p : *packets)
        if (!write_picture(p.get(), error)) return false;
    packets->clear();
    return true;
}

void ClipWriter::add_sound_chunk(int64_t ms, const uint8_t* mulaw) { sound_->add(ms, mulaw); }

bool ClipWriter::write_sound(std::string* error) { return write_sound_packets(false, error); }

bool ClipWriter::finish_sound(std::string* error) { return write_sound_packets(true, error); }

bool ClipWriter::write_sound_packets(bool last, std::string* error) {
    if (!sound_) return true;
    std::string why;
    const bool ok =
        last ? sound_->finish(&sound_packets_, &why) : sound_->take(&sound_packets_, &why);
    if (!ok) {
        *error = named(why);
        return false;
    }
    for (auto& p : sound_packets_)
        if (!mp4_.write(p.get(), audio_stream_, AacEncoder::kSampleRate, &why)) {
            *error = named(why);
            return false;
        }
    sound_packets_.clear();
    return true;
}

bool ClipWriter::finish(std::string* error) {
    std::string why;
    if (!mp4_.finish(&why)) {
        *error = named(why);
        return false;
    }
    if (!output_.commit(&why)) {
        *error = why;
        return false;
    }
    return true;
}

}  // namespace kov
