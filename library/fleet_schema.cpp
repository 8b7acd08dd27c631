#include "library/fleet_schema.h"

#include "library/library_schema.h"
#include "library/library_schema_doc.h"

namespace kov::library {

QStringList FleetSchemaStatements(Dialect d) {
    QStringList s = {
        "CREATE TABLE vehicles (id %ID%, name TEXT NOT NULL UNIQUE)",
        // A card is known by the source its label makes; its UUID where it was seen mounted.
        "CREATE TABLE cards (id %ID%, source_id BIGINT NOT NULL UNIQUE REFERENCES sources(id),"
        " label TEXT NOT NULL, fs_uuid TEXT, vehicle_id BIGINT REFERENCES vehicles(id),"
        " changed_at %UTC% NOT NULL)",
        "CREATE INDEX cards_by_uuid ON cards (fs_uuid)",
        "ALTER TABLE records ADD COLUMN vehicle_id BIGINT",
        "CREATE INDEX records_by_vehicle ON records (vehicle_id)",
        // The current status, kept beside the event so that the queue is one index read; the
        // history holds every change.
        "ALTER TABLE events ADD COLUMN review_status TEXT NOT NULL DEFAULT 'new'",
        "CREATE INDEX events_by_status ON events (review_status, t)",
        "CREATE TABLE event_reviews (id %ID%,"
        " event_id BIGINT NOT NULL REFERENCES events(id) ON DELETE CASCADE,"
        " status TEXT NOT NULL CHECK (status IN ('new', 'reviewed', 'dismissed', 'needs_coaching', 'coached')),"
        " note TEXT NOT NULL, os_user TEXT NOT NULL, host TEXT NOT NULL, db_role TEXT,"
        " at_utc %UTC% NOT NULL)",
        "CREATE INDEX event_reviews_by_event ON event_reviews (event_id, id)",
        "CREATE TABLE audit_log (id %ID%, at_utc %UTC% NOT NULL, os_user TEXT NOT NULL,"
        " host TEXT NOT NULL, db_role TEXT, action TEXT NOT NULL, sha256 TEXT,"
        " from_picture BIGINT, to_picture BIGINT, detail TEXT NOT NULL, program_version TEXT NOT NULL)",
        "CREATE INDEX audit_log_by_record ON audit_log (sha256, id)",
        "CREATE INDEX audit_log_by_time ON audit_log (at_utc)",
    };
    if (d == Dialect::Sqlite) {
        // SQLite has no roles: the triggers keep the log append-only against this program's
        // mistakes, not against someone with the file.
        s << "CREATE TRIGGER audit_log_no_update BEFORE UPDATE ON audit_log"
             " BEGIN SELECT RAISE(ABORT, 'the audit log is append-only'); END"
          << "CREATE TRIGGER audit_log_no_delete BEFORE DELETE ON audit_log"
             " BEGIN SELECT RAISE(ABORT, 'the audit log is append-only'); END";
    }
    return s;
}

bool FleetSchemaFill(SqlConnection& c, QString* error) {
    if (c.dialect() != Dialect::Postgres) return true;
    // Refused for every role, the owner too, unless the maintenance setting is on for the
    // session: SET kov.audit_maintenance = 'on'.
    const QStringList s = {
        "CREATE FUNCTION kov_audit_append_only() RETURNS trigger LANGUAGE plpgsql AS $$"
        " BEGIN"
        "  IF current_setting('kov.audit_maintenance', true) IS DISTINCT FROM 'on' THEN"
        "   RAISE EXCEPTION 'the audit log is append-only (SET kov.audit_maintenance = on for maintenance)'"
        "    USING ERRCODE = 'insufficient_privilege';"
        "  END IF;"
        "  IF TG_OP = 'DELETE' THEN RETURN OLD; END IF;"
        "  RETURN NEW;"
        " END $$",
        "CREATE TRIGGER audit_log_append_only BEFORE UPDATE OR DELETE ON audit_log"
        " FOR EACH ROW EXECUTE FUNCTION kov_audit_append_only()",
        "CREATE TRIGGER audit_log_no_truncate BEFORE TRUNCATE ON audit_log"
        " FOR EACH STATEMENT EXECUTE FUNCTION kov_audit_append_only()",
    };
    for (const QString& sql : s)
        if (!c.Exec(sql, error)) return false;
    for (const QString& sql : CommentStatements(false, kFleetSchemaVersion))
        if (!c.Exec(sql, error)) return false;
    return true;
}

std::vector<RelationDoc> WithFleetDocs(std::vector<RelationDoc> docs) {
    constexpr int v = kFleetSchemaVersion;
    constexpr const char* kUtc = "UTC (timestamptz; ISO 8601 text with Z on SQLite)";
    const std::vector<RelationDoc> fleet = {
        {"vehicles", false, nullptr, "The fleet's vehicles, by name.",
         {{"id", "generated key"}, {"name", "the vehicle's name; unique"}}, v},
        {"cards", false, nullptr, "Which vehicle a card belongs to (kovtool library vehicle).",
         {{"id", "generated key"},
          {"source_id", "the source the card's label makes (sources.id); unique"},
          {"label", "the card's volume label"},
          {"fs_uuid", "the card's file-system UUID where it was seen mounted, else NULL"},
          {"vehicle_id", "the vehicle (vehicles.id); records imported from the card get it"},
          {"changed_at", kUtc}}, v},
        {"event_reviews", false, nullptr,
         "Every change of an event's review status, oldest first (by id); the latest is events.review_status.",
         {{"id", "generated key; later changes have larger ids"},
          {"event_id", "the event (events.id)"},
          {"status", "new, reviewed, dismissed, needs_coaching or coached"},
          {"note", "the reviewer's note (may be empty)"},
          {"os_user", "the operating-system user who changed it"},
          {"host", "the machine it was changed on"},
          {"db_role", "the database role (PostgreSQL), else NULL"},
          {"at_utc", kUtc}}, v},
        {"audit_log", false, nullptr,
         "Who imported, played, exported or changed what, append-only: on PostgreSQL a trigger refuses UPDATE, "
         "DELETE and TRUNCATE unless the session set kov.audit_maintenance to on.",
         {{"id", "generated key"},
          {"at_utc", kUtc},
          {"os_user", "the operating-system user"},
          {"host", "the machine"},
          {"db_role", "the database role (PostgreSQL), else NULL"},
          {"action", "imported, played, exported_clip, exported_still, printed, exported_evidence, "
                     "changed_status or changed_vehicle"},
          {"sha256", "the record's SHA-256, else NULL"},
          {"from_picture", "first picture of the range, else NULL"},
          {"to_picture", "last picture of the range, else NULL"},
          {"detail", "what else there is to say: the file written, the status set, the vehicle"},
          {"program_version", "the version of the program that wrote the row"}}, v},
    };
    docs.insert(docs.end(), fleet.begin(), fleet.end());
    return docs;
}

}  // namespace kov::library
