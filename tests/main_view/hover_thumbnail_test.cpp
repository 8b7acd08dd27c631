// Hovering over the position slider shows the key picture of that moment, small, with its time.
#include <QMouseEvent>
#include <QTest>

#include "app/main_view/main_view_layout.h"
#include "engine/client_site.h"
#include "tests/main_view/view_fixture.h"
#include "ui/controls/bitmap_slider.h"
#include "ui/widgets/mirn_chart.h"
#include "ui/widgets/thumbnail_popup.h"

namespace kov {
namespace {

using test::wait_until;

class HoverThumbnailTest : public test::ViewTest {};

void hover(CBitmapSlider* slider, int x) {
    QMouseEvent e(QEvent::MouseMove, QPointF(x, 5), slider->mapToGlobal(QPointF(x, 5)),
                  Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(slider, &e);
}

TEST_F(HoverThumbnailTest, TheKeyPictureOfTheHoveredMomentWithItsTime) {
    auto view = make_view();
    auto* popup = dynamic_cast<CThumbnailPopup*>(view->findChild<QWidget*>("thumbnail popup"));
    ASSERT_NE(popup, nullptr);
    CBitmapSlider* slider = view->Slider(idc::kPositionSlider);
    hover(slider, slider->Pos2Pixel(5));
    test::settle(10);
    EXPECT_FALSE(popup->isVisible()) << "nothing loaded: no popup";

    play(*view, record(4));
    view->OnCommand(idc::kFirst);  // paused at the first picture
    test::settle(5);
    struct Case {
        int at;
        const char* time;
    };
    const Case cases[] = {{25, "00:00:02"}, {37, "00:00:03"}, {3, "00:00:00"}, {26, "00:00:02"}};
    std::vector<QImage> pictures;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        popup->hide();
        hover(slider, slider->Pos2Pixel(c.at));
        ASSERT_TRUE(wait_until([&] { return popup->isVisible() && popup->Time() == c.time; }))
            << popup->Time().toStdString();
        ASSERT_FALSE(popup->Picture().isNull());
        EXPECT_EQ(popup->Picture().width(), CThumbnailPopup::kWidth);
        EXPECT_EQ(popup->Picture().height(), CThumbnailPopup::kWidth * 480 / 640);
        // Above the slider, inside the view, and clear of the chart over the slider: the
        // chart's part at the hovered moment stays readable.
        EXPECT_LE(popup->geometry().bottom(), slider->geometry().top());
        EXPECT_FALSE(popup->geometry().intersects(view->Chart()->geometry()));
        EXPECT_TRUE(view->rect().contains(popup->geometry()));
        pictures.push_back(popup->Picture());
    }
    // Each second's key picture is its own; the same second gives the same one.
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(pictures[1], pictures[2]);
    EXPECT_EQ(pictures[0], pictures[3]);
    // In colour: the first picture's sixth bar (of eight, above the digits) is red.
    const QColor red = pictures[2].pixelColor(CThumbnailPopup::kWidth * 11 / 16, 5);
    EXPECT_GT(red.red(), 200);
    EXPECT_LT(red.green(), 60);
    EXPECT_LT(red.blue(), 60);
    EXPECT_EQ(view->Player().get_state(), PlayState::First) << "hovering does not move the playback";

    // Leaving hides it.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(slider, &leave);
    EXPECT_FALSE(popup->isVisible());
}

}  // namespace
}  // namespace kov
