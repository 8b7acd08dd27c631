// The finders on real pictures and their speed, each line naming the finder it measured:
//   plates_<size>_<half>_recall     share of the inner part of every drawn plate (four styles,
//                                   80 to 160 px at 640x480, in proportion at 1280x1024) blurred,
//                                   over every picture; tuning and check halves of the
//                                   backgrounds (opencv-doc street pictures)
//   plates_<size>_<half>_rest       share of the rest of the picture blurred
//   faces_<sizes>_1280x1024_<half>_recall, _rest   the same for faces of 24-36 and 44-60 px
//                                   (the footballer of messi5.jpg for tuning, a player of
//                                   basketball1.png for checking)
//   plates_640x480_30fps_<half>_..., faces_24_60px_1280x1024_30fps_<half>_...   the same on
//                                   records of 30 pictures a second (the others are of 10)
//   faces_24_36px_640x480_<half>_...   small faces at 640x480 (the face model's rows run on
//                                   the picture reduced by a tenth there)
//   faces_close_100_180px_640x480_<half>_...   faces close by, too big for the face model's
//                                   rows: found in the whole picture reduced
//   find_blur_vs_overlay_<size>     finding (plates and faces, 4 threads) alongside the blurred
//                                   export / the overlay export of the same record (recorder
//                                   detail), same run
//   find_first_blur_vs_overlay_<size>  the same with the finding done first, then the export
//   boxes_blur_vs_overlay_<size>    the blurred export with the boxes already known / overlay
//   find_realtime_<size>            record seconds / seconds of finding alone, 4 threads
// Usage: bench_privacy_finders [SECONDS] [--speed]   (default 10: the speed records' length;
// --speed: the speed lines only)
#include <QGuiApplication>

extern "C" {
#include <libavutil/log.h>
}

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <opencv2/core/utility.hpp>

#include "features/export/overlay_burner.h"
#include "privacy/clip_blur.h"
#include "tests/privacy/street_scenes.h"
#include "tools/synth/record_synth.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using namespace kov;
using namespace kov::privacy;

