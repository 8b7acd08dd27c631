#include "features/export/evidence_route_map.h"

#include <QByteArray>
#include <QFontMetricsF>
#include <QImage>
#include <QLineF>
#include <QStringList>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <functional>

#include "ui/widgets/mbtiles_file.h"
#include "text/text_table.h"

namespace kov {

namespace {

constexpr double kEarthRadius = 6378137.0;  // the web map's sphere
constexpr double kTile = 256;

// Web Mercator world pixels at zoom z.
QPointF WorldPixel(const RoutePointLL& ll, int z) {
    // The world is a square of 256 * 2^z pixels a side: 256 at zoom 0, 1024 at zoom 2.
    const double n = kTile * std::pow(2.0, z);
    // The logarithm below runs to infinity at the poles; the limit is the latitude at which the
    // Mercator world becomes square, so y stays within 0 to n.
    const double lat = std::clamp(ll.latitude, -85.05112878, 85.05112878) * M_PI / 180;
    // y grows southwards from the top edge. On the equator the logarithm is 0, which gives n / 2.
    return QPointF((ll.longitude + 180.0) / 360.0 * n,
                   (1 - std::log(std::tan(lat) + 1 / std::cos(lat)) / M_PI) / 2 * n);
}

QString LengthText(double m) {
    return m >= 1000 ? QString::number(m / 1000, 'g', 3) + QStringLiteral(" km")
                     : QString::number(m, 'g', 3) + QStringLiteral(" m");
}

// Projection into the area: a function from a point to page coordinates and the metres one
// page unit stands for.
struct Projection {
    // Captures its values by copy, since it is called after the branch that built it has ended.
    std::function<QPointF(const RoutePointLL&)> map;
    // Exact only at the middle latitude of the map, where both branches work it out.
    double metres_per_unit = 1;
};

void DrawScaleBar(QPainter& p, const QRectF& area, double metres_per_unit) {
    // At most a quarter of the width: 480 units at 10 m each allow 1200 m, which rounds down to
    // 1000 m and a bar of 100 units.
    const double length_m = RoundScaleLength(area.width() / 4 * metres_per_unit);
    const double w = length_m / metres_per_unit;
    const QPointF o(area.left() + area.width() * 0.04, area.bottom() - area.height() * 0.05);
    p.save();
    p.setPen(QPen(Qt::black, std::max(1.0, area.width() / 400)));
    // A translucent plate goes down first so that bar and text stay readable over tiles.
    p.fillRect(QRectF(o.x() - 4, o.y() - area.height() * 0.07, w + 8, area.height() * 0.08),
               QColor(255, 255, 255, 200));
    p.drawLine(o, o + QPointF(w, 0));
    p.drawLine(o, o - QPointF(0, area.height() * 0.02));
    p.drawLine(o + QPointF(w, 0), o + QPointF(w, -area.height() * 0.02));
    p.drawText(QRectF(o.x(), o.y() - area.height() * 0.07, w, area.height() * 0.05),
               Qt::AlignCenter, LengthText(length_m));
    // North is up.
    const QPointF n(area.right() - area.width() * 0.05, area.top() + area.height() * 0.08);
    p.drawText(QRectF(n.x() - 20, n.y() - area.height() * 0.07, 40, area.height() * 0.05),
               Qt::AlignCenter, QStringLiteral("N"));
    p.drawLine(n, n - QPointF(0, area.height() * 0.03));
    p.restore();
}

}  // namespace

std::vector<std::vector<size_t>> GroupNearMarks(const std::vector<QPointF>& at, double radius) {
    std::vector<std::vector<size_t>> groups;
    std::vector<QPointF> centres;  // each group's first mark
    for (size_t i = 0; i < at.size(); ++i) {
        size_t g = 0;
        while (g < groups.size() && QLineF(centres[g], at[i]).length() > radius) ++g;
        if (g == groups.size()) {
            groups.emplace_back();
            centres.push_back(at[i]);
        }
        groups[g].push_back(i);
    }
    return groups;
}

// Takes the largest of 5, 2 and 1 times the power of ten below max_m that still fits: 730 gives
// 500, 1999 gives 1000. Zero, negative and NaN input give 1, so callers can divide by the result.
double RoundScaleLength(double max_m) {
    if (!(max_m > 0)) return 1;
    const double power = std::pow(10.0, std::floor(std::log10(max_m)));
    for (double f : {5.0, 2.0, 1.0})
        if (f * power <= max_m) return f * power;
    // Reached only if rounding in log10 or pow left the power slightly above max_m.
    return power;
}

void DrawRouteMap(QPainter& p, const QRectF& area, const std::vector<RoutePointLL>& route,
                  const std::vector<RouteMark>& marks, const MbTilesFile* tiles) {
    p.save();
    p.setClipRect(area);
    p.fillRect(area, QColor(248, 248, 244));
    std::vector<RoutePointLL> all = route;
    for (const RouteMark& m : marks) all.push_back(m.at);
    if (all.empty()) {
        p.drawText(area, Qt::AlignCenter, GetLangText(lang::REPORT_NO_GPS));
        p.restore();
        return;
    }
    double lat0 = all[0].latitude, lat1 = lat0, lon0 = all[0].longitude, lon1 = lon0;
    for (const RoutePointLL& ll : all) {
        lat0 = std::min(lat0, ll.latitude), lat1 = std::max(lat1, ll.latitude);
        lon0 = std::min(lon0, ll.longitude), lon1 = std::max(lon1, ll.longitude);
    }
    const double mid_lat = (lat0 + lat1) / 2, mid_lon = (lon0 + lon1) / 2;
    const double cos_lat = std::cos(mid_lat * M_PI / 180);
    const QRectF inner = area.adjusted(area.width() * 0.08, area.height() * 0.08,
                                       -area.width() * 0.08, -area.height() * 0.08);
    Projection proj;
    if (tiles && tiles->IsOpen()) {
        // The deepest zoom at which the route fits, within the file's levels.
        int z = std::max(0, tiles->MinZoom());
        for (int zz = std::min(tiles->MaxZoom(), 19); zz >= std::max(0, tiles->MinZoom()); --zz) {
            const QPointF a = WorldPixel({lat1, lon0}, zz), b = WorldPixel({lat0, lon1}, zz);
            if (b.x() - a.x() <= inner.width() && b.y() - a.y() <= inner.height()) {
                z = zz;
                break;
            }
        }
        const QPointF centre = WorldPixel({mid_lat, mid_lon}, z);
        const QPointF origin = centre - QPointF(area.width() / 2, area.height() / 2);
        const int n = 1 << z;
        for (int ty = int(std::floor(origin.y() / kTile));
             ty <= int(std::floor((origin.y() + area.height()) / kTile)); ++ty) {
            for (int tx = int(std::floor(origin.x() / kTile));
                 tx <= int(std::floor((origin.x() + area.width()) / kTile)); ++tx) {
                QByteArray data, mime;
                if (ty < 0 || ty >= n || !tiles->Tile(z, ((tx % n) + n) % n, ty, &data, &mime))
                    continue;
                const QImage tile = QImage::fromData(data);
                if (tile.isNull()) continue;
                p.drawImage(QRectF(area.left() + tx * kTile - origin.x(),
                                   area.top() + ty * kTile - origin.y(), kTile, kTile),
                            tile);
            }
        }
        proj.map = [=](const RoutePointLL& ll) {
            return area.topLeft() + WorldPixel(ll, z) - origin;
        };
        proj.metres_per_unit = 2 * M_PI * kEarthRadius * cos_lat / (kTile * n);
        if (!tiles->Attribution().isEmpty()) {
            QFont f = p.font();
            f.setPointSizeF(f.pointSizeF() * 0.7);
            p.setFont(f);
            p.drawText(area.adjusted(0, 0, -4, -2), Qt::AlignRight | Qt::AlignBottom,
                       tiles->Attribution());
        }
    } else {
        // Metres east and north of the middle, equally scaled.
        const double m_per_deg = M_PI / 180 * kEarthRadius;
        const double w_m = std::max(50.0, (lon1 - lon0) * m_per_deg * cos_lat);
        const double h_m = std::max(50.0, (lat1 - lat0) * m_per_deg);
        const double units_per_m = std::min(inner.width() / w_m, inner.height() / h_m);
        const QPointF c = area.center();
        proj.map = [=](const RoutePointLL& ll) {
            return QPointF(c.x() + (ll.longitude - mid_lon) * m_per_deg * cos_lat * units_per_m,
                           c.y() - (ll.latitude - mid_lat) * m_per_deg * units_per_m);
        };
        proj.metres_per_unit = 1 / units_per_m;
        // Grid lines every round distance, through the middle.
        const double step_m = RoundScaleLength(area.width() / 5 * proj.metres_per_unit);
        const double step = step_m / proj.metres_per_unit;
        p.setPen(QPen(QColor(205, 205, 200), 1));
        for (double x = c.x() - std::floor((c.x() - area.left()) / step) * step; x <= area.right();
             x += step)
            p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        for (double y = c.y() - std::floor((c.y() - area.top()) / step) * step; y <= area.bottom();
             y += step)
            p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    }

    // The route, then its start and end, then the marks.
    const double line = std::max(1.5, area.width() / 250);
    QPolygonF poly;
    for (const RoutePointLL& ll : route) poly << proj.map(ll);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 90, 200), line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(poly);
    const double dot = line * 2.2;
    if (!poly.isEmpty()) {
        p.setPen(QPen(Qt::black, line / 2));
        p.setBrush(QColor(40, 170, 60));
        p.drawEllipse(poly.front(), dot, dot);
        p.setBrush(QColor(30, 30, 30));
        p.drawEllipse(poly.back(), dot, dot);
    }
    std::vector<QPointF> points;
    for (const RouteMark& m : marks) points.push_back(proj.map(m.at));
    const QFontMetricsF metrics(p.font(), p.device());
    for (const std::vector<size_t>& group : GroupNearMarks(points, dot * 4)) {
        const QPointF at = points[group.front()];
        bool highlighted = false;
        QStringList labels;
        for (size_t i : group) {
            highlighted = highlighted || marks[i].highlighted;
            labels << marks[i].label;
        }
        p.setPen(QPen(Qt::black, line / 2));
        p.setBrush(highlighted ? QColor(230, 40, 30) : QColor(255, 160, 0));
        p.drawEllipse(at, dot * (highlighted ? 1.6 : 1.2), dot * (highlighted ? 1.6 : 1.2));
        // On a white ground, wrapped within the map, so that it reads over the route and tiles.
        const double room = std::max(dot * 20, area.right() - at.x() - dot * 2);
        QRectF box = metrics.boundingRect(QRectF(0, 0, std::min(room, area.width() / 2), 1e6),
                                          Qt::TextWordWrap, labels.join(QStringLiteral(", ")));
        box.moveTopLeft(QPointF(at.x() + dot * 1.8, at.y() - box.height() / 2));
        if (box.right() > area.right()) box.moveRight(at.x() - dot * 1.8);
        box.moveTop(std::clamp(box.top(), area.top(), std::max(area.top(), area.bottom() - box.height())));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 210));
        p.drawRect(box.adjusted(-2, 0, 2, 0));
        p.setPen(Qt::black);
        p.drawText(box, Qt::TextWordWrap, labels.join(QStringLiteral(", ")));
    }
    p.setBrush(Qt::NoBrush);
    DrawScaleBar(p, area, proj.metres_per_unit);
    p.setPen(QPen(QColor(120, 120, 120), 1));
    p.drawRect(area);
    p.restore();
}

}  // namespace kov
