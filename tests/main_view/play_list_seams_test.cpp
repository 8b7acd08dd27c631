// A play list plays every picture of every record once, in order, across the records' seams:
// forward from the first record's first picture to the last record's last, and backward over
// the same seams (the record before from its last picture). The next record is opened ahead
// (however long that takes) and played on into on the same sound device.
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "app/main_view/main_view_layout.h"
#include "engine/audio_play.h"
#include "engine/client_site.h"
#include "ui/controls/bitmap_slider.h"
#include "tests/main_view/view_fixture.h"
#include "ui/widgets/video_wnd.h"

namespace kov {
namespace {

using test::qs;
using test::wait_until;

struct Shown {
    int record;  // 0, 1, 2: the record by its minute
    int index;   // the picture in it
    qint64 ms;   // when it was drawn
};

class PlayListSeamsTest : public test::ViewTest {
protected:
    // The picture positions of a record, as the player lists them.
    static std::vector<uint32_t> positions_of(const std::string& path) {
        CClientSite player;
        OpenParams p;
        p.path = path;
        EXPECT_TRUE(player.open(&p, [](const FrameInfo&, void*) {}, nullptr, false));
        std::vector<uint32_t> positions = player.list_positions(4);
        player.close(true);
        return positions;
    }
    void watch(C_mirn_eye_player_exe_view& view) {
        clock_.start();
        view.SetPictureObserver([this](const FrameInfo& f) {
            const int record = f.date_time.minute - 30;
            if (record < 0 || record >= int(positions_.size())) return;
            const auto& list = positions_[size_t(record)];
            const auto it = std::lower_bound(list.begin(), list.end(), uint32_t(f.chunk_position));
            if (it == list.end() || *it != uint32_t(f.chunk_position)) return;
            std::lock_guard<std::mutex> g(lock_);
            shown_.push_back({record, int(it - list.begin()), clock_.elapsed()});
        });
    }
    std::vector<Shown> shown() {
        std::lock_guard<std::mutex> g(lock_);
        return shown_;
    }
    bool reached(int record, int index) {
        for (const Shown& s : shown())
            if (s.record == record && s.index == index) return true;
        return false;
    }

    // Reading gone on into a record: the next picture recorded then.
    void watch_crossings(C_mirn_eye_player_exe_view& view) {
        view.Player().set_crossing_observer([this](uint32_t) {
            std::lock_guard<std::mutex> g(lock_);
            crossings_.push_back(shown_.size());
        });
    }
    std::vector<size_t> crossings() {
        std::lock_guard<std::mutex> g(lock_);
        return crossings_;
    }

    std::vector<std::vector<uint32_t>> positions_;
    std::vector<size_t> crossings_;  // the number of pictures shown when each crossing came
    QElapsedTimer clock_;
    std::mutex lock_;
    std::vector<Shown> shown_;
};

// The seams' waits, printed for a reader (the test holds no figure of time).
void print_seams(const char* way, const std::vector<Shown>& s) {
    qint64 inside = 0;  // the longest wait between two pictures of one record, to compare with
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i].record == s[i - 1].record) inside = std::max(inside, s[i].ms - s[i - 1].ms);
    std::printf("%s: longest wait inside a record %lld ms\n", way, static_cast<long long>(inside));
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i].record == s[i - 1].record) continue;
        std::printf("%s seam %d#%d -> %d#%d after %lld ms\n", way, s[i - 1].record, s[i - 1].index,
                    s[i].record, s[i].index, static_cast<long long>(s[i].ms - s[i - 1].ms));
    }
}

