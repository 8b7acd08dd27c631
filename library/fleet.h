#pragma once
// The fleet's review work on a catalogue: which vehicle a card belongs to, each event's review
// status with its history, and the audit log of who did what. Its own connection beside the
// Library's, over the same schema.
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/library.h"
#include "library/trips.h"

namespace kov::library {

class SqlConnection;

// Who does something: the operating-system user and machine (the database role is the
// server's own, read in the statement).
struct Actor {
    std::string os_user, host;
};
Actor CurrentActor();

struct CardRow {
    std::string label;    // volume label
    std::string fs_uuid;  // empty: not seen mounted
    std::string vehicle;  // empty: none
    int64_t records = 0;
};

inline constexpr const char* kReviewStatuses[] = {"new", "reviewed", "dismissed", "needs_coaching",
                                                   "coached"};
bool IsReviewStatus(const std::string& s);

struct EventQuery {
    TimeRange range;
    std::string status, vehicle, axis, kind;  // empty: all
    int64_t limit = 0;                         // 0: all
    bool newest_first = true;
};

struct FleetEvent {
    int64_t id = 0;
    EventHit hit;
    std::string sha256, vehicle, status;
    int64_t record_pictures = 0, record_seconds = 0;  // its record's, for a picture rate
    int64_t record_id = 0;
    std::string source;               // its record's source label
    LocalMs record_start = kNoTime;   // its record's first second
};

struct ReviewRow {
    int64_t id = 0, event_id = 0;
    std::string status, note, os_user, host, db_role, at_utc;
};

struct AuditRow {
    int64_t id = 0;
    std::string at_utc, os_user, host, db_role, action, sha256, detail, program_version;
    int64_t from_picture = -1, to_picture = -1;  // -1: no range
};

struct AuditQuery {
    std::string sha256, os_user;  // empty: all
    int64_t from_utc_ms = kNoTime, to_utc_ms = kNoTime;
};

// What a desk may do (MayDo).
namespace desk {
inline constexpr const char* kImport = "import";
inline constexpr const char* kReview = "review events";
inline constexpr const char* kAssignVehicle = "assign vehicles";
inline constexpr const char* kAudit = "write the audit log";
}  // namespace desk

inline constexpr const char* kDeskRoles[] = {"kov_reader", "kov_reviewer", "kov_importer"};

// What the audit log says was done.
namespace audit {
inline constexpr const char* kImported = "imported";
inline constexpr const char* kPlayed = "played";
inline constexpr const char* kExportedClip = "exported_clip";
inline constexpr const char* kExportedStill = "exported_still";
inline constexpr const char* kPrinted = "printed";
inline constexpr const char* kExportedEvidence = "exported_evidence";
inline constexpr const char* kChangedStatus = "changed_status";
inline constexpr const char* kChangedVehicle = "changed_vehicle";
}  // namespace audit

class Fleet {
public:
    // Opens (and brings up to date, as OpenLibrary does) the catalogue at `location`.
    static std::unique_ptr<Fleet> Open(const QString& location, Access access, QString* error);
    ~Fleet();

    QString Describe() const;
    bool ReadOnly() const;  // as Library::ReadOnly

    // Every card the catalogue knows (from imports or assignments), by label.
    bool Cards(std::vector<CardRow>* out, QString* error);
    // `card` is a label, or the UUID of a card mounted here or seen before. Sets its vehicle
    // (made when new); records of the card without a vehicle get it, those with one keep it.
    bool SetVehicle(const std::string& card, const std::string& vehicle, const Actor& who,
                    CardRow* out, QString* error);
    // The vehicle of each record that has one, by record id.
    bool RecordVehicles(std::map<int64_t, std::string>* out, QString* error);

    // Events by time (newest first unless asked otherwise).
    bool Events(const EventQuery& query, std::vector<FleetEvent>* out, QString* error);
    // Records the change and makes it the event's status; false when there is no such event.
    bool Review(int64_t event_id, const std::string& status, const std::string& note, const Actor& who,
                ReviewRow* out, QString* error);
    bool History(int64_t event_id, std::vector<ReviewRow>* out, QString* error);
    // A short text that changes when a status changes or events are added (by any desk).
    bool ReviewStamp(std::string* stamp, QString* error);
    // PostgreSQL: `changed` runs on this thread's event loop when another connection changed a
    // status or imported a record (the server's notice on kChangesChannel, sent as the change
    // commits). False on SQLite, which sends no notices: ReviewStamp is looked at instead.
    bool WatchChanges(QObject* context, std::function<void()> changed, QString* error);
    static constexpr const char* kChangesChannel = "kov_events";

    // Appends a line to the audit log (sha256 empty: no record; pictures -1: no range).
    bool Audit(const Actor& who, const std::string& action, const std::string& sha256,
               int64_t from_picture, int64_t to_picture, const std::string& detail, QString* error);
    bool AuditLines(const AuditQuery& query, std::vector<AuditRow>* out, QString* error);
    // A line per record file (by its content's hash, in the catalogue or not) for what was
    // done with it; false with the first failure.
    bool AuditFiles(const Actor& who, const std::string& action, const std::vector<std::string>& files,
                    int64_t from_picture, int64_t to_picture, const std::string& detail, QString* error);

    // PostgreSQL: makes (or brings up to date) the desks' roles and their grants on this
    // catalogue's schema; run by its owner. kov_reader reads and writes the audit log,
    // kov_reviewer also sets statuses and bookmarks, kov_importer also imports, archives and
    // assigns vehicles. Nobody may change or delete audit rows.
    bool InitRoles(std::vector<std::string>* made, QString* error);
    // Whether this connection's role may do `desk` (Desk below); false with the refusal
    // ("this desk may not import: role kov_reviewer") in *error. Always true on SQLite.
    bool MayDo(const std::string& desk, QString* error);

private:
    Fleet();
    bool DbRole(QString* role, QString* error);
    bool ReviewOnce(int64_t event_id, const std::string& status, const std::string& note,
                    const Actor& who, ReviewRow* out, QString* error);
    std::unique_ptr<SqlConnection> c_;
};

// A trip's vehicle: its records' (the first's where a card changed vehicle midway); empty: none.
std::string VehicleOfTrip(const Trip& trip, const std::map<int64_t, std::string>& record_vehicles);
// Whether a record of the trip carries the vehicle.
bool TripHasVehicle(const Trip& trip, const std::map<int64_t, std::string>& record_vehicles,
                    const std::string& vehicle);

// Appends the line to the user's library when one is in use (KOV_LIBRARY set, or the data
// folder's library.sqlite there); true, doing nothing, when none is.
bool AuditInUserLibrary(const std::string& action, const std::string& sha256, int64_t from_picture,
                        int64_t to_picture, const std::string& detail, QString* error);

// What the fleet notes of a record just inserted, inside the insert's transaction: its card's
// vehicle, and the audit line of its import.
bool NoteImportedRecord(SqlConnection& c, int64_t source_id, int64_t record_id, const RecordFacts& facts,
                        QString* error);

// The label of the file system mounted here with this UUID; empty when none is.
std::string MountedLabelOfUuid(const std::string& uuid);

}  // namespace kov::library
