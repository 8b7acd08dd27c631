// The player goes on into the record prepared after (or before) the one playing without a break:
// the prepared record is opened and walked ahead on a thread of its own (here made slow), read
// on into in the same run on the same sound device, and its pictures follow the last (or first)
// of the one before, each once, in order.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio_play.h"
#include "engine/client_site.h"
#include "platform/sound_buffer.h"
#include "tests/engine/playback_harness.h"
#include "tests/support/fixtures.h"
#include "tests/support/hang_limit.h"

namespace kov {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

// What the engine's threads did, in the order they did it: a picture presented (its record's
// serial and its chunk position) or reading gone on into a record.
struct Event {
    bool crossing;
    uint32_t serial;
    int64_t chunk;
    Steady::time_point at;
    bool sound = false;    // the sound clock had a value when the picture was presented
    int64_t sound_ms = 0;  // and this one
};

class PlayOnIntoNextRecord : public ::testing::Test {
protected:
    static constexpr int kPictures = 20;

    void SetUp() override {
        use_virtual_sound_device(true);
        for (int i = 0; i < 3; ++i) {
            SynthOptions o;
            o.seconds = 2;
            o.fps = 10;
            o.start = CalendarTime{2026, 12, 0, 18, 8, static_cast<uint16_t>(30 + i), 0, 0};
            SynthReport report;
            paths_.push_back(test::make_record(dir_, o, &report));
            ASSERT_FALSE(paths_.back().empty());
            std::vector<int64_t> pictures;
            for (int64_t start : report.video_positions) pictures.push_back(start + 4);
            ASSERT_EQ(pictures.size(), size_t(kPictures));
            pictures_.push_back(pictures);
        }
        // Every record after the first takes its time to open.
        player_.set_prepare_hook([](const std::string&) { std::this_thread::sleep_for(300ms); });
        player_.set_crossing_observer([this](uint32_t serial) {
            std::lock_guard<std::mutex> g(lock_);
            events_.push_back({true, serial, -1, Steady::now()});
            changed_.notify_all();
        });
    }

    bool open(int record) {
        OpenParams p;
        p.path = paths_[size_t(record)];
        return player_.open(&p, &PlayOnIntoNextRecord::on_picture, this, false);
    }
    bool prepare(int record, bool forward) {
        OpenParams p;
        p.path = paths_[size_t(record)];
        return player_.prepare_next(p, forward);
    }
    static void on_picture(const FrameInfo& f, void* context) {
        auto* self = static_cast<PlayOnIntoNextRecord*>(context);
        int64_t sound_ms = 0;
        const bool sound = self->player_.read_sound_clock(&sound_ms);
        std::lock_guard<std::mutex> g(self->lock_);
        self->events_.push_back({false, f.record, f.chunk_position, Steady::now(), sound, sound_ms});
        self->changed_.notify_all();
    }
    // The index of a picture of `record` (0, 1, 2) by its chunk position, -1 when not one.
    int index_in(int record, int64_t chunk) const {
        const auto& list = pictures_[size_t(record)];
        const auto it = std::find(list.begin(), list.end(), chunk);
        return it == list.end() ? -1 : int(it - list.begin());
    }
    // Waits (a bound against hanging, not a timing check) until picture `index` of `record`
    // has been presented from the player's record `serial`.
    bool wait_for_picture(uint32_t serial, int record, int index) {
        const int64_t chunk = pictures_[size_t(record)][size_t(index)];
        std::unique_lock<std::mutex> l(lock_);
        return changed_.wait_for(l, test::kHangLimit, [&] {
            for (const Event& e : events_)
                if (!e.crossing && e.serial == serial && e.chunk == chunk) return true;
            return false;
        });
    }
    // Waits until the player has taken up the record it went on into; its serial.
    uint32_t wait_for_new_record(uint32_t before) {
        uint32_t now = before;
        test::eventually([&] { return (now = player_.record_serial()) != before; });
        return now;
    }
    std::vector<Event> events() {
        std::lock_guard<std::mutex> g(lock_);
        return events_;
    }
    // Where in the events the crossing into `serial` and the picture (serial_before, index)
    // came; -1 when not there.
    static int position_of_crossing(const std::vector<Event>& ev, uint32_t serial) {
        for (size_t i = 0; i < ev.size(); ++i)
            if (ev[i].crossing && ev[i].serial == serial) return int(i);
        return -1;
    }
    int position_of_picture(const std::vector<Event>& ev, uint32_t serial, int record,
                            int index) const {
        const int64_t chunk = pictures_[size_t(record)][size_t(index)];
        for (size_t i = 0; i < ev.size(); ++i)
            if (!ev[i].crossing && ev[i].serial == serial && ev[i].chunk == chunk) return int(i);
        return -1;
    }
    // The pictures presented, in order, as (serial, index); `records` names each serial's
    // record. The wait at each record change is printed for a reader (no figure of time is
    // checked).
    std::vector<std::pair<uint32_t, int>> pictures_of(const std::vector<Event>& ev,
                                                      const std::map<uint32_t, int>& records,
                                                      const char* way) const {
        std::vector<std::pair<uint32_t, int>> out;
        const Event* before = nullptr;
        for (const Event& e : ev) {
            if (e.crossing) continue;
            const auto r = records.find(e.serial);
            const int index = r == records.end() ? -1 : index_in(r->second, e.chunk);
            if (before && before->serial != e.serial) {
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(e.at - before->at);
                std::printf("%s: #%d -> next record #%d after %lld ms\n", way, out.back().second,
                            index, static_cast<long long>(ms.count()));
            }
            out.push_back({e.serial, index});
            before = &e;
        }
        return out;
    }