TEST_F(PlayListSeamsTest, EveryPictureOfATripOnceForwardAndBackward) {
    const std::vector<std::string> records = {record(2, 0, false), record(2, 1, false),
                                              record(2, 2, false)};
    for (const std::string& r : records) positions_.push_back(positions_of(r));
    for (const auto& p : positions_) ASSERT_EQ(p.size(), 20u);
    auto view = make_view();
    watch(*view);

    view->PlayRecords({qs(records[0]), qs(records[1]), qs(records[2])});
    ASSERT_TRUE(wait_until([&] { return reached(2, 19); }, 30000)) << "the trip's last picture";
    const std::vector<Shown> forward = shown();
    print_seams("forward", forward);
    // From where play started (the first picture, shown paused, or the one after it), each
    // picture once, in order, over both seams.
    ASSERT_FALSE(forward.empty());
    EXPECT_EQ(forward.front().record, 0);
    EXPECT_LE(forward.front().index, 1);
    for (size_t i = 1; i < forward.size(); ++i) {
        const Shown& a = forward[i - 1];
        const Shown& b = forward[i];
        const bool next = (b.record == a.record && b.index == a.index + 1) ||
                          (b.record == a.record + 1 && a.index == 19 && b.index == 0);
        EXPECT_TRUE(next) << a.record << "#" << a.index << " then " << b.record << "#" << b.index;
    }
    EXPECT_EQ(view->CurrentRecord(), qs(records[2]));

    // Backward over the same seams: each record's first picture, then the one before's last.
    {
        std::lock_guard<std::mutex> g(lock_);
        shown_.clear();
    }
    ASSERT_TRUE(view->OnCommand(idc::kBackPlay));
    ASSERT_TRUE(wait_until([&] { return reached(0, 0); }, 30000)) << "the trip's first picture";
    const std::vector<Shown> backward = shown();
    print_seams("backward", backward);
    int seams = 0;
    for (size_t i = 1; i < backward.size(); ++i) {
        const Shown& a = backward[i - 1];
        const Shown& b = backward[i];
        if (b.record != a.record) {
            ++seams;
            EXPECT_EQ(b.record, a.record - 1);
            EXPECT_EQ(a.index, 0) << "the record's first picture came before the seam";
            EXPECT_EQ(b.index, 19) << "the record before starts at its last picture";
        } else {
            // Backward play may leave pictures out when decoding falls behind, never go forward.
            EXPECT_LT(b.index, a.index) << a.record << "#" << a.index << " then #" << b.index;
        }
    }
    EXPECT_EQ(seams, 2);
    EXPECT_EQ(view->CurrentRecord(), qs(records[0]));
}

// The next record takes its time to open (a slow card): it is opened, walked and read on into
// before the last picture of the one playing is presented, the sound device stays open, and
// once the trip has ended the window shows the last record's positions. The records are three
// seconds at 10 pictures per second of 640 x 480 unless KOV_SEAM_SIZE (640x480 or 1280x1024)
// and KOV_SEAM_FPS say otherwise (to measure the seams' waits, which are printed; with
// KOV_BENCH_DETAIL=recorder at the recorder's bitrates).
TEST_F(PlayListSeamsTest, ASlowOpeningNextRecordIsReadBeforeTheSeamOnOneSoundDevice) {
    SynthOptions o;
    o.seconds = 3;
    o.fps = 10;
    o.detail = bench_detail_from_environment();
    if (const char* fps = std::getenv("KOV_SEAM_FPS")) o.fps = std::atoi(fps);
    if (const char* size = std::getenv("KOV_SEAM_SIZE"); size && std::string(size) == "1280x1024") {
        o.width = 1280;
        o.height = 1024;
    }
    std::vector<std::string> records;
    for (int i = 0; i < 3; ++i) {
        o.start = CalendarTime{2026, 12, 0, 18, 8, static_cast<uint16_t>(30 + i), 0, 0};
        records.push_back(test::make_record(dir_, o));
        ASSERT_FALSE(records.back().empty());
        positions_.push_back(positions_of(records.back()));
    }
    const int last = int(positions_[0].size()) - 1;
    auto view = make_view();
    watch(*view);
    watch_crossings(*view);
    view->Player().set_prepare_hook([](const std::string&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    });

    view->PlayRecords({qs(records[0]), qs(records[1]), qs(records[2])});
    ASSERT_TRUE(wait_until([&] { return !shown().empty(); }, 30000));
    const uint64_t devices = CAudioPlay::devices_opened();
    ASSERT_TRUE(wait_until([&] { return reached(2, last); }, 60000)) << "the trip's last picture";
    const std::vector<Shown> forward = shown();
    print_seams("forward (slow open)", forward);
    for (size_t i = 1; i < forward.size(); ++i) {
        const Shown& a = forward[i - 1];
        const Shown& b = forward[i];
        const bool next = (b.record == a.record && b.index == a.index + 1) ||
                          (b.record == a.record + 1 && a.index == last && b.index == 0);
        EXPECT_TRUE(next) << a.record << "#" << a.index << " then " << b.record << "#" << b.index;
    }
    // Each crossing came before the last picture of the record before it was drawn.
    const std::vector<size_t> crossed = crossings();
    ASSERT_EQ(crossed.size(), 2u);
    for (int seam = 0; seam < 2; ++seam) {
        size_t last_of_before = forward.size();
        for (size_t i = 0; i < forward.size(); ++i)
            if (forward[i].record == seam && forward[i].index == last) last_of_before = i;
        ASSERT_LT(last_of_before, forward.size());
        EXPECT_LE(crossed[size_t(seam)], last_of_before) << "seam " << seam;
    }
    EXPECT_EQ(CAudioPlay::devices_opened(), devices) << "the sound device was opened again";
    EXPECT_EQ(view->CurrentRecord(), qs(records[2]));
    ASSERT_TRUE(wait_until([&] {
        return view->Slider(idc::kPositionSlider)->GetRangeMax() == int(positions_[2].size());
    }, 10000));
}

}  // namespace
}  // namespace kov
