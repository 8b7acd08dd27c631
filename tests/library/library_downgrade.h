#pragma once
// A catalogue made as an earlier program left it: what the later versions added taken out
// again, so that opening it runs the upgrade.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include <string>
#include <vector>

#include "library/library_schema.h"
#include "library/sql_connection.h"

namespace kov::test {

inline void downgrade_catalogue(const std::string& location, int version) {
    // What version N + 1 added, undone; index N.
    const std::vector<std::vector<std::string>> undo = {
        {}, {}, {},
        {"DROP INDEX records_by_source_start_id",
         "CREATE INDEX records_by_source_start ON records (source_id, start_ms)"},
        {"ALTER TABLE records DROP COLUMN path_bytes", "ALTER TABLE records DROP COLUMN archive_path_bytes"},
        {"ALTER TABLE records DROP COLUMN utc_offset_min", "ALTER TABLE records DROP COLUMN clock_drift_s",
         "ALTER TABLE records DROP COLUMN clock_source", "ALTER TABLE records DROP COLUMN clock_zone",
         "ALTER TABLE records DROP COLUMN utc_shift_ms", "ALTER TABLE records DROP COLUMN start_utc",
         "ALTER TABLE records DROP COLUMN end_utc"},
        {"DROP INDEX events_by_kind", "ALTER TABLE events DROP COLUMN kind",
         "ALTER TABLE events DROP COLUMN duration_ms", "ALTER TABLE events DROP COLUMN peak_picture_index",
         "ALTER TABLE events DROP COLUMN peak_reading_mg"},
        {"DROP VIEW IF EXISTS kov_trips", "DROP VIEW IF EXISTS kov_route", "DROP VIEW IF EXISTS kov_events",
         "DROP VIEW IF EXISTS kov_records"},
        {"DELETE FROM kov_library WHERE key = 'spatial'"},
        {"DROP TABLE audit_log", "DROP TABLE event_reviews", "DROP INDEX events_by_status",
         "ALTER TABLE events DROP COLUMN review_status", "DROP INDEX records_by_vehicle",
         "ALTER TABLE records DROP COLUMN vehicle_id", "DROP TABLE cards", "DROP TABLE vehicles"},
        {},  // SQLite's trip links: below
    };
    // Version 10 on SQLite (its view before it read the links goes too; the upgrade makes the view).
    const std::vector<std::string> trip_links = {
        "DROP VIEW kov_trips", "DROP TRIGGER trip_links_insert", "DROP TRIGGER trip_links_delete",
        "DROP TRIGGER trip_links_update", "DROP TABLE trip_links"};
    // Version 8 with PostGIS.
    const std::vector<std::string> postgis = {
        "DROP VIEW kov_trips", "DROP VIEW kov_route", "DROP VIEW kov_events", "DROP VIEW kov_records",
        "DROP INDEX route_points_geography", "ALTER TABLE route_points DROP COLUMN geom",
        "ALTER TABLE records DROP COLUMN route"};
    // Version 7's types on the server.
    const std::vector<std::string> server_types = {
        "ALTER TABLE records ALTER COLUMN has_gps TYPE INTEGER USING CASE WHEN has_gps THEN 1 ELSE 0 END",
        "ALTER TABLE records ALTER COLUMN cut_at_end TYPE INTEGER USING CASE WHEN cut_at_end THEN 1 ELSE 0 END",
        "ALTER TABLE records ALTER COLUMN imported_at TYPE TEXT",
        "ALTER TABLE bookmarks ALTER COLUMN created_at TYPE TEXT"};
    ASSERT_EQ(undo.size(), size_t(library::kSchemaVersion) + 1) << "a version without its undo here";
    library::SqlConnection c;
    QString error;
    ASSERT_TRUE(c.Open(QString::fromStdString(location), &error)) << error.toStdString();
    for (int v = library::kSchemaVersion; v > version; --v) {
        std::vector<std::string> steps = undo[size_t(v)];
        if (v == 8 && c.dialect() == library::Dialect::Postgres) {
            QSqlQuery q;
            ASSERT_TRUE(c.Exec(q, QStringLiteral("SELECT value FROM kov_library WHERE key = 'spatial'"), {}, &error));
            if (q.next() && q.value(0).toString() == QLatin1String("postgis"))
                steps.insert(steps.end(), postgis.begin(), postgis.end());
        }
        if (v == 10 && c.dialect() == library::Dialect::Sqlite)
            steps.insert(steps.end(), trip_links.begin(), trip_links.end());
        if (v == 9 && c.dialect() == library::Dialect::Postgres)
            steps.push_back("DROP FUNCTION kov_audit_append_only()");
        if (v == 7 && c.dialect() == library::Dialect::Postgres)
            steps.insert(steps.end(), server_types.begin(), server_types.end());
        for (const std::string& sql : steps)
            ASSERT_TRUE(c.Exec(QString::fromStdString(sql), &error)) << sql << ": " << error.toStdString();
    }
    ASSERT_TRUE(c.Exec(QStringLiteral("UPDATE kov_library SET value = '%1' WHERE key = 'schema_version'").arg(version),
                       &error));
}

}  // namespace kov::test
