#pragma once
// Records made from opencv-doc's pictures for measuring the blur: number plates drawn in
// several styles (EU with its blue band, US, Korean two-line, yellow) or faces, pasted on
// street pictures and moving across them (partly leaving the picture, some slightly rotated or
// blurred), and what share of each plate's or face's inner part the blur covers. Half of the
// backgrounds and faces are for tuning; the other half only check.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "privacy/clip_blur.h"
#include "tools/synth/record_synth.h"
#include "tools/synth/synth_scene.h"

namespace kov::test {

inline const char* opencv_doc_data() { return "/usr/share/doc/opencv-doc/examples/data"; }

enum class Half { Tuning, Check };

// Street pictures without plates of their own.
inline std::vector<std::string> street_backgrounds(Half half) {
    if (half == Half::Tuning) return {"leuvenA.jpg", "building.jpg"};
    return {"home.jpg", "leuvenB.jpg"};
}

enum class PlateLook { Eu, Us, Korean, Yellow };
inline const char* plate_look_name(PlateLook l) {
    switch (l) {
    case PlateLook::Eu: return "eu";
    case PlateLook::Us: return "us";
    case PlateLook::Korean: return "korean";
    case PlateLook::Yellow: return "yellow";
    }
    return "";
}
inline std::vector<PlateLook> plate_looks() {
    return {PlateLook::Eu, PlateLook::Us, PlateLook::Korean, PlateLook::Yellow};
}

inline RgbPicture rgb_picture(const cv::Mat& m) {
    RgbPicture p;
    p.width = m.cols;
    p.height = m.rows;
    p.rgb.assign(m.data, m.data + size_t(m.total()) * 3);
    return p;
}

// An opencv-doc picture (JPEG or PNG, grey ones made RGB); empty when missing.
inline RgbPicture doc_picture(const std::string& name) {
    cv::Mat bgr = cv::imread(std::string(opencv_doc_data()) + "/" + name, cv::IMREAD_COLOR);
    if (bgr.empty()) return {};
    cv::cvtColor(bgr, bgr, cv::COLOR_BGR2RGB);
    return rgb_picture(bgr);
}

// A plate of the style at 4 px a millimetre-ish, on a strip of dark bumper, rotated by
// `degrees` and smeared sideways by `smear` pixels. *plate gets where the plate lies in it.
inline RgbPicture draw_plate(PlateLook look, double degrees, int smear, SceneBox* plate) {
    const bool tall = look == PlateLook::Us || look == PlateLook::Korean;
    const int pw = tall ? 300 : 480, ph = tall ? 150 : 104;
    const cv::Scalar ground = look == PlateLook::Yellow ? cv::Scalar(250, 205, 20)   // RGB
                                                        : cv::Scalar(240, 240, 236);
    const cv::Scalar ink = look == PlateLook::Us ? cv::Scalar(20, 30, 110) : cv::Scalar(15, 15, 15);
    cv::Mat p(ph, pw, CV_8UC3, ground);
    cv::rectangle(p, cv::Rect(0, 0, pw, ph), cv::Scalar(30, 30, 30), 4);
    const int font = cv::FONT_HERSHEY_DUPLEX;
    switch (look) {
    case PlateLook::Eu:
        cv::rectangle(p, cv::Rect(4, 4, 44, ph - 8), cv::Scalar(20, 50, 170), cv::FILLED);
        cv::putText(p, "D", cv::Point(12, ph - 16), font, 1.0, cv::Scalar(240, 240, 240), 2);
        cv::putText(p, "B-MK 4821", cv::Point(62, ph - 22), font, 2.3, ink, 5);
        break;
    case PlateLook::Yellow:
        cv::putText(p, "KX65 RTE", cv::Point(26, ph - 22), font, 2.4, ink, 5);
        break;
    case PlateLook::Us:
        cv::putText(p, "California", cv::Point(80, 34), cv::FONT_HERSHEY_SCRIPT_SIMPLEX, 1.0,
                    cv::Scalar(170, 30, 30), 2);
        cv::putText(p, "7TRK152", cv::Point(24, ph - 28), font, 1.8, ink, 5);
        break;
    case PlateLook::Korean:
        cv::putText(p, "SEOUL 32", cv::Point(70, 56), font, 1.4, ink, 3);
        cv::putText(p, "GA 5067", cv::Point(24, ph - 20), font, 1.8, ink, 5);
        break;
    }
    // The bumper around it, then the turn and the smear.
    const int pad = ph / 2;
    cv::Mat car(ph + 2 * pad, pw + 2 * pad, CV_8UC3, cv::Scalar(45, 48, 55));
    p.copyTo(car(cv::Rect(pad, pad, pw, ph)));
    if (degrees != 0) {
        const cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(car.cols / 2.f, car.rows / 2.f), degrees, 1.0);
        cv::warpAffine(car, car, m, car.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    }
    if (smear > 1) cv::blur(car, car, cv::Size(smear, 1));
    // The turned plate's box (its corners' extent).
    const double rad = degrees * M_PI / 180.0;
    const int ew = int(std::abs(pw * std::cos(rad)) + std::abs(ph * std::sin(rad)));
    const int eh = int(std::abs(pw * std::sin(rad)) + std::abs(ph * std::cos(rad)));
    *plate = SceneBox{car.cols / 2 - ew / 2, car.rows / 2 - eh / 2, ew, eh};
    return rgb_picture(car);
}

// One record's scene and where the thing to hide lies in the pasted picture.
struct MeasuredScene {
    std::string name;
    std::shared_ptr<SynthScene> scene;
    SceneBox part;  // in the pasted picture's pixels
};

// A plate moving across the background: entering from the left edge, `width` pixels wide
// (the plate itself) growing by a quarter, at a `width` x `height` record.
// A record of the scene at this size, rate and length, without GPS.
inline SynthOptions scene_record_options(const MeasuredScene& m, int width, int height, int seconds, int fps) {
    SynthOptions o;
    o.width = width;
    o.height = height;
    o.seconds = seconds;
    o.fps = fps;
    o.gps = false;
    o.scene = m.scene;
    return o;
}

inline MeasuredScene plate_scene(const RgbPicture& background, const std::string& bg_name,
                                 PlateLook look, int plate_width, int width, int height,
                                 int variant) {
    const double degrees = variant % 3 == 1 ? 4.0 : variant % 3 == 2 ? -3.0 : 0.0;
    const int smear = variant % 2 ? 7 : 0;
    MeasuredScene m;
    m.name = bg_name + "/" + plate_look_name(look) + "/" + std::to_string(plate_width) + "px";
    m.scene = std::make_shared<SynthScene>();
    m.scene->background = background;
    m.scene->sprite = draw_plate(look, degrees, smear, &m.part);
    const double k = double(m.scene->sprite.width) / m.part.w;  // sprite width per plate width
    const int from_w = int(plate_width * k), to_w = int(plate_width * 1.25 * k);
    // A third of the plate outside the left edge at the start, then across to the middle.
    const int plate_left = int(std::lround(double(m.part.x) * from_w / m.scene->sprite.width));
    m.scene->from = ScenePlace{-plate_width / 3 - plate_left,
                               height / 2 + (variant % 2 ? -height / 8 : height / 10), from_w};
    m.scene->to = ScenePlace{width / 2, height / 2 + height / 8, to_w};
    return m;
}

// A face moving across a background, `face` pixels wide growing to 1.25 times.
inline MeasuredScene face_scene(const RgbPicture& background, const RgbPicture& head,
                                const SceneBox& face_in_head, const std::string& name,
                                int face, int width, int height) {
    MeasuredScene m;
    m.name = name + "/" + std::to_string(face) + "px";
    m.scene = std::make_shared<SynthScene>();
    m.scene->background = background;
    m.scene->sprite = head;
    m.part = face_in_head;
    const double k = double(head.width) / face_in_head.w;
    // A person walking along the pavement: a fifth of the picture in a record.
    m.scene->from = ScenePlace{width / 8 + face * 3, height / 3 + face, int(face * k)};
    m.scene->to = ScenePlace{width / 8 + face * 3 + width / 5, height / 3 + face + height / 12,
                             int(face * 1.25 * k)};
    return m;
}

// A head from opencv-doc's pictures and where its face lies in it: the footballer of
// messi5.jpg for tuning, the player on the left of basketball1.png for checking.
struct Head {
    const char* file;
    SceneBox crop;  // in the file
    SceneBox face;  // in the crop
};
inline Head face_head(Half half) {
    if (half == Half::Tuning) return {"messi5.jpg", {195, 65, 80, 80}, {28, 30, 36, 36}};
    return {"basketball1.png", {40, 70, 92, 92}, {30, 31, 32, 32}};
}
inline std::vector<int> face_sizes() { return {24, 30, 36, 44, 52, 60}; }

// Sums over the pictures of records: the inner part of each plate or face (its box shrunk
// by a tenth on every side, within the picture) covered by blur, and the blur outside the
// thing's whole box against the rest of the picture.
struct BlurScore {
    double inner = 0, inner_covered = 0;
    double rest = 0, rest_blurred = 0;
    double recall() const { return inner > 0 ? inner_covered / inner : 0; }
    double false_share() const { return rest > 0 ? rest_blurred / rest : 0; }
    void add(const BlurScore& o) {
        inner += o.inner;
        inner_covered += o.inner_covered;
        rest += o.rest;
        rest_blurred += o.rest_blurred;
    }
};

inline BlurScore score_blur(const privacy::PictureBlur* blur, const MeasuredScene& m,
                            int64_t pictures, int width, int height) {
    BlurScore s;
    cv::Mat hidden(height, width, CV_8UC1);
    for (int64_t p = 0; p < pictures; ++p) {
        hidden.setTo(0);
        if (blur)
            for (const privacy::Box& b : blur->hidden(p, width, height))
                hidden(cv::Rect(b.x, b.y, b.w, b.h)).setTo(1);
        const SceneBox t = scene_part_box(*m.scene, m.part, p, pictures);
        const cv::Rect picture(0, 0, width, height);
        const cv::Rect whole = cv::Rect(t.x, t.y, t.w, t.h) & picture;
        const cv::Rect inner = cv::Rect(t.x + t.w / 10, t.y + t.h / 10, t.w - t.w / 5, t.h - t.h / 5) & picture;
        const double blurred = cv::countNonZero(hidden);
        if (inner.area() > 0) {
            s.inner += inner.area();
            s.inner_covered += cv::countNonZero(hidden(inner));
        }
        const double in_whole = whole.area() > 0 ? cv::countNonZero(hidden(whole)) : 0;
        s.rest += double(width) * height - whole.area();
        s.rest_blurred += blurred - in_whole;
    }
    return s;
}

// The plate scenes of a half: each background with each style, 80 to 160 pixels wide at
// 640 x 480 (in proportion at other sizes), turned or smeared by turns.
inline std::vector<MeasuredScene> plate_scenes(Half half, int width, int height) {
    std::vector<MeasuredScene> out;
    int variant = 0;
    for (const std::string& bg_name : street_backgrounds(half)) {
        const RgbPicture bg = doc_picture(bg_name);
        for (PlateLook look : plate_looks()) {
            const int plate = (80 + (variant * 27) % 81) * width / 640;
            out.push_back(plate_scene(bg, bg_name, look, plate, width, height, variant));
            ++variant;
        }
    }
    return out;
}

// The face scenes of a half: its head at each size on each background.
inline std::vector<MeasuredScene> face_scenes(Half half, const std::vector<int>& sizes, int width,
                                              int height) {
    std::vector<MeasuredScene> out;
    const Head h = face_head(half);
    const RgbPicture head = crop_picture(doc_picture(h.file), h.crop.x, h.crop.y, h.crop.w, h.crop.h);
    for (const std::string& bg_name : street_backgrounds(half)) {
        const RgbPicture bg = doc_picture(bg_name);
        for (int size : sizes)
            out.push_back(face_scene(bg, head, h.face, bg_name + "/" + h.file, size, width, height));
    }
    return out;
}

// Faces of `sizes` pixels close by (someone crossing just ahead), one record per background
// and size: the face moves from left of the middle to right of it, growing by a quarter.
inline std::vector<MeasuredScene> close_face_scenes(Half half, const std::vector<int>& sizes,
                                                    int width, int height) {
    std::vector<MeasuredScene> out;
    const Head h = face_head(half);
    const RgbPicture head = crop_picture(doc_picture(h.file), h.crop.x, h.crop.y, h.crop.w, h.crop.h);
    for (const std::string& bg_name : street_backgrounds(half)) {
        const RgbPicture bg = doc_picture(bg_name);
        for (int face : sizes) {
            MeasuredScene m = face_scene(bg, head, h.face, bg_name + "/" + h.file, face, width, height);
            // The head placed so that its face's centre is at (cx, cy).
            auto place = [&](double cx, double cy, int size) {
                const double k = double(size) / h.face.w;  // picture pixels per head pixel
                return ScenePlace{int(cx - (h.face.x + h.face.w / 2.0) * k),
                                  int(cy - (h.face.y + h.face.h / 2.0) * k), int(h.crop.w * k)};
            };
            m.scene->from = place(width * 0.35, height * 0.45, face);
            m.scene->to = place(width * 0.6, height * 0.5, face * 5 / 4);
            out.push_back(m);
        }
    }
    return out;
}

struct Measured {
    BlurScore score;
    std::string finders;
    std::vector<std::string> below;  // scenes whose recall is below `aim`, with it
    std::string error;               // empty when every record was made and blurred
};

// Writes each scene as a record of `seconds` at `fps` with the recorder's fine noise (or
// `detail`) into `dir`, finds as `kovtool clip --blur` does (alongside the export, here with
// no export) and sums the scores.
inline Measured measure_blur(const std::vector<MeasuredScene>& scenes,
                             const privacy::DetectorOptions& det, int width, int height,
                             int seconds, int fps, double aim, const std::string& dir,
                             int detail = kRecorderDetail) {
    Measured out;
    std::vector<std::unique_ptr<privacy::IDetector>> probe;
    if (!privacy::make_detectors(det, &probe, &out.error)) return out;
    out.finders = privacy::finder_summary(probe);
    int n = 0;
    for (const MeasuredScene& m : scenes) {
        if (m.scene->background.width == 0 || m.scene->sprite.width == 0) {
            out.error = m.name + ": a picture of opencv-doc is missing";
            return out;
        }
        SynthOptions o = scene_record_options(m, width, height, seconds, fps);
        o.audio = false;
        o.detail = detail;  // noise the finders must not take for faces or plates
        const std::string rec = dir + "/r" + std::to_string(n++) + ".doz";
        if (!synthesize_record(rec, o, &out.error)) return out;
        privacy::ClipBlurRequest req;
        req.files = {rec};
        req.find = true;
        req.stored = false;
        req.detector = det;
        req.alongside = true;  // as kovtool clip --blur finds: alongside the export
        privacy::ClipBlur hidden;
        if (!privacy::prepare_clip_blur(req, &hidden, &out.error) || !hidden.finish(&out.error)) return out;
        const BlurScore s = score_blur(hidden.records[0].get(), m, int64_t(seconds) * fps, width, height);
        if (s.recall() < aim) out.below.push_back(m.name + " " + std::to_string(s.recall()));
        out.score.add(s);
    }
    return out;
}

}  // namespace kov::test
