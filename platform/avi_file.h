#pragma once
// A streaming AVI writer: RIFF 'AVI ' with hdrl (avih, one strl per stream with strh, strf and
// strn), movi and an idx1 index.
//
// Streams may be created after samples of other streams were written: the header area is
// reserved at the start of the file and written at Close. The file is written under a
// temporary name beside the destination and renamed into place by Close, so the destination
// never holds a half-written file and an older file of that name survives a failure. A file
// that would pass `limit` bytes (the plain RIFF form stops at 2 GiB for common readers) is not
// continued: the write fails with a message and the caller abandons the file.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/temp_file.h"

namespace kov {

constexpr uint32_t MakeFourCC(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 |
           uint32_t(uint8_t(s[2])) << 16 | uint32_t(uint8_t(s[3])) << 24;
}

inline constexpr uint32_t AVIIF_KEYFRAME = 0x10;

// The stream information of one stream (the strh chunk); fields not set are 0.
struct AviStreamInfo {
    uint32_t type = 0;     // 'vids', 'auds', 'txts'
    uint32_t handler = 0;  // 'H264', ...
    uint32_t flags = 0;
    uint16_t priority = 0;
    uint16_t language = 0;
    uint32_t initial_frames = 0;
    uint32_t scale = 1;
    uint32_t rate = 0;
    uint32_t start = 0;
    uint32_t length = 0;  // grown by the samples written
    uint32_t suggested_buffer_size = 0;  // grown to the largest sample
    int32_t quality = -1;
    uint32_t sample_size = 0;
    int16_t frame[4] = {0, 0, 0, 0};  // left, top, right, bottom
    std::string name;                 // strn
};

class AviFile {
public:
    static constexpr uint64_t kPlainRiffLimit = 0x7FFFFFFFu;
    static constexpr uint32_t kHeaderReserve = 4096;  // bytes before the movi list

    explicit AviFile(uint64_t limit = kPlainRiffLimit);
    ~AviFile();  // an unfinished file is abandoned (its temporary file removed)
    AviFile(const AviFile&) = delete;
    AviFile& operator=(const AviFile&) = delete;

    // Starts a file that Close puts at `path`, replacing a file of that name.
    bool Open(const std::string& path);
    // The stream's number (0, 1, ...), or -1.
    int CreateStream(const AviStreamInfo& info);
    // The stream's format (strf); false when it does not fit the header area.
    bool SetFormat(int stream, const void* format, uint32_t size);
    // Appends `size` bytes holding `samples` samples from sample `start` of the stream.
    bool Write(int stream, int64_t start, int32_t samples, const void* data, uint32_t size,
               uint32_t flags);
    // The same, with the sample's bytes filled in place by `fill` (which saves a copy); when
    // `fill` fails nothing of the sample is written and the result is false.
    bool WriteWith(int stream, int64_t start, int32_t samples, uint32_t size, uint32_t flags,
                   const std::function<bool(uint8_t*)>& fill);
    // Writes the index and the headers and moves the file into place.
    bool Close();
    // Drops the file: nothing appears at the path, an older file there is kept.
    void Abort();

    bool IsOpen() const { return fd_ >= 0; }
    const std::string& LastError() const { return error_; }
    const std::string& Path() const { return path_; }
    int StreamCount() const { return int(streams_.size()); }

private:
    struct Stream {
        AviStreamInfo info;
        std::vector<uint8_t> format;
        uint32_t chunk_id = 0;  // "00dc", "01wb", ...
        uint64_t length = 0;
        uint32_t largest = 0;
        uint64_t bytes = 0;
    };
    struct IndexEntry {
        uint32_t id, flags, offset, size;
    };

    bool Fail(const std::string& reason);
    uint32_t HeaderBytes() const;
    bool WriteRaw(const void* data, size_t size);
    bool Append(const void* data, size_t size);
    // Room for `size` more bytes at the end of the buffer (flushing first when needed).
    uint8_t* Reserve(size_t size);
    bool Admit(Stream& s, uint32_t size, uint32_t flags);
    void Account(Stream& s, int64_t start, int32_t samples, uint32_t size);
    bool Flush();
    bool PWrite(const void* data, size_t size, uint64_t offset);
    std::vector<uint8_t> BuildHeader() const;

    uint64_t limit_;
    std::string path_, error_;
    TempFile temp_;
    int fd_ = -1;  // temp_'s descriptor while the file is open
    uint64_t end_ = 0;  // bytes of the file so far, buffered ones included
    std::unique_ptr<uint8_t[]> buffer_;  // kBufferSize bytes; used_ of them hold data
    size_t used_ = 0;
    std::vector<Stream> streams_;
    // The idx1 entries in blocks of kIndexBlock: growing never copies what is there.
    static constexpr size_t kIndexBlock = 8192;
    std::vector<std::unique_ptr<IndexEntry[]>> index_;
    size_t index_count_ = 0;
};

}  // namespace kov
