// The speed marks under the speed slider highlight the chosen speed, not always "1x", and a
// click on one chooses it.
#include <QImage>
#include <QTest>

#include "app/main_view/main_view_layout.h"
#include "engine/client_site.h"
#include "ui/controls/bitmap_slider.h"

#include "tests/main_view/view_fixture.h"
#include "ui/widgets/speed_marks.h"

namespace kov {
namespace {

class SpeedMarksTest : public test::ViewTest {};

TEST_F(SpeedMarksTest, TheChosenSpeedIsTheHighlightedMark) {
    auto view = make_view();
    CSpeedMarks* marks = view->SpeedMarks();
    ASSERT_NE(marks, nullptr);
    for (int i : {0, 1, 2, 3, 4}) {
        view->SetSpeedMark(i * 10);
        test::settle(3);
        EXPECT_EQ(marks->Mark(), i * 10);
        // The centre of the accent-coloured (strongly red over blue) pixels of the marks' row.
        const QImage shot = view->grab(QRect(30, 726, 200, 11)).toImage();
        long sum = 0, count = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (c.red() - c.blue() > 80) {
                    sum += x + 30;
                    ++count;
                }
            }
        ASSERT_GT(count, 3) << "mark " << i;
        EXPECT_NEAR(double(sum) / count, marks->MarkCentreX(i), 3.0) << "mark " << i;
    }
}

TEST_F(SpeedMarksTest, AClickOnAMarkSetsThatSpeed) {
    const std::string path = record(3);
    auto view = make_view();
    play(*view, path);
    CSpeedMarks* marks = view->SpeedMarks();
    const struct {
        int mark, speed;
    } cases[] = {{40, 4}, {0, -4}, {30, 2}, {20, 1}};
    for (const auto& c : cases) {
        QTest::mouseClick(marks, Qt::LeftButton, Qt::NoModifier,
                          QPoint(marks->MarkCentreX(c.mark / 10) - marks->x(), marks->height() / 2));
        EXPECT_EQ(view->Slider(idc::kSpeedSlider)->GetPosition(), c.mark);
        EXPECT_EQ(marks->Mark(), c.mark);
        EXPECT_EQ(view->Player().get_speed(), c.speed);
    }
}

}  // namespace
}  // namespace kov
