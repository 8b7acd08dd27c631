/*
 * Turns the pictures of a trip into CSV text, one row per picture. The G values come from the
 * picture itself, while position, speed and status come from the second it belongs to. Events are
 * first spread into a flag per picture, so building a row needs no search.
 */
#include "export/csv_export.h"

#include <cmath>

#include "engine/record_format.h"
#include "export/plausible_position.h"
#include "export/text_numbers.h"
#include "export/trip_reader.h"

namespace kov {

std::string csv_header() {
    return "time,record,latitude,longitude,speed_kmh,gx_mg,gy_mg,gz_mg,status,event\r\n";
}

std::string csv_field(const std::string& text) {
    // Quotes are doubled and the whole is wrapped, so a"b becomes "a""b"; text without special
    // characters stays as it is.
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string q = "\"";
    for (char c : text) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

void append_csv_rows(const TripRecord& trip, const std::string& record_name,
                     const std::vector<DrivingEvent>& events, std::string* out) {
    std::vector<char> in_event(trip.pictures.size(), 0);
    // The last index is inclusive, and overlapping events simply set the same flag again.
    for (const DrivingEvent& e : events)
        for (size_t i = e.first; i <= e.last && i < in_event.size(); ++i) in_event[i] = 1;
    const std::string record = csv_field(record_name);
    out->reserve(out->size() + trip.pictures.size() * 96);
    for (size_t i = 0; i < trip.pictures.size(); ++i) {
        const TripPicture& p = trip.pictures[i];
        CalendarTime t;
        if (trip.picture_time(i, &t)) *out += calendar_text_ms(t);
        *out += ',';
        *out += record;
        *out += ',';
        // A picture without a second gets status 0. Its two commas stand for three empty fields,
        // which keeps the later columns in place.
        int32_t status = 0;
        if (p.second >= 0) {
            const TripSecond& s = trip.seconds[size_t(p.second)];
            status = s.status;
            if (is_plausible_position(s.gps.latitude, s.gps.longitude)) {
                *out += c_number(s.gps.latitude);
                *out += ',';
                *out += c_number(s.gps.longitude);
                *out += ',';
                // Knots to km/h: 10 becomes 18.52. Otherwise the field stays empty.
                if (std::isfinite(s.gps.speed) && s.gps.speed >= 0)
                    *out += c_fixed(s.gps.speed * 1.852, 2);
            } else {
                *out += ",,";
            }
        } else {
            *out += ",,";
        }
        *out += ',';
        *out += std::to_string(gsensor_milli_g(p.gx));
        *out += ',';
        *out += std::to_string(gsensor_milli_g(p.gy));
        *out += ',';
        *out += std::to_string(gsensor_milli_g(p.gz));
        *out += ',';
        *out += std::to_string(status);
        *out += ',';
        *out += in_event[i] ? '1' : '0';
        *out += "\r\n";
    }
}

}  // namespace kov
