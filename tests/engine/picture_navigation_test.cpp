// Going to any picture: exact seeks, steps forward and back across key pictures and seconds,
// last, resume after pause, and seeks that keep the play state. Each presented picture is
// checked by its place in the frame position list and by what it shows: the synthesized test
// picture draws a marker at its index within the second.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/client_site.h"
#include "platform/sound_buffer.h"
#include "tests/engine/playback_harness.h"
#include "tests/support/fixtures.h"

namespace kov {
namespace {

using namespace std::chrono_literals;

constexpr int kFps = 10;

// Where the test picture's marker stands: picture k of its second at x = k * width / fps along
// a row of the bottom band (luma 200 on 40).
int marker_index(const FrameInfo& f) {
    const int bars = (f.height * 3 / 5) & ~1, ramp = (f.height / 4) & ~1;
    const int row = bars + ramp + 20;
    const uint8_t* y = f.planes[0] + size_t(row) * size_t(f.luma_stride);
    for (int x = 0; x < f.width; ++x)
        if (y[x] > 120) return (x * kFps + f.width / 2) / f.width;
    return -1;
}

// FNV-1a over the visible bytes of the three planes.
uint64_t digest(const FrameInfo& f) {
    uint64_t h = 1469598103934665603ull;
    for (int p = 0; p < 3; ++p) {
        const int w = p ? f.width / 2 : f.width, rows = p ? f.height / 2 : f.height;
        const int stride = p ? f.chroma_stride : f.luma_stride;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < w; ++x)
                h = (h ^ f.planes[p][size_t(y) * size_t(stride) + size_t(x)]) * 1099511628211ull;
    }
    return h;
}

struct Shown {
    int64_t index;    // in the frame position list
    int64_t marker;   // what the picture shows
    int64_t timestamp;
    uint64_t digest;
};

struct Navigation : ::testing::Test {
    void open(bool damaged = false, int detail = 0) {
        use_virtual_sound_device(true);
        SynthOptions o;
        o.seconds = 5;
        o.fps = kFps;
        o.damaged_block = damaged;
        o.detail = detail;
        path = test::make_record(dir, o, damaged ? "damaged.doz" : "whole.doz", &report);
        ASSERT_FALSE(path.empty());
        OpenParams p;
        p.path = path;
        ASSERT_TRUE(player.open(&p, &Navigation::callback, this, false));
        positions = player.list_positions(4);
        ASSERT_FALSE(positions.empty());
    }
    static void callback(const FrameInfo& f, void* ctx) {
        auto* self = static_cast<Navigation*>(ctx);
        const auto it = std::lower_bound(self->positions.begin(), self->positions.end(),
                                         uint32_t(f.chunk_position));
        const int64_t index = it != self->positions.end() && *it == uint32_t(f.chunk_position)
                                  ? it - self->positions.begin()
                                  : -1;
        {
            std::lock_guard<std::mutex> g(self->m);
            self->shown.push_back({index, marker_index(f), f.timestamp, digest(f)});
        }
        self->log.callback(f, &self->log);
    }
    std::vector<Shown> get() {
        std::lock_guard<std::mutex> g(m);
        return shown;
    }
    // The marker a picture of this index shows (its place in its second).
    int64_t expected_marker(int64_t index) const {
        // Pictures of one second follow its info chunk; count back to the second's first.
        const int64_t at = positions[size_t(index)];
        int64_t info = 0;
        for (int64_t i : report.info_positions)
            if (i < at) info = i;
        int64_t first = index;
        while (first > 0 && positions[size_t(first - 1)] > info) --first;
        return index - first;
    }

