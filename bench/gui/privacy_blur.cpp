// The privacy blur on records made from opencv-doc's pictures (a face, a number plate) pasted
// on a background and moving across it, 640x480 at 30 pictures a second:
//   face_covered_found        share of pictures whose whole face (80 px and more) lies inside
//                             a blurred box, finding alone
//   face_covered_one_manual   the same after one manual box at the first picture missed
//   blurred_outside_face      share of the picture blurred where there is no face (averaged)
//   false_boxes_per_picture   boxes that do not touch the face, per picture
//   plate_covered_150         a manual box on the plate at one picture: share of the next 150
//                             pictures in which the whole plate stays inside the blur
//   blur_vs_overlay           export time of an overlay + blur clip (reviewed boxes) / the
//                             overlay clip of the same range, same run
//   find_blur_vs_overlay      the same with finding (--blur faces) included
//   realtime_4_threads        clip seconds / export seconds of the blurred clip with finding,
//                             OpenCV on 4 threads
// Usage: bench_privacy_blur [SECONDS] [--data DIR]
#include <QGuiApplication>

extern "C" {
#include <libavutil/log.h>
}

#include <opencv2/core/utility.hpp>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "features/export/overlay_burner.h"
#include "privacy/clip_blur.h"
#include "privacy/record_picture_source.h"
#include "tools/synth/record_synth.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using namespace kov;
using namespace kov::privacy;

bool contains(const Box& outer, const SceneBox& in) {
    return outer.x <= in.x && outer.y <= in.y && outer.x + outer.w >= in.x + in.w &&
           outer.y + outer.h >= in.y + in.h;
}

bool covered(const PictureBlur* blur, int64_t p, const SceneBox& truth) {
    if (!blur) return false;
    for (const Box& b : blur->hidden(p, 640, 480))
        if (contains(b, truth)) return true;
    return false;
}

