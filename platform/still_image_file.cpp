#include "platform/still_image_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/little_endian.h"
#include "platform/posix_io.h"
#include "platform/temp_file.h"

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace kov {

namespace {

// Encodes each wchar_t by itself as one code point; surrogates and values past 0x10FFFF become
// U+FFFD. Example: 0x20AC takes the three-byte branch and gives E2 82 AC.
std::string utf8_of(const std::wstring& w) {
    std::string out;
    out.reserve(w.size());
    for (wchar_t wc : w) {
        auto c = static_cast<uint32_t>(wc);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | (c >> 12 & 0x3F));
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The destination manager: a 307200-byte block from the compressor's image pool, written to
// the file whenever it fills. A failed write is remembered; the save then fails.
struct FileDestination {
    jpeg_destination_mgr mgr;  // first: libjpeg sees a pointer to it
    int fd = -1;
    JOCTET* buffer = nullptr;
    int write_errno = 0;
};

// Called by libjpeg from jpeg_start_compress. The block belongs to the image pool, so libjpeg
// frees it and nothing here may.
void init_destination(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<FileDestination*>(cinfo->dest);
    d->buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_large)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, c_still_image_save_file::kJpegBlock));
    d->mgr.next_output_byte = d->buffer;
    d->mgr.free_in_buffer = c_still_image_save_file::kJpegBlock;
}

// Writes the whole block and ignores free_in_buffer, as libjpeg requires of this callback.
boolean empty_output_buffer(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<FileDestination*>(cinfo->dest);
    if (!d->write_errno && !write_all(d->fd, d->buffer, c_still_image_save_file::kJpegBlock))
        d->write_errno = errno ? errno : EIO;
    d->mgr.next_output_byte = d->buffer;
    d->mgr.free_in_buffer = c_still_image_save_file::kJpegBlock;
    // TRUE even after a failed write: FALSE would tell libjpeg to suspend. The encoder runs on,
    // its output is dropped, and SaveJpeg looks at write_errno at the end.
    return TRUE;
}

// Called by jpeg_finish_compress to write the last, partly filled block: with 307000 bytes still
// free, 200 are written.
void term_destination(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<FileDestination*>(cinfo->dest);
    const size_t used = c_still_image_save_file::kJpegBlock - d->mgr.free_in_buffer;
    if (!d->write_errno && used > 0 && !write_all(d->fd, d->buffer, used))
        d->write_errno = errno ? errno : EIO;
}

// libjpeg's standard handler ends the process on an error; here the save fails instead.
struct ErrorManager {
    jpeg_error_mgr std;  // first: libjpeg sees a pointer to it
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that this does not return. The message is formatted first, while cinfo is
// intact, and the jump lands in the setjmp branch of SaveJpeg.
[[noreturn]] void error_exit(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    std::longjmp(e->jump, 1);
}

}  // namespace

// The last dot may lie in a folder name, as in "/a.b/c"; the part from it then holds a slash and
// cannot match. "x.BMP" matches, "x.bmp.jpg" does not.
bool HasBitmapExtension(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string ext = path.substr(dot);
    if (ext.size() != 4) return false;
    static const char kBmp[] = ".bmp";
    for (size_t i = 0; i < 4; ++i)
        if (std::tolower(static_cast<unsigned char>(ext[i])) != kBmp[i]) return false;
    return true;
}

bool c_still_image_save_file::Fail(const std::string& reason) {
    error_ = reason;
    return false;
}

bool c_still_image_save_file::Save(const std::wstring& path, const uint8_t* pixels, int size,
                                   int width, int height, int quality) {
    return Save(utf8_of(path), pixels, size, width, height, quality);
}