    test::TempDir dir;
    SynthReport report;
    std::string path;
    std::vector<uint32_t> positions;
    std::mutex m;
    std::vector<Shown> shown;
    test::PictureLog log;
    CClientSite player;
};

// One operation while paused and the one picture it must show.
struct Op {
    const char* what;  // first, last, step, back, seek
    int64_t arg;
    int64_t expected;
};

void run_paused_ops(Navigation& t, const std::vector<Op>& ops) {
    for (const Op& op : ops) {
        SCOPED_TRACE(::testing::Message() << op.what << " " << op.arg);
        const size_t before = t.log.size();
        const std::string what = op.what;
        if (what == "first") t.player.play(PlayState::First);
        else if (what == "last") t.player.play(PlayState::Last);
        else if (what == "step") t.player.play(PlayState::StepForward);
        else if (what == "back") t.player.play(PlayState::StepBackward);
        else if (what == "seek") t.player.seek_picture(op.arg);
        ASSERT_TRUE(t.log.wait_count(before + 1));
        std::this_thread::sleep_for(60ms);  // nothing more comes: the player stays paused
        const auto shown = t.get();
        ASSERT_EQ(shown.size(), before + 1);
        EXPECT_EQ(shown.back().index, op.expected);
        EXPECT_EQ(shown.back().marker, t.expected_marker(op.expected));
        EXPECT_EQ(t.player.shown_picture_index(), op.expected);
        const PlayState state = t.player.get_state();
        EXPECT_TRUE(IsPausedState(state)) << state;
    }
}

TEST_F(Navigation, PausedStepsSeeksFirstAndLastShowExactlyThePicture) {
    ASSERT_NO_FATAL_FAILURE(open());
    const int64_t last = int64_t(positions.size()) - 1;
    ASSERT_EQ(last, 49);
    run_paused_ops(*this, {
        {"first", 0, 0},
        {"step", 0, 1},   // the next picture, not the one shown again
        {"step", 0, 2},
        {"back", 0, 1},
        {"back", 0, 0},
        {"back", 0, 0},   // the first picture stays
        {"seek", 9, 9},   // the last of the first second
        {"step", 0, 10},  // into the next second, across its key picture
        {"step", 0, 11},
        {"back", 0, 10},
        {"back", 0, 9},   // back into the second before
        {"back", 0, 8},
        {"back", 0, 7},
        {"seek", 27, 27}, // the middle of a group
        {"back", 0, 26},
        {"back", 0, 25},
        {"step", 0, 26},
        {"last", 0, last},
        {"step", 0, last},  // the last picture stays
        {"back", 0, last - 1},
        {"seek", 1000, last},
        {"seek", 0, 0},
    });
}

TEST_F(Navigation, ResumeAndSeeksWhilePlayingGoOnFromThePicture) {
    ASSERT_NO_FATAL_FAILURE(open());
    // Paused on 13, play goes on from 14; paused again, it goes on after the last one shown.
    run_paused_ops(*this, {{"seek", 13, 13}});
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const int64_t from = player.shown_picture_index();
        const size_t before = log.size();
        ASSERT_TRUE(player.play(PlayState::Forward));
        ASSERT_TRUE(log.wait_count(before + 3));
        player.pause();
        EXPECT_EQ(player.get_state(), PlayState::Paused);
        const auto shown = get();
        for (size_t i = before; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].index, from + 1 + int64_t(i - before)) << i;
            EXPECT_EQ(shown[i].marker, expected_marker(shown[i].index));
        }
        EXPECT_EQ(player.shown_picture_index(), shown.back().index);
    }
    // A seek while playing plays on from the target.
    const size_t before = log.size();
    ASSERT_TRUE(player.play(PlayState::Forward));
    ASSERT_TRUE(log.wait_count(before + 1));
    const size_t at_seek = log.size();
    ASSERT_TRUE(player.seek_picture(33));
    ASSERT_TRUE(log.wait_count(at_seek + 3));
    EXPECT_EQ(player.get_state(), PlayState::Forward);
    player.pause();
    auto shown = get();
    const auto first = std::find_if(shown.begin() + long(at_seek), shown.end(),
                                    [](const Shown& s) { return s.index == 33; });
    ASSERT_NE(first, shown.end());
    for (auto it = first; it != shown.end(); ++it)
        EXPECT_EQ(it->index, 33 + (it - first));
}

