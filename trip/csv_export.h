#pragma once
// The data export: one CSV row per picture (RFC 4180, CRLF line ends, C locale numbers).
//   time,record,latitude,longitude,speed_kmh,gx_mg,gy_mg,gz_mg,status,event,utc_time,bookmark
// time is the picture's recording time "YYYY-MM-DD hh:mm:ss.mmm" (the recorder's clock);
// latitude, longitude and speed are empty while there is no position; event is 1 inside a
// driving event; utc_time is the same moment in UTC, "YYYY-MM-DDThh:mm:ss.mmmZ", by the
// recorder's clock (offset and drift) or empty without one; bookmark is the note of a
// bookmarked picture (1 for one without a note), empty elsewhere.
#include <string>
#include <vector>

#include "trip/bookmarks.h"
#include "trip/driving_events.h"

namespace kov {

struct TripRecord;
struct RecorderClock;

std::string csv_header();
// A field quoted when it holds a comma, a quote or a line break (quotes doubled).
std::string csv_field(const std::string& text);
// Appends the rows of one record; `record_name` goes into the record column, `clock` (may be
// null) gives the utc_time column, `bookmarks` (picture indexes of this record) the bookmark
// column.
void append_csv_rows(const TripRecord& trip, const std::string& record_name,
                     const std::vector<DrivingEvent>& events, const RecorderClock* clock,
                     std::string* out, const std::vector<Bookmark>& bookmarks = {});

}  // namespace kov
