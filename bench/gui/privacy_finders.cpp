// The finders on real pictures and their speed, each line naming the finder it measured:
//   plates_<size>_<half>_recall     share of the inner part of every drawn plate (four styles,
//                                   80 to 160 px at 640x480, in proportion at 1280x1024) blurred,
//                                   over every picture; tuning and check halves of the
//                                   backgrounds (opencv-doc street pictures)
//   plates_<size>_<half>_rest       share of the rest of the picture blurred
//   find_blur_vs_overlay_<size>     finding (plates and faces, 4 threads) and the blurred export
//                                   / the overlay export of the same record (recorder detail),
//                                   same run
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

SynthOptions record_options(const test::MeasuredScene& m, int width, int height, int seconds, int fps) {
    SynthOptions o;
    o.width = width;
    o.height = height;
    o.seconds = seconds;
    o.fps = fps;
    o.gps = false;
    o.scene = m.scene;
    return o;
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
    std::string why;
    const std::string data = test::opencv_doc_data();

    DetectorOptions plates;
    plates.faces = false;
    plates.plates = true;
    {
        std::vector<std::unique_ptr<IDetector>> d;
        if (!make_detectors(plates, &d, &why)) return std::fprintf(stderr, "%s\n", why.c_str()), 1;
        std::printf("plate_finder: %s\n", finder_summary(d).c_str());
    }
    // Recall on both halves, 3 s at 10 pictures a second per scene.
    for (const auto [width, height] : {std::pair{640, 480}, std::pair{1280, 1024}}) {
        if (speed_only) break;
        for (const test::Half half : {test::Half::Tuning, test::Half::Check}) {
            test::BlurScore total;
            int variant = 0, n = 0;
            for (const std::string& bg_name : test::street_backgrounds(half)) {
                RgbPicture bg;
                if (!load_rgb_picture(data + "/" + bg_name, &bg, &why))
                    return std::fprintf(stderr, "%s (install opencv-doc)\n", why.c_str()), 1;
                for (test::PlateLook look : test::plate_looks()) {
                    const int w = (80 + (variant * 27) % 81) * width / 640;
                    const test::MeasuredScene m = test::plate_scene(bg, bg_name, look, w, width, height, variant++);
                    const std::string rec = (dir / ("p" + std::to_string(n++) + ".doz")).string();
                    if (!synthesize_record(rec, record_options(m, width, height, 3, 10), &why))
                        return std::fprintf(stderr, "%s\n", why.c_str()), 1;
                    ClipBlurRequest req;
                    req.files = {rec};
                    req.find = true;
                    req.stored = false;
                    req.detector = plates;
                    ClipBlur hidden;
                    if (!prepare_clip_blur(req, &hidden, &why)) return std::fprintf(stderr, "%s\n", why.c_str()), 1;
                    total.add(test::score_blur(hidden.records[0].get(), m, 30, width, height));
                }
            }
            const std::string key = "plates_" + std::to_string(width) + "x" + std::to_string(height) +
                                    (half == test::Half::Tuning ? "_tuning" : "_check");
            std::printf("%s_recall: %.3f\n", key.c_str(), total.recall());
            std::printf("%s_rest: %.4f\n", key.c_str(), total.false_share());
        }
    }

    // Speed: one plate record of SECONDS at 30 pictures a second per size. OpenCV's own
    // threads are off, so that finding uses the pool's 4 threads and no more.
    cv::setNumThreads(0);
    COverlayBurner burner;
    auto overlay = [&burner](uint8_t* const planes[3], const int strides[3], int w, int h,
                             const FrameInfo& frame) { burner.Burn(planes, strides, w, h, frame); };
    for (const auto [width, height] : {std::pair{640, 480}, std::pair{1280, 1024}}) {
        RgbPicture bg;
        if (!load_rgb_picture(data + "/leuvenA.jpg", &bg, &why)) return 1;
        const test::MeasuredScene m = test::plate_scene(bg, "leuvenA", test::PlateLook::Eu,
                                                        120 * width / 640, width, height, 0);
        const std::string rec = (dir / ("speed" + std::to_string(width) + ".doz")).string();
        // The recorder's own bitrates: decoding costs what it costs on real records.
        SynthOptions ro = record_options(m, width, height, seconds, 30);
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
        double t_overlay = 1e30, t_boxes = 1e30, t_find = 1e30, t_find_only = 1e30;
        ClipBlur found;
        for (int round = 0; round < 2; ++round) {
            auto t0 = SteadyClock::now();
            if (!export_once({})) return 1;
            t_overlay = std::min(t_overlay, seconds_since(t0));
            t0 = SteadyClock::now();
            if (!prepare_clip_blur(find, &found, &why)) return std::fprintf(stderr, "%s\n", why.c_str()), 1;
            t_find_only = std::min(t_find_only, seconds_since(t0));
            if (!export_once(found.painter())) return 1;
            t_find = std::min(t_find, seconds_since(t0));
            t0 = SteadyClock::now();
            if (!export_once(found.painter())) return 1;
            t_boxes = std::min(t_boxes, seconds_since(t0));
        }
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        std::printf("finders_%s: %s\n", size.c_str(), found.finders.c_str());
        std::printf("find_blur_vs_overlay_%s: %.3f\n", size.c_str(), t_find / t_overlay);
        std::printf("boxes_blur_vs_overlay_%s: %.3f\n", size.c_str(), t_boxes / t_overlay);
        std::printf("find_realtime_%s: %.2f\n", size.c_str(), double(seconds) / t_find_only);
        std::printf("overlay_export_s_%s: %.2f\n", size.c_str(), t_overlay);
    }
    fs::remove_all(dir);
    return 0;
}
