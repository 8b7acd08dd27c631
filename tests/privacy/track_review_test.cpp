// The user's review of a record's tracks, kept by the record's content in the user's data
// folder: a track removed as false stays removed (saved, read back, found again and exported),
// a moved box is followed again from its picture, and stepping walks the tracks.
#include <gtest/gtest.h>

#include <cstdlib>

#include "privacy/clip_blur.h"
#include "privacy/track_review.h"
#include "privacy/track_store.h"
#include "tests/support/fixtures.h"

namespace kov::privacy {
namespace {

Track track(int id, TrackKind kind, Box box, int64_t first, int64_t last) {
    Track t{id, kind, false, {}};
    for (int64_t p = first; p <= last; ++p) t.boxes.push_back({p, box});
    return t;
}

TEST(TrackReview, AFalseTrackRemovedStaysRemoved) {
    test::TempDir dir;
    ASSERT_EQ(setenv("KOV_DATA_DIR", dir.file("data").c_str(), 1), 0);
    SynthOptions o;
    o.seconds = 1;
    o.fps = 10;
    o.gps = false;
    const std::string rec = test::make_record(dir, o);

    const Track face = track(1, TrackKind::Face, {100, 100, 60, 60}, 0, 9);
    const Track sign = track(2, TrackKind::Plate, {400, 50, 80, 30}, 2, 9);  // a road sign
    TrackReview review(TrackSet{rec, {face, sign}, {}});
    ASSERT_TRUE(review.remove(2));
    EXPECT_FALSE(review.remove(2));
    std::string why;
    ASSERT_TRUE(save_stored_tracks(rec, review.set(), &why)) << why;
    // Kept by content in the data folder, nothing beside the record.
    const std::string stored = stored_tracks_path(rec, &why);
    EXPECT_EQ(stored.rfind(dir.file("data") + "/privacy/", 0), 0u) << stored;
    EXPECT_TRUE(test::file_exists(stored));

    TrackSet back;
    bool found = false;
    ASSERT_TRUE(load_stored_tracks(rec, &back, &found, &why)) << why;
    ASSERT_TRUE(found);
    TrackReview again(back);
    EXPECT_EQ(again.tracks_at(5), std::vector<int>{1});
    // Finding again gives the sign once more (shifted a little) and a new face elsewhere.
    const int added = again.merge_found({track(7, TrackKind::Plate, {404, 52, 80, 30}, 0, 9),
                                         track(8, TrackKind::Face, {300, 300, 50, 50}, 0, 4)});
    EXPECT_EQ(added, 1);
    EXPECT_EQ(again.tracks_at(3).size(), 2u);
    for (const Track& t : again.set().tracks) EXPECT_NE(t.kind, TrackKind::Plate);

    // The export takes the reviewed tracks: the sign's place is left as it is.
    ClipBlurRequest req;
    req.files = {rec};
    ClipBlur hidden;
    ASSERT_TRUE(prepare_clip_blur(req, &hidden, &why)) << why;
    EXPECT_EQ(hidden.track_count, 1);
    for (const Box& b : hidden.records[0]->hidden(5, 640, 480)) EXPECT_EQ(overlap(b, {400, 50, 80, 30}), 0.0);
    unsetenv("KOV_DATA_DIR");
}

TEST(TrackReview, AMovedBoxIsFollowedAgainFromItsPictureAndSteppingWalksTheTracks) {
    TrackReview review(TrackSet{"r.doz", {track(4, TrackKind::Face, {10, 10, 20, 20}, 0, 30),
                                          track(9, TrackKind::Plate, {50, 50, 40, 10}, 5, 8)}, {}});
    const int manual = review.add_box(12, {200, 200, 30, 30});
    EXPECT_EQ(manual, 10);
    ASSERT_TRUE(review.set_box(4, 20, {15, 12, 24, 24}));
    const Track& moved = *review.set().find(4);
    EXPECT_TRUE(moved.follow);
    EXPECT_EQ(moved.boxes.back().picture, 20);
    EXPECT_EQ(moved.boxes.back().box, (Box{15, 12, 24, 24}));
    EXPECT_EQ(moved.at(19)->box, (Box{10, 10, 20, 20}));  // before it: as it was
    EXPECT_FALSE(review.set_box(77, 1, {1, 1, 1, 1}));

    struct Step {
        int from;
        int next, previous;
    } const steps[] = {{-1, 4, 10}, {4, 9, -1}, {9, 10, 4}, {10, -1, 9}};
    for (const Step& s : steps) {
        EXPECT_EQ(review.next(s.from), s.next) << s.from;
        EXPECT_EQ(review.previous(s.from), s.previous) << s.from;
    }
}

}  // namespace
}  // namespace kov::privacy
