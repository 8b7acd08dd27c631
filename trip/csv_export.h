#pragma once
// The data export: one CSV row per picture (RFC 4180, CRLF line ends, C locale numbers).
//   time,record,latitude,longitude,speed_kmh,gx_mg,gy_mg,gz_mg,status,event,bookmark
// time is the picture's recording time "YYYY-MM-DD hh:mm:ss.mmm"; latitude, longitude and
// speed are empty while there is no position; event is 1 inside a driving event; bookmark is
// the note of a bookmarked picture (1 for one without a note), empty elsewhere.
#include <string>
#include <vector>

#include "trip/bookmarks.h"
#include "trip/driving_events.h"

namespace kov {

struct TripRecord;

std::string csv_header();
// A field quoted when it holds a comma, a quote or a line break (quotes doubled).
std::string csv_field(const std::string& text);
// Appends the rows of one record; `record_name` goes into the record column, `bookmarks`
// (picture indexes of this record) into the bookmark column.
void append_csv_rows(const TripRecord& trip, const std::string& record_name,
                     const std::vector<DrivingEvent>& events, std::string* out,
                     const std::vector<Bookmark>& bookmarks = {});

}  // namespace kov
