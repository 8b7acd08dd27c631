// Tracks completed over a record of a moving test picture: a box given at one picture is
// followed forward and backward onto the picture as it moves and held past its ends; boxes
// without following are joined by straight-line steps and held too; faces found by the
// cascades stay covered.
#include <gtest/gtest.h>


#include "privacy/detection_pool.h"
#include "privacy/record_picture_source.h"
#include "privacy/track_builder.h"
#include "privacy/track_completion.h"
#include "tests/privacy/privacy_fixtures.h"

namespace kov::privacy {
namespace {

Box truth(const SynthScene& s, int64_t picture, int64_t frames) {
    const SceneBox b = scene_sprite_box(s, picture, frames);
    return Box{b.x, b.y, b.w, b.h};
}

TEST(TrackFollowing, ABoxGivenAtOnePictureIsFollowedBothWaysAndHeldPastItsEnds) {
    test::TempDir dir;
    const auto scene = test::moving_block_scene();
    const std::string rec = test::make_record(dir, test::scene_record_options(scene, 3, 30));
    RecordPictureSource source;
    std::string why;
    ASSERT_TRUE(source.open(rec, &why)) << why;
    const int64_t frames = source.count();
    ASSERT_EQ(frames, 90);

    Track t;
    t.kind = TrackKind::Manual;
    t.follow = true;
    t.boxes.push_back({45, truth(*scene, 45, frames)});
    CompleteOptions o;
    o.hold = 4;
    // The range ends at 80: the track must stop there, and start at 10 (held no further).
    ASSERT_TRUE(complete_track(&t, &source, 10, 80, o, nullptr, &why)) << why;
    ASSERT_TRUE(is_complete(t));
    EXPECT_EQ(t.boxes.front().picture, 10);
    EXPECT_EQ(t.boxes.back().picture, 79);
    int covered = 0;
    for (const TrackBox& b : t.boxes)
        if (overlap(b.box, truth(*scene, b.picture, frames)) >= 0.6) ++covered;
    EXPECT_GE(covered, int(t.boxes.size()) * 95 / 100) << covered << " of " << t.boxes.size();

    // Lost content ends the following; the hold then goes on past it.
    Track lost;
    lost.follow = true;
    lost.boxes.push_back({45, Box{0, 0, 8, 8}});  // a flat corner: nothing to follow
    ASSERT_TRUE(complete_track(&lost, &source, 0, frames, o, nullptr, &why)) << why;
    ASSERT_TRUE(is_complete(lost));
    EXPECT_GE(lost.boxes.size(), 1u + 2 * 4);
}

TEST(TrackFollowing, StraightLineStepsJoinGivenBoxesAndTheTrackIsHeldWithinTheRange) {
    struct Case {
        const char* what;
        int64_t begin, end;
        int64_t first, last;  // pictures of the completed track
    };
    const Case cases[] = {
        {"held on both sides", 0, 100, 14, 36},
        {"cut at the range start", 17, 100, 17, 36},
        {"cut at the range end", 0, 33, 14, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Track t;
        t.boxes = {{20, Box{100, 100, 40, 20}}, {30, Box{200, 150, 60, 40}}};
        CompleteOptions o;
        o.hold = 6;
        ASSERT_TRUE(complete_track(&t, nullptr, c.begin, c.end, o));
        ASSERT_TRUE(is_complete(t));
        EXPECT_EQ(t.boxes.front().picture, c.first);
        EXPECT_EQ(t.boxes.back().picture, c.last);
        if (const TrackBox* mid = t.at(25)) {
            EXPECT_EQ(mid->box, (Box{150, 125, 50, 30}));
        }
        if (const TrackBox* before = t.at(15)) {
            EXPECT_EQ(before->box, (Box{100, 100, 40, 20}));
        }
        if (const TrackBox* after = t.at(35)) {
            EXPECT_EQ(after->box, (Box{200, 150, 60, 40}));
        }
    }
}

TEST(TrackFollowing, AFaceFoundEveryFewPicturesIsCoveredAtEveryPicture) {
    const auto scene = test::moving_head_scene(ScenePlace{60, 60, 170}, ScenePlace{400, 240, 200}, false);
    if (!scene) GTEST_SKIP() << "opencv-doc's messi5.jpg is missing";
    std::string why;
    test::TempDir dir;
    const std::string rec = test::make_record(dir, test::scene_record_options(scene, 2, 30));
    RecordPictureSource source;
    ASSERT_TRUE(source.open(rec, &why)) << why;

    // Following every picture, and every other one (as at 30 pictures a second): a picture
    // between two steps gets a box as well.
    for (const int follow : {1, 2}) {
        SCOPED_TRACE(follow);
        std::vector<std::unique_ptr<IDetector>> detectors;
        DetectorOptions d;
        ASSERT_TRUE(make_detectors(d, &detectors, &why)) << why;
        BuildOptions b;
        b.follow_every = follow;
        const std::vector<Track> tracks =
            find_tracks(source, 0, source.count(), std::move(detectors), b, nullptr, {}, &why);
        ASSERT_FALSE(tracks.empty());
        for (const Track& t : tracks) EXPECT_TRUE(is_complete(t)) << "track " << t.id;
        // The face: x 30..68, y 28..66 of the 80 x 80 part (80 to 95 pixels in the record).
        int covered = 0;
        for (int64_t p = 0; p < source.count(); ++p) {
            const SceneBox f = scene_part_box(*scene, SceneBox{30, 28, 38, 38}, p, source.count());
            const Box face{f.x, f.y, f.w, f.h};
            for (const Track& t : tracks)
                if (const TrackBox* tb = t.at(p)) {
                    const Box g = enlarged(tb->box, 0.15, 640, 480);
                    if (overlap(g, face) > 0 && g.x <= face.x && g.y <= face.y &&
                        g.x + g.w >= face.x + face.w && g.y + g.h >= face.y + face.h) {
                        ++covered;
                        break;
                    }
                }
        }
        EXPECT_GE(covered, int(source.count()) * 9 / 10) << covered << " of " << source.count();

        // Finding on three threads gives the very same tracks.
        std::vector<DetectorSet> sets;
        ASSERT_TRUE(make_detector_sets(d, 3, &sets, &why)) << why;
        EXPECT_EQ(find_tracks(source, 0, source.count(), std::move(sets), b, nullptr, {}, &why), tracks);
    }
}

}  // namespace
}  // namespace kov::privacy
