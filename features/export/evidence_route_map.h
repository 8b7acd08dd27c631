#pragma once
// The route of an evidence report drawn into a rectangle of a page: on map tiles from an
// MBTiles file when one is given, else on a plain grid of round distances, with a scale bar,
// north up, the start and end marked and numbered marks at the report's events.
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

namespace kov {

class MbTilesFile;

struct RoutePointLL {
    double latitude = 0, longitude = 0;
};
struct RouteMark {
    RoutePointLL at;
    QString label;  // "1", "B2", ...
    bool highlighted = false;
};

// tiles may be null or closed: the plain grid.
void DrawRouteMap(QPainter& p, const QRectF& area, const std::vector<RoutePointLL>& route,
                  const std::vector<RouteMark>& marks, const MbTilesFile* tiles);

// Marks drawn at page points `at` that lie within `radius` of each other share one dot and one
// label, their labels joined ("1, 2, 3"): marks of a car standing still stay readable. Each
// group: the indices into `at`, in order; the groups in the order of their first mark.
std::vector<std::vector<size_t>> GroupNearMarks(const std::vector<QPointF>& at, double radius);

// A round length for a scale bar at most `max_m` long: 1, 2 or 5 times a power of ten.
double RoundScaleLength(double max_m);

}  // namespace kov
