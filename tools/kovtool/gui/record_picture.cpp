/*
 * Finds one picture of a record by its index, decodes it and draws it into a video window, for
 * commands that need a picture without playing the record. show_record_picture prepares the window
 * and hands over to render_record_picture, which collects the samples since the last key frame,
 * decodes them in order and renders the final one. The caller needs a Qt application before it
 * creates the window, which make_widget_app provides. Failures come back as false with a reason in
 * *error.
 */
#include "tools/kovtool/gui/record_picture.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "engine/ffmpeg_wrapper.h"
#include "engine/file_io.h"
#include "engine/record_format.h"
#include "engine/record_scan.h"
#include "tools/kovtool/gui/qt_app.h"
#include "tools/kovtool/json.h"
#include "ui/widgets/video_wnd.h"

namespace kovtool {

std::unique_ptr<QApplication> make_widget_app() {
    if (QCoreApplication::instance()) return nullptr;
    // Qt reads this variable while the application is constructed, so it has to be set before
    // make_app. A platform the user has chosen is left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return make_app<QApplication>();
}

// Builds the value digit by digit: "42" gives 4, then 4 * 10 + 2 = 42. Signs, blanks and empty
// text are refused, and *out is written only on success.
bool parse_index(const std::string& text, long* out) {
    // Twelve digits reach at most 999999999999, so the sum below cannot overflow a 64-bit long.
    if (text.empty() || text.size() > 12) return false;
    long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    *out = v;
    return true;
}

bool render_record_picture(const std::string& path, long index, kov::CVideoWnd& wnd,
                           std::string* error) {
    kov::FileIO file;
    if (!file.open(path)) {
        *error = "cannot open the record file";
        return false;
    }
    // The samples from the last key frame at or before the picture up to the picture.
    std::vector<std::unique_ptr<kov::MediaSample>> run;
    {
        long n = 0;
        for_each_video_sample(file, [&](std::unique_ptr<kov::MediaSample> sample) {
            // A key frame decodes without the pictures before it, so what was collected earlier
            // can be dropped.
            if (sample->key_frame) run.clear();
            run.push_back(std::move(sample));
            // Returning false stops the walk at the wanted sample, with n already one past it. For
            // index 2 the walk ends with n = 3; a record of two pictures leaves n = 2, which the
            // check below reports.
            return n++ != index;
        });
        if (n <= index) {
            *error = "the record has " + std::to_string(n) + " pictures";
            return false;
        }
    }
    kov::CFFMpegWrapper codec;
    {
        // The lock is held for opening and closing the codec but not for the decoding between
        // them.
        std::lock_guard<std::mutex> g(kov::codec_lock());
        if (!codec.open_codec(true)) {
            *error = "cannot open the H.264 decoder";
            return false;
        }
    }
    bool shown = false;
    std::vector<uint8_t> input;
    for (size_t i = 0; i < run.size(); ++i) {
        const kov::MediaSample& s = *run[i];
        // The payload is followed by 64 zero bytes, because FFmpeg's bitstream readers may read
        // past the end of the data.
        input.assign(s.payload_size + 64, 0);
        std::memcpy(input.data(), s.payload.data(), s.payload_size);
        kov::DecodeCall call;
        call.data = input.data();
        call.size = int32_t(s.payload_size);
        // Earlier samples are decoded only to build the reference pictures the last one depends
        // on. Only the last is rendered, and if it yields no picture, shown stays false.
        if (!codec.decode_frame(&call) || !call.got_picture || i + 1 != run.size()) continue;
        const uint8_t* planes[3] = {call.planes[0], call.planes[1], call.planes[2]};
        kov::FrameInfo info;
        info.planes = planes;
        info.width = call.width;
        info.height = call.height;
        info.luma_stride = call.strides[0];
        info.chroma_stride = call.strides[1];
        info.channel = s.channel;
        info.picture_count = 1;
        info.date_time = s.date_time;
        info.time_offset = s.time_offset;
        info.extra_hour = s.extra_hour;
        info.frame_rate = s.frame_rate;
        info.chunk_position = s.chunk_position;
        info.info_position = s.info_position;
        info.timestamp = s.timestamp;
        info.gsensor_x = s.gsensor_x;
        info.gsensor_y = s.gsensor_y;
        info.gsensor_z = s.gsensor_z;
        info.speed = s.speed;
        info.latitude = s.latitude;
        info.longitude = s.longitude;
        info.status = s.status;
        // The window lock is held while RenderFrame draws. info points at the local planes array,
        // so the call must happen within this iteration.
        std::lock_guard<std::mutex> g(wnd.WindowLock());
        kov::CVideoWnd::RenderFrame(&wnd, &info, 0);
        shown = true;
    }
    {
        std::lock_guard<std::mutex> g(kov::codec_lock());
        codec.close_codec();
    }
    if (!shown) *error = "the picture cannot be decoded";
    return shown;
}

bool show_record_picture(const std::string& path, long index, kov::CVideoWnd& wnd,
                         std::string* error) {
    wnd.resize(640, 480);
    // The window is sized and opened first, as render_record_picture expects an opened 640 x 480
    // window.
    wnd.Open(0, nullptr);
    return render_record_picture(path, index, wnd, error);
}

}  // namespace kovtool
