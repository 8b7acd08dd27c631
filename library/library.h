#pragma once
// The catalogue of records: every record once by its content hash, its route one point a
// second, its driving events, and the trips those records make. One interface; the backend
// (an SQLite file or a PostgreSQL server) comes from where the library lives.
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kov::library {

// Times are the recorder's local clock as milliseconds counted as if it were UTC, so that
// ordering and gaps are plain subtraction. Each record keeps its clock's shift from UTC:
// UTC = recording time - utc_shift_ms.
using LocalMs = int64_t;
inline constexpr LocalMs kNoTime = INT64_MIN;

// How a record's clock was put against UTC.
inline constexpr const char* kClockGps = "gps";                  // its own GPS times
inline constexpr const char* kClockZone = "zone";                // the time zone named at import
inline constexpr const char* kClockSystemZone = "system_zone";   // the importing machine's zone
inline constexpr const char* kClockUpgradeZone = "system_zone_at_upgrade";  // filled in later

// UTC of a recording time, kNoTime for none.
inline int64_t UtcOf(LocalMs t, int64_t utc_shift_ms) { return t == kNoTime ? kNoTime : t - utc_shift_ms; }

struct RoutePoint {
    LocalMs time = 0;
    double latitude = 0, longitude = 0;  // a fix (points without one are not kept)
    double speed_kmh = 0;
    int64_t picture_index = 0;           // first picture of that second
};

struct EventRow {
    LocalMs time = kNoTime;  // of the picture where it began
    int64_t picture_index = 0;
    std::string axis;  // "x", "y", "z"
    int peak_mg = 0;   // the largest deviation from the baseline, signed
    std::string kind;  // "braking", "acceleration", "cornering", "impact", "bump"
    int64_t duration_ms = -1;          // -1: not known (imported before it was kept)
    int64_t peak_picture_index = -1;   // -1: not known
    std::optional<int> peak_reading_mg;  // the axis's reading at the peak
};

// What one walk of a record gives the catalogue.
struct RecordFacts {
    std::string sha256;
    int64_t size = 0;
    std::string path;  // as imported (absolute)
    std::string name;  // file name
    std::string kind;  // "continuous", "sensor", "manual", "other" (from the name)
    LocalMs start = kNoTime, end = kNoTime;
    int64_t seconds = 0, pictures = 0;
    int width = 0, height = 0;
    bool has_gps = false;
    int64_t damaged_stretches = 0;
    bool cut_at_end = false;
    // Summaries over the fixes, so that trips need no route rows.
    double distance_m = 0, top_speed_kmh = 0;
    std::optional<RoutePoint> first_fix, last_fix;
    double min_lat = 0, min_lon = 0, max_lat = 0, max_lon = 0;  // valid with first_fix
    std::vector<RoutePoint> route;
    std::vector<EventRow> events;
    // The recorder's clock: its zone's offset (minutes) and drift (seconds) from UTC.
    int utc_offset_min = 0;
    double drift_s = 0;
    std::string clock_source;  // kClockGps, ...; empty: not known yet
    std::string clock_zone;    // the zone's name (zone sources)
    int64_t utc_shift_ms() const;
    bool damaged() const { return damaged_stretches > 0 || cut_at_end; }
};

struct StoredRecord {
    int64_t id = 0;
    std::string sha256, path, archive_path, source;
    int64_t size = 0;
    LocalMs start = kNoTime, end = kNoTime;
    std::string imported_at;  // UTC, ISO 8601, when it was added
    // The path a user opens: the archive's copy when there is one.
    const std::string& open_path() const { return archive_path.empty() ? path : archive_path; }
};

struct TimeRange {
    LocalMs from = kNoTime, to = kNoTime;  // kNoTime: open
    bool from_utc = false, to_utc = false;  // the bound is UTC, not the recorder's clock
};

// A record as trips are made from it (one row each, no route).
struct TripPiece {
    int64_t id = 0;
    std::string source, path;
    LocalMs start = kNoTime, end = kNoTime;
    double distance_m = 0, top_speed_kmh = 0;
    int64_t events = 0;
    std::optional<RoutePoint> first_fix, last_fix;
    double min_lat = 0, min_lon = 0, max_lat = 0, max_lon = 0;
    int64_t utc_shift_ms = 0;
    int64_t pictures = 0;
};

struct PassPoint {  // a route point near a place, with its record
    int64_t record_id = 0;
    std::string path;
    RoutePoint point;
    int64_t utc_shift_ms = 0;
};

struct EventHit {
    std::string path;
    EventRow event;
    int64_t utc_shift_ms = 0;
};

struct Bookmark {
    std::string sha256;
    int64_t picture_index = 0;
    std::string note;
};

enum class AddStatus { Added, Known };

// A fault in the catalogue itself (not in the archive).
struct CatalogueProblem {
    std::string check;   // "integrity_check", "quick_check", "doubles"
    std::string detail;  // the database's words, or the hash stored twice
};

// How a catalogue is wanted: for writing, or for reading (then read-only when it cannot be
// written, e.g. in a read-only folder).
enum class Access { ReadWrite, Read };

class Library {
public:
    virtual ~Library() = default;

    // Where it is, for messages (a server's password left out).
    virtual QString Describe() const = 0;
    virtual int SchemaVersion() const = 0;
    // Opened read-only (Access::Read on a file this process cannot write).
    virtual bool ReadOnly() const = 0;
    // The spatial index, chosen when the catalogue was made or upgraded: "rtree" (SQLite),
    // "postgis" or "builtin" (PostgreSQL's GiST over its point type).
    virtual std::string Spatial() const = 0;

    // Whether a record with this hash is in the catalogue (and its row).
    virtual bool Find(const std::string& sha256, StoredRecord* out, QString* error) = 0;
    // Adds the record with its route and events in one transaction; Known when a record with
    // the same hash is there already (also when another importer added it meanwhile).
    // `archive_path` may be empty.
    virtual bool Add(const std::string& source, const RecordFacts& facts,
                     const std::string& archive_path, AddStatus* status, QString* error) = 0;
    // Notes an archive copy for a record that had none.
    virtual bool SetArchivePath(const std::string& sha256, const std::string& archive_path,
                                QString* error) = 0;

    virtual bool Records(std::vector<StoredRecord>* out, QString* error) = 0;
    // Records ordered by source then start, overlapping the range; `source` empty: all.
    virtual bool TripPieces(const TimeRange& range, const std::string& source,
                            std::vector<TripPiece>* out, QString* error) = 0;
    // Route points inside the box (degrees), within the range, by record then time.
    virtual bool PointsInBox(double min_lat, double min_lon, double max_lat, double max_lon,
                             const TimeRange& range, std::vector<PassPoint>* out,
                             QString* error) = 0;
    // Route points within about `radius_m` of the place (a little more: the caller's exact
    // distance decides), within the range, by record then time.
    virtual bool PointsNear(double lat, double lon, double radius_m, const TimeRange& range,
                            std::vector<PassPoint>* out, QString* error) = 0;
    // Route of one record, by time.
    virtual bool Route(int64_t record_id, std::vector<RoutePoint>* out, QString* error) = 0;
    // Events by time; `axis`, `kind` empty: all.
    virtual bool Events(const TimeRange& range, const std::string& axis, const std::string& kind,
                        std::vector<EventHit>* out, QString* error) = 0;

    // Replaces every bookmark of the record in one transaction (an empty list removes them).
    virtual bool ReplaceBookmarks(const std::string& sha256, const std::vector<Bookmark>& marks,
                                  QString* error) = 0;
    virtual bool Bookmarks(const std::string& sha256, std::vector<Bookmark>* out,
                           QString* error) = 0;

    // A short text that changes when records are added or get an archive copy (by this or
    // any other program), so that a view can tell when to read the trips again.
    virtual bool ChangeStamp(std::string* stamp, QString* error) = 0;

    // The catalogue's own soundness: on SQLite its integrity check (`quick`: the quick check),
    // on both backends records stored twice under one hash, read past the indexes (a broken
    // unique index would hide them).
    virtual bool CheckCatalogue(bool quick, std::vector<CatalogueProblem>* problems,
                                QString* error) = 0;
};

// The location given by --library / KOV_LIBRARY, else UserDataDir()/library.sqlite.
QString DefaultLocation();
QString LocationFromEnvironment();

// Opens (and for a new one creates or brings up to date) the catalogue at `location`: a file
// path (SQLite) or a postgresql:// URI. Null with a message when it is not a catalogue, has a
// newer schema than this program, or the server refuses; nothing is changed then.
std::unique_ptr<Library> OpenLibrary(const QString& location, QString* error,
                                     Access access = Access::ReadWrite);

// The location without its password, for messages.
QString RedactLocation(const QString& location);

// "YYYY-MM-DD hh:mm:ss" of a local time; and back (false when it does not read).
std::string LocalText(LocalMs t);
bool ParseLocalText(const std::string& text, LocalMs* out);

}  // namespace kov::library