// Asking for the record's positions while a seek reads (as the window does while a thumb is
// dragged) leaves the seek to finish.
TEST_F(Navigation, ASeekGoesOnWhileThePositionsAreAskedFor) {
    ASSERT_NO_FATAL_FAILURE(open());
    run_paused_ops(*this, {{"first", 0, 0}});
    for (int64_t target : {29, 49, 19}) {
        SCOPED_TRACE(target);
        const size_t before = log.size();
        ASSERT_TRUE(player.seek_picture(target));
        for (int i = 0; i < 3; ++i) EXPECT_EQ(player.list_positions(4), positions);
        ASSERT_TRUE(log.wait_count(before + 1));
        EXPECT_EQ(get().back().index, target);
    }
}

// A paused seek decodes its group on several threads and keeps it for the back steps: what it
// shows must be what playing shows, byte for byte.
TEST_F(Navigation, SeeksAndBackStepsShowWhatPlayingShowsByteForByte) {
    ASSERT_NO_FATAL_FAILURE(open(false, 8));  // fine detail: the loop filter has work to do
    const int64_t last = int64_t(positions.size()) - 1;
    player.set_speed(4);
    ASSERT_TRUE(player.play(PlayState::Forward));
    ASSERT_TRUE(log.wait_until([&](const std::vector<test::Picture>& p) {
        return !p.empty() && p.back().chunk_position == int64_t(positions[size_t(last)]);
    }));
    player.pause();
    player.set_speed(1);
    std::vector<uint64_t> played(size_t(last) + 1, 0);
    for (const Shown& s : get())
        if (s.index >= 0) played[size_t(s.index)] = s.digest;
    const std::vector<Op> ops = {{"seek", 27, 27}, {"back", 0, 26}, {"back", 0, 25},
                                 {"seek", 15, 15}, {"seek", 9, 9},   {"back", 0, 8},
                                 {"seek", 38, 38}, {"step", 0, 39},  {"seek", last, last}};
    for (const Op& op : ops) {
        const size_t before = get().size();
        ASSERT_NO_FATAL_FAILURE(run_paused_ops(*this, {op}));
        const Shown now = get().at(before);
        if (played[size_t(now.index)] == 0) continue;  // left out while playing
        EXPECT_EQ(now.digest, played[size_t(now.index)]) << op.what << " to " << now.index;
    }
}

// Backward play shows every picture in reverse order, across groups, down to the first; a
// picture left out (decoding fell behind) is counted, never shown out of order.
TEST_F(Navigation, BackwardPlayShowsEveryPictureInReverse) {
    ASSERT_NO_FATAL_FAILURE(open());
    for (int32_t speed : {1, 4}) {
        SCOPED_TRACE(speed);
        run_paused_ops(*this, {{"seek", 27, 27}});
        player.set_speed(speed);
        const size_t before = log.size();
        ASSERT_TRUE(player.play(PlayState::Backward));
        ASSERT_TRUE(log.wait_until([&](const std::vector<test::Picture>& p) {
            return p.size() > before && p.back().chunk_position == int64_t(positions[0]);
        }));
        std::this_thread::sleep_for(100ms);
        const int64_t dropped = player.transform()->dropped_pictures();
        player.pause();
        const auto shown = get();
        ASSERT_EQ(int64_t(shown.size() - before) + dropped, 27);  // 26 down to 0
        for (size_t i = before; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].marker, expected_marker(shown[i].index)) << i;
            if (i > before) {
                EXPECT_LT(shown[i].index, shown[i - 1].index) << i;
            }
        }
        if (dropped == 0) {
            for (size_t i = before; i < shown.size(); ++i)
                EXPECT_EQ(shown[i].index, 26 - int64_t(i - before)) << i;
        }
        player.set_speed(1);
    }
}

// A second whose block was overwritten: its pictures are not in the list; steps and seeks go
// over the gap picture by picture and never hang.
TEST_F(Navigation, StepsOverADamagedGroup) {
    ASSERT_NO_FATAL_FAILURE(open(true));
    const int64_t count = int64_t(positions.size());
    ASSERT_LT(count, 50);
    std::vector<Op> ops = {{"seek", 5, 5}};
    for (int64_t i = 6; i < 25 && i < count; ++i) ops.push_back({"step", 0, i});
    for (int64_t i = std::min<int64_t>(23, count - 2); i >= 3; --i) ops.push_back({"back", 0, i});
    run_paused_ops(*this, ops);
}

}  // namespace
}  // namespace kov
