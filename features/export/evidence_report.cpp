/*
 * Lays out the evidence report as an A4 PDF: a summary with tables, a route page, then a page for
 * each event or bookmark with its still, facts, G-sensor chart and map. Pages keeps the vertical
 * cursor, and its text and tables move it themselves; images, charts and maps are drawn straight
 * on the painter, so the caller must Skip past them. Records are matched by index across copies,
 * trips and clocks, which must have the same length and order. The PDF goes to a temporary path
 * and is committed only when painting has ended without error.
 */
#include "features/export/evidence_report.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/gps_position.h"
#include "engine/record_format.h"
#include "features/export/evidence_route_map.h"
#include "trip/output_file.h"
#include "trip/trip_summary.h"
#include "ui/widgets/mbtiles_file.h"

namespace kov {

namespace {

// Positions and gaps in the layout are in dots at this resolution, so a gap of 10 is about 1.7 mm.
// Changing it moves those fixed gaps against the text, whose size is in points.
constexpr int kDpi = 150;
constexpr double kChartSeconds = 5;  // the G-sensor chart: this long either side

QString Qs(const std::string& s) { return QString::fromStdString(s); }

QString KindTitle(const EvidenceItem& item) {
    if (item.kind == EvidenceItem::Bookmark) return QStringLiteral("Bookmark");
    QString k = QString::fromLatin1(event_kind_name(item.event.kind));
    k[0] = k[0].toUpper();
    return k;
}

QFont Font(double points, bool bold = false, bool mono = false) {
    QFont f(mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// A cursor down the pages: text and tables that go on to a new page when they reach the end.
class Pages {
public:
    Pages(QPdfWriter& writer, QPainter& painter) : w_(writer), p_(painter) {
        area_ = QRectF(QPointF(0, 0), QSizeF(w_.width(), w_.height()));
        y_ = area_.top();
    }
    QPainter& painter() { return p_; }
    const QRectF& area() const { return area_; }
    double y() const { return y_; }
    // Moves the cursor without a check for the page end; the next Text, Heading or table row makes
    // the break if one is needed.
    void Skip(double h) { y_ += h; }
    double Left() const { return area_.bottom() - y_; }
    void NewPage() {
        w_.newPage();
        y_ = area_.top();
    }
    // Breaks the page when h does not fit. At the top of a page it does nothing, since a new page
    // would offer no more space and leave an empty one behind.
    void Room(double h) {
        if (y_ + h > area_.bottom() && y_ > area_.top()) NewPage();
    }
    // Wrapped text across the page; returns its height.
    double Text(const QString& text, const QFont& font, double indent = 0) {
        p_.setFont(font);
        const QRectF box(area_.left() + indent, y_, area_.width() - indent, 1e6);
        const QRectF used = p_.boundingRect(box, Qt::TextWordWrap, text);
        Room(used.height());
        // Room may have moved the cursor to a new page, so the rectangle is built again from the
        // current y_.
        const QRectF at(area_.left() + indent, y_, area_.width() - indent, used.height());
        p_.drawText(at, Qt::TextWordWrap, text);
        y_ += used.height();
        return used.height();
    }
    void Heading(const QString& text) {
        // Asks for four heading lines of space, so that a heading is not left alone at the foot of
        // a page with its content on the next.
        Room(Height(Font(12, true)) * 4);
        Skip(Height(Font(10)) * 0.6);
        Text(text, Font(12, true));
        Skip(Height(Font(10)) * 0.2);
    }
    // A table with a header row; columns as fractions of the width.
    void Table(const QStringList& header, const std::vector<QStringList>& rows,
               const std::vector<double>& widths, const QFont& font) {
        widths_ = widths;
        const QFont bold = [&] { QFont b = font; b.setBold(true); return b; }();
        // The row is as tall as its tallest wrapped cell. The 6 taken off the width and the 4
        // added to the height match the 3 and 2 that draw_row leaves around the text, so these
        // numbers must change together.
        auto row_height = [&](const QStringList& cells, const QFont& f) {
            p_.setFont(f);
            double h = 0;
            for (int c = 0; c < cells.size(); ++c) {
                const QRectF box(0, 0, area_.width() * widths[size_t(c)] - 6, 1e6);
                h = std::max(h, p_.boundingRect(box, Qt::TextWordWrap, cells[c]).height());
            }
            return h + 4;
        };
        // A row is moved whole to the next page, with the header repeated above it. When the
        // header itself causes the break, head keeps it from being drawn twice.
        auto draw = [&](const QStringList& cells, const QFont& f, bool head) {
            const double h = row_height(cells, f);
            if (y_ + h > area_.bottom()) {
                NewPage();
                if (!head) draw_row(header, bold, row_height(header, bold), true);
            }
            draw_row(cells, f, h, head);
        };
        draw(header, bold, true);
        for (const QStringList& r : rows) draw(r, font, false);
        Skip(4);
    }

private:
    void draw_row(const QStringList& cells, const QFont& f, double h, bool head) {
        p_.setFont(f);
        if (head) p_.fillRect(QRectF(area_.left(), y_, area_.width(), h), QColor(228, 232, 240));
        double x = area_.left();
        for (int c = 0; c < cells.size() && size_t(c) < widths_.size(); ++c) {
            const double w = area_.width() * widths_[size_t(c)];
            p_.drawText(QRectF(x + 3, y_ + 2, w - 6, h), Qt::TextWordWrap, cells[c]);
            x += w;
        }
        // The rule under the row is grey; black is set again because the pen also colours text
        // drawn later.
        p_.setPen(QPen(QColor(190, 190, 190), 1));
        p_.drawLine(QPointF(area_.left(), y_ + h), QPointF(area_.right(), y_ + h));
        p_.setPen(Qt::black);
        y_ += h;
    }
    double Height(const QFont& f) { return QFontMetricsF(f, &w_).height(); }

    QPdfWriter& w_;
    QPainter& p_;
    QRectF area_;
    double y_ = 0;
    std::vector<double> widths_;
};

// The three axes around a picture, thousandths of g from -2 g to +2 g.
void DrawGChart(QPainter& p, const QRectF& r, const TripRecord& trip, const EvidenceItem& item) {
    const std::vector<GSample> g = g_samples(trip);
    // The pen, brush and render hints changed below would carry over into the rest of the page, so
    // each way out restores them.
    p.save();
    p.fillRect(r, QColor(252, 252, 252));
    if (g.empty()) {
        p.restore();
        return;
    }
    // Pictures of 40 ms give 25 a second and a span of 125, so the chart runs from 125 pictures
    // before the item to 125 after it.
    const double fps = 1000.0 / trip.picture_duration_ms(item.picture);
    const long span = long(std::lround(kChartSeconds * fps));
    const long first = std::max(0L, long(item.picture) - span);
    const long last = std::min(long(g.size()) - 1, long(item.picture) + span);
    const double label_w = r.width() * 0.07;
    const QRectF plot = r.adjusted(label_w, 4, -4, -QFontMetricsF(p.font()).height() - 4);
    // The item stays in the middle of the plot, even near the start of a record. For picture 30
    // with a span of 125, sample 0 falls at 95 / 250 = 0.38 of the width and the part to its left
    // stays empty.
    auto x_of = [&](long i) { return plot.left() + double(i - (long(item.picture) - span)) / (2 * span) * plot.width(); };
    // Readings beyond 2048 either way are held at the plot's edge. 0 is the middle, and 1024 lies
    // a quarter of the height above it.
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
    // Each second line is put on the nearest picture: at 80 ms a picture, 12.5 a second, the line
    // for 1 s is 13 pictures from the middle.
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
        QPolygonF line;
        for (long i = first; i <= last; ++i) line << QPointF(x_of(i), y_of(g[size_t(i)].mg[axis]));
        p.setPen(QPen(colours[axis], 1.6));
        p.drawPolyline(line);
    }
    // The dashed line marks item.picture, which for an event is its first picture and not the peak
    // that the still shows.
    p.setPen(QPen(QColor(0, 0, 0), 1.2, Qt::DashLine));
    p.drawLine(QPointF(x_of(long(item.picture)), plot.top()), QPointF(x_of(long(item.picture)), plot.bottom()));
    // The legend in the lines' own colours.
    const QString names[3] = {QStringLiteral("x (lateral)"), QStringLiteral("y (longitudinal)"),
                              QStringLiteral("z (vertical)")};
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

// Joins the records in order into one list, with no mark where one ends and the next begins.
// Seconds without own_fix are passed over.
std::vector<RoutePointLL> RouteOf(const std::vector<TripRecord>& trips) {
    std::vector<RoutePointLL> out;
    for (const TripRecord& t : trips)
        for (const TripSecond& s : t.seconds)
            if (s.own_fix) out.push_back({s.gps.latitude, s.gps.longitude});
    return out;
}

bool PositionOf(const TripRecord& trip, size_t picture, RoutePointLL* out, double* speed_kmh) {
    if (picture >= trip.pictures.size() || trip.pictures[picture].second < 0) return false;
    const TripSecond& s = trip.seconds[size_t(trip.pictures[picture].second)];
    if (!is_position_fix(s.gps.latitude, s.gps.longitude, false)) return false;
    *out = {s.gps.latitude, s.gps.longitude};
    *speed_kmh = std::isfinite(s.gps.speed) && s.gps.speed >= 0 ? s.gps.speed * 1.852 : 0;
    return true;
}

// Numbers events and bookmarks separately by counting from the start of the list: event, bookmark,
// event gives 1, B1, 2. Tables, map marks and page titles call it on the same list, so their
// labels agree as long as its order is fixed.
QString ItemLabel(const std::vector<EvidenceItem>& items, size_t i) {
    int events = 0, bookmarks = 0;
    for (size_t k = 0; k <= i; ++k) (items[k].kind == EvidenceItem::Event ? events : bookmarks)++;
    return items[i].kind == EvidenceItem::Event ? QString::number(events)
                                                : QStringLiteral("B%1").arg(bookmarks);
}

// Items without a position get no mark but keep their number, so the marks on a map can skip a
// label. A highlighted of -1 matches no item.
std::vector<RouteMark> MarksOf(const EvidenceReportInput& in, int highlighted) {
    std::vector<RouteMark> marks;
    for (size_t i = 0; i < in.items.size(); ++i) {
        RoutePointLL at;
        double speed = 0;
        if (PositionOf((*in.trips)[in.items[i].record], in.items[i].picture, &at, &speed))
            marks.push_back({at, ItemLabel(in.items, i), int(i) == highlighted});
    }
    return marks;
}

QString Kilometres(double m) { return QString::number(m / 1000, 'f', 2) + QStringLiteral(" km"); }

}  // namespace

QString RecorderTimeText(const TripRecord& trip, size_t picture) {
    CalendarTime t;
    return trip.picture_time(picture, &t) ? Qs(calendar_text_ms(t)) : QString();
}

// Turns the recorder's calendar time into milliseconds and lets the clock convert them to UTC.
// Without a clock source the result is empty, so an uncorrected time is not shown as UTC.
QString UtcTimeText(const TripRecord& trip, const RecorderClock& clock, size_t picture) {
    CalendarTime t;
    if (clock.source == RecorderClock::None || !trip.picture_time(picture, &t)) return QString();
    return Qs(iso_utc_text(clock.utc_ms(calendar_to_epoch_ms(t))));
}

QString ClockDescription(const RecorderClock& clock) {
    const QString offset = QStringLiteral("UTC") + Qs(utc_offset_text(clock.utc_offset_minutes));
    switch (clock.source) {
    case RecorderClock::Gps:
        // The first arg call fills %1 and %2 together; the later ones fill the lowest number left.
        // The plus is added by hand because number formatting writes only a minus: 1.5 gives +1.5
        // and -0.4 gives -0.4.
        return QStringLiteral("%1, drift %2%3 s (from %4 GPS fixes)")
            .arg(offset, clock.drift_s > 0 ? QStringLiteral("+") : QString())
            .arg(clock.drift_s, 0, 'f', 1)
            .arg(clock.fixes);
    case RecorderClock::Zone:
        return QStringLiteral("%1 from the time zone %2 (no GPS time)").arg(offset, Qs(clock.zone));
    case RecorderClock::None: break;
    }
    return QStringLiteral("unknown");
}

bool WriteEvidenceReport(const QString& path, const EvidenceReportInput& in, QString* error) {
    OutputFile out;
    std::string why;
    if (!out.create(path.toStdString(), &why)) {
        if (error) *error = Qs(why);
        return false;
    }
    const std::vector<TripRecord>& trips = *in.trips;
    MbTilesFile tiles;
    if (!in.map_tiles.isEmpty() && !tiles.Open(in.map_tiles, error)) {
        if (error) *error = in.map_tiles + QStringLiteral(": ") + *error;
        return false;
    }
    {
        // The writer and painter live in this block so that both are gone before the commit. The
        // painter is declared second and therefore destroyed first, while its writer still exists.
        QPdfWriter writer(Qs(out.temp_path()));
        writer.setResolution(kDpi);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
        writer.setTitle(QStringLiteral("Evidence report"));
        writer.setCreator(QStringLiteral("KOV Manager"));
        QPainter painter;
        if (!painter.begin(&writer)) {
            if (error) *error = path + QStringLiteral(": cannot write the file");
            return false;
        }
        Pages pages(writer, painter);

        // Page 1: what the pack holds and proves.
        pages.Text(QStringLiteral("Evidence report"), Font(18, true));
        pages.Text(QStringLiteral("Made %1 by KOV Manager from the records in %2.")
                       .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODate), in.source),
                   Font(9));
        pages.Heading(QStringLiteral("Records (byte-for-byte copies in records/)"));
        std::vector<QStringList> rows;
        // The name is what follows the slash: records/A gives A. Without a slash find returns
        // npos, and npos + 1 wraps to 0, which keeps the whole string.
        for (const EvidenceRecordCopy& c : in.copies)
            rows.push_back({Qs(c.relative.substr(c.relative.find('/') + 1)),
                            QString::number(qulonglong(c.size)), Qs(c.sha256)});
        // The fractions add up to 1. The hash column gets about two thirds of the width, as its 64
        // digits have no space to wrap at.
        pages.Table({QStringLiteral("Record"), QStringLiteral("Bytes"), QStringLiteral("SHA-256")},
                    rows, {0.22, 0.11, 0.67}, Font(7, false, true));

        pages.Heading(QStringLiteral("Time"));
        // Records without pictures are passed over at both ends, so picture 0 exists in the first
        // and size() - 1 does not wrap in the last. If none has pictures, the two time lines are
        // left out.
        size_t first_rec = 0, last_rec = 0;
        bool any = false;
        for (size_t r = 0; r < trips.size(); ++r)
            if (!trips[r].pictures.empty()) {
                if (!any) first_rec = r;
                last_rec = r;
                any = true;
            }
        if (any) {
            const TripRecord& a = trips[first_rec];
            const TripRecord& b = trips[last_rec];
            pages.Text(QStringLiteral("Recorder time: %1 to %2")
                           .arg(RecorderTimeText(a, 0), RecorderTimeText(b, b.pictures.size() - 1)),
                       Font(10));
            pages.Text(QStringLiteral("UTC: %1 to %2")
                           .arg(UtcTimeText(a, in.clocks[first_rec], 0),
                                UtcTimeText(b, in.clocks[last_rec], b.pictures.size() - 1)),
                       Font(10));
        }
        for (size_t r = 0; r < trips.size(); ++r)
            pages.Text(QStringLiteral("Clock of %1: %2")
                           .arg(QFileInfo(Qs(in.copies[r].relative)).fileName(),
                                ClockDescription(in.clocks[r])),
                       Font(9));
        pages.Text(QStringLiteral("Events and bookmarks from: %1").arg(in.range_text), Font(9));

        double distance = 0, top = 0;
        int fixes = 0;
        // Distances and fixes are summed per record, so a gap between two records adds nothing;
        // the top speed is the highest of them.
        for (const TripRecord& t : trips) {
            const TripSummary s = summarize_trip(t);
            distance += s.distance_m;
            top = std::max(top, s.top_speed_kmh);
            fixes += s.fixes;
        }
        pages.Heading(QStringLiteral("Drive"));
        pages.Text(fixes ? QStringLiteral("Distance: %1    Top speed: %2 km/h    GPS fixes: %3")
                               .arg(Kilometres(distance))
                               .arg(top, 0, 'f', 1)
                               .arg(fixes)
                         : QStringLiteral("No GPS position in these records."),
                   Font(10));

        std::vector<QStringList> events, bookmarks;
        for (size_t i = 0; i < in.items.size(); ++i) {
            const EvidenceItem& it = in.items[i];
            const TripRecord& t = trips[it.record];
            const QString rec = QFileInfo(Qs(in.copies[it.record].relative)).fileName();
            if (it.kind == EvidenceItem::Event)
                events.push_back({ItemLabel(in.items, i), KindTitle(it),
                                  RecorderTimeText(t, it.picture),
                                  UtcTimeText(t, in.clocks[it.record], it.picture),
                                  QString::number(it.event.peak_mg),
                                  QString::number(it.event.duration_ms / 1000, 'f', 2), rec});
            else
                bookmarks.push_back({ItemLabel(in.items, i), RecorderTimeText(t, it.picture),
                                     UtcTimeText(t, in.clocks[it.record], it.picture),
                                     Qs(it.note), rec});
        }
        pages.Heading(QStringLiteral("Events (%1)").arg(events.size()));
        if (events.empty()) {
            pages.Text(QStringLiteral("None."), Font(9));
        } else {
            const std::vector<double> w{0.05, 0.13, 0.22, 0.24, 0.09, 0.09, 0.18};
            pages.Table({"#", "Kind", "Recorder time", "UTC", "Peak mg", "Length s", "Record"},
                        events, w, Font(8));
        }
        pages.Heading(QStringLiteral("Bookmarks (%1)").arg(bookmarks.size()));
        if (bookmarks.empty()) {
            pages.Text(QStringLiteral("None."), Font(9));
        } else {
            const std::vector<double> w{0.06, 0.22, 0.24, 0.30, 0.18};
            pages.Table({"#", "Recorder time", "UTC", "Note", "Record"}, bookmarks, w, Font(8));
        }
        pages.Heading(QStringLiteral("Files of the pack"));
        // The report is written before the route, data and clip, so this names files still to
        // come. The clip is named only when it was asked for.
        pages.Text(QStringLiteral("records/ (the original records), route.gpx (the route in UTC), "
                                  "data.csv (one row per picture)%1, report.pdf (this report); "
                                  "SHA256SUMS lists the SHA-256 of every other file: "
                                  "'sha256sum -c SHA256SUMS' in the pack's folder checks them.")
                       .arg(in.clip ? QStringLiteral(", clip.mp4 (the video with its overlay)")
                                    : QString()),
                   Font(9));

        // The route.
        const std::vector<RoutePointLL> route = RouteOf(trips);
        pages.NewPage();
        pages.Text(QStringLiteral("Route"), Font(14, true));
        pages.Text(tiles.IsOpen() ? QStringLiteral("On the map tiles of %1.").arg(QFileInfo(in.map_tiles).fileName())
                                  : QStringLiteral("On a plain grid of round distances (north up)."),
                   Font(9));
        pages.Skip(10);
        const double map_h = std::min(pages.Left() - 10, pages.area().width());
        DrawRouteMap(painter, QRectF(pages.area().left(), pages.y(), pages.area().width(), map_h),
                     route, MarksOf(in, -1), tiles.IsOpen() ? &tiles : nullptr);

        // A page per event and bookmark.
        for (size_t i = 0; i < in.items.size(); ++i) {
            const EvidenceItem& it = in.items[i];
            const TripRecord& t = trips[it.record];
            pages.NewPage();
            pages.Text(QStringLiteral("%1 %2: %3")
                           .arg(it.kind == EvidenceItem::Event ? QStringLiteral("Event")
                                                               : QStringLiteral("Bookmark"),
                                ItemLabel(in.items, i), KindTitle(it)),
                       Font(14, true));
            const double w = pages.area().width();
            if (!it.still.isNull()) {
                // Keeps the still's proportions at 62 % of the page width: with a width of 1000, a
                // still of 1280 by 720 is drawn 620 by 348.75. A null still has no width to divide
                // by and takes the other branch.
                const double h = w * 0.62 * it.still.height() / it.still.width();
                painter.drawImage(QRectF(pages.area().left(), pages.y() + 6, w * 0.62, h), it.still);
                pages.Skip(h + 12);
            } else {
                pages.Text(QStringLiteral("(The picture could not be decoded.)"), Font(9));
            }
            RoutePointLL at;
            double speed = 0;
            const bool located = PositionOf(t, it.picture, &at, &speed);
            pages.Text(QStringLiteral("Recorder time %1    UTC %2")
                           .arg(RecorderTimeText(t, it.picture),
                                UtcTimeText(t, in.clocks[it.record], it.picture)),
                       Font(10));
            // For an event, picture is its first picture while the still is taken at the peak, so
            // the line gives both numbers.
            pages.Text(QStringLiteral("Record %1, picture %2%3")
                           .arg(QFileInfo(Qs(in.copies[it.record].relative)).fileName())
                           .arg(it.picture)
                           .arg(it.kind == EvidenceItem::Event
                                    ? QStringLiteral(" (shown: picture %1, at the peak)").arg(it.event.peak)
                                    : QString()),
                       Font(9));
            pages.Text(located ? QStringLiteral("Speed %1 km/h    Position %2, %3")
                                     .arg(speed, 0, 'f', 1)
                                     .arg(at.latitude, 0, 'f', 6)
                                     .arg(at.longitude, 0, 'f', 6)
                               : QStringLiteral("No GPS position at this picture."),
                       Font(10));
            if (it.kind == EvidenceItem::Event)
                pages.Text(QStringLiteral("Peak %1 mg on %2, %3 s")
                               .arg(it.event.peak_mg)
                               .arg(QString::fromLatin1(axis_name(it.event.axis)))
                               .arg(it.event.duration_ms / 1000, 0, 'f', 2),
                           Font(10));
            else
                pages.Text(QStringLiteral("Note: %1").arg(it.note.empty() ? QStringLiteral("(none)") : Qs(it.note)),
                           Font(10));
            pages.Skip(8);
            // Shares what is left between chart and map. With a width of 1000 and 500 left, the
            // chart gets min(225, 280) = 225, the gap 10 and the map 500 - 235 - 4 = 261.
            const double chart_h = std::min(pages.Left() * 0.45, w * 0.28);
            DrawGChart(painter, QRectF(pages.area().left(), pages.y(), w, chart_h), t, it);
            pages.Skip(chart_h + 10);
            const double map_h2 = pages.Left() - 4;
            // At 80 dots or less, about 13.5 mm, the map is left out rather than squeezed in.
            if (map_h2 > 80)
                DrawRouteMap(painter, QRectF(pages.area().left(), pages.y(), w * 0.62, map_h2),
                             route, MarksOf(in, int(i)), tiles.IsOpen() ? &tiles : nullptr);
        }
        // Ends the document here, not in the destructor, so that a failure can be returned before
        // the commit.
        if (!painter.end()) {
            if (error) *error = path + QStringLiteral(": cannot write the file");
            return false;
        }
    }
    // The failures above return before this point, so a half-painted report is not committed.
    if (!out.commit(&why)) {
        if (error) *error = Qs(why);
        return false;
    }
    return true;
}

}  // namespace kov
