#include "platform/posix_io.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "tests/support/fixtures.h"

namespace kov {
namespace {

std::vector<uint8_t> pattern(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 131 + i / 4099);
    return bytes;
}

void on_signal(int) {}

// A pipe written far past its capacity while a signal without SA_RESTART keeps interrupting the
// writer: every byte arrives, once, in order (short writes and EINTR are both gone on with).
TEST(PosixIo, WholeWritesAndReadsThroughAPipeThatSignalsKeepInterrupting) {
    struct sigaction action {}, before {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &before), 0);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::vector<uint8_t> sent = pattern(8u << 20);
    std::vector<uint8_t> got(sent.size() + 1);
    std::atomic<bool> done{false};
    bool wrote = false;
    std::thread writer([&] {
        wrote = write_all(fds[1], sent.data(), sent.size());
        ::close(fds[1]);
        done = true;
    });
    const pthread_t writer_thread = writer.native_handle();
    std::thread pest([&] {
        while (!done) {
            ::pthread_kill(writer_thread, SIGUSR1);
            std::this_thread::yield();
        }
    });
    int err = -1;
    const size_t n = read_full(fds[0], got.data(), got.size(), &err);
    done = true;
    pest.join();
    writer.join();
    ::close(fds[0]);
    ::sigaction(SIGUSR1, &before, nullptr);
    EXPECT_TRUE(wrote);
    EXPECT_EQ(err, 0) << "the end of the pipe is no error";
    ASSERT_EQ(n, sent.size());
    got.resize(n);
    EXPECT_TRUE(got == sent);
}

TEST(PosixIo, ErrorsComeBackWithTheirNumber) {
    // A full device takes nothing.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full >= 0) {
        const uint8_t byte = 1;
        errno = 0;
        EXPECT_FALSE(write_all(full, &byte, 1));
        EXPECT_EQ(errno, ENOSPC);
        ::close(full);
    }
    test::TempDir dir;
    const std::string path = dir.file("f");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    uint8_t buf[4];
    int err = 0;
    EXPECT_EQ(read_full(fd, buf, sizeof buf, &err), 0u);
    EXPECT_EQ(err, EBADF) << "a write-only file cannot be read";
    ::close(fd);
    // A call that failed without a number still gives a reason.
    EXPECT_EQ(errno_text(0), std::strerror(EIO));
    EXPECT_EQ(errno_text(ENOENT), std::strerror(ENOENT));
}

TEST(PosixIo, PositionedWritesAndReadsLeaveThePositionAlone) {
    test::TempDir dir;
    const std::string path = dir.file("f");
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(write_all(fd, "0123456789", 10));
    ASSERT_TRUE(pwrite_all(fd, "ab", 2, 3));
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 10);
    char back[16] = {};
    int err = -1;
    EXPECT_EQ(pread_full(fd, back, sizeof back, 2, &err), 8u) << "stops at the end of the file";
    EXPECT_EQ(err, 0);
    EXPECT_STREQ(back, "2ab56789");
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 10);
    ::close(fd);
}

// Both ways of copying: file to file (in the kernel where the file system can) and into a pipe,
// which copy_file_range refuses, so the buffer takes over. The count and the pieces agree.
TEST(PosixIo, FileCopyInTheKernelOrThroughABuffer) {
    test::TempDir dir;
    const std::vector<uint8_t> bytes = pattern((9u << 20) + 12345);  // more than one piece
    test::write_file(dir.file("in"), bytes);
    {
        const int in = ::open(dir.file("in").c_str(), O_RDONLY | O_CLOEXEC);
        const int out = ::open(dir.file("out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(in, 0);
        ASSERT_GE(out, 0);
        uint64_t copied = 0, last_piece = 0;
        std::string error;
        EXPECT_TRUE(copy_file_data(in, out, &copied, [&](uint64_t n) { last_piece = n; }, &error))
            << error;
        ::close(in);
        ::close(out);
        EXPECT_EQ(copied, bytes.size());
        EXPECT_EQ(last_piece, bytes.size());
        EXPECT_TRUE(test::read_file(dir.file("out")) == bytes);
    }
    {
        const int in = ::open(dir.file("in").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(in, 0);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        std::vector<uint8_t> got(bytes.size() + 1);
        size_t n = 0;
        std::thread reader([&] { n = read_full(fds[0], got.data(), got.size()); });
        uint64_t copied = 0;
        std::string error;
        EXPECT_TRUE(copy_file_data(in, fds[1], &copied, {}, &error)) << error;
        ::close(fds[1]);
        reader.join();
        ::close(fds[0]);
        ::close(in);
        EXPECT_EQ(copied, bytes.size());
        ASSERT_EQ(n, bytes.size());
        got.resize(n);
        EXPECT_TRUE(got == bytes);
    }
    {
        // Into a file open only for reading: the reason, and nothing counted.
        const int in = ::open(dir.file("in").c_str(), O_RDONLY | O_CLOEXEC);
        const int out = ::open(dir.file("out").c_str(), O_RDONLY | O_CLOEXEC);
        uint64_t copied = 0;
        std::string error;
        EXPECT_FALSE(copy_file_data(in, out, &copied, {}, &error));
        EXPECT_EQ(copied, 0u);
        EXPECT_FALSE(error.empty());
        ::close(in);
        ::close(out);
        EXPECT_FALSE(copy_file_data(in, out, &copied)) << "no reason asked for";
    }
}

}  // namespace
}  // namespace kov
