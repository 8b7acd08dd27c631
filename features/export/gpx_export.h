#pragma once
// The route export: GPX 1.1 with one track, one segment per record (and a new one where the
// fix was lost for more than 5 s or at a GPS jump, trip/trip_summary.h), one point per second with a fix; the records' bookmarks as
// waypoints before it (the note as name and description).
#include <QByteArray>
#include <QString>

#include <vector>

#include "trip/bookmarks.h"
#include "trip/trip_reader.h"

namespace kov {

struct GpxStats {
    int points = 0;
    int segments = 0;
    int waypoints = 0;
    int bookmarks_without_position = 0;  // bookmarks at a picture with no fix: no waypoint
};

// A gap between two fixes longer than this starts a new segment.
inline constexpr int64_t kGpxSegmentGapMs = 5000;

// The document for the records (names: what the track is called after). `bookmarks`, when
// given, holds one list per record (picture indexes of that record).
QByteArray GpxDocument(const std::vector<TripRecord>& trips, const QString& track_name,
                       GpxStats* stats = nullptr,
                       const std::vector<std::vector<Bookmark>>* bookmarks = nullptr);
// The UTC time of a second: the sentence's own time and date, else the recording time read in
// the system's time zone. False when neither is a valid time.
bool GpxPointTime(const TripSecond& second, QString* iso_utc);
// Writes the document to `path` (complete or not at all). False with a message naming the file.
bool WriteGpxFile(const QString& path, const QByteArray& document, QString* error);

}  // namespace kov
