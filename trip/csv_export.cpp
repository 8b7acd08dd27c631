/*
 * Formats a record's pictures as CSV text appended to a caller's string. append_csv_rows walks the
 * pictures once, and beside them an iterator over the sorted bookmarks. Position, status and time
 * base are worked out again only when a picture refers to another second of the record, and
 * SecondText likewise reuses the date and time text while the whole second stays the same. Both
 * caches rely on neighbouring pictures mostly sharing a second; a change in either direction
 * merely refills them.
 */
#include "trip/csv_export.h"

#include <charconv>
#include <climits>
#include <cmath>

#include "engine/record_format.h"
#include "engine/gps_position.h"
#include "trip/recorder_clock.h"
#include "trip/text_numbers.h"
#include "trip/trip_reader.h"

namespace kov {

// The column order here must match the order in which append_csv_rows writes its fields.
std::string csv_header() {
    return "time,record,latitude,longitude,speed_kmh,gx_mg,gy_mg,gz_mg,status,event,utc_time,"
           "bookmark\r\n";
}

std::string csv_field(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string q = "\"";
    for (char c : text) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

namespace {

// The longest int64_t takes 20 characters, so the buffer always suffices. to_chars writes no
// terminator, hence the append by end pointer.
void append_int(std::string* out, int64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out->append(buf, r.ptr);
}

// Rounds down rather than toward zero: -1 gives -1, and so does -1000. SecondText needs this to
// get a millisecond part of 0 to 999 on both sides of 1970.
int64_t floor_seconds(int64_t ms) { return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000); }

// A time's text from a cache of its whole second ("YYYY-MM-DD hh:mm:ss"), then ".mmm".
class SecondText {
public:
    explicit SecondText(char separator) : separator_(separator) {}
    void append(int64_t ms, std::string* out) {
        const int64_t second = floor_seconds(ms);
        // second_ starts at INT64_MIN, which no millisecond value divided by 1000 can reach, so
        // the first call always fills prefix_.
        if (second != second_) {
            second_ = second;
            prefix_ = calendar_text_ms(epoch_ms_to_calendar(second * 1000));
            prefix_.resize(prefix_.size() - 4);  // without ".000"
            // Index 10 is the place between the ten-character date and the time.
            prefix_[10] = separator_;
        }
        // For ms = -1 the second is -1 and this gives 999.
        const int milli = int(ms - second * 1000);
        *out += prefix_;
        const char frac[5] = {'.', char('0' + milli / 100), char('0' + milli / 10 % 10),
                              char('0' + milli % 10), 0};
        *out += frac;
    }

private:
    char separator_;
    int64_t second_ = INT64_MIN;
    std::string prefix_;
};

}  // namespace

void append_csv_rows(const TripRecord& trip, const std::string& record_name,
                     const std::vector<DrivingEvent>& events, const RecorderClock* clock,
                     std::string* out, const std::vector<Bookmark>& bookmarks) {
    const bool utc = clock && clock->source != RecorderClock::None;
    // One flag per picture keeps the row loop free of event lookups. Overlapping events set the
    // same flag, and an event reaching past the last picture is cut off there.
    std::vector<char> in_event(trip.pictures.size(), 0);
    for (const DrivingEvent& e : events)
        for (size_t i = e.first; i <= e.last && i < in_event.size(); ++i) in_event[i] = 1;
    const std::string record = csv_field(record_name);
    // The 80 is an allowance per row to save reallocations; longer rows still fit, as the string
    // grows.
    out->reserve(out->size() + trip.pictures.size() * (80 + record.size()));

    // What stays the same for the pictures of one second is formatted once.
    int32_t cached_second = -2;
    std::string position;  // ",lat,lon,speed" or ",,,"
    int32_t status = 0;
    bool time_ok = false;
    int64_t base_ms = 0;           // the info chunk's time as ms since 1970, minus its timestamp
    SecondText local_text(' '), utc_text('T');
    const std::vector<Bookmark> sorted = NormalizedBookmarks(bookmarks);
    auto next_bookmark = sorted.begin();
    for (size_t i = 0; i < trip.pictures.size(); ++i) {
        const TripPicture& p = trip.pictures[i];
        // All three values are reset before the new second is read, so a second without a fix or a
        // valid date cannot inherit those of the one before.
        if (p.second != cached_second) {
            cached_second = p.second;
            position = ",,,";
            status = 0;
            time_ok = false;
            if (p.second >= 0) {
                const TripSecond& s = trip.seconds[size_t(p.second)];
                status = s.status;
                const CalendarTime& t = s.time;
                // A month or day out of range leaves both time columns empty for the pictures of
                // this second.
                time_ok = t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31;
                // Adding a picture's timestamp to this base gives its recording time. If the
                // second reads 12:00:00.000 at timestamp 5000, a picture at 5033 is written as
                // 12:00:00.033.
                if (time_ok) base_ms = calendar_to_epoch_ms(t) - int64_t(s.timestamp);
                if (is_position_fix(s.gps.latitude, s.gps.longitude, false)) {
                    position = "," + c_number(s.gps.latitude) + "," + c_number(s.gps.longitude) + ",";
                    // The factor 1.852 converts knots to km/h, so 10 is written as 18.52. A
                    // negative or non-finite speed leaves its column empty while the coordinates
                    // stay.
                    if (std::isfinite(s.gps.speed) && s.gps.speed >= 0)
                        position += c_fixed(s.gps.speed * 1.852, 2);
                }
            }
        }
        if (time_ok) local_text.append(base_ms + p.timestamp, out);
        *out += ',';
        *out += record;
        *out += position;
        *out += ',';
        append_int(out, gsensor_milli_g(p.gx));
        *out += ',';
        append_int(out, gsensor_milli_g(p.gy));
        *out += ',';
        append_int(out, gsensor_milli_g(p.gz));
        *out += ',';
        append_int(out, status);
        *out += in_event[i] ? ",1," : ",0,";
        // The UTC conversion starts from the recorder's own time, so a picture without a valid
        // time has no UTC time either, even with a clock.
        if (time_ok && utc) {
            utc_text.append(clock->utc_ms(base_ms + p.timestamp), out);
            *out += 'Z';
        }
        *out += ',';
        // Bookmarks are sorted by picture: the next one is the only one to look at.
        while (next_bookmark != sorted.end() && next_bookmark->picture_index < int64_t(i))
            ++next_bookmark;
        // The loop above also passes over negative indexes, and those beyond the last picture are
        // never reached. Neither kind produces a row.
        if (next_bookmark != sorted.end() && next_bookmark->picture_index == int64_t(i))
            *out += next_bookmark->note.empty() ? std::string("1") : csv_field(next_bookmark->note);
        *out += "\r\n";
    }
}

}  // namespace kov
