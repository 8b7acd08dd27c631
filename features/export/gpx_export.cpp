#include "features/export/gpx_export.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTime>
#include <QXmlStreamWriter>

#include <cmath>

#include "engine/gps_position.h"
#include "platform/version.h"
#include "trip/output_file.h"
#include "trip/text_numbers.h"
#include "trip/trip_summary.h"

namespace kov {

namespace {

// A knot is 1852 metres an hour, so 36 knots come out as 18.52 m/s.
constexpr double kKnotsToMetresPerSecond = 1852.0 / 3600.0;

QString Number(double v) { return QString::fromStdString(c_number(v)); }

// The Z is plain text in both formats and converts nothing, so callers must pass a time already in
// UTC. Milliseconds appear only when they are not zero.
QString IsoUtc(const QDateTime& utc) {
    const QString format = utc.time().msec() ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")
                                             : QStringLiteral("yyyy-MM-ddTHH:mm:ssZ");
    return utc.toString(format);
}

// A bookmark's place and time: its picture's second (the position the window shows there,
// carried over sentences without one) and the picture's distance from that second's start.
bool WriteWaypoint(QXmlStreamWriter& w, const TripRecord& trip, const Bookmark& b) {
    // The checks that return false must stay ahead of writeStartElement: the caller counts such a
    // bookmark as one without a position and expects nothing written for it.
    if (b.picture_index < 0 || size_t(b.picture_index) >= trip.pictures.size()) return false;
    const TripPicture& picture = trip.pictures[size_t(b.picture_index)];
    // A picture with a negative second belongs to none, and the value must not reach the index
    // below.
    if (picture.second < 0) return false;
    const TripSecond& s = trip.seconds[size_t(picture.second)];
    if (!is_position_fix(s.gps.latitude, s.gps.longitude, false)) return false;
    w.writeStartElement(QStringLiteral("wpt"));
    w.writeAttribute(QStringLiteral("lat"), Number(s.gps.latitude));
    w.writeAttribute(QStringLiteral("lon"), Number(s.gps.longitude));
    QString when;
    if (GpxPointTime(s, &when)) {
        // The second's text is parsed back and moved by the picture's offset: a second stamped
        // 5000 and timed 12:00:05, with a picture at 5400, gives 12:00:05.400.
        const QDateTime at = QDateTime::fromString(when, Qt::ISODateWithMs)
                                 .addMSecs(picture.timestamp - int64_t(s.timestamp));
        if (at.isValid()) w.writeTextElement(QStringLiteral("time"), IsoUtc(at.toUTC()));
    }
    const QString note = QString::fromStdString(b.note);
    CalendarTime local;
    // The note's first line names the waypoint; if that is blank, the first 19 characters of the
    // picture's recording time do. The elements follow the order the GPX schema demands: time,
    // name, desc, type.
    QString name = note.section(u'\n', 0, 0).trimmed();
    if (name.isEmpty() && trip.picture_time(size_t(b.picture_index), &local))
        name = QString::fromStdString(calendar_text_ms(local)).left(19);
    w.writeTextElement(QStringLiteral("name"), name);
    if (!note.isEmpty()) w.writeTextElement(QStringLiteral("desc"), note);
    w.writeTextElement(QStringLiteral("type"), QStringLiteral("bookmark"));
    w.writeEndElement();
    return true;
}

}  // namespace

// Leaves *iso_utc untouched on false. The fallback depends on the time zone of the computer, so
// one record can give different times on two machines.
bool GpxPointTime(const TripSecond& s, QString* iso_utc) {
    if (s.rmc.has_utc) {
        const CalendarTime& u = s.rmc.utc;
        const QDate d(u.year, u.month, u.day);
        // QTime refuses second 60, which a UTC leap second brings. Capped, 23:59:60 becomes
        // 23:59:59 and the sentence's time is still used.
        const QTime t(u.hour, u.minute, std::min<int>(u.second, 59), u.milliseconds);
        if (d.isValid() && t.isValid()) {
            *iso_utc = IsoUtc(QDateTime(d, t, Qt::UTC));
            return true;
        }
    }
    const CalendarTime& l = s.time;
    const QDate d(l.year, l.month, l.day);
    const QTime t(l.hour, l.minute, l.second, std::min<int>(l.milliseconds, 999));
    if (!d.isValid() || !t.isValid()) return false;
    *iso_utc = IsoUtc(QDateTime(d, t, Qt::LocalTime).toUTC());
    return true;
}

QByteArray GpxDocument(const std::vector<TripRecord>& trips, const QString& track_name,
                       GpxStats* stats, const std::vector<std::vector<Bookmark>>* bookmarks) {
    GpxStats st;
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("gpx"));
    w.writeDefaultNamespace(QStringLiteral("http://www.topografix.com/GPX/1/1"));
    w.writeNamespace(QStringLiteral("http://www.garmin.com/xmlschemas/TrackPointExtension/v2"),
                     QStringLiteral("gpxtpx"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1.1"));
    w.writeAttribute(QStringLiteral("creator"),
                     QStringLiteral("%1 %2").arg(QLatin1String(kProgramName),
                                                 QLatin1String(kProgramVersion)));
    // GPX puts waypoints before routes and tracks.
    for (size_t i = 0; bookmarks && i < trips.size() && i < bookmarks->size(); ++i) {
        for (const Bookmark& b : (*bookmarks)[i]) {
            if (WriteWaypoint(w, trips[i], b)) ++st.waypoints;
            else ++st.bookmarks_without_position;
        }
    }
    w.writeStartElement(QStringLiteral("trk"));
    w.writeTextElement(QStringLiteral("name"), track_name);
    const QString ext_ns = QStringLiteral("http://www.garmin.com/xmlschemas/TrackPointExtension/v2");
    for (const TripRecord& trip : trips) {
        bool open = false;
        int64_t last_fix = 0;
        const TripSecond* last = nullptr;
        for (const TripSecond& s : trip.seconds) {
            if (!s.own_fix) continue;
            // A GPS jump (the distance rule of every output) starts a new segment too, so that
            // a reader summing the segments gets the distance the report gives.
            const bool jump =
                last && usable_recording_time(last->time) && usable_recording_time(s.time) &&
                is_gps_jump(distance_m(last->gps.latitude, last->gps.longitude, s.gps.latitude,
                                       s.gps.longitude),
                            calendar_to_epoch_ms(s.time) - calendar_to_epoch_ms(last->time));
            if (open && (int64_t(s.timestamp) - last_fix > kGpxSegmentGapMs || jump)) {
                w.writeEndElement();
                open = false;
            }
            last = &s;
            if (!open) {
                w.writeStartElement(QStringLiteral("trkseg"));
                open = true;
                ++st.segments;
            }
            last_fix = s.timestamp;
            w.writeStartElement(QStringLiteral("trkpt"));
            w.writeAttribute(QStringLiteral("lat"), Number(s.gps.latitude));
            w.writeAttribute(QStringLiteral("lon"), Number(s.gps.longitude));
            QString when;
            if (GpxPointTime(s, &when)) w.writeTextElement(QStringLiteral("time"), when);
            const bool speed = std::isfinite(s.gps.speed) && s.gps.speed >= 0;
            if (speed || s.rmc.has_course) {
                w.writeStartElement(QStringLiteral("extensions"));
                w.writeStartElement(ext_ns, QStringLiteral("TrackPointExtension"));
                if (speed)
                    w.writeTextElement(ext_ns, QStringLiteral("speed"),
                                       QString::fromStdString(
                                           c_fixed(s.gps.speed * kKnotsToMetresPerSecond, 2)));
                if (s.rmc.has_course)
                    w.writeTextElement(ext_ns, QStringLiteral("course"),
                                       QString::fromStdString(c_fixed(s.rmc.course, 1)));
                w.writeEndElement();
                w.writeEndElement();
            }
            w.writeEndElement();
            ++st.points;
        }
        if (open) w.writeEndElement();
    }
    w.writeEndElement();  // trk
    w.writeEndElement();  // gpx
    w.writeEndDocument();
    if (stats) *stats = st;
    return out;
}

bool WriteGpxFile(const QString& path, const QByteArray& document, QString* error) {
    OutputFile out;
    std::string why;
    if (!out.create(path.toStdString(), &why)) {
        if (error) *error = QString::fromStdString(why);
        return false;
    }
    QFile f(QString::fromStdString(out.temp_path()));
    // QFile buffers its data, so a full disk may show only at flush(). A short write counts as a
    // failure too, and neither reaches commit().
    const bool written = f.open(QIODevice::WriteOnly) && f.write(document) == document.size() &&
                         f.flush();
    // Taken before close(), which forgets the error of a failed flush.
    const QString reason = f.errorString();
    f.close();
    if (!written) {
        if (error) *error = path + QStringLiteral(": cannot write the file: ") + reason;
        return false;
    }
    if (!out.commit(&why)) {
        if (error) *error = QString::fromStdString(why);
        return false;
    }
    return true;
}

}  // namespace kov
