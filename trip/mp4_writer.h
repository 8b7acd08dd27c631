#pragma once
// An MP4 file through libavformat: one H.264 stream (copied or encoded) and one AAC stream.
#include <cstdint>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVPacket;
struct AVStream;

namespace kov {

class Mp4Writer {
public:
    Mp4Writer() = default;
    ~Mp4Writer();  // closes the file (without its index when finish() was not reached)
    Mp4Writer(const Mp4Writer&) = delete;
    Mp4Writer& operator=(const Mp4Writer&) = delete;

    bool open(const std::string& path, std::string* error);
    // A stream for copied H.264 access units, in MP4 form (length-prefixed NAL units) with
    // their avcC record.
    // Returns the stream index or -1.
    int add_copied_h264(int width, int height, int frame_rate,
                        const std::vector<uint8_t>& avcc, std::string* error);
    // A stream for what `encoder` gives.
    int add_encoded(const AVCodecContext* encoder, std::string* error);
    bool start(std::string* error);
    // pts/dts/duration of `packet` in `time_base_den` units a second (1000 for ms); takes the
    // packet's data.
    bool write(AVPacket* packet, int stream, int time_base_den, std::string* error);
    bool finish(std::string* error);

private:
    AVFormatContext* ctx_ = nullptr;
    std::string path_;
    bool started_ = false;
};

}  // namespace kov