    test::TempDir dir_;
    std::vector<std::string> paths_;
    std::vector<std::vector<int64_t>> pictures_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Event> events_;
    CClientSite player_;
};

TEST_F(PlayOnIntoNextRecord, ForwardEveryPictureOnceOnTheSameSoundDevice) {
    ASSERT_TRUE(open(0));
    const uint32_t first = player_.record_serial();
    auto* source = static_cast<c_mirn_eye_media_source*>(player_.source());
    ASSERT_TRUE(source->has_audio_output());
    CAudioPlay* sound = source->audio_output();
    const uint64_t devices = CAudioPlay::devices_opened();

    ASSERT_TRUE(prepare(1, true));
    ASSERT_TRUE(player_.play(PlayState::Forward));
    const uint32_t second = wait_for_new_record(first);
    ASSERT_NE(second, first);
    EXPECT_EQ(player_.record_path(), paths_[1]);
    EXPECT_EQ(player_.list_positions(kPositionsVideo).size(), size_t(kPictures));
    ASSERT_TRUE(prepare(2, true));
    const uint32_t third = wait_for_new_record(second);
    ASSERT_NE(third, second);
    player_.drop_next();  // the trip's last record
    ASSERT_TRUE(wait_for_picture(third, 2, kPictures - 1));
    EXPECT_EQ(player_.get_state(), PlayState::Forward);

    const std::vector<Event> ev = events();
    const auto shown = pictures_of(ev, {{first, 0}, {second, 1}, {third, 2}}, "forward");
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front().first, first);
    EXPECT_LE(shown.front().second, 1);
    for (size_t i = 1; i < shown.size(); ++i) {
        const auto& a = shown[i - 1];
        const auto& b = shown[i];
        const bool next = (b.first == a.first && b.second == a.second + 1) ||
                          (b.first != a.first && a.second == kPictures - 1 && b.second == 0);
        EXPECT_TRUE(next) << a.first << "#" << a.second << " then " << b.first << "#" << b.second;
    }
    // Each record was opened, walked and read on into (slow as its opening was) before the last
    // picture of the one before was presented.
    for (const auto& seam : {std::tuple{first, 0, second}, std::tuple{second, 1, third}}) {
        const int crossed = position_of_crossing(ev, std::get<2>(seam));
        const int last = position_of_picture(ev, std::get<0>(seam), std::get<1>(seam), kPictures - 1);
        ASSERT_GE(crossed, 0);
        ASSERT_GE(last, 0);
        EXPECT_LT(crossed, last);
    }
    // The sound went on into each record: the sound clock, heard at the last picture of the
    // record before, went back to the start of the next one's timeline while it played.
    for (const auto& seam : {std::tuple{first, 0, second}, std::tuple{second, 1, third}}) {
        const int last = position_of_picture(ev, std::get<0>(seam), std::get<1>(seam), kPictures - 1);
        ASSERT_GE(last, 0);
        const Event& end = ev[size_t(last)];
        ASSERT_TRUE(end.sound);
        bool heard = false;
        for (const Event& e : ev)
            if (!e.crossing && e.serial == std::get<2>(seam) && e.sound && e.sound_ms + 500 < end.sound_ms)
                heard = true;
        EXPECT_TRUE(heard) << "no sound of the next record";
    }
    // One sound device all along: the same output, never reopened.
    EXPECT_EQ(source, player_.source());
    EXPECT_EQ(sound, source->audio_output());
    EXPECT_EQ(CAudioPlay::devices_opened(), devices);
    EXPECT_EQ(sound->state(), CAudioPlay::kPlaying);
}

