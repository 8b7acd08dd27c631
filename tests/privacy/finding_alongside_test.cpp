// Finding alongside the export: every picture is blurred with the very boxes that finding the
// whole record first gives it, whatever the frame rate; the records of a clip are found in
// turn, each at its own rate; a finding that is stopped or cannot settle a picture leaves
// nothing of it unblurred and says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "privacy/clip_blur.h"
#include "privacy/detection_pool.h"
#include "privacy/finding_blur.h"
#include "tests/privacy/street_scenes.h"
#include "tests/support/fixtures.h"

namespace kov::privacy {
namespace {

// A plate on a street picture (faces and plates looked for) as a record of 3 s at `fps`.
std::string street_record(const test::TempDir& dir, int fps) {
    const RgbPicture bg = test::doc_picture("leuvenA.jpg");
    const test::MeasuredScene m = test::plate_scene(bg, "leuvenA", test::PlateLook::Eu, 120, 640, 480, 1);
    SynthOptions o;
    o.seconds = 3;
    o.fps = fps;
    o.gps = false;
    o.audio = false;
    o.scene = m.scene;
    o.detail = kRecorderDetail;
    return test::make_record(dir, o, "street" + std::to_string(fps) + ".doz");
}

DetectorOptions faces_and_plates() {
    setenv("KOV_MODEL_DIR", KOV_BIN_DIR "/models", 0);
    DetectorOptions d;
    d.faces = d.plates = true;
    return d;
}

std::unique_ptr<RecordPictureSource> open_source(const std::string& rec) {
    auto s = std::make_unique<RecordPictureSource>();
    std::string why;
    EXPECT_TRUE(s->open(rec, &why)) << why;
    return s;
}

TEST(FindingAlongside, EveryPictureGetsTheBoxesOfFindingFirstAndTheSameTracks) {
    if (test::doc_picture("leuvenA.jpg").width == 0) GTEST_SKIP() << "opencv-doc's pictures are not installed";
    test::TempDir dir;
    for (const int fps : {30, 10}) {
        SCOPED_TRACE(fps);
        const std::string rec = street_record(dir, fps);
        BuildOptions build;
        build.detect_every = finds_every(1000.0 / fps);
        build.follow_every = follows_every(1000.0 / fps);  // every other picture at 30
        std::string why;
        std::vector<DetectorSet> sets;
        ASSERT_TRUE(make_detector_sets(faces_and_plates(), 4, &sets, &why)) << why;
        auto first = open_source(rec);
        const int64_t n = first->count();
        const std::vector<Track> tracks = find_tracks(*first, 0, n, std::move(sets), build, nullptr, {}, &why);
        ASSERT_FALSE(tracks.empty());
        EXPECT_TRUE(std::any_of(tracks.begin(), tracks.end(), [](const Track& t) { return t.kind == TrackKind::Plate; }));
        const BoxesByPicture expected = boxes_by_picture(tracks);
        {
            // One thread finds the very same tracks (plates looked for on every other find).
            std::vector<DetectorSet> one;
            ASSERT_TRUE(make_detector_sets(faces_and_plates(), 1, &one, &why)) << why;
            auto source = open_source(rec);
            EXPECT_EQ(find_tracks(*source, 0, n, std::move(one), build, nullptr, {}, &why), tracks);
        }

        ASSERT_TRUE(make_detector_sets(faces_and_plates(), 4, &sets, &why)) << why;
        auto alongside = std::make_shared<FindingBlur>(open_source(rec), 0, n, build, BlurOptions{}, nullptr);
        FindingRunner runner({alongside}, std::move(sets));
        int with_boxes = 0;
        for (int64_t p = 0; p < n; ++p) {
            std::vector<Box> b;
            ASSERT_TRUE(alongside->boxes(p, &b)) << p;
            const auto it = expected.find(p);
            EXPECT_EQ(b, it == expected.end() ? std::vector<Box>{} : it->second) << "picture " << p;
            with_boxes += !b.empty();
        }
        EXPECT_GT(with_boxes, n / 2);
        runner.join();
        std::vector<Track> found;
        EXPECT_TRUE(alongside->result(&found, &why)) << why;
        EXPECT_EQ(found, tracks);
    }
}

TEST(FindingAlongside, AStoppedFindingHidesThePicturesItDidNotSettleAndSaysSo) {
    if (test::doc_picture("leuvenA.jpg").width == 0) GTEST_SKIP() << "opencv-doc's pictures are not installed";
    test::TempDir dir;
    const std::string rec = street_record(dir, 30);
    auto source = open_source(rec);
    const int64_t n = source->count();
    cv::Mat luma;
    ASSERT_TRUE(source->luma(n - 1, &luma));
    cv::Mat picture = luma.clone();
    std::vector<uint8_t> chroma(size_t(320 * 240), 128);
    std::vector<DetectorSet> sets;
    std::string why;
    ASSERT_TRUE(make_detector_sets(faces_and_plates(), 2, &sets, &why)) << why;
    const std::atomic<bool> stop{true};
    auto alongside = std::make_shared<FindingBlur>(std::move(source), 0, n, BuildOptions{}, BlurOptions{}, &stop);
    FindingRunner runner({alongside}, std::move(sets));
    std::vector<Box> b;
    EXPECT_FALSE(alongside->boxes(n - 1, &b));
    uint8_t* planes[3] = {picture.data, chroma.data(), chroma.data()};
    const int strides[3] = {int(picture.step), 320, 320};
    alongside->apply(planes, strides, 640, 480, n - 1);
    // The recorder's fine noise is gone everywhere: the whole picture was hidden.
    cv::Mat before_edges, after_edges;
    cv::Laplacian(luma, before_edges, CV_32F);
    cv::Laplacian(picture, after_edges, CV_32F);
    EXPECT_LT(cv::norm(after_edges, cv::NORM_L1), 0.2 * cv::norm(before_edges, cv::NORM_L1));
    runner.join();
    std::vector<Track> found;
    EXPECT_FALSE(alongside->result(&found, &why));
    EXPECT_NE(why.find("stopped"), std::string::npos) << why;
}

TEST(FindingAlongside, AClipOfTwoRecordsIsFoundInTurnWithEachRecordsOwnInterval) {
    if (test::doc_picture("leuvenA.jpg").width == 0) GTEST_SKIP() << "opencv-doc's pictures are not installed";
    test::TempDir dir;
    const std::vector<std::string> recs = {street_record(dir, 10), street_record(dir, 30)};
    ClipBlurRequest req;
    req.files = recs;
    req.find = true;
    req.stored = false;
    req.detector = faces_and_plates();
    req.alongside = true;
    ClipBlur hidden;
    std::string why;
    ASSERT_TRUE(prepare_clip_blur(req, &hidden, &why)) << why;
    ASSERT_EQ(hidden.finding.size(), 2u);
    EXPECT_FALSE(hidden.empty());
    ClipRequest clip;
    clip.files = recs;
    clip.out = dir.file("clip.mp4");
    clip.before_painter = hidden.painter();
    EXPECT_EQ(export_clip(clip).status, ClipResult::Done);
    ASSERT_TRUE(hidden.finish(&why)) << why;
    int count = 0;
    for (size_t r = 0; r < recs.size(); ++r) {
        SCOPED_TRACE(recs[r]);
        auto source = open_source(recs[r]);
        BuildOptions build;
        build.detect_every = finds_every(source->trip().picture_duration_ms(0));
        build.follow_every = follows_every(source->trip().picture_duration_ms(0));
        std::vector<DetectorSet> sets;
        ASSERT_TRUE(make_detector_sets(faces_and_plates(), 4, &sets, &why)) << why;
        const std::vector<Track> alone =
            find_tracks(*source, 0, source->count(), std::move(sets), build, nullptr, {}, &why);
        EXPECT_FALSE(alone.empty());
        EXPECT_EQ(hidden.tracks[r].tracks, alone);
        ASSERT_TRUE(hidden.records[r]);
        count += int(alone.size());
    }
    EXPECT_EQ(hidden.track_count, count);
}

}  // namespace
}  // namespace kov::privacy
