// The route map's event marks: marks at one place (a car standing still through several
// events) share a dot and one label instead of printing their numbers over each other.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "features/export/evidence_route_map.h"

namespace kov {
namespace {

using Groups = std::vector<std::vector<size_t>>;

TEST(EvidenceRouteMarks, MarksAtOnePlaceShareOneLabel) {
    struct Case {
        const char* what;
        std::vector<QPointF> at;
        Groups want;
    } cases[] = {
        {"none", {}, {}},
        {"apart", {{0, 0}, {100, 0}, {0, 100}}, {{0}, {1}, {2}}},
        {"one place", {{10, 10}, {10, 10}, {12, 11}}, {{0, 1, 2}}},
        {"back to a place", {{10, 10}, {200, 10}, {11, 10}, {201, 12}}, {{0, 2}, {1, 3}}},
        {"just beyond", {{0, 0}, {8.5, 0}}, {{0}, {1}}},
    };
    for (const Case& c : cases) EXPECT_EQ(GroupNearMarks(c.at, 8), c.want) << c.what;
}

TEST(EvidenceRouteMarks, TheMapIsDrawnOnlyInsideItsArea) {
    QImage page(600, 800, QImage::Format_RGB32);
    page.fill(Qt::white);
    const QRectF area(50, 100, 500, 400);
    std::vector<RoutePointLL> route;
    for (int i = 0; i < 50; ++i) route.push_back({37.5 + i * 1e-4, 127.0 + i * 1e-4});
    std::vector<RouteMark> marks;
    // Twelve events where the car stood, at the map's right edge.
    for (int i = 1; i <= 12; ++i) marks.push_back({route.back(), QString::number(i), i == 3});
    {
        QPainter p(&page);
        DrawRouteMap(p, area, route, marks, nullptr);
    }
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (!area.adjusted(-1, -1, 1, 1).contains(QPointF(x, y)))
                ASSERT_EQ(page.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
}

}  // namespace
}  // namespace kov
