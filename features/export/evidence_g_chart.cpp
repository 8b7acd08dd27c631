#include "features/export/evidence_g_chart.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

#include "text/text_table.h"

namespace kov {

namespace {

constexpr double kChartSeconds = 5;  // this long either side

}  // namespace

bool FollowsOn(const TripRecord& before, const TripRecord& trip) {
    CalendarTime end, start;
    if (before.pictures.empty() || trip.pictures.empty() ||
        !before.picture_time(before.pictures.size() - 1, &end) || !trip.picture_time(0, &start))
        return false;
    const int64_t gap = calendar_to_epoch_ms(start) - calendar_to_epoch_ms(end);
    const double step = before.picture_duration_ms(before.pictures.size() - 1);
    return gap >= 0 && double(gap) <= std::max(1000.0, 2 * step);
}

std::vector<GSample> ChartSamples(const TripRecord& trip, const TripRecord* before, long picture,
                                  long span, std::vector<bool>* known) {
    const std::vector<GSample> g = g_samples(trip);
    std::vector<GSample> earlier;
    if (before && picture - span < 0 && FollowsOn(*before, trip)) earlier = g_samples(*before);
    std::vector<GSample> out(size_t(2 * span + 1));
    known->assign(out.size(), false);
    for (long k = 0; k < long(out.size()); ++k) {
        const long i = picture - span + k;
        if (i >= 0 && i < long(g.size())) {
            out[size_t(k)] = g[size_t(i)];
            (*known)[size_t(k)] = true;
        } else if (i < 0 && long(earlier.size()) + i >= 0) {
            out[size_t(k)] = earlier[size_t(long(earlier.size()) + i)];
            (*known)[size_t(k)] = true;
        }
    }
    return out;
}

// The three axes around a picture, thousandths of g from -2 g to +2 g.
void DrawGChart(QPainter& p, const QRectF& r, const TripRecord& trip, const EvidenceItem& item,
                const TripRecord* before) {
    p.save();
    p.fillRect(r, QColor(252, 252, 252));
    if (trip.pictures.empty()) {
        p.restore();
        return;
    }
    const double fps = 1000.0 / trip.picture_duration_ms(item.picture);
    const long span = long(std::lround(kChartSeconds * fps));
    std::vector<bool> known;
    const std::vector<GSample> g = ChartSamples(trip, before, long(item.picture), span, &known);
    const double label_w = r.width() * 0.07;
    const QRectF plot = r.adjusted(label_w, 4, -4, -QFontMetricsF(p.font()).height() - 4);
    auto x_of = [&](long i) { return plot.left() + double(i - (long(item.picture) - span)) / (2 * span) * plot.width(); };
    const long first = long(item.picture) - span;
    auto y_of = [&](double mg) {
        return plot.center().y() - std::clamp(mg, -2048.0, 2048.0) / 2048.0 * plot.height() / 2;
    };
    if (item.kind == EvidenceItem::Event)
        p.fillRect(QRectF(QPointF(x_of(long(item.event.first)), plot.top()),
                          QPointF(x_of(long(item.event.last) + 1), plot.bottom())),
                   QColor(255, 225, 180));
    for (int gline = -2; gline <= 2; ++gline) {
        p.setPen(QPen(gline == 0 ? QColor(150, 150, 150) : QColor(215, 215, 215), 1));
        p.drawLine(QPointF(plot.left(), y_of(gline * 1000)), QPointF(plot.right(), y_of(gline * 1000)));
        p.setPen(Qt::black);
        p.drawText(QRectF(r.left(), y_of(gline * 1000) - 20, label_w - 6, 40),
                   Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1 g").arg(gline));
    }
    for (int s = -int(kChartSeconds); s <= int(kChartSeconds); ++s) {
        const double x = x_of(long(item.picture) + long(std::lround(s * fps)));
        p.setPen(QPen(QColor(225, 225, 225), 1));
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        p.setPen(Qt::black);
        p.drawText(QRectF(x - 40, plot.bottom() + 2, 80, r.bottom() - plot.bottom()),
                   Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("%1%2 s").arg(s > 0 ? "+" : "").arg(s));
    }
    const QColor colours[3] = {QColor(40, 40, 40), QColor(210, 30, 30), QColor(20, 140, 40)};
    p.setRenderHint(QPainter::Antialiasing);
    for (int axis = 0; axis < 3; ++axis) {
        p.setPen(QPen(colours[axis], 1.6));
        // One line per run of known samples: a gap stays a gap.
        QPolygonF line;
        for (size_t k = 0; k <= g.size(); ++k) {
            if (k < g.size() && known[k]) {
                line << QPointF(x_of(first + long(k)), y_of(g[k].mg[axis]));
                continue;
            }
            if (line.size() > 1) p.drawPolyline(line);
            line.clear();
        }
    }
    p.setPen(QPen(QColor(0, 0, 0), 1.2, Qt::DashLine));
    p.drawLine(QPointF(x_of(long(item.picture)), plot.top()), QPointF(x_of(long(item.picture)), plot.bottom()));
    // The legend in the lines' own colours.
    const QString names[3] = {GetLangText(lang::REPORT_AXIS_X), GetLangText(lang::REPORT_AXIS_Y),
                              GetLangText(lang::REPORT_AXIS_Z)};
    double legend_x = plot.left() + 6;
    for (int axis = 0; axis < 3; ++axis) {
        p.setPen(colours[axis]);
        p.drawText(QPointF(legend_x, plot.top() + QFontMetricsF(p.font()).ascent() + 2), names[axis]);
        legend_x += QFontMetricsF(p.font()).horizontalAdvance(names[axis] + QStringLiteral("    "));
    }
    p.setPen(QPen(QColor(120, 120, 120), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot);
    p.restore();
}

}  // namespace kov
