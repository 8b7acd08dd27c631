/*
 * Writes AVI files through the writer's own calls and judges them from outside, by probing the
 * streams, extracting their bytes and reading raw file offsets. A good run goes Open,
 * CreateStream, SetFormat, Write, then Close, and the target name is expected to change at Close
 * and not before. The other tests break off that sequence by a size limit, an abort, destruction
 * or a bad argument, and check that an older file survives and that the refusal is reported.
 */
#include "platform/avi_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/avi_probe.h"
#include "tests/support/fixtures.h"

namespace kov {
namespace {

// A sample is one byte here, so sample positions, sample counts and byte counts are the same
// number in the tests below.
AviStreamInfo data_stream(const char* name) {
    AviStreamInfo s;
    s.type = MakeFourCC("auds");
    s.handler = 0;
    s.rate = 8000;
    s.sample_size = 1;
    s.name = name;
    return s;
}

// An 18-byte mu-law wave format.
std::vector<uint8_t> mulaw_format() {
    // Little-endian fields: format tag 7, 1 channel, 0x1F40 = 8000 samples per second, 8000 bytes
    // per second, block size 1, 8 bits per sample, and 0 extra bytes.
    return {7, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0, 0, 0};
}

TEST(AviFile, StreamsMadeLateAndOddSizesReadBackUnchanged) {
    test::TempDir dir;
    const std::string path = dir.file("late.avi");
    AviFile avi;
    ASSERT_TRUE(avi.Open(path)) << avi.LastError();
    const int a = avi.CreateStream(data_stream("First"));
    ASSERT_EQ(a, 0);
    const auto fmt = mulaw_format();
    ASSERT_TRUE(avi.SetFormat(a, fmt.data(), uint32_t(fmt.size())));
    std::vector<uint8_t> sent;
    for (int i = 0; i < 5; ++i) {
        // The blocks are 801 to 805 bytes long, so three of the five have an odd length. A RIFF
        // chunk of odd length gets a pad byte that its size does not count, and that byte must not
        // turn up in the stream read back.
        std::vector<uint8_t> block(size_t(801 + i), uint8_t(i * 40 + 1));  // odd sizes: padded
        // The start position is the number of samples sent so far: 0, then 801, then 1603 and so
        // on.
        ASSERT_TRUE(avi.Write(a, int64_t(sent.size()), int32_t(block.size()), block.data(),
                              uint32_t(block.size()), AVIIF_KEYFRAME));
        sent.insert(sent.end(), block.begin(), block.end());
    }
    // A second stream created after samples of the first were written.
    const int b = avi.CreateStream(data_stream("Second"));
    ASSERT_EQ(b, 1);
    ASSERT_TRUE(avi.SetFormat(b, fmt.data(), uint32_t(fmt.size())));
    std::vector<uint8_t> big(700000, 0x7F);  // written past the writer's buffer
    ASSERT_TRUE(avi.Write(b, 0, int32_t(big.size()), big.data(), uint32_t(big.size()),
                          AVIIF_KEYFRAME));
    EXPECT_FALSE(test::file_exists(path));  // nothing at the name until it is finished
    ASSERT_TRUE(avi.Close()) << avi.LastError();

    const auto streams = test::probe_streams(path);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].at("codec_name"), "pcm_mulaw");
    EXPECT_EQ(streams[0].at("tag:title"), "First");
    EXPECT_EQ(streams[1].at("tag:title"), "Second");
    // Comparing the whole stream catches a lost block, a wrong order and a stray pad byte alike.
    EXPECT_EQ(test::stream_bytes(path, "0:0", "mulaw", dir.file("a.raw")), sent);
    EXPECT_EQ(test::stream_bytes(path, "0:1", "mulaw", dir.file("b.raw")), big);

