/*
 * Exercises the file reader on real files in a scratch folder: a test writes known bytes, opens
 * them through one reader, then compares returned counts and positions with values worked out from
 * those bytes. Seek origins are plain numbers: 0 counts from the start, 1 from the current
 * position, 2 from the end. The position carries over from call to call, so the order of lines
 * within a test matters. The last tests cover paths that must be refused and offsets too large for
 * 32 bits.
 */
#include "engine/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <climits>
#include <fstream>
#include <future>
#include <string>

#include "tests/engine/record_bytes.h"

namespace kov {
namespace {

using test_bytes::ScratchDir;

// The stream is a temporary, so it is flushed and closed at the end of its statement and the bytes
// can be read by the time the path is returned.
std::string write_file(const ScratchDir& dir, const std::string& name, const std::string& bytes) {
    const std::string path = dir.file(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST(FileIO, ReadAtTheEndIsShortThenZero) {
    ScratchDir dir;
    FileIO f;
    ASSERT_TRUE(f.open(write_file(dir, "a", "0123456789")));
    EXPECT_EQ(f.size(), 10);
    // Only two of the ten bytes lie behind position 8, so a request for 4 gives 2 and leaves the
    // position at 10, not 12.
    ASSERT_TRUE(f.seek(0, 8));
    char buf[8] = {};
    EXPECT_EQ(f.read(buf, 4), 2u);
    EXPECT_EQ(std::string(buf, 2), "89");
    EXPECT_EQ(f.position(), 10);
    EXPECT_EQ(f.read(buf, 4), 0u);
    EXPECT_EQ(f.position(), 10);
    EXPECT_EQ(f.read(buf, 0), 0u);
}

TEST(FileIO, SeekOrigins) {
    ScratchDir dir;
    FileIO f;
    ASSERT_TRUE(f.open(write_file(dir, "a", "0123456789")));
    char c = 0;
    EXPECT_TRUE(f.seek(0, 3));
    EXPECT_TRUE(f.seek(1, 2));
    EXPECT_EQ(f.position(), 5);
    EXPECT_EQ(f.read(&c, 1), 1u);
    EXPECT_EQ(c, '5');
    // The one-byte read moved the position from 5 to 6, so -6 lands exactly on 0, the lowest valid
    // position.
    EXPECT_TRUE(f.seek(1, -6));
    EXPECT_EQ(f.position(), 0);
    EXPECT_TRUE(f.seek(2, 0));
    EXPECT_EQ(f.position(), 10);
    EXPECT_TRUE(f.seek(2, -1));
    EXPECT_EQ(f.read(&c, 1), 1u);
    EXPECT_EQ(c, '9');
    // Beyond the end is a valid position that reads nothing.
    EXPECT_TRUE(f.seek(0, 1000));
    EXPECT_EQ(f.position(), 1000);
    EXPECT_EQ(f.read(&c, 1), 0u);
    EXPECT_EQ(f.position(), 1000);
}

TEST(FileIO, FailedSeeksLeaveThePosition) {
    ScratchDir dir;
    FileIO f;
    ASSERT_TRUE(f.open(write_file(dir, "a", "0123456789")));
    ASSERT_TRUE(f.seek(0, 4));
    // The first three targets are negative: -5, then 4 - 5 = -1, then 10 - 11 = -1. Origins 3 and
    // -1 lie outside 0 to 2.
    EXPECT_FALSE(f.seek(0, -5));
    EXPECT_FALSE(f.seek(1, -5));
    EXPECT_FALSE(f.seek(2, -11));
    EXPECT_FALSE(f.seek(3, 0));
    EXPECT_FALSE(f.seek(-1, 0));
    EXPECT_FALSE(f.seek(1, INT64_MAX));  // 4 + INT64_MAX overflows
    EXPECT_EQ(f.position(), 4);
    EXPECT_TRUE(f.seek(1, -4));
    EXPECT_EQ(f.position(), 0);
}

TEST(FileIO, WithoutAFileEverythingFailsQuietly) {
    FileIO f;
    char buf[4];
    EXPECT_FALSE(f.is_open());
    EXPECT_EQ(f.read(buf, 4), 0u);
    EXPECT_FALSE(f.seek(0, 0));
    EXPECT_EQ(f.size(), 0);
    EXPECT_EQ(f.position(), 0);
    f.close();  // harmless
    EXPECT_EQ(f.position(), 0);
}

TEST(FileIO, OpenFailuresAndReopen) {
    ScratchDir dir;
    const std::string a = write_file(dir, "a", "aaaa");
    const std::string b = write_file(dir, "b", "bbbbbbbb");
    FileIO f;
    EXPECT_FALSE(f.open(dir.file("missing")));
    EXPECT_FALSE(f.is_open());
    EXPECT_EQ(f.path(), "");

    ASSERT_TRUE(f.open(a));
    ASSERT_TRUE(f.seek(0, 3));
    EXPECT_EQ(f.path(), a);
    // A second file through the same reader closes the first and starts at 0.
    ASSERT_TRUE(f.open(b));
    EXPECT_EQ(f.position(), 0);
    EXPECT_EQ(f.size(), 8);
    EXPECT_EQ(f.path(), b);
    char c = 0;
    EXPECT_EQ(f.read(&c, 1), 1u);
    EXPECT_EQ(c, 'b');

    // A failed open closes the earlier file and keeps its path.
    ASSERT_TRUE(f.seek(0, 5));
    EXPECT_FALSE(f.open(dir.file("missing")));
    EXPECT_FALSE(f.is_open());
    EXPECT_EQ(f.position(), 0);
    EXPECT_EQ(f.path(), b);
    // The size drops to 0 while the path stays, so a path that is not empty does not mean a file
    // is open.
    EXPECT_EQ(f.size(), 0);

    // A folder is no file.
    EXPECT_FALSE(f.open(dir.file("")));
    EXPECT_FALSE(f.is_open());

    ASSERT_TRUE(f.open(a));
    f.close();
    EXPECT_FALSE(f.is_open());
    EXPECT_EQ(f.position(), 0);
    EXPECT_EQ(f.read(&c, 1), 0u);
}

TEST(FileIO, UnreadableFileFailsToOpen) {
    // Permission bits do not stop root, so mode 0 would not make the open fail there.
    if (geteuid() == 0) GTEST_SKIP() << "root reads everything";
    ScratchDir dir;
    const std::string p = write_file(dir, "locked", "x");
    ASSERT_EQ(chmod(p.c_str(), 0), 0);
    FileIO f;
    EXPECT_FALSE(f.open(p));
}

// A named pipe with a record's name is no file either: opening it must not wait for a writer
// (the user interface thread would hang there).
TEST(FileIO, NamedPipeIsRefusedWithoutWaiting) {
    ScratchDir dir;
    const std::string p = dir.file("pipe.doz");
    ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
    FileIO f;
    // A plain read-only open of a pipe blocks until a writer comes, so it runs on another thread
    // with a time limit. The future from std::async waits in its destructor, which is why a
    // blocked open has to be released before the test can return.
    auto opened = std::async(std::launch::async, [&] { return f.open(p); });
    if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Let the blocked open go on so that the test can end.
        const int w = ::open(p.c_str(), O_WRONLY);
        opened.wait();
        if (w >= 0) ::close(w);
        FAIL() << "open waited for a writer";
    }
    EXPECT_FALSE(opened.get());
    EXPECT_FALSE(f.is_open());
}

TEST(FileIO, OffsetsBeyond4GiB) {
    ScratchDir dir;
    const std::string p = dir.file("sparse");
    // Cut to 32 bits this offset would be 1 GiB + 3, a valid place in the same file, so the bytes
    // read must be checked as well as the position.
    const int64_t far = (int64_t{5} << 30) + 3;  // 5 GiB + 3
    {
        std::ofstream(p, std::ios::binary) << "";
        if (truncate(p.c_str(), far + 4) != 0) GTEST_SKIP() << "no sparse files here";
        // The mode "r+b" keeps the length that truncate has just set; "wb" would cut the file back
        // to nothing.
        FILE* w = std::fopen(p.c_str(), "r+b");
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(fseeko(w, far, SEEK_SET), 0);
        ASSERT_EQ(std::fwrite("WXYZ", 1, 4, w), 4u);
        std::fclose(w);
    }
    FileIO f;
    ASSERT_TRUE(f.open(p));
    EXPECT_EQ(f.size(), far + 4);
    ASSERT_TRUE(f.seek(2, -4));
    EXPECT_EQ(f.position(), far);
    char buf[8] = {};
    EXPECT_EQ(f.read(buf, 8), 4u);
    EXPECT_EQ(std::string(buf, 4), "WXYZ");
    EXPECT_EQ(f.position(), far + 4);
    // From far + 4, a step of -(4 GiB + 4) ends at far - 4 GiB, which is 1 GiB + 3. The step
    // itself does not fit in 32 bits either.
    ASSERT_TRUE(f.seek(1, -(int64_t{1} << 32) - 4));
    EXPECT_EQ(f.position(), far - (int64_t{1} << 32));
}

}  // namespace
}  // namespace kov
