// Tracks as JSON: what is written reads back the same, and bad JSON or boxes that do not fit
// the record are refused with a message saying where and why (through kovtool too).
#include <gtest/gtest.h>

#include "privacy/tracks_json.h"
#include "tests/support/fixtures.h"

namespace kov::privacy {
namespace {

// Compares whole sets with ==, so the record name, both track lists and each box have to survive
// the round trip. The text itself is checked as well, because a writer and reader that changed
// together would still agree with each other.
TEST(TracksJson, WrittenTracksReadBackTheSame) {
    TrackSet set;
    // The quotation marks in the name make the writer escape them; left bare they would end the
    // JSON string early and the read back would fail.
    set.record = "/media/card/CONT_261218_083000.doz \"quoted\"";
    set.tracks.push_back({3, TrackKind::Face, false, {{0, {1, 2, 30, 40}}, {1, {3, 4, 30, 41}}}});
    set.tracks.push_back({7, TrackKind::Plate, false, {{12, {600, 400, 40, 80}}}});
    // The one track with follow set to true, and its pictures jump from 5 to 90, so neither the
    // flag nor the gap may be lost.
    set.tracks.push_back({9, TrackKind::Manual, true, {{5, {0, 0, 1, 1}}, {90, {10, 20, 30, 40}}}});
    // A removed track must come back in the removed list and not among the tracks.
    set.removed.push_back({4, TrackKind::Face, false, {{2, {5, 5, 10, 10}}}});
    const std::string text = tracks_to_json(set);
    TrackSet back;
    std::string why;
    ASSERT_TRUE(tracks_from_json(text, &back, &why)) << why;
    EXPECT_EQ(back, set);
    // The form other programs read: the documented keys, in that order.
    EXPECT_NE(text.find("{\"id\": 7, \"kind\": \"plate\", \"follow\": false, \"boxes\": ["),
              std::string::npos) << text;
    EXPECT_NE(text.find("{\"picture\": 12, \"x\": 600, \"y\": 400, \"w\": 40, \"h\": 80}"),
              std::string::npos) << text;
    // Boxes given out of order are read in picture order; "follow" may be left out.
    ASSERT_TRUE(tracks_from_json(R"({"tracks": [{"id": 1, "kind": "face", "boxes": [
        {"picture": 9, "x": 1, "y": 1, "w": 2, "h": 2},
        {"picture": 4, "x": 1, "y": 1, "w": 2, "h": 2}]}]})", &back, &why)) << why;
    // Stops the test here on a wrong count, since the lines below index the first track.
    ASSERT_EQ(back.tracks.size(), 1u);
    EXPECT_FALSE(back.tracks[0].follow);
    // The text lists picture 9 before picture 4, so 4 at the front shows that the reader sorted
    // them.
    EXPECT_EQ(back.tracks[0].boxes.front().picture, 4);
}

