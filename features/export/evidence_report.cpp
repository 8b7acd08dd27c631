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
#include "features/export/evidence_g_chart.h"
#include "features/export/evidence_report_pages.h"
#include "features/export/evidence_report_text.h"
#include "features/export/evidence_route_map.h"
#include "platform/version.h"
#include "trip/output_file.h"
#include "trip/trip_summary.h"
#include "ui/widgets/mbtiles_file.h"

namespace kov {

namespace {

constexpr int kDpi = 150;

QString Qs(const std::string& s) { return QString::fromStdString(s); }


QString KindTitle(const EvidenceItem& item) {
    return item.kind == EvidenceItem::Bookmark ? ShownText(lang::REPORT_BOOKMARK) : EventKindText(item.event.kind);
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

QString Kilometres(double m) { return QString::number(m / 1000, 'f', 3) + QStringLiteral(" km"); }

}  // namespace

QString RecorderTimeText(const TripRecord& trip, size_t picture) {
    CalendarTime t;
    return trip.picture_time(picture, &t) ? ReportTimeText(t) : QString();
}

// Turns the recorder's calendar time into milliseconds and lets the clock convert them to UTC.
// Without a clock source the result is empty, so an uncorrected time is not shown as UTC.
QString UtcTimeText(const TripRecord& trip, const RecorderClock& clock, size_t picture) {
    CalendarTime t;
    if (clock.source == RecorderClock::None || !trip.picture_time(picture, &t)) return QString();
    return Qs(iso_utc_text(clock.utc_ms(calendar_to_epoch_ms(t))));
}

QString ClockDescription(const RecorderClock& clock, TextUse use) {
    const QString offset = QStringLiteral("UTC") + Qs(utc_offset_text(clock.utc_offset_minutes));
    switch (clock.source) {
    case RecorderClock::Gps:
        return TextOf(lang::REPORT_CLOCK_GPS, use)
            .arg(offset,
                 (clock.drift_s > 0 ? QStringLiteral("+") : QString()) + QString::number(clock.drift_s, 'f', 1))
            .arg(clock.fixes);
    case RecorderClock::Zone:
        return TextOf(lang::REPORT_CLOCK_ZONE, use).arg(offset, Qs(clock.zone));
    case RecorderClock::None: break;
    }
    return TextOf(lang::REPORT_CLOCK_UNKNOWN, use);
}


namespace {

// The document's XMP packet: the program as creator tool and producer (the Info dictionary's
// producer is the PDF library's own).
QByteArray XmpMetadata(const QString& program) {
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    return QStringLiteral(
               "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
               "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
               "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
               "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'"
               " xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmlns:pdf='http://ns.adobe.com/pdf/1.3/'>\n"
               "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>%4</rdf:li></rdf:Alt></dc:title>\n"
               "<xmp:CreatorTool>%1</xmp:CreatorTool>\n"
               "<xmp:CreateDate>%2</xmp:CreateDate>\n"
               "<pdf:Producer>%1 (Qt %3)</pdf:Producer>\n"
               "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>")
        .arg(program.toHtmlEscaped(), now, QLatin1String(qVersion()), ShownText(lang::REPORT_TITLE).toHtmlEscaped())
        .toUtf8();
}

// The reading of the event's axis at its peak, thousandths of g.
int32_t PeakReading(const TripRecord& trip, const DrivingEvent& e) {
    const std::vector<GSample> g = g_samples(trip);
    return e.peak < g.size() ? g[e.peak].mg[e.axis] : 0;
}

QString RecordName(const EvidenceReportInput& in, size_t record) {
    return QFileInfo(Qs(in.copies[record].relative)).fileName();
}

// Page 1: what the pack holds and proves.
void WriteSummaryPage(ReportPages& pages, const EvidenceReportInput& in) {
    const std::vector<TripRecord>& trips = *in.trips;
    pages.Text(ShownText(lang::REPORT_TITLE), ReportFont(18, true));
    const QString made = in.custody ? Qs(in.custody->made_utc).left(19) + QStringLiteral("Z")
                                    : QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    pages.Text(ShownText(lang::REPORT_MADE)
                   .arg(made, QLatin1String(kProgramName), QLatin1String(kProgramVersion), in.source),
               ReportFont(9));
    pages.Heading(ShownText(lang::REPORT_RECORDS));
    std::vector<QStringList> rows;
    for (const EvidenceRecordCopy& c : in.copies)
        rows.push_back({Qs(c.relative.substr(c.relative.find('/') + 1)),
                        QString::number(qulonglong(c.size)), Qs(c.sha256)});
    pages.Table({ShownText(lang::REPORT_RECORD), ShownText(lang::REPORT_BYTES), QStringLiteral("SHA-256")}, rows,
                {0.22, 0.11, 0.67}, ReportFont(7, false, true));

    pages.Heading(ShownText(lang::REPORT_TIME));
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
        pages.Text(ShownText(lang::REPORT_RECORDER_RANGE)
                       .arg(RecorderTimeText(a, 0), RecorderTimeText(b, b.pictures.size() - 1)),
                   ReportFont(10));
        pages.Text(ShownText(lang::REPORT_UTC_RANGE)
                       .arg(UtcTimeText(a, in.clocks[first_rec], 0),
                            UtcTimeText(b, in.clocks[last_rec], b.pictures.size() - 1)),
                   ReportFont(10));
    }
    for (size_t r = 0; r < trips.size(); ++r)
        pages.Text(ShownText(lang::REPORT_CLOCK_OF).arg(RecordName(in, r), ClockDescription(in.clocks[r], TextUse::Shown)),
                   ReportFont(9));
    pages.Text(ShownText(lang::REPORT_ITEMS_FROM).arg(in.range_text), ReportFont(9));