TEST_F(PlayOnIntoNextRecord, BackwardFromEachRecordsFirstPictureToTheLastOfTheOneBefore) {
    ASSERT_TRUE(open(2));
    const uint32_t third = player_.record_serial();
    const uint64_t devices = CAudioPlay::devices_opened();
    ASSERT_TRUE(player_.play(PlayState::Last));
    ASSERT_TRUE(wait_for_picture(third, 2, kPictures - 1));

    ASSERT_TRUE(prepare(1, false));
    ASSERT_TRUE(player_.play(PlayState::Backward));
    const uint32_t second = wait_for_new_record(third);
    ASSERT_NE(second, third);
    EXPECT_EQ(player_.record_path(), paths_[1]);
    ASSERT_TRUE(prepare(0, false));
    const uint32_t first = wait_for_new_record(second);
    ASSERT_NE(first, second);
    player_.drop_next();  // the trip's first record: nothing before it
    ASSERT_TRUE(wait_for_picture(first, 0, 0));

    const std::vector<Event> ev = events();
    const auto shown = pictures_of(ev, {{first, 0}, {second, 1}, {third, 2}}, "backward");
    int seams = 0;
    for (size_t i = 1; i < shown.size(); ++i) {
        const auto& a = shown[i - 1];
        const auto& b = shown[i];
        if (a.first != b.first) {
            ++seams;
            EXPECT_EQ(a.second, 0) << "the record's first picture came before the seam";
            EXPECT_EQ(b.second, kPictures - 1) << "the record before starts at its last picture";
        } else {
            // Backward play may leave pictures out when decoding falls behind, never go forward.
            EXPECT_LT(b.second, a.second);
        }
    }
    EXPECT_EQ(seams, 2);
    for (const auto& seam : {std::tuple{third, 2, second}, std::tuple{second, 1, first}}) {
        const int crossed = position_of_crossing(ev, std::get<2>(seam));
        const int shown_first = position_of_picture(ev, std::get<0>(seam), std::get<1>(seam), 0);
        ASSERT_GE(crossed, 0);
        ASSERT_GE(shown_first, 0);
        EXPECT_LT(crossed, shown_first);
    }
    EXPECT_EQ(CAudioPlay::devices_opened(), devices);
}

TEST_F(PlayOnIntoNextRecord, ARecordThatCannotBeOpenedIsNotPlayedOnInto) {
    // Gone with its card, or never a record: play ends at the last picture of the one playing.
    const std::string junk = dir_.file("junk.doz");
    test::write_file(junk, std::vector<uint8_t>(5000, 'x'));
    for (const std::string& next : {dir_.file("gone.doz"), junk}) {
        SCOPED_TRACE(next);
        {
            std::lock_guard<std::mutex> g(lock_);
            events_.clear();
        }
        ASSERT_TRUE(open(0));
        const uint32_t serial = player_.record_serial();
        OpenParams p;
        p.path = next;
        ASSERT_TRUE(player_.prepare_next(p, true));
        ASSERT_TRUE(player_.play(PlayState::Forward));
        ASSERT_TRUE(wait_for_picture(serial, 0, kPictures - 1));
        EXPECT_TRUE(test::eventually([&] { return player_.next_status(true) == IPlayer::kNextFailed; }));
        EXPECT_EQ(player_.record_serial(), serial);
        EXPECT_EQ(player_.record_path(), paths_[0]);
        for (const Event& e : events()) EXPECT_FALSE(e.crossing);
        player_.close(true);
    }
}

}  // namespace
}  // namespace kov
