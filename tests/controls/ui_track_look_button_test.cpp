/*
 * Drives a four-picture button with synthetic mouse events and checks its state flags, the picture
 * it selects and a pixel of what it paints. The pictures are solid and differently coloured, so
 * one pixel tells which was drawn. State carries over from event to event within a test: a press,
 * a release, a leave and a double click each change what the next event finds, so the order of the
 * calls matters.
 */
#include "ui/controls/ui_track_look_button.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "control_test_util.h"

namespace kov {
namespace {

using Picture = CUITrackLookButton::Picture;
using test::send_mouse;
using test::solid;

const QColor kNormal(200, 0, 0), kHover(0, 200, 0), kDisabled(0, 0, 200), kPressed(200, 200, 0);

struct ButtonFixture : ::testing::Test {
    QWidget parent;
    // Declared after parent, whose address its initializer takes. There is no delete because a Qt
    // parent destroys its children.
    CUITrackLookButton* button = new CUITrackLookButton(&parent, 804);
    void SetUp() override {
        parent.resize(100, 100);
        button->setGeometry(10, 10, 20, 20);
        button->SetPixmaps(solid(20, 20, kNormal), solid(20, 20, kHover), solid(20, 20, kDisabled),
                           solid(20, 20, kPressed));
    }
    QColor shown() { return QColor(button->grab().toImage().pixel(5, 5)); }
};

TEST_F(ButtonFixture, PicturePrecedence) {
    EXPECT_EQ(button->CurrentPicture(), Picture::Normal);
    EXPECT_EQ(shown(), kNormal);

    send_mouse(button, QEvent::MouseMove, {5, 5}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(button->CurrentPicture(), Picture::Hover);
    EXPECT_EQ(shown(), kHover);

    send_mouse(button, QEvent::MouseButtonPress, {5, 5});
    EXPECT_EQ(button->CurrentPicture(), Picture::Pressed);
    EXPECT_EQ(shown(), kPressed);
    send_mouse(button, QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(button->PressState(), 2);

    // Disabled wins over hover.
    send_mouse(button, QEvent::MouseMove, {6, 6}, Qt::NoButton, Qt::NoButton);
    // The release above has cleared hover and the second move brought it back. Without hover set
    // here, the next checks would not show that Disabled wins over it.
    ASSERT_TRUE(button->IsHover());
    button->setEnabled(false);
    EXPECT_EQ(button->CurrentPicture(), Picture::Disabled);
    EXPECT_EQ(shown(), kDisabled);
}

TEST_F(ButtonFixture, MissingPicturesFallBackToTheNormalOne) {
    button->SetPixmaps(solid(20, 20, kNormal), QPixmap(), QPixmap(), QPixmap());
    send_mouse(button, QEvent::MouseMove, {5, 5}, Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(button->IsHover());
    EXPECT_EQ(button->CurrentPicture(), Picture::Normal);
    EXPECT_EQ(shown(), kNormal);
    button->setEnabled(false);
    EXPECT_EQ(shown(), kNormal);
    // The button is still disabled, and both its disabled and its normal picture are now missing.
    // The hover picture is there but must not stand in, so the result is None.
    button->SetPixmaps(QPixmap(), solid(20, 20, kHover), QPixmap(), QPixmap());
    EXPECT_EQ(button->CurrentPicture(), Picture::None);
}

TEST_F(ButtonFixture, OnlyTheWindowRegionCounts) {
    // The region covers pixels 0 to 9 each way: (9, 9) is its last pixel, while (15, 15) lies
    // inside the 20 x 20 widget but outside the region.
    button->SetWindowRegion(QRegion(0, 0, 10, 10));
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    EXPECT_TRUE(button->HitTest({9, 9}));
    EXPECT_FALSE(button->HitTest({15, 15}));

    send_mouse(button, QEvent::MouseMove, {15, 15}, Qt::NoButton, Qt::NoButton);
    EXPECT_FALSE(button->IsHover());
    send_mouse(button, QEvent::MouseButtonPress, {15, 15});
    send_mouse(button, QEvent::MouseButtonRelease, {15, 15}, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(button->IsHover());
    EXPECT_EQ(clicks.count(), 0) << "a press outside the region is no click";

    send_mouse(button, QEvent::MouseMove, {5, 5}, Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(button->IsHover());
    send_mouse(button, QEvent::MouseButtonPress, {5, 5});
    send_mouse(button, QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(ButtonFixture, PressLeaveAndDoubleClickStates) {
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    send_mouse(button, QEvent::MouseButtonPress, {5, 5});
    EXPECT_TRUE(button->IsButtonDown());
    EXPECT_EQ(button->PressState(), 1);
    // While held, moving clears hover; the pressed picture stays.
    send_mouse(button, QEvent::MouseMove, {6, 6}, Qt::NoButton);
    EXPECT_FALSE(button->IsHover());
    EXPECT_EQ(button->CurrentPicture(), Picture::Pressed);
    QEvent leave(QEvent::Leave);
    // Leaving with the button held drops the pressed state at once, without waiting for the
    // release.
    QApplication::sendEvent(button, &leave);
    EXPECT_FALSE(button->IsButtonDown());
    EXPECT_EQ(button->PressState(), 2);
    EXPECT_EQ(button->CurrentPicture(), Picture::Normal);
    send_mouse(button, QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
    // The release above ends the first press; whatever it counted is dropped so that the next
    // count starts at zero.
    clicks.clear();

    // Press, release, double click, release: two clicks, and the hover picture after the last.
    send_mouse(button, QEvent::MouseButtonPress, {5, 5});
    send_mouse(button, QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(button->IsHover()) << "an ordinary release clears hover";
    // A double click stands in for the second press but sets state 0 and not 1; its release still
    // clicks and, unlike an ordinary one, leaves hover on.
    send_mouse(button, QEvent::MouseButtonDblClick, {5, 5});
    EXPECT_EQ(button->PressState(), 0);
    EXPECT_FALSE(button->IsButtonDown());
    send_mouse(button, QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_TRUE(button->IsHover());
    EXPECT_EQ(button->PressState(), 2);
}

}  // namespace
}  // namespace kov
