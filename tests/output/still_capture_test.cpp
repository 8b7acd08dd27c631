/*
 * Renders a known picture into the video window, captures it and reads the file back, so size,
 * orientation, overlay and format are judged from the file itself. The tests tell three results
 * apart: written, not written with an empty error because there is nothing to capture, and not
 * written with an error to show. Captures do not replace files, so the returned path can differ
 * from the one asked for.
 */
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/qt/locale_format.h"
#include "tests/output/test_picture.h"
#include "tests/support/fixtures.h"
#include "tests/support/qt_events.h"
#include "ui/widgets/video_wnd.h"

namespace kov {
namespace {

using test::qs;

class StillCaptureTest : public test::VideoWindowTest {};

// QRect's bottom() and right() are the last row and column inside it, so <= covers the rectangle
// exactly. The limit of 200 instead of 255 leaves room for JPEG loss and softened text edges.
int white_pixels(const QImage& img, const QRect& r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += qGray(img.pixel(x, y)) > 200;
    return n;
}

TEST_F(StillCaptureTest, JpegOfThePictureRightWayUpWithItsOverlay) {
    const test::QuarterPicture pic(720, 480);
    pic.render(wnd);
    const StillCapture r = wnd.CaptureStill(qs(dir.file("cap.jpg")));
    ASSERT_TRUE(r.written) << r.error.toStdString();
    EXPECT_EQ(r.path, qs(dir.file("cap.jpg")));
    const QImage img(r.path, "JPEG");
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), QSize(720, 480));  // the picture's size, not the window's
    EXPECT_LT(qGray(img.pixel(100, 300)), 80);   // bottom-left dark
    EXPECT_GT(qGray(img.pixel(600, 400)), 180);  // bottom-right bright: not flipped
    EXPECT_LT(qGray(img.pixel(600, 100)), 80);
    // The overlay's white texts: date and time at the top left, the G values at the top.
    EXPECT_GT(white_pixels(img, QRect(5, 6, 100, 30)), 40);
    EXPECT_GT(white_pixels(img, QRect(320, 6, 260, 14)), 40);
    // A patch of the dark left half away from the texts: the white counted above comes from the
    // overlay, not from the picture.
    EXPECT_LT(white_pixels(img, QRect(150, 200, 100, 60)), 3);
}

TEST_F(StillCaptureTest, NumberedNamesNeverReplaceAFile) {
    const test::QuarterPicture pic(320, 240);
    pic.render(wnd);
    const QString base = qs(dir.file("cap.jpg"));
    // Each capture leaves a file that the next one finds, so the order of these calls decides the
    // numbers.
    EXPECT_EQ(wnd.CaptureStill(base).path, base);
    EXPECT_EQ(wnd.CaptureStill(base).path, qs(dir.file("cap_000.jpg")));
    EXPECT_EQ(wnd.CaptureStill(base).path, qs(dir.file("cap_001.jpg")));
    // Four characters are cut, the part from the last dot goes back on.
    test::write_text_file(dir.file("cap.jpeg"), "mine");
    const StillCapture r = wnd.CaptureStill(qs(dir.file("cap.jpeg")));
    EXPECT_TRUE(r.written);
    // cap.jpeg loses "jpeg" but keeps its dot, giving "cap." + "_000" + ".jpeg".
    EXPECT_EQ(r.path, qs(dir.file("cap._000.jpeg")));
    EXPECT_EQ(test::read_text_file(dir.file("cap.jpeg")), "mine");

    struct Case {
        std::vector<std::string> existing;
        std::string chosen, expected;
    };
    // The first free number is taken: with _000 and _001 in use it is _002. "noext" also loses
    // four characters, leaving "n", and has no dot, so no extension goes back on.
    const Case cases[] = {
        {{}, "a.jpg", "a.jpg"},
        {{"a.jpg"}, "a.jpg", "a_000.jpg"},
        {{"a.jpg", "a_000.jpg", "a_001.jpg"}, "a.jpg", "a_002.jpg"},
        {{"a.bmp"}, "a.bmp", "a_000.bmp"},
        {{"noext"}, "noext", "n_000"},
    };
    for (const Case& c : cases) {
        test::TempDir d;
        for (const auto& e : c.existing) test::write_text_file(d.file(e), "x");
        EXPECT_EQ(FreeStillName(qs(d.file(c.chosen))), qs(d.file(c.expected))) << c.chosen;
    }
}

TEST_F(StillCaptureTest, BitmapNameWritesTheComposedPixels) {
    const test::QuarterPicture pic(640, 480);
    pic.render(wnd);
    std::vector<uint8_t> composed(640 * 480 * 4);
    ASSERT_TRUE(wnd.ComposeFrame(composed.data()));
    const StillCapture r = wnd.CaptureStill(qs(dir.file("cap.BMP")));
    ASSERT_TRUE(r.written);
    const auto b = test::read_file(dir.file("cap.BMP"));
    // Three bytes per pixel after 58 bytes of headers: 921600 + 58 = 921658. Rows of 1920 bytes
    // are already a multiple of four, so they need no padding. The size is asserted first because
    // the checks below read at fixed offsets.
    ASSERT_EQ(b.size(), 640u * 480u * 3u + 58u);
    EXPECT_EQ(test::le32(b, 10), 58u);
    // Compares 921600 bytes, the packed three-byte pixels at the start of composed; the rest of
    // its 1228800 bytes is not looked at.
    EXPECT_TRUE(std::equal(b.begin() + 58, b.end(), composed.begin()));
    EXPECT_FALSE(QImage(qs(dir.file("cap.BMP")), "BMP").isNull());  // Qt reads it too
}

TEST_F(StillCaptureTest, NothingWrittenWithoutAPictureOrAName) {
    const test::QuarterPicture pic(320, 240);
    // No picture yet.
    StillCapture r = wnd.CaptureStill(qs(dir.file("a.jpg")));
    EXPECT_FALSE(r.written);
    EXPECT_TRUE(r.error.isEmpty());
    // A preview picture.
    pic.render(wnd, 1);
    r = wnd.CaptureStill(qs(dir.file("a.jpg")));
    EXPECT_FALSE(r.written);
    EXPECT_TRUE(r.error.isEmpty());
    // A cancelled dialog.
    pic.render(wnd, 0);
    r = wnd.CaptureStill(QString());
    EXPECT_FALSE(r.written);
    EXPECT_TRUE(r.error.isEmpty());
    // After Clear.
    wnd.Clear();
    r = wnd.CaptureStill(qs(dir.file("a.jpg")));
    EXPECT_FALSE(r.written);
    // Covers the attempts so far together: none of them left a file behind.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    // A name that cannot be written: the reason and the file come back to be shown.
    pic.render(wnd, 0);
    r = wnd.CaptureStill(qs(dir.file("no/such/folder/a.jpg")));
    EXPECT_FALSE(r.written);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(r.path, qs(dir.file("no/such/folder/a.jpg")));
}

}  // namespace
}  // namespace kov
