// The whole route on the map page, and seeking from a click on it through the web channel.
#include <QJsonValue>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/fixtures.h"
#include "tests/support/qt_events.h"
#include "tests/widgets/map_page_util.h"
#include "ui/widgets/google_map.h"
#include "ui/widgets/map_bridge.h"

namespace kov {
namespace {

using test::eval;
using test::load;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(MapRouteScript, NumbersOnlyAndNoPositionBecomesABreak) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const std::vector<MapRoutePoint> route = {
        {37.5665, 126.978, 31.5, 0},
        {kNaN, 126.9, 10, 30},   // not finite
        {37.5, kInf, 10, 60},
        {91, 127, 10, 90},       // outside the globe
        {37.5, -180.5, 10, 120},
        {-9, -9, 10, 150},       // the no-fix marker
        {-33.86882, 151.20929, kNaN, 180},  // a speed that is no number: 0
        {0.5, -9, -3, -7},       // only one of them -9 is a position; no picture: -1
        {0, 0, 10, 210},         // empty GPS fields
    };
    const QString s = GoogleMap::RouteScript(route);
    QLocale::setDefault(QLocale::c());
    const qsizetype open = s.lastIndexOf("([");
    ASSERT_GE(open, 0) << s.toStdString();
    EXPECT_EQ(s.mid(open + 1, s.lastIndexOf("]);") - open),
              "[[37.5665,126.978,31.5,0],null,null,null,null,null,[-33.86882,151.20929,0,180],"
              "[0.5,-9,0,-1],null]")
        << s.toStdString();

    EXPECT_TRUE(GoogleMap::IsMapPosition(90, -180));
    EXPECT_TRUE(GoogleMap::IsMapPosition(-9, 0));
    EXPECT_FALSE(GoogleMap::IsMapPosition(-9, -9));
    EXPECT_FALSE(GoogleMap::IsMapPosition(-90.0001, 0));
    EXPECT_FALSE(GoogleMap::IsMapPosition(0, 0));
    EXPECT_TRUE(GoogleMap::IsMapPosition(0, 0.0001));
}

TEST(MapBridge, OnlyPlacesOnEarthAskForTheirMenu) {
    MapBridge bridge;
    QSignalSpy asked(&bridge, &MapBridge::placeMenuRequested);
    struct Case {
        QJsonValue lat, lon;
        bool asks;
    } const cases[] = {
        {QJsonValue(37.5), QJsonValue(127.0), true},
        {QJsonValue(-90.0), QJsonValue(180.0), true},
        {QJsonValue(90.5), QJsonValue(0.0), false},
        {QJsonValue(0.0), QJsonValue(-181.0), false},
        {QJsonValue(QStringLiteral("37")), QJsonValue(127.0), false},
        {QJsonValue(37.0), QJsonValue(QJsonValue::Null), false},
    };
    int expected = 0;
    for (const Case& c : cases) {
        bridge.placeMenu(c.lat, c.lon);
        expected += c.asks ? 1 : 0;
        EXPECT_EQ(asked.size(), expected) << c.lat.toVariant().toString().toStdString();
    }
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_DOUBLE_EQ(asked.front().at(0).toDouble(), 37.5);
}

TEST(MapBridge, OnlyWholeNumbersInsideTheRecordSeek) {
    MapBridge bridge;
    bridge.SetPictureCount(300);
    QSignalSpy seeks(&bridge, &MapBridge::seekRequested);
    struct Case {
        QJsonValue value;
        int expected;
    } const cases[] = {
        {QJsonValue(0), 0},
        {QJsonValue(299), 299},
        {QJsonValue(42.0), 42},
        {QJsonValue(300), -1},
        {QJsonValue(-1), -1},
        {QJsonValue(2.5), -1},
        {QJsonValue(1e300), -1},
        {QJsonValue(QStringLiteral("12")), -1},
        {QJsonValue(true), -1},
        {QJsonValue(QJsonValue::Null), -1},
        {QJsonValue(QJsonValue::Undefined), -1},
    };
    int expected_signals = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(bridge.CheckedPicture(c.value), c.expected) << c.value.toVariant().toString().toStdString();
        bridge.seek(c.value);
        if (c.expected >= 0) {
            ++expected_signals;
            ASSERT_EQ(seeks.size(), expected_signals);
            EXPECT_EQ(seeks.last().at(0).toInt(), c.expected);
        }
    }
    EXPECT_EQ(seeks.size(), expected_signals);
    bridge.SetPictureCount(0);  // nothing loaded: no seek at all
    bridge.seek(QJsonValue(0));
    EXPECT_EQ(seeks.size(), expected_signals);
}

