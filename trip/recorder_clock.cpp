/*
 * Works out how far a recorder's clock stands from UTC and writes offsets and times as text.
 * recorder_clocks first runs clock_from_gps over every record, then fills the ones left without a
 * result, from the first GPS clock found or else from clock_from_system_zone. A clock holds a zone
 * offset and a drift, and utc_ms subtracts both from a recording time. The calendar arithmetic
 * works on milliseconds since 1970, so dates are checked before they reach it.
 */
#include "trip/recorder_clock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "trip/trip_reader.h"

namespace kov {

namespace {

constexpr int64_t kQuarterHourMs = 15 * 60 * 1000;
constexpr int64_t kMaxQuarters = 14 * 4;  // zones reach from UTC-12:00 to UTC+14:00

// Second 60 passes, since UTC can insert a leap second. A month or day of 0 fails and so stays out
// of the calendar arithmetic.
bool valid_date(const CalendarTime& t) {
    return t.year >= 1970 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 &&
           t.hour < 24 && t.minute < 60 && t.second < 61;
}

// A TZDIR that is set but empty counts as unset.
std::string zone_dir() {
    const char* dir = std::getenv("TZDIR");
    return dir && *dir ? dir : "/usr/share/zoneinfo";
}

}  // namespace

// With an offset of 540 minutes and a drift of 2.5 s, 32,400,000 and 2,500 ms are taken off.
int64_t RecorderClock::utc_ms(int64_t recording_ms) const {
    return recording_ms - int64_t(utc_offset_minutes) * 60000 - std::llround(drift_s * 1000);
}

RecorderClock clock_from_gps(const TripRecord& trip) {
    std::vector<int64_t> differences;
    for (const TripSecond& s : trip.seconds) {
        // A receiver without a fix may send the time of its own unset clock.
        if (!s.own_fix || !s.rmc.has_utc || !valid_date(s.time) || !valid_date(s.rmc.utc))
            continue;
        // Both times are read as if they were UTC, so the difference is the zone's offset plus the
        // drift.
        differences.push_back(calendar_to_epoch_ms(s.time) - calendar_to_epoch_ms(s.rmc.utc));
    }
    RecorderClock c;
    if (differences.empty()) return c;
    const size_t mid = differences.size() / 2;
    // Only the middle element has to be in place, so a full sort is not needed. With an even count
    // this is the upper of the two middle values.
    std::nth_element(differences.begin(), differences.begin() + std::ptrdiff_t(mid),
                     differences.end());
    const int64_t median = differences[mid];
    // A median of 32,402,500 ms is 36.003 quarters, rounded to 36: offset 540 minutes, drift 2.5
    // s.
    int64_t quarters = int64_t(std::llround(double(median) / double(kQuarterHourMs)));
    if (std::llabs(quarters) > kMaxQuarters) {
        // No zone is that far off: a clock set to the wrong day or year. The whole days go to
        // the drift, so that the UTC times still come out right.
        const int64_t days = int64_t(std::llround(double(median) / 86400000.0));
        // Example: a clock one day ahead in a +09:00 zone gives 118,800,000 ms, which is 132
        // quarters. One whole day comes off and the remaining 32,400,000 ms make 36 quarters.
        quarters = int64_t(std::llround(double(median - days * 86400000) / double(kQuarterHourMs)));
    }
    c.source = RecorderClock::Gps;
    c.utc_offset_minutes = int(quarters * 15);
    // Taken from the full median, so whole days removed above end up here: 86,400 s in that
    // example.
    c.drift_s = double(median - quarters * kQuarterHourMs) / 1000.0;
    c.fixes = int(differences.size());
    return c;
}

RecorderClock clock_from_system_zone(const CalendarTime& t, const std::string& zone_name) {
    RecorderClock c;
    c.source = RecorderClock::Zone;
    c.zone = zone_name;
    if (!valid_date(t)) return c;
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    tm.tm_isdst = -1;  // the zone's rule decides
    const std::time_t utc = std::mktime(&tm);
    // mktime returns -1 when it cannot represent the time; the offset then stays 0.
    if (utc == std::time_t(-1)) return c;
    CalendarTime whole = t;
    whole.milliseconds = 0;
    // Noon local time in a +09:00 zone comes back from mktime as 03:00 UTC, so the result is
    // 32,400 s or 540 minutes.
    const int64_t seconds_ahead = calendar_to_epoch_ms(whole) / 1000 - int64_t(utc);
    c.utc_offset_minutes = int(seconds_ahead / 60);
    return c;
}

std::string system_zone_name() {
    if (const char* tz = std::getenv("TZ"); tz && *tz) return tz[0] == ':' ? tz + 1 : tz;
    std::ifstream f("/etc/timezone");
    std::string line;
    if (f && std::getline(f, line) && !line.empty()) return line;
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::read_symlink("/etc/localtime", ec);
    if (!ec) {
        const std::string s = target.string();
        // The name is what follows "zoneinfo/" (9 characters): a link to
        // /usr/share/zoneinfo/Asia/Tokyo gives Asia/Tokyo.
        const size_t at = s.find("zoneinfo/");
        if (at != std::string::npos) return s.substr(at + 9);
    }
    return "UTC";
}

std::string check_zone_name(const std::string& zone) {
    if (zone.empty()) return "the time zone name is empty";
    // Tested before the path is built: joining a path with an absolute one drops zone_dir(), and
    // ".." would climb out of it.
    if (zone[0] == '/' || zone.find("..") != std::string::npos ||
        zone.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/_+-") !=
            std::string::npos)
        return "'" + zone + "' is not a time zone name";
    std::error_code ec;
    // With the error code a failed lookup counts as not found instead of throwing. A directory of
    // the database, such as Europe, is refused too.
    if (!std::filesystem::is_regular_file(std::filesystem::path(zone_dir()) / zone, ec))
        return "'" + zone + "' is not a time zone this system knows";
    return {};
}

std::vector<RecorderClock> recorder_clocks(const std::vector<TripRecord>& trips,
                                           const std::string& zone_name) {
    std::vector<RecorderClock> out;
    RecorderClock shared;  // the first record with GPS time, for those without
    for (const TripRecord& t : trips) {
        out.push_back(clock_from_gps(t));
        if (shared.source == RecorderClock::None && out.back().source == RecorderClock::Gps)
            shared = out.back();
    }
    // A second pass, because a record without GPS time may come before the one that supplies the
    // shared clock.
    for (size_t i = 0; i < trips.size(); ++i) {
        if (out[i].source == RecorderClock::Gps) continue;
        if (shared.source == RecorderClock::Gps) {
            out[i] = shared;
            continue;
        }
        CalendarTime start{};
        if (!trips[i].seconds.empty()) start = trips[i].seconds.front().time;
        out[i] = clock_from_system_zone(start, zone_name);
    }
    return out;
}

std::string utc_offset_text(int minutes) {
    char buf[16];
    // The sign is printed separately, so the division works on the absolute value: -330 gives
    // "-05:30".
    const int a = std::abs(minutes);
    std::snprintf(buf, sizeof buf, "%c%02d:%02d", minutes < 0 ? '-' : '+', a / 60, a % 60);
    return buf;
}

std::string iso_utc_text(int64_t utc_ms) {
    std::string s = calendar_text_ms(epoch_ms_to_calendar(utc_ms));
    // Index 10 is the space between date and time in calendar_text_ms's output.
    s[10] = 'T';
    return s + "Z";
}

}  // namespace kov
