// The desks' roles on a PostgreSQL catalogue and the honest refusal of what a role may not do.
#include <QSqlQuery>
#include <QStringList>

#include "library/fleet.h"
#include "library/sql_connection.h"
#include "library/sql_values.h"

namespace kov::library {

using namespace sql;

namespace {

// The privileges each desk's work needs, on the table or some of its columns (the first that
// is missing refuses it).
struct Need {
    const char* desk;
    std::vector<std::pair<const char*, const char*>> privileges;  // table, privilege
};

const std::vector<Need>& Needs() {
    static const std::vector<Need> needs = {
        {desk::kImport, {{"records", "INSERT"}, {"route_points", "INSERT"}, {"events", "INSERT"},
                         {"sources", "INSERT"}, {"audit_log", "INSERT"}}},
        {desk::kReview, {{"events", "UPDATE"}, {"event_reviews", "INSERT"}, {"audit_log", "INSERT"}}},
        {desk::kAssignVehicle, {{"cards", "INSERT"}, {"cards", "UPDATE"}, {"vehicles", "INSERT"}, {"audit_log", "INSERT"}}},
        {desk::kAudit, {{"audit_log", "INSERT"}}},
    };
    return needs;
}

}  // namespace

bool Fleet::InitRoles(std::vector<std::string>* made, QString* error) {
    SqlConnection& c = *c_;
    if (c.dialect() != Dialect::Postgres) {
        *error = c.describe() + QStringLiteral(": roles are the server's; an SQLite library has none");
        return false;
    }
    QStringList s;
    for (const char* role : kDeskRoles)
        s << QStringLiteral("DO $$ BEGIN CREATE ROLE %1 NOLOGIN; EXCEPTION WHEN duplicate_object THEN NULL; END $$")
                 .arg(QLatin1String(role));
    s << "GRANT kov_reader TO kov_reviewer" << "GRANT kov_reader TO kov_importer";
    QSqlQuery q;
    if (!c.Exec(q, QStringLiteral("SELECT quote_ident(current_schema())"), {}, error) || !q.next()) return false;
    const QString schema = q.value(0).toString();
    q = QSqlQuery();
    // The reader reads everything and notes what it watched; the tables' rows are otherwise
    // the reviewers' and importers' to write as their work needs.
    s << QStringLiteral("GRANT USAGE ON SCHEMA %1 TO kov_reader").arg(schema)
      << QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA %1 TO kov_reader").arg(schema)
      << "GRANT INSERT ON audit_log TO kov_reader"
      << "GRANT USAGE ON SEQUENCE audit_log_id_seq TO kov_reader"
      << "GRANT UPDATE (review_status) ON events TO kov_reviewer"
      << "GRANT INSERT ON event_reviews TO kov_reviewer"
      << "GRANT INSERT, UPDATE, DELETE ON bookmarks TO kov_reviewer"
      << "GRANT USAGE ON SEQUENCE event_reviews_id_seq, bookmarks_id_seq TO kov_reviewer"
      << "GRANT INSERT ON sources, records, route_points, events, vehicles, cards TO kov_importer"
      << "GRANT UPDATE ON records, cards TO kov_importer"
      << "GRANT USAGE ON SEQUENCE sources_id_seq, records_id_seq, route_points_id_seq, events_id_seq,"
         " vehicles_id_seq, cards_id_seq TO kov_importer"
      // Nobody changes the log's rows: what an earlier grant gave is taken back.
      << "REVOKE UPDATE, DELETE, TRUNCATE ON audit_log FROM kov_reader, kov_reviewer, kov_importer";
    // Two owners making the roles at once: one at a time.
    if (!c.Begin(error)) return false;
    if (!c.Exec(q, QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {qlonglong(0x4b4f5652)}, error)) {
        c.Rollback();
        return false;
    }
    for (const QString& sql : s)
        if (!c.Exec(sql, error)) {
            c.Rollback();
            return false;
        }
    if (!c.Commit(error)) return false;
    made->assign(std::begin(kDeskRoles), std::end(kDeskRoles));
    return true;
}

bool Fleet::MayDo(const std::string& what, QString* error) {
    SqlConnection& c = *c_;
    if (c.dialect() != Dialect::Postgres) return true;
    for (const Need& n : Needs()) {
        if (what != n.desk) continue;
        for (const auto& [table, privilege] : n.privileges) {
            QSqlQuery q;
            if (!c.Exec(q, QStringLiteral("SELECT has_any_column_privilege(?, ?)"),
                        {QString::fromLatin1(table), QString::fromLatin1(privilege)}, error) ||
                !q.next())
                return false;
            if (q.value(0).toBool()) continue;
            // Named by the desk's role it has (the login role when it has none of them).
            QString role;
            if (!c.Exec(q, QStringLiteral("SELECT rolname FROM pg_roles"
                                          " WHERE rolname IN ('kov_reader', 'kov_reviewer', 'kov_importer')"
                                          " AND pg_has_role(current_user, oid, 'MEMBER')"
                                          " ORDER BY rolname = 'kov_reader', rolname LIMIT 1"),
                        {}, error))
                return false;
            if (q.next()) {
                role = q.value(0).toString();
            } else {
                if (!c.Exec(q, QStringLiteral("SELECT current_user"), {}, error) || !q.next()) return false;
                role = q.value(0).toString();
            }
            *error = QStringLiteral("this desk may not %1: role %2").arg(QString::fromLatin1(what.c_str()), role);
            return false;
        }
        return true;
    }
    return true;
}

}  // namespace kov::library