// A drive of 40 seconds going east, faster and faster, with a tunnel (no fix) from 15 to 19.
std::vector<MapRoutePoint> drive() {
    std::vector<MapRoutePoint> route;
    for (int s = 0; s < 40; ++s) {
        MapRoutePoint p;
        p.latitude = 37.56 + 0.0001 * s;
        p.longitude = 126.97 + 0.0004 * s;
        p.speed_kmh = 2.0 * s;
        p.picture = 30 * s;
        if (s >= 15 && s < 20) p.latitude = p.longitude = -9;
        route.push_back(p);
    }
    return route;
}

class MapRouteTest : public ::testing::Test {
protected:
    void check_route_and_seek(const QString& page, const QString& renderer);
    test::TempDir dir_;
};

void MapRouteTest::check_route_and_seek(const QString& page, const QString& renderer) {
    GoogleMap map;
    map.resize(320, 494);
    map.show();
    map.SetRoute(drive(), 1200);  // before the page is there: drawn once it has loaded
    ASSERT_TRUE(load(map, QUrl::fromLocalFile(page)));
    ASSERT_TRUE(test::wait_until([&] {
        return eval(map, "window.kovMapState().bridge").toBool() &&
               eval(map, "window.kovMapState().routePoints").toInt() > 0;
    }));
    QVariantMap state = eval(map, "window.kovMapState()").toMap();
    EXPECT_EQ(state.value("renderer").toString(), renderer);
    EXPECT_EQ(state.value("routePoints").toInt(), 35);  // the tunnel's seconds are not drawn
    EXPECT_EQ(state.value("routePieces").toInt(), 2);
    EXPECT_EQ(state.value("legendMax").toInt(), 80);    // 78 km/h, rounded up to 20s
    EXPECT_EQ(eval(map, "document.getElementById('legend').hidden").toBool(), false);

    // The page's own calls: the program takes whole pictures inside the record only.
    QSignalSpy seeks(&map, &GoogleMap::seekRequested);
    for (const char* bad : {"'12'", "2.5", "-1", "1200", "NaN", "null", "[3]", "{}"}) {
        EXPECT_TRUE(eval(map, QString("window.kovMapCallSeek(%1)").arg(bad)).toBool());
    }
    EXPECT_TRUE(eval(map, "window.kovMapCallSeek(330)").toBool());
    // Calls arrive in order: once the good one is here, the bad ones have been handled.
    ASSERT_TRUE(test::wait_until([&] { return !seeks.isEmpty(); }));
    ASSERT_EQ(seeks.size(), 1);
    EXPECT_EQ(seeks.at(0).at(0).toInt(), 330);

    // A click on the route seeks to the picture of the nearest point.
    const QVariantMap pixel = eval(map, "window.kovMapRoutePixel(30)").toMap();
    const QPoint at(qRound(pixel.value("x").toDouble()), qRound(pixel.value("y").toDouble()));
    ASSERT_TRUE(map.rect().contains(at)) << at.x() << "," << at.y();
    QWidget* target = map.focusProxy() ? map.focusProxy() : &map;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at + QPoint(1, 1));
    ASSERT_TRUE(test::wait_until([&] { return seeks.size() == 2; }));
    EXPECT_EQ(seeks.at(1).at(0).toInt(), pixel.value("picture").toInt());
    EXPECT_EQ(pixel.value("picture").toInt(), 35 * 30);  // point 30 is second 35 (after the tunnel)

    // A click far from the route does not seek.
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(5, 480));
    QTest::qWait(300);
    EXPECT_EQ(seeks.size(), 2);

    // The marker follows the picture; the route stays as it was.
    map.Animate(37.5625, 127.0);
    state = eval(map, "window.kovMapState()").toMap();
    EXPECT_EQ(state.value("routePoints").toInt(), 35);
    EXPECT_EQ(state.value("points").toInt(), 0);
    EXPECT_EQ(state.value("current").toList().value(1).toDouble(), 127.0);

    // An empty route clears it.
    map.SetRoute({}, 0);
    EXPECT_TRUE(test::wait_until([&] { return eval(map, "window.kovMapState().routePoints").toInt() == 0; }));
    EXPECT_EQ(eval(map, "document.getElementById('legend').hidden").toBool(), true);
}

TEST_F(MapRouteTest, PlainViewDrawsTheRouteAndAClickSeeks) {
    check_route_and_seek(test::plain_page_in(QString::fromStdString(dir_.path())), "plain");
}

TEST_F(MapRouteTest, LeafletViewDrawsTheRouteAndAClickSeeks) {
    const QString page = test::leaflet_page();
    ASSERT_FALSE(page.isEmpty()) << "the build links map/leaflet beside the programs";
    check_route_and_seek(page, "leaflet");
}

}  // namespace
}  // namespace kov