double seconds_since(SteadyClock::time_point t0) {
    return std::chrono::duration<double>(SteadyClock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 10;
    bool speed_only = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--speed")) speed_only = true;
        else seconds = std::max(3, std::atoi(argv[i]));
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    av_log_set_level(AV_LOG_ERROR);
    const fs::path dir = fs::temp_directory_path() / ("kov_bench_finders_" + std::to_string(getpid()));
    fs::create_directories(dir);
    setenv("KOV_DATA_DIR", (dir / "data").c_str(), 1);
    // The models as the build copied them beside the programs (bench/ is beside bin/).
    setenv("KOV_MODEL_DIR", (fs::canonical("/proc/self/exe").parent_path().parent_path() / "bin" / "models").c_str(), 0);
    std::string why;
    const std::string data = test::opencv_doc_data();
    if (test::doc_picture("leuvenA.jpg").width == 0)
        return std::fprintf(stderr, "%s: opencv-doc's pictures are missing\n", data.c_str()), 1;

    DetectorOptions plates;
    plates.faces = false;
    plates.plates = true;
    {
        std::vector<std::unique_ptr<IDetector>> d;
        if (!make_detectors(plates, &d, &why)) return std::fprintf(stderr, "%s\n", why.c_str()), 1;
        std::printf("plate_finder: %s\n", finder_summary(d).c_str());
    }
    // Recall on both halves (records of 10 pictures a second, as the tests make them).
    auto line = [](const std::string& key, const test::Measured& m) {
        if (!m.error.empty()) return std::fprintf(stderr, "%s\n", m.error.c_str()), false;
        std::printf("%s_recall: %.3f\n", key.c_str(), m.score.recall());
        std::printf("%s_rest: %.4f\n", key.c_str(), m.score.false_share());
        return true;
    };
    DetectorOptions faces;
    {
        std::vector<std::unique_ptr<IDetector>> d;
        if (!make_detectors(faces, &d, &why)) return std::fprintf(stderr, "%s\n", why.c_str()), 1;
        std::printf("face_finder: %s\n", finder_summary(d).c_str());
    }
    for (const test::Half half : {test::Half::Tuning, test::Half::Check}) {
        if (speed_only) break;
        const std::string h = half == test::Half::Tuning ? "_tuning" : "_check";
        for (const auto& [width, height] : {std::pair{640, 480}, std::pair{1280, 1024}}) {
            const std::string key = "plates_" + std::to_string(width) + "x" + std::to_string(height) + h;
            if (!line(key, test::measure_blur(test::plate_scenes(half, width, height), plates, width,
                                              height, 3, 10, 0.95, dir.string())))
                return 1;
        }
        // At 30 pictures a second, as recorders record (the followers step every other picture).
        if (!line("plates_640x480_30fps" + h,
                  test::measure_blur(test::plate_scenes(half, 640, 480), plates, 640, 480, 3, 30,
                                     0.95, dir.string())) ||
            !line("faces_24_60px_1280x1024_30fps" + h,
                  test::measure_blur(test::face_scenes(half, {24, 36, 48, 60}, 1280, 1024), faces,
                                     1280, 1024, 2, 30, 0.90, dir.string())))
            return 1;
        if (!line("faces_24_36px_640x480" + h,
                  test::measure_blur(test::face_scenes(half, {24, 30, 36}, 640, 480), faces,
                                     640, 480, 2, 10, 0.90, dir.string())))
            return 1;
        if (!line("faces_close_100_180px_640x480" + h,
                  test::measure_blur(test::close_face_scenes(half, {100, 140, 180}, 640, 480), faces,
                                     640, 480, 2, 10, 0.95, dir.string())))
            return 1;
        if (!line("faces_24_36px_1280x1024" + h,
                  test::measure_blur(test::face_scenes(half, {24, 30, 36}, 1280, 1024), faces, 1280,
                                     1024, 2, 10, 0.90, dir.string())) ||
            !line("faces_44_60px_1280x1024" + h,
                  test::measure_blur(test::face_scenes(half, {44, 52, 60}, 1280, 1024), faces, 1280,
                                     1024, 2, 10, 0.95, dir.string())))
            return 1;
    }

    // Speed: one plate record of SECONDS at 30 pictures a second per size. OpenCV's own
    // threads are off, so that finding uses the pool's 4 threads and no more.
    cv::setNumThreads(0);
    COverlayBurner burner;
    auto overlay = [&burner](uint8_t* const planes[3], const int strides[3], int w, int h,
                             const FrameInfo& frame) { burner.Burn(planes, strides, w, h, frame); };
    for (const auto& [width, height] : {std::pair{640, 480}, std::pair{1280, 1024}}) {
        RgbPicture bg;
        if (!load_rgb_picture(data + "/leuvenA.jpg", &bg, &why)) return 1;
        const test::MeasuredScene m = test::plate_scene(bg, "leuvenA", test::PlateLook::Eu,
                                                        120 * width / 640, width, height, 0);
        const std::string rec = (dir / ("speed" + std::to_string(width) + ".doz")).string();
        // The recorder's own bitrates: decoding costs what it costs on real records.
        SynthOptions ro = test::scene_record_options(m, width, height, seconds, 30);
        ro.detail = kRecorderDetail;
        if (!synthesize_record(rec, ro, &why)) return std::fprintf(stderr, "%s\n", why.c_str()), 1;
        auto export_once = [&](const PicturePainter& before) {
            ClipRequest r;
            r.files = {rec};
            r.out = (dir / "clip.mp4").string();
            r.painter = overlay;
            r.before_painter = before;
            return export_clip(r).status == ClipResult::Done;
        };
        ClipBlurRequest find;
        find.files = {rec};
        find.find = true;
        find.stored = false;
        find.detector.faces = find.detector.plates = true;
        find.build.threads = 4;
        double t_overlay = 1e30, t_boxes = 1e30, t_find = 1e30, t_find_first = 1e30, t_find_only = 1e30;
        ClipBlur found;
        for (int round = 0; round < 3; ++round) {  // the fastest of three: the machine may be shared
            auto t0 = SteadyClock::now();
            if (!export_once({})) return 1;
            t_overlay = std::min(t_overlay, seconds_since(t0));
            t0 = SteadyClock::now();
            if (!prepare_clip_blur(find, &found, &why)) return std::fprintf(stderr, "%s\n", why.c_str()), 1;
            t_find_only = std::min(t_find_only, seconds_since(t0));
            if (!export_once(found.painter())) return 1;
            t_find_first = std::min(t_find_first, seconds_since(t0));
            t0 = SteadyClock::now();
            if (!export_once(found.painter())) return 1;
            t_boxes = std::min(t_boxes, seconds_since(t0));
            ClipBlurRequest alongside = find;
            alongside.alongside = true;
            ClipBlur streaming;
            t0 = SteadyClock::now();
            if (!prepare_clip_blur(alongside, &streaming, &why) || !export_once(streaming.painter()) ||
                !streaming.finish(&why))
                return std::fprintf(stderr, "%s\n", why.c_str()), 1;
            t_find = std::min(t_find, seconds_since(t0));
        }
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        std::printf("finders_%s: %s\n", size.c_str(), found.finders.c_str());
        std::printf("find_blur_vs_overlay_%s: %.3f\n", size.c_str(), t_find / t_overlay);
        std::printf("find_first_blur_vs_overlay_%s: %.3f\n", size.c_str(), t_find_first / t_overlay);
        std::printf("boxes_blur_vs_overlay_%s: %.3f\n", size.c_str(), t_boxes / t_overlay);
        std::printf("find_realtime_%s: %.2f\n", size.c_str(), double(seconds) / t_find_only);
        std::printf("overlay_export_s_%s: %.2f\n", size.c_str(), t_overlay);
    }
    fs::remove_all(dir);
    return 0;
}
