#pragma once
// The fuzz input as a file that the readers open by path: an in-memory file (memfd), reached
// through /proc/self/fd, so that every run is one write and no disk.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace kov::fuzz {

class InputFile {
public:
    InputFile() : fd_(memfd_create("kov_fuzz", 0)) {}
    ~InputFile() {
        if (fd_ >= 0) close(fd_);
    }
    // Replaces the content; the path stays the same for every run.
    bool set(const uint8_t* data, size_t size) {
        if (fd_ < 0 || ftruncate(fd_, 0) != 0) return false;
        size_t done = 0;
        while (done < size) {
            const ssize_t n = pwrite(fd_, data + done, size - done, off_t(done));
            if (n <= 0) return false;
            done += size_t(n);
        }
        return true;
    }
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

}  // namespace kov::fuzz