    // The RIFF size is the file's, the index is at the end.
    const auto bytes = test::read_file(path);
    // The size field at offset 4 leaves out the "RIFF" tag and the field itself, which makes 8
    // bytes.
    EXPECT_EQ(test::le32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "AVI ");
    // Each index entry takes 16 bytes. Five blocks of the first stream and one of the second give
    // 6 entries, so with its 8-byte chunk header the index starts 104 bytes before the end of the
    // file.
    const size_t idx = bytes.size() - 6 * 16 - 8;
    EXPECT_EQ(std::string(bytes.begin() + long(idx), bytes.begin() + long(idx) + 4), "idx1");
}

TEST(AviFile, ReplacesOnCloseAndLeavesOlderFileOnFailure) {
    test::TempDir dir;
    const std::string path = dir.file("out.avi");
    test::write_text_file(path, "older");
    const auto fmt = mulaw_format();
    std::vector<uint8_t> block(8000, 0xFF);
    {
        // Past the limit: the write fails with a message and the file is abandoned.
        AviFile avi(20000);
        ASSERT_TRUE(avi.Open(path));
        const int s = avi.CreateStream(data_stream("S"));
        ASSERT_TRUE(avi.SetFormat(s, fmt.data(), uint32_t(fmt.size())));
        EXPECT_TRUE(avi.Write(s, 0, 8000, block.data(), 8000, AVIIF_KEYFRAME));
        // The sound alone would come to 16000 bytes, still under 20000, so the refusal shows that
        // the limit counts more than sound data.
        EXPECT_FALSE(avi.Write(s, 8000, 8000, block.data(), 8000, AVIIF_KEYFRAME));
        EXPECT_NE(avi.LastError().find("plain AVI"), std::string::npos) << avi.LastError();
        avi.Abort();
    }
    EXPECT_EQ(test::read_text_file(path), "older");
    {
        AviFile avi;  // destroyed unfinished: abandoned as well
        ASSERT_TRUE(avi.Open(path));
        avi.CreateStream(data_stream("S"));
    }
    EXPECT_EQ(test::read_text_file(path), "older");
    // No temporary file is left behind.
    EXPECT_EQ(test::run_program({"/bin/sh", "-c", "ls -A '" + dir.path() + "' | wc -l"}).out,
              "1\n");

    AviFile avi;
    ASSERT_TRUE(avi.Open(path));
    const int s = avi.CreateStream(data_stream("S"));
    ASSERT_TRUE(avi.SetFormat(s, fmt.data(), uint32_t(fmt.size())));
    ASSERT_TRUE(avi.Write(s, 0, 8000, block.data(), 8000, AVIIF_KEYFRAME));
    ASSERT_TRUE(avi.Close());
    const auto streams = test::probe_streams(path);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].at("sample_rate"), "8000");
    // An ordinary file of the user's, not the private mode of its temporary name.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The umask can be read only by setting it, hence the set and restore above. With a mask of
    // 022 the expected mode is 0644.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(AviFile, RefusesWhatTheHeaderAreaCannotHoldAndAFolderItCannotWrite) {
    test::TempDir dir;
    AviFile avi;
    EXPECT_FALSE(avi.Open(dir.file("no/such/folder.avi")));
    EXPECT_FALSE(avi.LastError().empty());
    // With no file open there is nothing to add a stream to, and -1 can never be mistaken for an
    // index, since those start at 0.
    EXPECT_EQ(avi.CreateStream(data_stream("S")), -1);

    ASSERT_TRUE(avi.Open(dir.file("big.avi")));
    const int s = avi.CreateStream(data_stream("S"));
    // A format as large as the whole reserve cannot fit, because the other headers need room there
    // too.
    std::vector<uint8_t> huge(AviFile::kHeaderReserve, 0);
    EXPECT_FALSE(avi.SetFormat(s, huge.data(), uint32_t(huge.size())));
    // Only stream s exists, so s + 1 is an index that was never handed out.
    EXPECT_FALSE(avi.Write(s + 1, 0, 1, huge.data(), 1, 0));
    const auto fmt = mulaw_format();
    // A refused format must leave the stream usable: one that fits is still accepted afterwards.
    EXPECT_TRUE(avi.SetFormat(s, fmt.data(), uint32_t(fmt.size())));
}

}  // namespace
}  // namespace kov