    double distance = 0, top = 0;
    int fixes = 0, jumps = 0;
    for (const TripRecord& t : trips) {
        const TripSummary s = summarize_trip(t);
        distance += s.distance_m;
        top = std::max(top, s.top_speed_kmh);
        fixes += s.fixes;
        jumps += s.jumps;
    }
    pages.Heading(ShownText(lang::REPORT_DRIVE));
    if (fixes) {
        pages.Text(ShownText(lang::REPORT_DRIVE_FIGURES)
                       .arg(Kilometres(distance))
                       .arg(top, 0, 'f', 1)
                       .arg(fixes),
                   ReportFont(10));
        pages.Text(jumps == 1 ? ShownText(lang::REPORT_DISTANCE_RULE_ONE).arg(kGpsJumpKmh, 0, 'f', 0)
                              : ShownText(lang::REPORT_DISTANCE_RULE).arg(kGpsJumpKmh, 0, 'f', 0).arg(jumps),
                   ReportFont(8));
    } else {
        pages.Text(ShownText(lang::REPORT_NO_GPS), ReportFont(10));
    }

    std::vector<QStringList> events, bookmarks;
    for (size_t i = 0; i < in.items.size(); ++i) {
        const EvidenceItem& it = in.items[i];
        const TripRecord& t = trips[it.record];
        if (it.kind == EvidenceItem::Event)
            events.push_back({ItemLabel(in.items, i), KindTitle(it), RecorderTimeText(t, it.picture),
                              UtcTimeText(t, in.clocks[it.record], it.picture),
                              QStringLiteral("%1 %2").arg(PeakReading(t, it.event)).arg(
                                  QString::fromLatin1(axis_name(it.event.axis))),
                              QString::number(it.event.peak_mg),
                              QString::number(it.event.duration_ms / 1000, 'f', 2),
                              RecordName(in, it.record)});
        else
            bookmarks.push_back({ItemLabel(in.items, i), RecorderTimeText(t, it.picture),
                                 UtcTimeText(t, in.clocks[it.record], it.picture), Qs(it.note),
                                 RecordName(in, it.record)});
    }
    pages.Heading(ShownText(lang::REPORT_EVENTS).arg(events.size()));
    if (events.empty()) {
        pages.Text(ShownText(lang::REPORT_NONE), ReportFont(9));
    } else {
        pages.Table({QStringLiteral("#"), ShownText(lang::REPORT_KIND), ShownText(lang::REPORT_RECORDER_TIME),
                     QStringLiteral("UTC"), ShownText(lang::REPORT_READING_MG), ShownText(lang::REPORT_DEVIATION_MG),
                     ShownText(lang::REPORT_LENGTH_S), ShownText(lang::REPORT_RECORD)},
                    events, {0.04, 0.10, 0.17, 0.19, 0.09, 0.09, 0.08, 0.24}, ReportFont(7));
        pages.Text(ShownText(lang::REPORT_READING_NOTE), ReportFont(7));
    }
    pages.Heading(ShownText(lang::REPORT_BOOKMARKS).arg(bookmarks.size()));
    if (bookmarks.empty()) {
        pages.Text(ShownText(lang::REPORT_NONE), ReportFont(9));
    } else {
        pages.Table({QStringLiteral("#"), ShownText(lang::REPORT_RECORDER_TIME), QStringLiteral("UTC"), ShownText(lang::REPORT_NOTE),
                     ShownText(lang::REPORT_RECORD)},
                    bookmarks,
                    {0.05, 0.19, 0.21, 0.31, 0.24}, ReportFont(7));
    }
    pages.Heading(ShownText(lang::REPORT_PACK_FILES));
    pages.Text(ShownText(lang::REPORT_PACK_FILES_TEXT).arg(in.clip ? ShownText(lang::REPORT_PACK_FILES_CLIP) : QString()) +
                   QLatin1Char(' ') + ShownText(lang::REPORT_PACK_FILES_SUMS),
               ReportFont(9));
    if (in.custody) {
        const EvidenceCustody& c = *in.custody;
        const QStringList seal{
            c.signature.empty() ? ShownText(lang::REPORT_NOT_SIGNED) : ShownText(lang::REPORT_SIGNED).arg(Qs(c.signature)),
            c.time_stamp.empty() ? ShownText(lang::REPORT_NO_TIME_STAMP)
                                 : ShownText(lang::REPORT_TIME_STAMPED).arg(Qs(c.time_stamp)),
            ShownText(lang::REPORT_VERIFY_HINT)};
        pages.Text(seal.join(QLatin1Char(' ')), ReportFont(9));
    }
}

void WriteRoutePage(ReportPages& pages, const EvidenceReportInput& in,
                    const std::vector<RoutePointLL>& route, const MbTilesFile* tiles) {
    pages.NewPage();
    pages.Text(ShownText(lang::REPORT_ROUTE), ReportFont(14, true));
    pages.Text(tiles ? ShownText(lang::REPORT_ON_TILES).arg(QFileInfo(in.map_tiles).fileName())
                     : ShownText(lang::REPORT_ON_GRID),
               ReportFont(9));
    pages.Skip(10);
    const double map_h = std::min(pages.Left() - 10, pages.area().width());
    DrawRouteMap(pages.painter(), QRectF(pages.area().left(), pages.y(), pages.area().width(), map_h),
                 route, MarksOf(in, -1), tiles);
}

// A page per event and bookmark: the picture with its overlay, times, place, the G-sensor.
void WriteItemPage(ReportPages& pages, const EvidenceReportInput& in, size_t i,
                   const std::vector<RoutePointLL>& route, const MbTilesFile* tiles) {
    const EvidenceItem& it = in.items[i];
    const TripRecord& t = (*in.trips)[it.record];
    QPainter& painter = pages.painter();
    pages.NewPage();
    pages.Text(QStringLiteral("%1 %2: %3")
                   .arg(it.kind == EvidenceItem::Event ? ShownText(lang::REPORT_EVENT) : ShownText(lang::REPORT_BOOKMARK),
                        ItemLabel(in.items, i), KindTitle(it)),
               ReportFont(14, true));
    const double w = pages.area().width();
    if (!it.still.isNull()) {
        // Wide enough for its overlay's texts to read at about 9 pt on paper.
        const double h = w * 0.8 * it.still.height() / it.still.width();
        painter.drawImage(QRectF(pages.area().left(), pages.y() + 6, w * 0.8, h), it.still);
        pages.Skip(h + 12);
        pages.Text(ShownText(lang::REPORT_STILL_NOTE), ReportFont(7));
    } else {
        pages.Text(ShownText(lang::REPORT_NO_STILL), ReportFont(9));
    }
    RoutePointLL at;
    double speed = 0;
    const bool located = PositionOf(t, it.picture, &at, &speed);
    pages.Text(ShownText(lang::REPORT_ITEM_TIMES)
                   .arg(RecorderTimeText(t, it.picture), UtcTimeText(t, in.clocks[it.record], it.picture)),
               ReportFont(10));
    pages.Text(ShownText(lang::REPORT_ITEM_PICTURE).arg(RecordName(in, it.record), QString::number(it.picture)) +
                   (it.kind == EvidenceItem::Event
                        ? QLatin1Char(' ') + ShownText(lang::REPORT_ITEM_PEAK).arg(it.event.peak)
                        : QString()),
               ReportFont(9));
    pages.Text(located ? ShownText(lang::REPORT_SPEED_POSITION)
                             .arg(speed, 0, 'f', 1)
                             .arg(at.latitude, 0, 'f', 6)
                             .arg(at.longitude, 0, 'f', 6)
                       : ShownText(lang::REPORT_NO_GPS_HERE),
               ReportFont(10));
    if (it.kind == EvidenceItem::Event)
        pages.Text(ShownText(lang::REPORT_PEAK_LINE)
                       .arg(QString::fromLatin1(axis_name(it.event.axis)))
                       .arg(PeakReading(t, it.event))
                       .arg(it.event.peak_mg)
                       .arg(it.event.duration_ms / 1000, 0, 'f', 2),
                   ReportFont(10));
    else
        pages.Text(ShownText(lang::REPORT_NOTE_LINE).arg(it.note.empty() ? ShownText(lang::REPORT_NOTHING) : Qs(it.note)),
                   ReportFont(10));
    pages.Skip(8);
    const double chart_h = std::min(pages.Left() * 0.45, w * 0.28);
    // The pack's record before this one lends the chart its time before the record began.
    const TripRecord* before = it.record > 0 ? &(*in.trips)[it.record - 1] : nullptr;
    DrawGChart(painter, QRectF(pages.area().left(), pages.y(), w, chart_h), t, it, before);
    pages.Skip(chart_h + 10);
    const double map_h = pages.Left() - 4;
    if (map_h > 80)
        DrawRouteMap(painter, QRectF(pages.area().left(), pages.y(), w * 0.62, map_h), route,
                     MarksOf(in, int(i)), tiles);
}

}  // namespace

bool WriteEvidenceReport(const QString& path, const EvidenceReportInput& in, QString* error) {
    OutputFile out;
    std::string why;
    if (!out.create(path.toStdString(), &why)) {
        if (error) *error = Qs(why);
        return false;
    }
    MbTilesFile tiles;
    if (!in.map_tiles.isEmpty() && !tiles.Open(in.map_tiles, error)) {
        if (error) *error = in.map_tiles + QStringLiteral(": ") + *error;
        return false;
    }
    const MbTilesFile* map = tiles.IsOpen() ? &tiles : nullptr;
    {
        QPdfWriter writer(Qs(out.temp_path()));
        writer.setResolution(kDpi);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
        writer.setTitle(ShownText(lang::REPORT_TITLE));
        const QString program = QStringLiteral("%1 %2").arg(QLatin1String(kProgramName),
                                                            QLatin1String(kProgramVersion));
        writer.setCreator(program);
        writer.setDocumentXmpMetadata(XmpMetadata(program));
        QPainter painter;
        if (!painter.begin(&writer)) {
            if (error) *error = path + QStringLiteral(": cannot write the file");
            return false;
        }
        ReportPages pages(writer, painter);
        WriteSummaryPage(pages, in);
        if (in.custody) WriteAcquisitionPage(pages, *in.custody);
        const std::vector<RoutePointLL> route = RouteOf(*in.trips);
        WriteRoutePage(pages, in, route, map);
        for (size_t i = 0; i < in.items.size(); ++i) WriteItemPage(pages, in, i, route, map);
        if (!painter.end()) {
            if (error) *error = path + QStringLiteral(": cannot write the file");
            return false;
        }
    }
    if (!out.commit(&why)) {
        if (error) *error = Qs(why);
        return false;
    }
    return true;
}

}  // namespace kov
