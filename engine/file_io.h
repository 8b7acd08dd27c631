#pragma once
// The media source's view of one open record file: read-only, unbuffered, with a 64-bit position
// that this class keeps itself. Every read goes to the operating system (pread at the kept
// position), so seeking costs no system call. One thread at a time may use an instance.
#include <cstdint>
#include <string>

namespace kov {

class FileIO {
public:
    FileIO() = default;
    virtual ~FileIO();
    FileIO(const FileIO&) = delete;
    FileIO& operator=(const FileIO&) = delete;

    // Closes an earlier file (position 0), then opens an existing regular file for reading.
    // On success path() becomes `path`; on failure no file is open and path() keeps the last
    // successfully opened path. Anything but a regular file (a folder, a pipe, a device) is
    // refused.
    bool open(const std::string& path);
    // Closes the file if one is open; position 0.
    void close();

    // Reads up to `count` bytes at the position; the position advances by the bytes delivered,
    // which is the result. Short reads inside the file are retried, so fewer than `count` means
    // the end of the file (or a read error). 0 without a file.
    uint32_t read(void* buffer, uint32_t count);

    // origin 0: from the start, 1: from the position, 2: from the end. A target beyond the end
    // is allowed (later reads return 0). Fails without a file, for an unknown origin, or for a
    // target before the start of the file; the position is then unchanged.
    bool seek(int origin, int64_t offset);

    // The file's size now; 0 without a file or when it cannot be queried.
    int64_t size();

    int64_t position() const { return position_; }
    bool is_open() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
    int64_t position_ = 0;
};

}  // namespace kov