double seconds_since(SteadyClock::time_point t0) {
    return std::chrono::duration<double>(SteadyClock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 10;
    std::string data = "/usr/share/doc/opencv-doc/examples/data";
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--data") && i + 1 < argc) data = argv[++i];
        else seconds = std::max(6, std::atoi(argv[i]));
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    av_log_set_level(AV_LOG_ERROR);
    const fs::path dir = fs::temp_directory_path() / ("kov_bench_privacy_" + std::to_string(getpid()));
    fs::create_directories(dir);
    setenv("KOV_DATA_DIR", (dir / "data").c_str(), 1);  // no reviewed tracks of the user's
    // The models as the build copied them beside the programs (bench/ is beside bin/).
    setenv("KOV_MODEL_DIR", (fs::canonical("/proc/self/exe").parent_path().parent_path() / "bin" / "models").c_str(), 0);
    std::string why;

    RgbPicture messi, plate_car;
    if (!load_rgb_picture(data + "/messi5.jpg", &messi, &why) ||
        !load_rgb_picture(data + "/licenseplate_motion.jpg", &plate_car, &why)) {
        std::fprintf(stderr, "%s (install opencv-doc)\n", why.c_str());
        return 1;
    }
    // Faces: the player's head over the car picture (no face in it).
    auto face_scene = std::make_shared<SynthScene>();
    face_scene->background = plate_car;
    face_scene->sprite = crop_picture(messi, 195, 65, 80, 80);
    face_scene->from = ScenePlace{20, 40, 170};
    face_scene->to = ScenePlace{420, 260, 200};
    const SceneBox face_part{30, 28, 38, 38};  // the face inside the part: 80 to 95 px
    // Plate: the car's plate over the football picture.
    auto plate_scene = std::make_shared<SynthScene>();
    plate_scene->background = messi;
    plate_scene->sprite = crop_picture(plate_car, 222, 218, 142, 82);
    plate_scene->from = ScenePlace{40, 320, 142};
    plate_scene->to = ScenePlace{440, 120, 120};
    const SceneBox plate_part{6, 7, 130, 67};

    SynthOptions o;
    o.seconds = seconds;
    o.gps = false;
    o.scene = face_scene;
    const std::string face_rec = (dir / "face.doz").string();
    const std::string plate_rec = (dir / "plate.doz").string();
    if (!synthesize_record(face_rec, o, &why)) return std::fprintf(stderr, "%s\n", why.c_str()), 1;
    o.scene = plate_scene;
    if (!synthesize_record(plate_rec, o, &why)) return std::fprintf(stderr, "%s\n", why.c_str()), 1;

    // Finding alone.
    ClipBlurRequest find;
    find.files = {face_rec};
    find.find = true;
    find.detector.faces = true;
    ClipBlur found;
    if (!prepare_clip_blur(find, &found, &why)) return std::fprintf(stderr, "%s\n", why.c_str()), 1;
    const int64_t n = int64_t(seconds) * 30;
    int64_t hit = 0, first_miss = -1, false_boxes = 0;
    double outside = 0;
    for (int64_t p = 0; p < n; ++p) {
        const SceneBox f = scene_part_box(*face_scene, face_part, p, n);
        if (covered(found.records[0].get(), p, f)) ++hit;
        else if (first_miss < 0) first_miss = p;
        if (!found.records[0]) continue;
        cv::Mat mask = cv::Mat::zeros(480, 640, CV_8U);
        for (const Box& b : found.records[0]->hidden(p, 640, 480)) {
            mask(cv::Rect(b.x, b.y, b.w, b.h)) = 255;
            const Box fb{f.x, f.y, f.w, f.h};
            if (overlap(b, fb) == 0) ++false_boxes;
        }
        mask(cv::Rect(f.x, f.y, f.w, f.h) & cv::Rect(0, 0, 640, 480)) = 0;
        outside += double(cv::countNonZero(mask)) / (640.0 * 480.0);
    }
    std::printf("finders: %s\n", found.finders.c_str());
    std::printf("face_covered_found: %.3f\n", double(hit) / double(n));

    // One manual box where finding missed first, followed both ways.
    ClipBlurRequest manual = find;
    manual.find = true;
    int64_t hit2 = hit;
    if (first_miss >= 0) {
        const SceneBox f = scene_part_box(*face_scene, face_part, first_miss, n);
        TrackSet given;
        given.record = face_rec;
        given.tracks = found.tracks[0].tracks;
        given.tracks.push_back({given.next_id(), TrackKind::Manual, true,
                                {{first_miss, Box{f.x - 4, f.y - 4, f.w + 8, f.h + 8}}}});
        manual.find = false;
        manual.given = {given};
        ClipBlur with_manual;
        if (!prepare_clip_blur(manual, &with_manual, &why)) return std::fprintf(stderr, "%s\n", why.c_str()), 1;
        hit2 = 0;
        for (int64_t p = 0; p < n; ++p)
            if (covered(with_manual.records[0].get(), p, scene_part_box(*face_scene, face_part, p, n))) ++hit2;
    }
    std::printf("face_covered_one_manual: %.3f\n", double(hit2) / double(n));
    std::printf("blurred_outside_face: %.4f\n", outside / double(n));
    std::printf("false_boxes_per_picture: %.3f\n", double(false_boxes) / double(n));

    // The plate: one manual box at picture 10, the next 150 pictures.
    {
        const int64_t at = 10;
        const SceneBox pb = scene_part_box(*plate_scene, plate_part, at, n);
        TrackSet given;
        given.record = plate_rec;
        given.tracks.push_back({1, TrackKind::Manual, true, {{at, Box{pb.x, pb.y, pb.w, pb.h}}}});
        ClipBlurRequest req;
        req.files = {plate_rec};
        req.given = {given};
        ClipBlur plate;
        if (!prepare_clip_blur(req, &plate, &why)) return std::fprintf(stderr, "%s\n", why.c_str()), 1;
        int64_t kept = 0;
        for (int64_t p = at + 1; p <= at + 150; ++p)
            if (covered(plate.records[0].get(), p, scene_part_box(*plate_scene, plate_part, p, n))) ++kept;
        std::printf("plate_covered_150: %.3f\n", double(kept) / 150.0);
    }

    // Export speed: overlay clip, overlay + reviewed boxes, overlay + finding.
    COverlayBurner burner;
    auto overlay = [&burner](uint8_t* const planes[3], const int strides[3], int w, int h,
                             const FrameInfo& frame) { burner.Burn(planes, strides, w, h, frame); };
    auto export_once = [&](const PicturePainter& before) {
        ClipRequest r;
        r.files = {face_rec};
        r.out = (dir / "clip.mp4").string();
        r.painter = overlay;
        r.before_painter = before;
        return export_clip(r).status == ClipResult::Done;
    };
    double t_overlay = 1e30, t_boxes = 1e30, t_find = 1e30;
    for (int round = 0; round < 3; ++round) {
        auto t0 = SteadyClock::now();
        if (!export_once({})) return 1;
        t_overlay = std::min(t_overlay, seconds_since(t0));
        t0 = SteadyClock::now();
        if (!export_once(found.painter())) return 1;
        t_boxes = std::min(t_boxes, seconds_since(t0));
    }
    cv::setNumThreads(4);
    {
        const auto t0 = SteadyClock::now();
        ClipBlur again;
        if (!prepare_clip_blur(find, &again, &why) || !export_once(again.painter())) return 1;
        t_find = seconds_since(t0);
    }
    std::printf("blur_vs_overlay: %.3f\n", t_boxes / t_overlay);
    std::printf("find_blur_vs_overlay: %.3f\n", t_find / t_overlay);
    std::printf("realtime_4_threads: %.3f\n", double(seconds) / t_find);
    std::printf("overlay_export_s: %.2f\n", t_overlay);
    fs::remove_all(dir);
    return 0;
}
