/*
 * Checks the still image writer by saving small generated pictures into a temporary folder and
 * examining the files it leaves. Bottom-up BGR pixels go in through Save; the JPEG results come
 * back through libjpeg as top-down RGB, so the two sides differ in both row order and channel
 * order. Bitmaps are compared byte by byte instead, since they are uncompressed. The remaining
 * tests cover refused saves, wide paths and how the extension picks the format.
 */
#include "platform/still_image_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "tests/support/fixtures.h"

namespace kov {
namespace {

using test::le16;
using test::le32;

// A bottom-up BGR picture whose pixel (x, y), y counted from the top line, is (x, y, 200) in
// red, green, blue: the top line is known by its green 0, the colour order by blue 200.
std::vector<uint8_t> gradient(int w, int h) {
    std::vector<uint8_t> px(size_t(w) * h * 3);
    for (int row = 0; row < h; ++row) {
        // The first row in memory is the lowest line: with h = 48, row 0 gives y = 47 and so green
        // 255, while row 47 gives y = 0 and green 0.
        const int y = h - 1 - row;  // bottom-up
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(row) * w + x) * 3];
            p[0] = 200;                 // blue
            // Scales y so that the last line reaches exactly 255; h, and w below, must be at least
            // 2 or the divisor is zero.
            p[1] = uint8_t(y * 255 / (h - 1));  // green
            p[2] = uint8_t(x * 255 / (w - 1));  // red
        }
    }
    return px;
}

// Stays at zero sizes with empty pixels when the file can't be opened or decoded, so callers must
// check the size before indexing rgb.
struct Decoded {
    int width = 0, height = 0, components = 0;
    std::vector<uint8_t> rgb;  // top-down
};

// mgr has to stay the first member: libjpeg hands back a pointer to it, and the error handler
// casts that pointer to the whole struct to reach jump.
struct DecodeError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg's own decompressor reads the file back.
Decoded decode_from(FILE* f) {
    Decoded out;
    jpeg_decompress_struct cinfo;
    DecodeError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    // libjpeg's default error_exit ends the process, which would take the whole test run with it;
    // the handler must not return either, so it jumps.
    err.mgr.error_exit = [](j_common_ptr c) {
        std::longjmp(reinterpret_cast<DecodeError*>(c->err)->jump, 1);
    };
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return {};
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    // Has to come after jpeg_read_header, which sets the default output colour space, and before
    // jpeg_start_decompress, which fixes the output size and component count read below.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    out.width = int(cinfo.output_width);
    out.height = int(cinfo.output_height);
    out.components = cinfo.output_components;
    out.rgb.resize(size_t(out.width) * out.height * 3);
    // jpeg_read_scanlines advances output_scanline, so the row pointer is worked out anew for each
    // line.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = &out.rgb[size_t(cinfo.output_scanline) * out.width * 3];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return out;
}

Decoded decode_jpeg(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {};
    Decoded out = decode_from(f);
    std::fclose(f);
    return out;
}

TEST(StillImageFile, JpegIsTopLineFirstInRedGreenBlue) {
    test::TempDir dir;
    const int w = 64, h = 48;
    const auto px = gradient(w, h);
    c_still_image_save_file writer;
    const std::string path = dir.file("cap.jpg");
    ASSERT_TRUE(writer.Save(path, px.data(), int(px.size()), w, h, 70)) << writer.LastError();
    const auto bytes = test::read_file(path);
    ASSERT_GT(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);  // a JPEG stream
    const Decoded d = decode_jpeg(path);
    // Fatal on a mismatch, because the lambda below indexes rgb with w and h and a failed decode
    // leaves it empty.
    ASSERT_EQ(d.width, w);
    ASSERT_EQ(d.height, h);
    EXPECT_EQ(d.components, 3);
    auto at = [&](int x, int y, int c) { return int(d.rgb[(size_t(y) * w + x) * 3 + c]); };
    // Every pixel near what was given, at quality 70 within a few steps; a flipped picture or
    // swapped red and blue would be off by far more.
    int worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            worst = std::max(worst, std::abs(at(x, y, 0) - x * 255 / (w - 1)));
            worst = std::max(worst, std::abs(at(x, y, 1) - y * 255 / (h - 1)));
            worst = std::max(worst, std::abs(at(x, y, 2) - 200));
        }
    EXPECT_LT(worst, 24);
}

TEST(StillImageFile, JpegOutputLargerThanOneBlockIsWhole) {
    // Noise compresses badly: the stream passes the 307200-byte block several times.
    test::TempDir dir;
    const int w = 1280, h = 1024;
    std::vector<uint8_t> px(size_t(w) * h * 3);
    uint32_t s = 12345;
    // Unsigned wrap-around makes this a repeatable generator, giving the same noise each run; the
    // shift skips the low bits, which repeat after short periods.
    for (auto& b : px) b = uint8_t((s = s * 1103515245 + 12345) >> 16);
    c_still_image_save_file writer;
    const std::string path = dir.file("noise.jpg");
    ASSERT_TRUE(writer.Save(path, px.data(), int(px.size()), w, h, 70));
    const auto bytes = test::read_file(path);
    EXPECT_GT(bytes.size(), c_still_image_save_file::kJpegBlock);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[bytes.size() - 2], 0xFF);
    // Decoding alone would not prove this: libjpeg's stdio source supplies a missing end marker
    // with just a warning, so a cut-off file can still decode at full size.
    EXPECT_EQ(bytes[bytes.size() - 1], 0xD9);  // the end marker made it out
    const Decoded d = decode_jpeg(path);
    EXPECT_EQ(d.width, w);
    EXPECT_EQ(d.height, h);
}

