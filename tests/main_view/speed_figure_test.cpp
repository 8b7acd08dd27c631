// The speed the window shows is the figure the data export writes for the same picture: the
// GPS sentence's own value, in the status panel, the overlay and the print page alike.
#include <QFile>

#include "app/main_view/main_view_layout.h"
#include "features/export/export_jobs.h"
#include "tests/main_view/view_fixture.h"
#include "ui/controls/bitmap_slider.h"
#include "ui/controls/label.h"
#include "ui/widgets/print_page.h"
#include "ui/widgets/video_wnd.h"

namespace kov {
namespace {

using test::qs;

class SpeedFigureTest : public test::ViewTest {};

TEST_F(SpeedFigureTest, PanelOverlayAndPrintShowTheCsvFigure) {
    const std::string path = record(6, 0, true);
    auto view = make_view();
    play(*view, path);
    test::settle(60);
    view->OnCommand(idc::kPause);  // PAUSE
    test::settle(20);

    const int index = view->Slider(idc::kPositionSlider)->GetPosition();
    const FrameInfo frame = view->VideoWindow(0)->LastFrame();
    ASSERT_GT(frame.speed, 1.0) << "the synthesized drive moves";
    ASSERT_NE(frame.speed, double(int64_t(frame.speed))) << "a figure whole knots would change";

    const QString csv = qs(dir_.file("speed.csv"));
    std::atomic<bool> stop{false};
    ASSERT_EQ(ExportCsv({qs(path)}, csv, stop, [](int64_t, int64_t) {}).kind, ExportOutcome::Done);
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_GT(lines.size(), index + 1);
    // time,record,latitude,longitude,speed_kmh,...: one row per picture.
    const double kmh = lines[index + 1].split(u',')[4].toDouble();
    const QString expected = QString::number(kmh, 'f', 1);

    EXPECT_EQ(view->Label(idc::kSpeedKmh)->text(), expected);
    EXPECT_TRUE(OverlaySpeedText(frame.speed).startsWith(expected + QStringLiteral("km/h")))
        << OverlaySpeedText(frame.speed).toStdString() << " vs " << expected.toStdString();
    PrintPageContent content;
    content.speed_knots = frame.speed;
    EXPECT_TRUE(PrintSpeedLine(content).contains(QStringLiteral(" : ") + expected + QStringLiteral("km/h")))
        << PrintSpeedLine(content).toStdString();
    // mph from the same figure: 1 mile = 1.609344 km.
    EXPECT_EQ(view->Label(idc::kSpeedMph)->text(), QString::number(kmh / 1.609344, 'f', 1));
}

}  // namespace
}  // namespace kov