// Each case must be refused with a message that contains the given words; the rest of the message
// is left free.
TEST(TracksJson, BadJsonIsRefusedWithWhereAndWhy) {
    // Wraps the body in an otherwise valid document, so that only the fault in the body can cause
    // the refusal. The body may hold several tracks separated by commas, as the case with the
    // repeated id does.
    const auto track = [](const std::string& body) {
        return R"({"record": "r.doz", "tracks": [)" + body + "]}";
    };
    // Valid by itself; the case that lists it twice is refused only because both boxes name
    // picture 1.
    const std::string box = R"({"picture": 1, "x": 1, "y": 1, "w": 5, "h": 5})";
    struct Case {
        std::string text;
        const char* says;
    } const cases[] = {
        {"{\"tracks\": [", "not JSON"},
        {"[1, 2]", "not a JSON object"},
        {R"({"record": "r.doz"})", "\"tracks\" is missing"},
        {track(R"({"kind": "face", "boxes": []})"), "\"id\" is missing"},
        {track(R"({"id": "2", "kind": "face", "boxes": []})"), "\"id\" is not a whole number"},
        {track(R"({"id": 2, "kind": "car", "boxes": []})"), "track 2: \"kind\" is \"car\""},
        {track(R"({"id": 2, "kind": "face", "follow": 1, "boxes": []})"), "\"follow\" is not true or false"},
        {track(R"({"id": 2, "kind": "face"})"), "\"boxes\" is missing"},
        {track(R"({"id": 2, "kind": "face", "boxes": [{"picture": 1, "x": 1, "y": 1, "w": 5}]})"),
         "track 2, box 0: \"h\" is missing"},
        {track(R"({"id": 2, "kind": "face", "boxes": [{"picture": 1, "x": 1.5, "y": 1, "w": 5, "h": 5}]})"),
         "\"x\" is not a whole number"},
        {track(R"({"id": 2, "kind": "face", "boxes": [{"picture": 1, "x": 1, "y": 1, "w": 0, "h": 5}]})"),
         "the box is empty"},
        {track(R"({"id": 2, "kind": "face", "boxes": [{"picture": -1, "x": 1, "y": 1, "w": 5, "h": 5}]})"),
         "\"picture\" is negative"},
        {track(R"({"id": 2, "kind": "face", "boxes": [)" + box + "," + box + "]}"),
         "track 2: two boxes at picture 1"},
        {track(R"({"id": 2, "kind": "face", "boxes": []}, {"id": 2, "kind": "plate", "boxes": []})"),
         "two tracks with id 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new set and message for each case, so that words left by an earlier case cannot
        // satisfy this one.
        TrackSet set;
        std::string why;
        EXPECT_FALSE(tracks_from_json(c.text, &set, &why));
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
}

TEST(TracksJson, BoxesPastTheEdgeAreClippedAndOnlyBoxesWhollyOutsideAreRefused) {
    struct Case {
        TrackBox box;
        Box fitted;         // the box kept
        const char* says;   // empty: fits
    } const cases[] = {
        {{0, {0, 0, 640, 480}}, {0, 0, 640, 480}, ""},
        {{99, {600, 440, 40, 40}}, {600, 440, 40, 40}, ""},
        // A plate entering the picture, or a box with a margin: the part inside is kept.
        {{5, {514, 10, 132, 40}}, {514, 10, 126, 40}, ""},
        {{5, {-10, -5, 40, 40}}, {0, 0, 30, 35}, ""},
        {{5, {10, 450, 40, 40}}, {10, 450, 40, 30}, ""},
        {{5, {640, 10, 40, 40}}, {}, "track 1, picture 5: the box x 640, y 10, w 40, h 40 lies wholly outside the 640x480 picture"},
        {{5, {-40, 10, 40, 40}}, {}, "lies wholly outside the 640x480 picture"},
        {{5, {10, 490, 40, 40}}, {}, "lies wholly outside"},
        {{100, {10, 10, 40, 40}}, {}, "track 1, picture 100: the record has only 100 pictures"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        TrackSet set;
        set.tracks.push_back({1, TrackKind::Face, false, {c.box}});
        std::string why;
        EXPECT_EQ(fit_tracks(&set, 640, 480, 100, &why), *c.says == 0);
        if (*c.says) {
            EXPECT_NE(why.find(c.says), std::string::npos) << why;
        } else {
            EXPECT_EQ(set.tracks[0].boxes[0].box, c.fitted);
        }
    }
}

TEST(TracksJson, TheClipCommandRefusesBadBoxesNamingTheFileAndWritesNothing) {
    // The clip command needs Qt for its overlay: a build without the window has none.
    if (test::run_program({test::kovtool_path(), "clip", "--help"}).exit_code != 0)
        GTEST_SKIP() << "this kovtool has no clip command";
    test::TempDir dir;
    SynthOptions o;
    o.seconds = 1;
    o.fps = 10;
    const std::string rec = test::make_record(dir, o);
    struct Case {
        const char* json;
        const char* says;
    } const cases[] = {
        {"{\"tracks\": [}", "boxes.json: not JSON"},
        {R"({"tracks": [{"id": 1, "kind": "face", "boxes": [{"picture": 2, "x": 660, "y": 0, "w": 40, "h": 40}]}]})",
         "boxes.json: track 1, picture 2: the box x 660, y 0, w 40, h 40 lies wholly outside the 640x480 picture"},
        {R"({"tracks": [{"id": 1, "kind": "face", "boxes": [{"picture": 10, "x": 0, "y": 0, "w": 40, "h": 40}]}]})",
         "the record has only 10 pictures"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        test::write_text_file(dir.file("boxes.json"), c.json);
        const test::RunResult r = test::run_program({test::kovtool_path(), "clip", "--out",
                                                     dir.file("out.mp4"), "--boxes",
                                                     dir.file("boxes.json"), rec});
        EXPECT_EQ(r.exit_code, 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(test::file_exists(dir.file("out.mp4")));
    }
    // A box reaching past the edge is blurred where it lies inside.
    test::write_text_file(dir.file("boxes.json"),
                          R"({"tracks": [{"id": 1, "kind": "plate", "boxes": [{"picture": 2, "x": 514, "y": 200, "w": 132, "h": 40}]}]})");
    const test::RunResult r = test::run_program({test::kovtool_path(), "clip", "--out",
                                                 dir.file("out.mp4"), "--boxes",
                                                 dir.file("boxes.json"), rec});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("\"blurred_tracks\": 1"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace kov::privacy