bool c_still_image_save_file::Save(const std::string& path, const uint8_t* pixels, int size,
                                   int width, int height, int quality) {
    size_ = size;
    error_.clear();
    if (!pixels) return Fail("no picture");
    if (path.empty()) return Fail("no file name");
    // Rows may be longer than the pixels need but must all be equally long. For 5 x 2 pixels, 32
    // bytes pass (rows of 16, 15 needed) and 31 fail.
    if (width <= 0 || height <= 0 || size <= 0 || size % height != 0 ||
        size / height < width * 3)
        return Fail("the picture's size does not match its pixels");
    if (!HasBitmapExtension(path) && (width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION))
        return Fail("the picture is too large for a JPEG file");
    // The picture is written under a temporary name and only then given its own, so that a
    // kill or a full disk never leaves a part of a picture under the chosen name.
    TempFile temp;
    std::string reason;
    if (!temp.Create(path, &reason)) return Fail(reason);
    file_ = temp.fd();
    const bool written = HasBitmapExtension(path) ? SaveBitmap(pixels, width, height)
                                                  : SaveJpeg(pixels, width, height, quality);
    // CommitNew closes the descriptor, so the borrowed copy is dropped before that.
    file_ = -1;
    // The writer has already set the reason; temp's destructor removes the unfinished file.
    if (!written) return false;
    // A name already taken shows up here, after the encoding, and fails the save.
    if (!temp.CommitNew(&reason)) return Fail(reason);
    return true;
}

bool c_still_image_save_file::SaveBitmap(const uint8_t* pixels, int width, int height) {
    // Rows are padded to 4 bytes, as the format requires for any width; the sizes follow.
    const int src_row = size_ / height;
    const int row = BitmapRowBytes(width);
    const uint64_t image = uint64_t(row) * uint64_t(height);
    if (image + 58 > 0xFFFFFFFFu) return Fail("the picture is too large for a bitmap file");

    uint8_t header[58] = {};
    header[0] = 'B';
    header[1] = 'M';
    store_le32(header + 2, uint32_t(image + 58));
    store_le32(header + 10, 58);
    store_le32(header + 14, 40);
    store_le32(header + 18, uint32_t(width));
    store_le32(header + 22, uint32_t(height));
    store_le16(header + 26, 1);
    store_le16(header + 28, 24);
    store_le32(header + 34, uint32_t(image));

    bool ok = write_all(file_, header, 14) && write_all(file_, header + 14, 44);
    if (ok && row == src_row) {
        ok = write_all(file_, pixels, size_t(image));
    } else if (ok) {
        std::vector<uint8_t> padded(size_t(row) * height, 0);
        for (int y = 0; y < height; ++y)
            std::memcpy(padded.data() + size_t(y) * row, pixels + size_t(y) * src_row,
                        size_t(width) * 3);
        ok = write_all(file_, padded.data(), padded.size());
    }
    if (!ok) return Fail(errno_text(errno));
    return true;
}

bool c_still_image_save_file::SaveJpeg(const uint8_t* pixels, int width, int height,
                                       int quality) {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    FileDestination dest;
    cinfo.err = jpeg_std_error(&err.std);
    err.std.error_exit = error_exit;
    err.message[0] = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return Fail(std::string("JPEG encoder: ") + err.message);
    }
    jpeg_create_compress(&cinfo);

    dest.fd = file_;
    dest.mgr.init_destination = init_destination;
    dest.mgr.empty_output_buffer = empty_output_buffer;
    dest.mgr.term_destination = term_destination;
    cinfo.dest = &dest.mgr;

    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);

    // The whole picture at once: top line first, red-green-blue.
    const int src_row = size_ / height;
    JSAMPARRAY rows = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo),
                                                 JPOOL_IMAGE, JDIMENSION(width * 3),
                                                 JDIMENSION(height));
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = pixels + size_t(height - 1 - y) * src_row;
        JSAMPROW dst = rows[y];
        for (int x = 0; x < width; ++x) {
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
        }
    }
    jpeg_write_scanlines(&cinfo, rows, JDIMENSION(height));
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);

    if (dest.write_errno) return Fail(errno_text(dest.write_errno));
    return true;
}

}  // namespace kov
