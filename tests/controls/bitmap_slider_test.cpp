/*
 * Tests the picture-drawn slider through its geometry, messages, mouse handling and painting.
 * Margins and thumb width leave a track on which a value maps to the pixel of the thumb's centre;
 * mouse input goes through the inverse of that map. Changes are posted to the parent, here a sink
 * that records them, and take() delivers the queue and empties it. Tests therefore drain the sink
 * after their preparation, so that they count only the messages of the step under test.
 */
#include "ui/controls/bitmap_slider.h"

#include <gtest/gtest.h>

#include "control_test_util.h"
#include "ui/controls/dlg_item.h"

namespace kov {
namespace {

using test::MessageSink;
using test::Posted;
using test::send_mouse;
using test::solid;

constexpr int kW = 157;  // the speed slider's channel
// Leaves a track of 157 - 11 = 146 pixels; half a thumb, 11 / 2 = 5, is the distance from the
// track's start to the first thumb centre.
constexpr int kT = 11;
// The four colours differ clearly, so one sampled pixel tells which picture was painted there.
const QColor kChannel(10, 10, 200), kActiveChannel(200, 10, 10);
const QColor kThumb(10, 200, 10), kActiveThumb(250, 250, 10);

// A speed slider (0 to 40, no margins) on a parent that records what it posts.
struct SliderFixture : ::testing::Test {
    // Declared before the slider, which takes it as its parent. As the Qt parent it also deletes
    // the slider, so the fixture must not.
    MessageSink sink;
    CBitmapSlider* slider = new CBitmapSlider(&sink, 798);
    void SetUp() override {
        sink.resize(400, 100);
        ASSERT_TRUE(slider->SetChannelPixmaps(solid(kW, 10, kChannel), solid(kW, 10, kActiveChannel)));
        ASSERT_TRUE(slider->SetThumbPixmaps(solid(kT, 10, kThumb), solid(kT, 10, kActiveThumb)));
        slider->SetRange(0, 40);
        slider->SetMargin(0, 0, 0, 0);
        slider->SetPosition(0);
        // SetPosition posts a message even for the initial 0; it is dropped here so that each test
        // starts with an empty record.
        sink.take();
    }
};

TEST_F(SliderFixture, ChannelPictureSetsTheControlSize) {
    EXPECT_EQ(slider->size(), QSize(kW, 10));
    EXPECT_EQ(slider->objectName(), "798");
    EXPECT_EQ(GetDlgItem<CBitmapSlider>(&sink, 798), slider);
    EXPECT_FALSE(slider->SetThumbPixmaps(solid(kT, 10, kThumb), QPixmap()))
        << "a pair with a missing picture is refused";
}

TEST_F(SliderFixture, GeometryAndItsInverse) {
    // Track length 146: value 20 at trunc(146 / 2) + 5, 0 at 5, 40 at 146 + 5.
    const struct { int value, pixel; } forward[] = {{0, 5}, {20, 78}, {40, 151}, {1, 8}, {39, 147}};
    // Fractions are cut off: value 1 is trunc(146 / 40) + 5 = 3 + 5 = 8, and value 39 is
    // trunc(142.35) + 5 = 147.
    for (const auto& c : forward) EXPECT_EQ(slider->Pos2Pixel(c.value), c.pixel) << c.value;
    const struct { int pixel, value; } inverse[] = {
        {5, 0}, {78, 20}, {151, 40}, {8, 0} /* trunc(3 / 146 * 40) */, {9, 1}, {4, 0}};
    // The two maps are not exact inverses, since both truncate: value 1 lands on pixel 8, but
    // pixel 8 reads back as 0. Pixel 4 lies before the track and gives -0.27, which truncates to
    // 0.
    for (const auto& c : inverse) EXPECT_EQ(slider->Pixel2Pos(c.pixel), c.value) << c.pixel;

    // Truncation goes toward zero for a range below zero (the volume slider).
    slider->SetRange(-3750, 0);
    EXPECT_EQ(slider->Pixel2Pos(6), -3724);  // 1 / 146 * 3750 - 3750 = -3724.3
    EXPECT_EQ(slider->Pos2Pixel(-1875), 78);

    // Margins move the track's ends inwards; a vertical slider measures its height.
    slider->SetRange(0, 40);
    slider->SetMargin(4, 0, 6, 0);
    // The margins leave 157 - 4 - 6 - 11 = 136 pixels of track, so its middle is 4 + 68 + 5 = 77,
    // which reads back as 20.
    EXPECT_EQ(slider->Pos2Pixel(0), 4 + 5);
    EXPECT_EQ(slider->Pos2Pixel(40), 4 + 136 + 5);
    EXPECT_EQ(slider->Pixel2Pos(4 + 68 + 5), 20);
}

TEST_F(SliderFixture, NoRangeOrNoTrackDoesNotDivideByZero) {
    slider->SetRange(5, 5);
    // Each direction has its own divisor: the span of the range here, the track length below. When
    // it is zero, the start is returned, pixel 5 or value 0.
    EXPECT_EQ(slider->Pos2Pixel(5), 5);
    slider->SetRange(0, 40);
    slider->SetMargin(100, 0, 46, 0);  // 157 - 146 - 11 = 0
    EXPECT_EQ(slider->Pixel2Pos(50), 0);
}

TEST_F(SliderFixture, SetPositionClampsAndPostsTheScrollWithTheValueAsGiven) {
    slider->SetPosition(50);
    EXPECT_EQ(slider->GetPosition(), 40);
    slider->SetPosition(-3);
    EXPECT_EQ(slider->GetPosition(), 0);
    const std::vector<Posted> m = sink.take();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].msg, WM_HSCROLL);
    // The stored position is clamped to 40, yet the message carries the 50 that was asked for,
    // above the low 16 bits.
    EXPECT_EQ(m[0].wParam, quintptr(50) << 16);
    EXPECT_EQ(m[0].lParam, reinterpret_cast<qintptr>(slider));
    // The cast to a signed type comes before the shift, so that the sign is kept and -3 comes back
    // negative.
    EXPECT_EQ(static_cast<qintptr>(m[1].wParam) >> 16, -3);
}

