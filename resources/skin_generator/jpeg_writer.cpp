/*
 * Encodes a QImage as JPEG in memory with libjpeg and then writes the bytes to a file. The image
 * is first repacked into plain RGB rows, which go to a compression function that turns libjpeg's
 * fatal errors into a false result and a message. The file is opened only after compression
 * succeeded, so an encoding error leaves an existing file untouched.
 */
#include "resources/skin_generator/skin_paint.h"

#include <QFile>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace kov::skin {
namespace {

// `base` has to stay the first member: libjpeg holds a pointer to it, and OnError casts that
// pointer back to the whole struct.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that error_exit does not return, and its default ends the process. The text is
// formatted before the jump, while the error details are at hand.
void OnError(j_common_ptr info) {
    auto* err = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, err->message);
    std::longjmp(err->jump, 1);
}

// Compresses packed RGB rows; kept free of C++ objects with destructors because of longjmp.
bool Compress(const unsigned char* rgb, int width, int height, int quality, unsigned char** out,
              unsigned long* out_size, char* message) {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = OnError;
    err.message[0] = '\0';
    // Set before the first library call that can fail, since OnError jumps back here.
    if (setjmp(err.jump)) {
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, out, out_size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Needs in_color_space to be set already, and would overwrite the quality and sampling choices
    // if called after them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    for (int c = 0; c < cinfo.num_components; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    cinfo.optimize_coding = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // The library advances next_scanline. Widening to size_t first keeps the offset from
        // overflowing int.
        JSAMPROW row = const_cast<unsigned char*>(rgb + static_cast<size_t>(cinfo.next_scanline) * width * 3);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Flushes the remaining data; the final buffer address and size are valid only after this.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

bool WriteJpeg(const QImage& image, const QString& path, int quality, QString* error) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    std::vector<unsigned char> packed(static_cast<size_t>(rgb.width()) * rgb.height() * 3);
    // QImage aligns its rows to 4 bytes, while Compress expects none of that padding. A 13 pixel
    // wide thumb has 39 bytes of pixels in a 40 byte row.
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* line = rgb.constScanLine(y);
        std::copy(line, line + rgb.width() * 3, packed.begin() + static_cast<ptrdiff_t>(y) * rgb.width() * 3);
    }
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    char message[JMSG_LENGTH_MAX] = {};
    const bool ok = Compress(packed.data(), rgb.width(), rgb.height(), quality, &buffer, &size, message);
    if (!ok) {
        std::free(buffer);
        if (error) *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(message));
        return false;
    }
    QFile file(path);
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                   file.write(reinterpret_cast<const char*>(buffer), static_cast<qint64>(size)) ==
                       static_cast<qint64>(size);
    // libjpeg allocated the buffer with malloc, and the caller has to release it.
    std::free(buffer);
    // QFile buffers its writes, so a full disk may show up only at the flush.
    if (written) written = file.flush();
    if (!written && error) *error = QStringLiteral("%1: %2").arg(path, file.errorString());
    return written;
}

}  // namespace kov::skin
