// The loaded record's clock in the status area: the offset, the drift when it is more than
// 2 s, and the zone for a record without GPS time; the GPS indicator's tip says the same.
#include <QLabel>

#include <cstdlib>
#include <ctime>

#include "app/main_view/main_view_clock.h"
#include "app/main_view/main_view_export.h"
#include "app/main_view/main_view_layout.h"
#include "tests/main_view/view_fixture.h"
#include "ui/controls/label.h"

namespace kov {
namespace {

using test::qs;

class ClockLabelTest : public test::ViewTest {
protected:
    std::string record_with(int offset_minutes, int drift_s, bool gps, const char* name) {
        SynthOptions o;
        o.seconds = 2;
        o.fps = 10;
        o.gps = gps;
        o.utc_offset_minutes = offset_minutes;
        o.clock_drift_s = drift_s;
        return test::make_record(dir_, o, name);
    }
};

TEST_F(ClockLabelTest, OffsetDriftAndZone) {
    const char* saved_tz = std::getenv("TZ");
    const std::string saved = saved_tz ? saved_tz : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    struct Case {
        int offset, drift;
        bool gps;
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {9 * 60, 0, true, "seoul.doz", "Clock UTC+09:00"},
        {-5 * 60, 2, true, "ny.doz", "Clock UTC-05:00"},
        {5 * 60 + 45, 37, true, "kathmandu.doz", "Clock UTC+05:45, +37.0 s off GPS"},
        {0, 0, false, "silent.doz", "No GPS time: UTC+01:00 from Europe/Berlin"},
    };
    std::vector<std::string> paths;
    for (const Case& c : cases) paths.push_back(record_with(c.offset, c.drift, c.gps, c.name));
    auto view = make_view();
    QLabel* label = view->findChild<QLabel*>(QStringLiteral("recorderClock"));
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->isVisible());  // nothing loaded yet
    for (size_t i = 0; i < paths.size(); ++i) {
        play(*view, paths[i]);
        EXPECT_EQ(label->text().toStdString(), cases[i].text);
        EXPECT_TRUE(label->isVisible()) << cases[i].name;
        EXPECT_EQ(view->Label(idc::kGpsIndicator)->toolTip(), label->text());
    }
    if (saved_tz) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

}  // namespace
}  // namespace kov