TEST_F(SliderFixture, ClickFarFromTheThumbJumpsAndReleaseEndsTheDrag) {
    send_mouse(slider, QEvent::MouseButtonPress, {100, 5});
    EXPECT_TRUE(slider->IsDragging());
    const int jumped = slider->Pixel2Pos(100);  // trunc(95 / 146 * 40) = 26
    EXPECT_EQ(jumped, 26);
    EXPECT_EQ(slider->GetPosition(), jumped);
    std::vector<Posted> m = sink.take();
    // One jump posts two messages in a fixed order, the scroll first and then the drag with the
    // new value.
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].msg, WM_HSCROLL);
    EXPECT_EQ(m[1].msg, WM_SLIDER_DRAG);
    EXPECT_EQ(m[1].wParam, 798u);
    EXPECT_EQ(m[1].lParam, jumped);

    // Dragging past the end stops at the last thumb centre, the maximum.
    send_mouse(slider, QEvent::MouseMove, {400, 5}, Qt::NoButton);
    EXPECT_EQ(slider->GetPosition(), 40);
    send_mouse(slider, QEvent::MouseButtonRelease, {400, 5}, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(slider->IsDragging());
    m = sink.take();
    // The move posts a scroll and a drag; the release at the same place adds only the end of the
    // drag.
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[1].msg, WM_SLIDER_DRAG);
    EXPECT_EQ(m[2].msg, WM_SLIDER_DRAG_END);
    EXPECT_EQ(m[2].wParam, 798u);
    EXPECT_EQ(m[2].lParam, 40);
}

