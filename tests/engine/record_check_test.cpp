// The damage report's walk on small hand-made records.
#include "engine/record_check.h"

#include <gtest/gtest.h>

#include "engine/file_io.h"
#include "engine/record_format.h"
#include "tests/engine/record_bytes.h"

namespace kov {
namespace {

using test_bytes::InfoFields;
using test_bytes::RecordBytes;
using test_bytes::ScratchDir;

InfoFields second(uint8_t s, uint32_t ts) {
    InfoFields f;
    const uint8_t date[7] = {14, 6, 1, 10, 0, s, 0};
    std::copy(date, date + 7, f.date);
    f.timestamp = ts;
    return f;
}

RecordCheck check(const RecordBytes& r, size_t length = SIZE_MAX) {
    ScratchDir dir;
    const std::string path = dir.file("r.doz");
    EXPECT_TRUE(r.write(path, length));
    FileIO file;
    EXPECT_TRUE(file.open(path));
    return check_record(file);
}

TEST(RecordCheck, AWholeRecordCountsItsPicturesAndSecondsAndPaddingIsNoDamage) {
    RecordBytes r;
    r.info(second(0, 1000));
    r.video(true, 40);
    r.video(false, 30);
    r.pad();          // zero filler behind the pictures
    r.audio(1000);    // its 160 bytes of padding are passed too
    r.info(second(1, 2000));
    for (int i = 0; i < 30; ++i) r.video(i == 0, 20);
    r.pad();
    const RecordCheck c = check(r);
    EXPECT_TRUE(c.ok());
    EXPECT_TRUE(c.damaged.empty());
    EXPECT_FALSE(c.cut_at_end);
    EXPECT_EQ(c.pictures, 32);
    EXPECT_EQ(c.seconds, 2);  // 1000 to 2000 + 30 x 33 ms
}

TEST(RecordCheck, SkippedBlocksAndABrokenChainOfPicturesAreDamage) {
    RecordBytes r;
    r.info(second(0, 1000));
    r.video(true, 40);
    const size_t broken = r.junk(300);  // the chain of pictures breaks inside the block
    r.pad();
    const size_t lost = r.junk(2 * 2048);  // two whole blocks without a chunk
    r.info(second(2, 3000));
    r.video(true, 40);
    const RecordCheck c = check(r);
    EXPECT_FALSE(c.ok());
    ASSERT_EQ(c.damaged.size(), 1u);  // one stretch: the walk found no chunk in between
    EXPECT_EQ(c.damaged[0].offset, int64_t(broken));
    EXPECT_EQ(c.damaged[0].length, int64_t(lost + 2 * 2048 - broken));
    EXPECT_EQ(c.damaged[0].time, pack_date_time(14, 6, 1, 10, 0, 0));
    EXPECT_EQ(c.pictures, 2);
    EXPECT_FALSE(c.cut_at_end);

    // Zero filler before a lost block is the layout: the stretch begins at the block.
    RecordBytes f;
    f.info(second(0, 1000));
    f.video(true, 40);
    f.pad();
    const size_t block = f.junk(2048);
    f.info(second(1, 2000));
    const RecordCheck cf = check(f);
    ASSERT_EQ(cf.damaged.size(), 1u);
    EXPECT_EQ(cf.damaged[0].offset, int64_t(block));
    EXPECT_EQ(cf.damaged[0].length, 2048);

    // Damage before any info chunk has no time.
    RecordBytes j;
    j.junk(700);
    j.pad();
    j.info(second(0, 0));
    j.video(true, 10);
    const RecordCheck cj = check(j);
    ASSERT_EQ(cj.damaged.size(), 1u);
    EXPECT_EQ(cj.damaged[0].offset, 0);
    EXPECT_EQ(cj.damaged[0].length, 2048);
    EXPECT_EQ(cj.damaged[0].time, 0u);
}

TEST(RecordCheck, AFileEndingInsideAChunkIsCut) {
    RecordBytes r;
    InfoFields two = second(0, 1000);
    two.frame_rate = 2;  // a whole second of two pictures
    r.info(two);
    r.video(true, 40);
    r.video(false, 500);
    struct Case { size_t drop; bool cut; int64_t pictures; };
    const Case cases[] = {
        {0, false, 2},
        {100, true, 1},            // inside the last picture's payload
        {500 + 16 - 2, true, 1},   // inside its header
        {500 + 16 + 1, true, 0},   // the last picture gone, the first one cut
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.drop);
        const RecordCheck c = check(r, r.size() - k.drop);
        EXPECT_EQ(c.cut_at_end, k.cut);
        EXPECT_EQ(c.pictures, k.pictures);
        EXPECT_EQ(c.ok(), !k.cut);
    }
    // A little zero filler at the very end is no cut.
    RecordBytes p = r;
    p.append(2);
    EXPECT_TRUE(check(p).ok());
}

}  // namespace
}  // namespace kov
