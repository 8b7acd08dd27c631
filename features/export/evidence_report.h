#pragma once
// The report of an evidence pack as a PDF (QPdfWriter, A4): page 1 with the records and their
// SHA-256, the time range in recorder time and UTC with the clock's offset and drift,
// distance (by the one distance rule), top speed, the events and the bookmarks; the
// acquisition (the custody record); the route; then a page per event and bookmark with the
// picture and its overlay, the G-sensor around it, speed and position.
#include <QImage>
#include <QString>

#include <string>
#include <vector>

#include "features/export/evidence_custody.h"
#include "features/export/evidence_report_text.h"
#include "trip/driving_events.h"
#include "trip/evidence_folder.h"
#include "trip/recorder_clock.h"
#include "trip/trip_reader.h"

namespace kov {

struct EvidenceItem {
    enum Kind { Event, Bookmark } kind = Event;
    size_t record = 0;   // index into the records
    size_t picture = 0;  // in that record
    DrivingEvent event;  // Event
    std::string note;    // Bookmark
    QImage still;        // the picture with its overlay (null when it could not be decoded)
};

struct EvidenceReportInput {
    QString source;                          // the folder(s) the records came from
    std::vector<EvidenceRecordCopy> copies;  // one per record
    const std::vector<TripRecord>* trips = nullptr;  // read from the copies
    std::vector<RecorderClock> clocks;       // one per record
    std::vector<EvidenceItem> items;         // events and bookmarks in time order
    QString range_text;                      // what part of the records the items come from
    QString map_tiles;                       // an MBTiles file; empty: a plain grid
    bool clip = true;                        // clip.mp4 is in the pack
    const EvidenceCustody* custody = nullptr;  // the Acquisition page; null: none
};

// Writes the PDF to `path`. False with a message naming the file.
bool WriteEvidenceReport(const QString& path, const EvidenceReportInput& in, QString* error);

// "2026-12-18 08:30:00.000" (in English; see ReportTimeText) / "2026-12-17T23:30:00.000Z" of a
// record's picture; empty before the first info chunk.
QString RecorderTimeText(const TripRecord& trip, size_t picture);
QString UtcTimeText(const TripRecord& trip, const RecorderClock& clock, size_t picture);
// "UTC+09:00, drift +37.0 s (from 600 GPS fixes)" or "UTC+01:00 from the time zone
// Europe/Berlin (no GPS time)"; in the window's language when shown.
QString ClockDescription(const RecorderClock& clock, TextUse use);

}  // namespace kov