// The bitmap file for widths whose rows need no padding and for those that do.
TEST(StillImageFile, BitmapLayout) {
    struct Case {
        int w, h;
        const char* name;
    };
    for (const Case c : {Case{8, 3, "a.bmp"}, Case{5, 3, "b.BMP"}, Case{7, 2, "c.Bmp"}}) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const auto px = gradient(c.w, c.h);
        c_still_image_save_file writer;
        const std::string path = dir.file(c.name);
        ASSERT_TRUE(writer.Save(path, px.data(), int(px.size()), c.w, c.h, 70));
        const auto b = test::read_file(path);
        // Rounds the row up to a multiple of four bytes: width 8 stays at 24, width 5 goes from 15
        // to 16, width 7 from 21 to 24.
        const int row = (c.w * 3 + 3) / 4 * 4;
        const uint32_t image = uint32_t(row * c.h);
        // Width 5 and height 3 give 16 * 3 + 58 = 106 bytes. The two standard headers take 14 + 40
        // = 54, and four more bytes precede the pixels.
        ASSERT_EQ(b.size(), image + 58);
        EXPECT_EQ(b[0], 'B');
        EXPECT_EQ(b[1], 'M');
        EXPECT_EQ(le32(b, 2), image + 58);
        EXPECT_EQ(le32(b, 6), 0u);
        EXPECT_EQ(le32(b, 10), 58u);
        EXPECT_EQ(le32(b, 14), 40u);
        EXPECT_EQ(le32(b, 18), uint32_t(c.w));
        // A positive height marks a bottom-up bitmap, which is why the rows can be compared in the
        // order they were given.
        EXPECT_EQ(le32(b, 22), uint32_t(c.h));
        EXPECT_EQ(le16(b, 26), 1);
        EXPECT_EQ(le16(b, 28), 24);
        EXPECT_EQ(le32(b, 30), 0u);
        EXPECT_EQ(le32(b, 34), image);
        // The last step, offset 54, covers the four bytes between the 40-byte header and the
        // pixels.
        for (size_t off = 38; off < 58; off += 4) EXPECT_EQ(le32(b, off), 0u) << off;
        // Rows as given (bottom-up BGR), each padded with zeros.
        for (int y = 0; y < c.h; ++y) {
            for (int i = 0; i < c.w * 3; ++i)
                ASSERT_EQ(b[58 + size_t(y) * row + i], px[size_t(y) * c.w * 3 + i]);
            for (int i = c.w * 3; i < row; ++i) EXPECT_EQ(b[58 + size_t(y) * row + i], 0);
        }
    }
}

TEST(StillImageFile, NeverReplacesAndRefusesWhatCannotBeWritten) {
    test::TempDir dir;
    const auto px = gradient(4, 4);
    for (const char* name : {"old.jpg", "old.bmp"}) {
        const std::string path = dir.file(name);
        test::write_text_file(path, "keep me");
        // A new writer for each name, so the error text checked below can't be left over from the
        // previous save.
        c_still_image_save_file writer;
        EXPECT_FALSE(writer.Save(path, px.data(), int(px.size()), 4, 4, 70)) << name;
        EXPECT_FALSE(writer.LastError().empty());
        EXPECT_EQ(test::read_text_file(path), "keep me");
    }
    c_still_image_save_file writer;
    // 48 is the right size for 4 x 4 x 3 bytes, which leaves the null pointer as the reason for
    // refusal.
    EXPECT_FALSE(writer.Save(dir.file("x.jpg"), nullptr, 48, 4, 4, 70));
    EXPECT_FALSE(writer.Save(std::string(), px.data(), int(px.size()), 4, 4, 70));
    EXPECT_FALSE(writer.Save(dir.file("no/such/folder.jpg"), px.data(), int(px.size()), 4, 4, 70));
    EXPECT_FALSE(writer.LastError().empty());
    // Ten bytes are given where the picture needs 48; the save must fail without leaving a file
    // under that name.
    EXPECT_FALSE(writer.Save(dir.file("short.bmp"), px.data(), 10, 4, 4, 70));
    EXPECT_FALSE(test::file_exists(dir.file("x.jpg")));
    EXPECT_FALSE(test::file_exists(dir.file("short.bmp")));
}

TEST(StillImageFile, WidePathAndExtensionRule) {
    test::TempDir dir;
    const auto px = gradient(4, 4);
    c_still_image_save_file writer;
    // ".bmpx" and a dot in a folder name are no bitmap names: JPEG.
    const std::wstring wide = std::wstring(dir.path().begin(), dir.path().end()) + L"/\uCEA1.bmpx";
    ASSERT_TRUE(writer.Save(wide, px.data(), int(px.size()), 4, 4, 70));
    // The same name in UTF-8: U+CEA1 becomes the bytes EC BA A1, so finding the file here shows
    // how the wide path was converted.
    const auto b = test::read_file(dir.path() + "/\xEC\xBA\xA1.bmpx");
    ASSERT_GE(b.size(), 2u);
    EXPECT_EQ(b[0], 0xFF);
    EXPECT_TRUE(HasBitmapExtension("a/b.BmP"));
    EXPECT_FALSE(HasBitmapExtension("a.bmp/c"));
    EXPECT_FALSE(HasBitmapExtension("bmp"));
}

}  // namespace
}  // namespace kov