TEST_F(SliderFixture, ADragThatKeepsThePixelPostsNothing) {
    slider->SetPosition(20);  // thumb centre at 78
    sink.take();
    // Pressing on the thumb keeps the grip offset, so the thumb does not jump.
    send_mouse(slider, QEvent::MouseButtonPress, {80, 5});
    send_mouse(slider, QEvent::MouseMove, {80, 7}, Qt::NoButton);
    // The thumb was gripped 2 pixels right of its centre at 78, and the move changed only the
    // height, so the centre stays at 78.
    EXPECT_TRUE(sink.take().empty());
    EXPECT_EQ(slider->GetPosition(), 20);
    // One pixel to the right moves it.
    send_mouse(slider, QEvent::MouseMove, {84, 5}, Qt::NoButton);
    const std::vector<Posted> m = sink.take();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[1].msg, WM_SLIDER_DRAG);
    // The grip offset is taken off the pointer, 84 - 2 = 82, which gives trunc(77 / 146 * 40) =
    // 21.
    EXPECT_EQ(m[1].lParam, slider->Pixel2Pos(82));
    send_mouse(slider, QEvent::MouseButtonRelease, {84, 5}, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(sink.take().size(), 1u);
}

TEST_F(SliderFixture, PaintsActiveChannelUpToTheThumbAndTheActiveThumbWhileDragged) {
    slider->SetPosition(20);
    QImage shot = slider->grab().toImage();
    // The thumb covers pixels 73 to 83 around its centre at 78, so 30 lies in the passed part and
    // 120 in the rest.
    EXPECT_EQ(QColor(shot.pixel(30, 5)), kActiveChannel);
    EXPECT_EQ(QColor(shot.pixel(120, 5)), kChannel);
    EXPECT_EQ(QColor(shot.pixel(78, 5)), kThumb);
    send_mouse(slider, QEvent::MouseButtonPress, {78, 5});
    shot = slider->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(78, 5)), kActiveThumb);
    send_mouse(slider, QEvent::MouseButtonRelease, {78, 5}, Qt::LeftButton, Qt::NoButton);
}

TEST_F(SliderFixture, DisabledIgnoresTheMouseAndDrawsNoThumb) {
    slider->SetPosition(20);
    slider->Enable(false);
    sink.take();
    send_mouse(slider, QEvent::MouseButtonPress, {120, 5});
    send_mouse(slider, QEvent::MouseMove, {130, 5}, Qt::NoButton);
    send_mouse(slider, QEvent::MouseButtonRelease, {130, 5}, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(sink.take().empty());
    EXPECT_EQ(slider->GetPosition(), 20);
    const QImage shot = slider->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(78, 5)), kChannel) << "no thumb";
    EXPECT_EQ(QColor(shot.pixel(30, 5)), kChannel) << "no active part";
}

TEST_F(SliderFixture, DisablingEndsADrag) {
    send_mouse(slider, QEvent::MouseButtonPress, {100, 5});
    ASSERT_TRUE(slider->IsDragging());
    // A disabled slider ignores the release, so disabling has to end the drag itself.
    slider->Enable(false);
    EXPECT_FALSE(slider->IsDragging());
}

TEST(BitmapSlider, VerticalSliderRunsDownItsHeight) {
    MessageSink sink;
    auto* slider = new CBitmapSlider(&sink, 5);
    slider->SetVertical(true);
    ASSERT_TRUE(slider->SetChannelPixmaps(solid(10, 100, kChannel), solid(10, 100, kActiveChannel)));
    ASSERT_TRUE(slider->SetThumbPixmaps(solid(10, 10, kThumb), solid(10, 10, kActiveThumb)));
    slider->SetRange(0, 90);
    slider->SetPosition(45);
    // The track is 100 - 10 = 90 pixels for a range of 90, one pixel for each value, plus half a
    // thumb.
    EXPECT_EQ(slider->Pos2Pixel(45), 45 + 5);
    const QImage shot = slider->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(5, 20)), kActiveChannel);
    EXPECT_EQ(QColor(shot.pixel(5, 50)), kThumb);
    EXPECT_EQ(QColor(shot.pixel(5, 80)), kChannel);
    send_mouse(slider, QEvent::MouseButtonPress, {5, 95});
    // 95 - 5 = 90, the end of the track and so the maximum.
    EXPECT_EQ(slider->GetPosition(), 90);
    send_mouse(slider, QEvent::MouseButtonRelease, {5, 95}, Qt::LeftButton, Qt::NoButton);
}

}  // namespace
}  // namespace kov
