// The G-sensor loading of a loaded record: the values in milli-g, the chart's curves, the
// progress reports, and the view's arrays.
#include <QColor>

#include <functional>

#include "app/main_view/main_view_layout.h"
#include "engine/client_site.h"
#include "features/output/progress_dlg.h"
#include "tests/main_view/view_fixture.h"
#include "app/main_view/gsensor_loader.h"
#include "ui/widgets/mirn_chart.h"

namespace kov {
namespace {

using test::qs;

class GSensorLoadingTest : public test::ViewTest {};

TEST_F(GSensorLoadingTest, RawBytesBecomeMilliG) {
    struct Case {
        int32_t raw;
        double milli_g;
    };
    for (const Case& c : {Case{0xFF, -16}, Case{0x80, -2048}, Case{0x7F, 2032}, Case{0, 0},
                          Case{0x01, 16}})
        EXPECT_EQ(GSensorMilliG(c.raw), c.milli_g) << c.raw;
}

TEST_F(GSensorLoadingTest, TheLoaderReportsEachValueAndDrawsTheChart) {
    const std::string path = record(2);
    CClientSite player;
    OpenParams params = C_mirn_eye_player_exe_view::MakeOpenParams(qs(path), nullptr);
    ASSERT_TRUE(player.open(&params, [](const FrameInfo&, void*) {}, nullptr, false));
    std::vector<int32_t> x, y, z;
    int32_t gps = 0;
    player.get_g_sensor(&x, &y, &z, &gps);
    ASSERT_EQ(x.size(), 20u);

    CMirnChart chart;
    chart.resize(620, 112);
    struct Report {
        unsigned msg;
        quintptr w;
        qintptr l;
    };
    std::vector<Report> reports;
    const GSensorLoadResult result = LoadGSensorValues(
        player, &chart, 0, [&](unsigned m, quintptr w, qintptr l) { reports.push_back({m, w, l}); });
    ASSERT_TRUE(result.loaded);
    EXPECT_EQ(result.has_gps, 1);
    ASSERT_EQ(result.x.size(), 20u);
    for (size_t i = 0; i < x.size(); ++i) {
        EXPECT_EQ(result.x[i], GSensorMilliG(x[i])) << i;
        EXPECT_EQ(result.y[i], GSensorMilliG(y[i])) << i;
        EXPECT_EQ(result.z[i], GSensorMilliG(z[i])) << i;
    }
    // Load (0, 100), then one report per value, then done.
    ASSERT_EQ(reports.size(), 22u);
    EXPECT_EQ(reports.front().msg, WM_PROGRESS_LOAD);
    EXPECT_EQ(reports.front().w, 0u);
    EXPECT_EQ(reports.front().l, 100);
    for (size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(reports[i + 1].msg, WM_PROGRESS_LOAD);
        EXPECT_EQ(reports[i + 1].w, i);
        EXPECT_EQ(reports[i + 1].l, 20);
    }
    EXPECT_EQ(reports.back().msg, WM_PROGRESS_DONE);

    // Grid, X, Y and Z are in the back buffer; the zero line is row 56.
    const QImage back = chart.BackBuffer();
    ASSERT_FALSE(back.isNull());
    bool grid = false, white = false, red = false, green = false;
    for (int yy = 0; yy < back.height(); ++yy)
        for (int xx = 0; xx < back.width(); ++xx) {
            const QColor c = back.pixelColor(xx, yy);
            grid |= c == QColor(0x32, 0x32, 0x32);
            white |= c == QColor(255, 255, 255);
            red |= c == QColor(255, 27, 38);
            green |= c == QColor(0, 126, 0);
        }
    EXPECT_TRUE(grid && white && red && green);
    EXPECT_EQ(back.pixelColor(2, 98), QColor(0x32, 0x32, 0x32)) << "the -1500 grid line";

    // Without a chart nothing is drawn or kept, but the reports still end with done.
    reports.clear();
    const GSensorLoadResult none = LoadGSensorValues(
        player, nullptr, 0, [&](unsigned m, quintptr w, qintptr l) { reports.push_back({m, w, l}); });
    EXPECT_FALSE(none.loaded);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports.back().msg, WM_PROGRESS_DONE);
}

TEST_F(GSensorLoadingTest, LoadingARecordFillsTheViewsArraysUnderTheProgressDialog) {
    const std::string path = record(3);
    auto view = make_view();
    // Who shows a modal dialog while the record loads, and its mode.
    // A command that comes meanwhile (a key, another caller) must not reach the player the
    // loader is using.
    // The check runs as the dialog takes its first report (it always gets one, at least the
    // done): then it is certainly up, which a polling timer could miss on a loaded machine.
    struct ReportSpy : QObject {
        std::function<void(CProgressDlg*)> on_report;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (asPostedMessage(e))
                if (auto* dlg = qobject_cast<CProgressDlg*>(o)) on_report(dlg);
            return false;
        }
    } spy;
    int reports_seen = 0;
    int dialog_mode = 0;
    int commands_taken = 0;
    spy.on_report = [&](CProgressDlg* dlg) {
        ++reports_seen;
        if (QApplication::activeModalWidget() != dlg) return;
        dialog_mode = dlg->Mode();
        if (view->OnCommand(idc::kPlay)) ++commands_taken;
    };
    qApp->installEventFilter(&spy);
    ASSERT_TRUE(view->LoadRecord(qs(path)));
    qApp->removeEventFilter(&spy);
    EXPECT_GT(reports_seen, 0);
    EXPECT_EQ(dialog_mode, kProgressModeGSensor);
    EXPECT_EQ(commands_taken, 0);
    EXPECT_EQ(view->Player().get_state(), PlayState::First) << "loaded: the first picture, not playing";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the dialog closed";

    std::vector<int32_t> x, y, z;
    int32_t gps = 0;
    view->Player().get_g_sensor(&x, &y, &z, &gps);
    ASSERT_EQ(view->GSensorValues(0).size(), 30u);
    for (int axis = 0; axis < 3; ++axis) {
        const std::vector<int32_t>& raw = axis == 0 ? x : axis == 1 ? y : z;
        for (size_t i = 0; i < raw.size(); ++i)
            EXPECT_EQ(view->GSensorValues(axis)[i], GSensorMilliG(raw[i])) << axis << " " << i;
    }
    EXPECT_EQ(view->GpsFlag(), 1);
    EXPECT_FALSE(view->Chart()->BackBuffer().isNull());
}

}  // namespace
}  // namespace kov
