#include "trip/mp4_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

#include <cstring>

#include "platform/version.h"
#include "trip/h264_stream.h"

namespace kov {

Mp4Writer::~Mp4Writer() {
    if (!ctx_) return;
    // After a successful finish() pb is already null, so the file is not closed twice.
    if (ctx_->pb) avio_closep(&ctx_->pb);
    avformat_free_context(ctx_);
}

bool Mp4Writer::open(const std::string& path, std::string* error) {
    path_ = path;
    if (int err = avformat_alloc_output_context2(&ctx_, nullptr, "mp4", path.c_str()); err < 0) {
        if (error) *error = "cannot make an MP4 file: " + av_error_text(err);
        return false;
    }
    if (int err = avio_open(&ctx_->pb, path.c_str(), AVIO_FLAG_WRITE); err < 0) {
        if (error) *error = "cannot open the file: " + av_error_text(err);
        return false;
    }
    return true;
}

int Mp4Writer::add_copied_h264(int width, int height, int frame_rate,
                               const std::vector<uint8_t>& avcc, std::string* error) {
    AVStream* st = avformat_new_stream(ctx_, nullptr);
    if (!st) {
        if (error) *error = "out of memory";
        return -1;
    }
    AVCodecParameters* par = st->codecpar;
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = AV_CODEC_ID_H264;
    par->width = width;
    par->height = height;
    par->format = AV_PIX_FMT_YUV420P;
    // The stream owns this buffer and frees it with the context, so it must come from FFmpeg's
    // allocator; the zeroed padding is what FFmpeg's parsers require behind extradata.
    par->extradata =
        static_cast<uint8_t*>(av_mallocz(avcc.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!par->extradata) {
        if (error) *error = "out of memory";
        return -1;
    }
    std::memcpy(par->extradata, avcc.data(), avcc.size());
    par->extradata_size = int(avcc.size());
    // Only a request: avformat_write_header may replace it.
    st->time_base = AVRational{1, 1000};
    if (frame_rate > 0) st->avg_frame_rate = AVRational{frame_rate, 1};
    return st->index;
}

int Mp4Writer::add_encoded(const AVCodecContext* encoder, std::string* error) {
    AVStream* st = avformat_new_stream(ctx_, nullptr);
    // Copies the encoder's extradata as well, so the encoder must already be open.
    if (!st || avcodec_parameters_from_context(st->codecpar, encoder) < 0) {
        if (error) *error = "out of memory";
        return -1;
    }
    st->time_base = encoder->time_base;
    if (encoder->framerate.num > 0) st->avg_frame_rate = encoder->framerate;
    return st->index;
}

bool Mp4Writer::start(std::string* error) {
    // The tags are written as they are set (the iTunes-style list would name libavformat as
    // the encoder whatever is set).
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "use_metadata_tags", 0);
    const int err = avformat_write_header(ctx_, &options);
    av_dict_free(&options);
    if (err < 0) {
        if (error) *error = "cannot write the MP4 header: " + av_error_text(err);
        return false;
    }
    // The file names the program that made it. The header sets libavformat's own name; the
    // tags go into the index written at the end, so the program's name set now is the one kept.
    av_dict_set(&ctx_->metadata, "encoder",
                (std::string(kProgramName) + " " + kProgramVersion).c_str(), 0);
    started_ = true;
    return true;
}

bool Mp4Writer::write(AVPacket* packet, int stream, int time_base_den, std::string* error) {
    packet->stream_index = stream;
    // Uses the stream's time base as it stands after the header. If the muxer settled on 1/16000,
    // a pts of 40 ms becomes 640.
    av_packet_rescale_ts(packet, AVRational{1, time_base_den}, ctx_->streams[stream]->time_base);
    // Takes over the packet's reference and may hold it back to order the streams by dts, so the
    // packet is blank for the caller afterwards.
    if (int err = av_interleaved_write_frame(ctx_, packet); err < 0) {
        if (error) *error = "cannot write the file: " + av_error_text(err);
        return false;
    }
    return true;
}

bool Mp4Writer::finish(std::string* error) {
    // Writes out packets still held for interleaving, then the index without which the file cannot
    // be played.
    if (int err = av_write_trailer(ctx_); err < 0) {
        if (error) *error = "cannot finish the MP4 file: " + av_error_text(err);
        return false;
    }
    // Closed here and not left to the destructor, since buffered data may fail to reach the file
    // only now and the caller must hear of it.
    if (int err = avio_closep(&ctx_->pb); err < 0) {
        if (error) *error = "cannot write the file: " + av_error_text(err);
        return false;
    }
    return true;
}

}  // namespace kov
