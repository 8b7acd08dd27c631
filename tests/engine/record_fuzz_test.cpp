// Damaged records: seeded random mutations of a small synthesized record (flipped bytes, stray
// magics with wild sizes, cuts, random bytes) go through the walker, the scans, the searches and
// a short unpaced playback. Nothing may crash or hang, and what the readers report must stay
// within the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>

#include "engine/client_site.h"
#include "engine/file_io.h"
#include "engine/record_format.h"
#include "engine/record_scan.h"
#include "platform/sound_buffer.h"
#include "tests/engine/playback_harness.h"
#include "tests/support/fixtures.h"

namespace kov {
namespace {

// Writes v lowest byte first, the order in which mutate() reads magics back, and drops the bytes
// that would fall past the end: at b.size() - 2 just the low two are stored. Callers can therefore
// pass offsets close to or beyond the end.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4 && at + i < b.size(); ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// Needs a non-empty record, since at() takes a remainder by b.size(). Plain remainders of the
// generator's output give the same mutants with any standard library, which the std distributions
// do not promise. The result can be empty, from a cut at 0 or a random length of 0.
std::vector<uint8_t> mutate(const std::vector<uint8_t>& good, std::mt19937& rng) {
    std::vector<uint8_t> b = good;
    auto at = [&] { return size_t(rng() % b.size()); };
    const uint32_t magics[] = {kInfoMagic, kVideoKeyMagic, kVideoMagic, kAudioMagic};
    switch (rng() % 6) {
    case 0:  // scattered byte damage
        for (int i = 0, n = 1 + int(rng() % 64); i < n; ++i) b[at()] = uint8_t(rng());
        break;
    case 1:  // stray magics, some on block starts, followed by wild sizes
        for (int i = 0, n = 1 + int(rng() % 8); i < n; ++i) {
            size_t p = at();
            // Half of the offsets are rounded down to a block start, 5000 to 4096 for example; the
            // others leave the magic in mid-block.
            if (rng() % 2) p = p / 2048 * 2048;
            put32(b, p, magics[rng() % 4]);
            put32(b, p + 4, rng() % 3 ? uint32_t(rng()) : uint32_t(rng() % 200000));
        }
        break;
    case 2:  // video payload sizes changed
        // Tries every byte offset instead of following chunks, so a magic inside a payload matches
        // too. Writing the bound as a sum keeps it right for buffers under 8 bytes, where b.size()
        // - 8 would wrap around.
        for (size_t p = 0; p + 8 <= b.size(); ++p) {
            const uint32_t m = uint32_t(b[p]) | uint32_t(b[p + 1]) << 8 | uint32_t(b[p + 2]) << 16 |
                               uint32_t(b[p + 3]) << 24;
            if ((m == kVideoKeyMagic || m == kVideoMagic) && rng() % 4 == 0)
                put32(b, p + 4, rng() % 2 ? uint32_t(rng()) : uint32_t(rng() % 30000));
        }
        break;
    case 3:  // cut anywhere
        b.resize(at());
        break;
    case 4:  // a run of random bytes over the middle
    {
        const size_t from = at(), n = std::min(b.size() - from, size_t(rng() % 20000));
        for (size_t i = 0; i < n; ++i) b[from + i] = uint8_t(rng());
        break;
    }
    default:  // nothing of a record at all
        b.assign(rng() % 40000, 0);
        for (auto& c : b) c = uint8_t(rng());
        break;
    }
    return b;
}

TEST(RecordFuzz, DamagedRecordsAreReadAndPlayedWithinTheFile) {
    use_virtual_sound_device(true);
    test::TempDir dir;
    SynthOptions o;
    o.seconds = 3;
    o.fps = 5;
    const std::string good_path = test::make_record(dir, o);
    ASSERT_FALSE(good_path.empty());
    const std::vector<uint8_t> good = test::read_file(good_path);
    ASSERT_FALSE(good.empty());

    std::mt19937 rng(424242);
    std::atomic<long> pictures{0};
    std::atomic<long> outside{0};
    struct Ctx {
        std::atomic<long>* pictures;
        std::atomic<long>* outside;
        int64_t size;
    } ctx{&pictures, &outside, 0};
    auto callback = [](const FrameInfo& f, void* p) {
        auto* c = static_cast<Ctx*>(p);
        ++*c->pictures;
        if (f.chunk_position < 4 || f.chunk_position > c->size || f.width <= 0 || f.height <= 0 ||
            !f.planes || !f.planes[0])
            ++*c->outside;
    };
    CClientSite player;

    const int kMutants = 40;
    for (int m = 0; m < kMutants; ++m) {
        SCOPED_TRACE(::testing::Message() << "mutant " << m);
        const std::vector<uint8_t> bytes = mutate(good, rng);
        const std::string path = dir.file("m" + std::to_string(m) + ".doz");
        test::write_file(path, bytes);
        const int64_t size = int64_t(bytes.size());

        FileIO file;
        ASSERT_TRUE(file.open(path));
        // The walker: chunks in file order, inside the file, payloads that fit.
        {
            ChunkWalker walker(file);
            Chunk c;
            int64_t last = -1;
            int steps = 0;
            for (ChunkKind k; (k = walker.next(&c)) != ChunkKind::End && steps < 1000000; ++steps) {
                if (k == ChunkKind::Unknown) continue;
                EXPECT_GT(c.start, last);
                EXPECT_LT(c.start, size);
                last = c.start;
                if (k == ChunkKind::Video) {
                    EXPECT_LE(c.start + 16 + int64_t(c.video.payload_size), size);
                    if (steps % 2) {
                        std::vector<uint8_t> payload(walker.payload_bytes() + 1);
                        EXPECT_TRUE(walker.read_payload(payload.data()));
                    }
                }
            }
            EXPECT_LT(steps, 1000000);
        }
        const OpenScan scan = open_scan(file);
        for (int64_t p : {scan.first_info_position, scan.last_info_position}) {
            EXPECT_TRUE(p == -1 || (p % 2048 == 0 && p + 128 <= size)) << p;
        }
        const RecordIndex index = index_record(file);
        EXPECT_TRUE(index.complete);
        EXPECT_EQ(index.video_positions.size(), index.x.size());
        EXPECT_EQ(list_positions(file, kPositionsInfo), index.info_positions);
        EXPECT_EQ(list_positions(file, kPositionsVideo), index.video_positions);
        EXPECT_TRUE(std::is_sorted(index.video_positions.begin(), index.video_positions.end()));
        for (uint32_t p : index.info_positions) EXPECT_LT(int64_t(p), size);
        for (uint32_t p : index.video_positions) EXPECT_LT(int64_t(p), size);
        for (int i = 0; i < 8; ++i) {
            const int64_t pos = int64_t(rng() % uint64_t(size + 5000)) - 1;
            for (int64_t r : {search_info_at_or_before(file, pos), search_info_before(file, pos)}) {
                EXPECT_TRUE(r == -1 || (r % 2048 == 0 && r >= 2048 && r < size &&
                                        r <= std::max<int64_t>(pos, 0)))
                    << r << " for " << pos;
            }
        }
        file.close();

        // A short playback: unpaced forward reading, a step each way, backward, a seek.
        ctx.size = size;
        OpenParams params;
        params.path = path;
        ASSERT_TRUE(player.open(&params, callback, &ctx, false));
        (void)player.list_positions(kPositionsVideo);
        player.play(PlayState::Forward);
        player.set_state(PlayState::Idle);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        player.play(PlayState::StepBackward);
        player.play(PlayState::StepForward);
        player.play(PlayState::Backward);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        player.seek(int64_t(rng() % uint64_t(size + 1)), 0);
        player.pause();
        player.close(true);
    }
    EXPECT_EQ(outside.load(), 0);
    EXPECT_GT(pictures.load(), 0);  // most mutants still hold pictures
}

}  // namespace
}  // namespace kov
