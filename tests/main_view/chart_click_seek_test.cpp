// A click on the G-sensor chart goes to the picture under it, keeping the play state.
#include <QTest>

#include "app/main_view/main_view_layout.h"
#include "engine/client_site.h"
#include "tests/main_view/view_fixture.h"
#include "ui/controls/bitmap_slider.h"
#include "ui/widgets/mirn_chart.h"

namespace kov {
namespace {

using test::wait_until;

class ChartClickSeekTest : public test::ViewTest {};

TEST_F(ChartClickSeekTest, AClickShowsThePictureUnderItAndKeepsThePlayState) {
    auto view = make_view();
    play(*view, record(4));
    const std::vector<uint32_t> positions = view->FramePositions();
    ASSERT_EQ(positions.size(), 40u);
    view->OnCommand(idc::kFirst);  // FIRST: paused at the first picture
    ASSERT_TRUE(wait_until([&] {
        return view->Player().get_current_frame_position() == int64_t(positions[0]);
    }));
    view->Slider(idc::kSpeedSlider)->SetPosition(0);  // quarter speed: a playing record stays near its seek
    CMirnChart* chart = view->Chart();
    const int width = chart->width();
    ASSERT_GT(width, 0);
    struct Case {
        int x;
        int index;  // the picture shown first
        bool playing;
    };
    // The cursor stands at width / 40 x index; the right edge is the last picture.
    const Case cases[] = {
        {width * 17 / 40, 17, false}, {width * 5 / 40 + 1, 5, false}, {width - 1, 39, false},
        {0, 0, false}, {width * 22 / 40, 22, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        if (c.playing) view->OnCommand(idc::kPlay);
        const int64_t target = positions[size_t(c.index)];
        QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(c.x, chart->height() / 2));
        ASSERT_TRUE(wait_until([&] { return view->Player().shown_picture_index() == c.index; }))
            << view->Player().shown_picture_index();
        if (!c.playing) {
            EXPECT_EQ(view->Player().get_current_frame_position(), target);
            EXPECT_EQ(view->Player().get_state(), PlayState::First) << "paused stays paused";
            EXPECT_TRUE(wait_until([&] { return view->Slider(idc::kPositionSlider)->GetPosition() == c.index; }));
        } else {
            EXPECT_EQ(view->Player().get_state(), PlayState::Forward) << "playing plays on";
        }
    }
    // A right click is not a seek.
    view->OnCommand(idc::kPause);
    const int64_t shown = view->Player().shown_picture_index();
    QTest::mouseClick(chart, Qt::RightButton, {}, QPoint(width * 2 / 40, chart->height() / 2));
    test::settle(10);
    EXPECT_NEAR(double(view->Player().shown_picture_index()), double(shown), 1.0);
}

}  // namespace
}  // namespace kov
