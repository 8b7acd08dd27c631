#include "platform/avi_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/little_endian.h"
#include "platform/posix_io.h"

namespace kov {

namespace {

constexpr uint32_t kBufferSize = 1u << 20;
constexpr uint32_t kAvihFlagHasIndex = 0x10;

uint32_t even(uint32_t n) { return n + (n & 1); }

}  // namespace

AviFile::AviFile(uint64_t limit) : limit_(limit) {}

// A file that was never closed is dropped without being committed to its path.
AviFile::~AviFile() { Abort(); }

// Returns false so that a caller can record the reason and leave in one statement.
bool AviFile::Fail(const std::string& reason) {
    error_ = reason;
    return false;
}

bool AviFile::Open(const std::string& path) {
    Abort();
    error_.clear();
    path_ = path;
    if (path.empty()) return Fail("no file name");
    const size_t slash = path.rfind('/');
    // Also refuses a path that ends in a slash: "dir/" has size 4 and its slash at 3, so no name
    // is left.
    if (path.size() == (slash == std::string::npos ? 0 : slash + 1)) return Fail("no file name");
    std::string reason;
    if (!temp_.Create(path, &reason)) return Fail(reason);
    fd_ = temp_.fd();
    if (!buffer_) buffer_.reset(new uint8_t[kBufferSize]);
    streams_.clear();
    index_.clear();
    // The header area is written at Close; until then it is zeros.
    used_ = kHeaderReserve + 12;
    // Covers the header area and the 12-byte head of the movi list. The buffer is kept from one
    // file to the next, so old bytes must be cleared.
    std::memset(buffer_.get(), 0, used_);
    end_ = used_;
    return true;
}

// Must match what BuildHeader writes after the 12-byte RIFF head. A stream with a 40-byte format
// and the name "cam" adds 12 + 64 + 48 + 12 = 136 bytes.
uint32_t AviFile::HeaderBytes() const {
    uint32_t n = 12 + 8 + 56;  // LIST hdrl, avih
    for (const Stream& s : streams_)
        n += 12 + 8 + 56 + 8 + even(uint32_t(s.format.size())) + 8 +
             even(uint32_t(s.info.name.size() + 1));
    return n;
}

int AviFile::CreateStream(const AviStreamInfo& info) {
    if (fd_ < 0) return Fail("the file is not open"), -1;
    // Chunk ids have two digits for the stream number, and a third would not fit in `id`.
    if (streams_.size() >= 99) return Fail("too many streams"), -1;
    Stream s;
    s.info = info;
    if (s.info.name.size() > 255) s.info.name.resize(255);
    const int n = int(streams_.size());
    const char* suffix = info.type == MakeFourCC("vids")   ? "dc"
                         : info.type == MakeFourCC("auds") ? "wb"
                         : info.type == MakeFourCC("txts") ? "tx"
                                                           : "dt";
    char id[5];
    std::snprintf(id, sizeof id, "%02d%s", n, suffix);
    s.chunk_id = MakeFourCC(reinterpret_cast<const char(&)[5]>(id));
    streams_.push_back(std::move(s));
    // The header area must still hold the headers with a JUNK chunk after them.
    if (HeaderBytes() + 8 > kHeaderReserve - 12) {
        // The stream was added first so that HeaderBytes would count it; taking it out again keeps
        // the numbers of the others.
        streams_.pop_back();
        return Fail("too many streams for the header area"), -1;
    }
    return n;
}

bool AviFile::SetFormat(int stream, const void* format, uint32_t size) {
    if (fd_ < 0 || stream < 0 || stream >= int(streams_.size())) return Fail("no such stream");
    Stream& s = streams_[size_t(stream)];
    // Kept so that a format that does not fit leaves the earlier one in place.
    std::vector<uint8_t> old = std::move(s.format);
    const auto* p = static_cast<const uint8_t*>(format);
    // A null format gives an empty one, whatever the size.
    s.format.assign(p, p + (format ? size : 0));
    if (HeaderBytes() + 8 > kHeaderReserve - 12) {
        s.format = std::move(old);
        return Fail("the stream format is too large");
    }
    return true;
}

bool AviFile::WriteRaw(const void* data, size_t size) {
    return write_all(fd_, data, size) || Fail(errno_text(errno));
}

bool AviFile::Flush() {
    const bool ok = WriteRaw(buffer_.get(), used_);
    used_ = 0;
    return ok;
}

// Gives room at the end of the buffer without claiming it: the caller adds to used_ once the bytes
// are there. `size` must not exceed kBufferSize, since a flush can free no more than that.
uint8_t* AviFile::Reserve(size_t size) {
    if (used_ + size > kBufferSize && !Flush()) return nullptr;
    return buffer_.get() + used_;
}

bool AviFile::Append(const void* data, size_t size) {
    uint8_t* at = Reserve(size);
    if (!at) return false;
    std::memcpy(at, data, size);
    used_ += size;
    end_ += size;
    return true;
}

bool AviFile::PWrite(const void* data, size_t size, uint64_t offset) {
    return pwrite_all(fd_, data, size, offset) || Fail(errno_text(errno));
}

bool AviFile::Admit(Stream& s, uint32_t size, uint32_t flags) {
    // This chunk, the index so far with its entry, and the index chunk's own header.
    const uint64_t after = end_ + 8 + even(size) + (index_.size() + 1) * 16 + 8;
    // Counting the index here keeps room for Close to write it. With end_ 1000, two entries and a
    // 5-byte sample the sum is 1000 + 8 + 6 + 48 + 8 = 1070.
    if (after > limit_)
        return Fail("the AVI file would pass " + std::to_string(limit_ >> 20) +
                    " MiB, the largest a plain AVI file can be");
    // Offsets count from the "movi" code, not from the start of the file, so the first chunk has
    // offset 4. The size leaves out the pad byte.
    index_.push_back({s.chunk_id, flags & AVIIF_KEYFRAME,
                      uint32_t(end_ - (kHeaderReserve + 8)), size});
    return true;
}

// The length is the furthest sample end seen, and a negative start means right after it. At length
// 30, one sample at -1 gives 31, while five samples at 10 leave it at 30.
void AviFile::Account(Stream& s, int64_t start, int32_t samples, uint32_t size) {
    const uint64_t first = start >= 0 ? uint64_t(start) : s.length;
    const uint64_t last = first + uint64_t(samples > 0 ? samples : 0);
    if (last > s.length) s.length = last;
    if (size > s.largest) s.largest = size;
    s.bytes += size;
}

bool AviFile::Write(int stream, int64_t start, int32_t samples, const void* data, uint32_t size,
                    uint32_t flags) {
    if (size > 0 && !data) return Fail("no sample data");
    return WriteWith(stream, start, samples, size, flags, [&](uint8_t* dest) {
        if (size) std::memcpy(dest, data, size);
        return true;
    });
}

// `fill` gets a pointer 8 bytes into the chunk, behind the space for id and size, and must write
// no more than `size` bytes there. It runs before Admit and before used_ moves, so a failed read
// leaves neither data nor an index entry.
bool AviFile::WriteWith(int stream, int64_t start, int32_t samples, uint32_t size,
                        uint32_t flags, const std::function<bool(uint8_t*)>& fill) {
    if (fd_ < 0 || stream < 0 || stream >= int(streams_.size())) return Fail("no such stream");
    Stream& s = streams_[size_t(stream)];
    const size_t chunk = 8 + size_t(even(size));
    // Chunks above 524288 bytes take this path, so Reserve below is never asked for more than half
    // the buffer.
    if (chunk > kBufferSize / 2) {
        // Large samples are filled aside and go straight to the file.
        std::vector<uint8_t> data(chunk);
        if (!fill(data.data() + 8)) return Fail("the sample could not be read");
        if (!Admit(s, size, flags)) return false;
        std::memcpy(data.data(), &s.chunk_id, 4);  // little-endian host, as the file
        std::memcpy(data.data() + 4, &size, 4);
        if (size & 1) data[8 + size] = 0;
        // The buffered chunks must reach the file first, or the index offsets would point at the
        // wrong data.
        if (!Flush() || !WriteRaw(data.data(), data.size())) return false;
        end_ += data.size();
        Account(s, start, samples, size);
        return true;
    }
    uint8_t* at = Reserve(chunk);
    if (!at) return false;
    if (!fill(at + 8)) return Fail("the sample could not be read");
    if (!Admit(s, size, flags)) return false;
    std::memcpy(at, &s.chunk_id, 4);  // little-endian host, as the file
    std::memcpy(at + 4, &size, 4);
    // The buffer is reused, so the pad byte may hold old data.
    if (size & 1) at[8 + size] = 0;
    used_ += chunk;
    end_ += chunk;
    Account(s, start, samples, size);
    return true;
}

std::vector<uint8_t> AviFile::BuildHeader() const {
    std::vector<uint8_t> h;
    h.reserve(kHeaderReserve + 12);
    const uint64_t total = end_ + 8 + index_.size() * 16;
    append_le32(h, MakeFourCC("RIFF"));
    append_le32(h, uint32_t(total - 8));
    append_le32(h, MakeFourCC("AVI "));

    const size_t hdrl_at = h.size();
    append_le32(h, MakeFourCC("LIST"));
    append_le32(h, 0);
    append_le32(h, MakeFourCC("hdrl"));

    const Stream* video = nullptr;
    uint32_t largest = 0;
    for (const Stream& s : streams_) {
        if (!video && s.info.type == MakeFourCC("vids")) video = &s;
        if (s.largest > largest) largest = s.largest;
    }
    uint32_t usec_per_frame = 0, width = 0, height = 0, total_frames = 0, bytes_per_sec = 0;
    if (video) {
        if (video->info.rate)
            usec_per_frame = uint32_t(1000000ull * video->info.scale / video->info.rate);
        width = uint32_t(video->info.frame[2] - video->info.frame[0]);
        height = uint32_t(video->info.frame[3] - video->info.frame[1]);
        total_frames = uint32_t(video->length);
        if (video->info.rate && video->length) {
            uint64_t movi_bytes = 0;
            for (const Stream& s : streams_) movi_bytes += s.bytes;
            const double seconds = double(video->length) * video->info.scale / video->info.rate;
            bytes_per_sec = uint32_t(double(movi_bytes) / seconds);
        }
    }
    append_le32(h, MakeFourCC("avih"));
    append_le32(h, 56);
    append_le32(h, usec_per_frame);
    append_le32(h, bytes_per_sec);
    append_le32(h, 0);  // padding granularity
    append_le32(h, kAvihFlagHasIndex);
    append_le32(h, total_frames);
    append_le32(h, 0);  // initial frames
    append_le32(h, uint32_t(streams_.size()));
    append_le32(h, largest + 8);
    append_le32(h, width);
    append_le32(h, height);
    for (int i = 0; i < 4; ++i) append_le32(h, 0);

    for (const Stream& s : streams_) {
        const size_t strl_at = h.size();
        append_le32(h, MakeFourCC("LIST"));
        append_le32(h, 0);
        append_le32(h, MakeFourCC("strl"));
        append_le32(h, MakeFourCC("strh"));
        append_le32(h, 56);
        append_le32(h, s.info.type);
        append_le32(h, s.info.handler);
        append_le32(h, s.info.flags);
        append_le16(h, s.info.priority);
        append_le16(h, s.info.language);
        append_le32(h, s.info.initial_frames);
        append_le32(h, s.info.scale);
        append_le32(h, s.info.rate);
        append_le32(h, s.info.start);
        append_le32(h, uint32_t(s.length > s.info.length ? s.length : s.info.length));
        append_le32(h, s.largest > s.info.suggested_buffer_size ? s.largest
                                                          : s.info.suggested_buffer_size);
        append_le32(h, uint32_t(s.info.quality));
        append_le32(h, s.info.sample_size);
        for (int16_t v : s.info.frame) append_le16(h, uint16_t(v));
        append_le32(h, MakeFourCC("strf"));
        append_le32(h, uint32_t(s.format.size()));
        h.insert(h.end(), s.format.begin(), s.format.end());
        if (s.format.size() & 1) h.push_back(0);
        append_le32(h, MakeFourCC("strn"));
        append_le32(h, uint32_t(s.info.name.size() + 1));
        h.insert(h.end(), s.info.name.begin(), s.info.name.end());
        h.push_back(0);
        if ((s.info.name.size() + 1) & 1) h.push_back(0);
        store_le32(&h[strl_at + 4], uint32_t(h.size() - strl_at - 8));
    }
    store_le32(&h[hdrl_at + 4], uint32_t(h.size() - hdrl_at - 8));

    // JUNK up to the movi list.
    const uint32_t junk = uint32_t(kHeaderReserve - h.size() - 8);
    append_le32(h, MakeFourCC("JUNK"));
    append_le32(h, junk);
    h.resize(kHeaderReserve, 0);

    append_le32(h, MakeFourCC("LIST"));
    append_le32(h, uint32_t(end_ - kHeaderReserve - 8));
    append_le32(h, MakeFourCC("movi"));
    return h;
}

bool AviFile::Close() {
    if (fd_ < 0) return Fail("the file is not open");
    std::vector<uint8_t> idx;
    idx.reserve(8 + index_.size() * 16);
    append_le32(idx, MakeFourCC("idx1"));
    append_le32(idx, uint32_t(index_.size() * 16));
    // The entries are four 32-bit fields each, laid out as the file has them (little-endian).
    static_assert(sizeof(IndexEntry) == 16);
    const auto* raw = reinterpret_cast<const uint8_t*>(index_.data());
    idx.insert(idx.end(), raw, raw + index_.size() * sizeof(IndexEntry));
    const std::vector<uint8_t> header = BuildHeader();
    const uint64_t movi_end = end_;
    bool ok = Flush() && PWrite(idx.data(), idx.size(), movi_end) &&
              PWrite(header.data(), header.size(), 0);
    fd_ = -1;
    std::string reason;
    if (ok && !temp_.CommitReplacing(&reason)) ok = Fail(reason);
    temp_.Discard();
    used_ = 0;
    return ok;
}

// Also runs at the start of Open and in the destructor, so it has to work with no file open.
// error_ is left alone.
void AviFile::Abort() {
    fd_ = -1;
    temp_.Discard();
    used_ = 0;
}

}  // namespace kov
