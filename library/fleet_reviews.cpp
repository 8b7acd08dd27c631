// The event review queue: each event's current status beside it, every change in event_reviews.
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <chrono>
#include <random>
#include <thread>

#include "library/fleet.h"
#include "library/fleet_sql.h"
#include "library/sql_values.h"

namespace kov::library {

using namespace sql;

bool Fleet::Events(const EventQuery& query, std::vector<FleetEvent>* out, QString* error) {
    QString sql = QStringLiteral(
        "SELECT e.id, r.path, r.archive_path, e.t, e.picture_index, e.axis, e.peak_mg,"
        " r.path_bytes, r.archive_path_bytes, r.utc_shift_ms, e.kind, e.duration_ms,"
        " e.peak_picture_index, e.peak_reading_mg, r.sha256, v.name, e.review_status, r.pictures, r.seconds,"
        " r.id, s.label, r.start_ms"
        // Driven from the events (SQLite's CROSS JOIN keeps that order): the newest page is then
        // a walk down their time index that stops at the limit, not a sort of every event.
        " FROM events e CROSS JOIN records r LEFT JOIN vehicles v ON v.id = r.vehicle_id"
        " LEFT JOIN sources s ON s.id = r.source_id"
        " WHERE r.id = e.record_id AND e.t IS NOT NULL");
    QVariantList values;
    auto side = [&](LocalMs bound, bool utc, const char* op) {
        if (bound == kNoTime) return;
        sql += utc ? QStringLiteral(" AND e.t - r.utc_shift_ms %1 ?").arg(QLatin1String(op))
                   : QStringLiteral(" AND e.t %1 ?").arg(QLatin1String(op));
        values << Int(bound);
    };
    side(query.range.from, query.range.from_utc, ">=");
    side(query.range.to, query.range.to_utc, "<=");
    auto equal = [&](const char* column, const std::string& v) {
        if (v.empty()) return;
        sql += QStringLiteral(" AND %1 = ?").arg(QLatin1String(column));
        values << Text(v);
    };
    equal("e.review_status", query.status);
    equal("e.axis", query.axis);
    equal("e.kind", query.kind);
    if (!query.vehicle.empty()) {
        sql += QStringLiteral(" AND r.vehicle_id = (SELECT id FROM vehicles WHERE name = ?)");
        values << Text(query.vehicle);
    }
    // Within one time, events keep their ids' order (each record's are inserted in picture order).
    sql += query.newest_first ? QStringLiteral(" ORDER BY e.t DESC, e.id DESC")
                              : QStringLiteral(" ORDER BY e.t, r.id, e.picture_index");
    if (query.limit > 0) sql += QStringLiteral(" LIMIT %1").arg(query.limit);
    QSqlQuery q(c_->db());
    q.setForwardOnly(true);
    if (!q.prepare(sql)) return c_->Fail(q.lastError(), error);
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec()) return c_->Fail(q.lastError(), error);
    out->clear();
    while (q.next()) {
        FleetEvent f;
        f.id = q.value(0).toLongLong();
        EventHit& h = f.hit;
        h.path = OpenPathOf(q.value(1), q.value(7), q.value(2), q.value(8));
        h.event.time = q.value(3).toLongLong();
        h.event.picture_index = q.value(4).toLongLong();
        h.event.axis = Str(q.value(5));
        h.event.peak_mg = q.value(6).toInt();
        h.utc_shift_ms = q.value(9).toLongLong();
        h.event.kind = Str(q.value(10));
        h.event.duration_ms = q.value(11).isNull() ? -1 : q.value(11).toLongLong();
        h.event.peak_picture_index = q.value(12).isNull() ? -1 : q.value(12).toLongLong();
        if (!q.value(13).isNull()) h.event.peak_reading_mg = q.value(13).toInt();
        f.sha256 = Str(q.value(14));
        f.vehicle = Str(q.value(15));
        f.status = Str(q.value(16));
        f.record_pictures = q.value(17).toLongLong();
        f.record_seconds = q.value(18).toLongLong();
        f.record_id = q.value(19).toLongLong();
        f.source = Str(q.value(20));
        f.record_start = q.value(21).isNull() ? kNoTime : q.value(21).toLongLong();
        out->push_back(std::move(f));
    }
    return true;
}

bool Fleet::Review(int64_t event_id, const std::string& status, const std::string& note, const Actor& who,
                   ReviewRow* out, QString* error) {
    if (!IsReviewStatus(status)) {
        *error = QStringLiteral("'%1' is not a review status").arg(QString::fromStdString(status));
        return false;
    }
    std::mt19937 rng(std::random_device{}());
    for (int attempt = 0;; ++attempt) {
        if (ReviewOnce(event_id, status, note, who, out, error)) return true;
        if (!c_->last_error_transient() || attempt >= 30) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(5, 20 + 10 * attempt)(rng)));
    }
}

bool Fleet::ReviewOnce(int64_t event_id, const std::string& status, const std::string& note, const Actor& who,
                       ReviewRow* out, QString* error) {
    SqlConnection& c = *c_;
    if (!c.Begin(error)) return false;
    auto fail = [&] { c.Rollback(); return false; };
    QSqlQuery q;
    // The event's row first: on the server its lock orders two reviewers of one event, so that
    // the later change has the later history row and is the status left.
    if (!c.Exec(q, QStringLiteral("UPDATE events SET review_status = ? WHERE id = ?"), {Text(status), Int(event_id)},
                error))
        return fail();
    if (q.numRowsAffected() != 1) {
        c.Rollback();
        *error = c.describe() + QStringLiteral(": no event %1").arg(event_id);
        return false;
    }
    if (!c.Exec(q, UtcSql(c, QStringLiteral("INSERT INTO event_reviews (event_id, status, note, os_user, host, db_role,"
                                            " at_utc) VALUES (?, ?, ?, ?, ?, %ROLE%, %NOW%) RETURNING id, %1, db_role")
                                 .arg(UtcText(c, QStringLiteral("at_utc")))),
                {Int(event_id), Text(status), Text(note), Text(who.os_user), Text(who.host)}, error) ||
        !q.next())
        return fail();
    *out = {q.value(0).toLongLong(), event_id, status, note, who.os_user, who.host, Str(q.value(2)), Str(q.value(1))};
    QSqlQuery s;
    if (!c.Exec(s, QStringLiteral("SELECT r.sha256 FROM events e JOIN records r ON r.id = e.record_id WHERE e.id = ?"),
                {Int(event_id)}, error) ||
        !s.next())
        return fail();
    const std::string sha = Str(s.value(0));
    q = QSqlQuery();
    s = QSqlQuery();
    if (!AppendAudit(c, who, audit::kChangedStatus, sha, -1, -1,
                     "event " + std::to_string(event_id) + ": " + status + (note.empty() ? "" : " (" + note + ")"), error) ||
        !NotifyChange(c, "event " + std::to_string(event_id), error))
        return fail();
    return c.Commit(error) || fail();
}

bool Fleet::ReviewStamp(std::string* stamp, QString* error) {
    QSqlQuery q;
    if (!c_->Exec(q, QStringLiteral("SELECT (SELECT COALESCE(MAX(id), 0) FROM event_reviews),"
                                    " (SELECT COALESCE(MAX(id), 0) FROM events)"),
                  {}, error) ||
        !q.next())
        return false;
    *stamp = Str(q.value(0)) + "/" + Str(q.value(1));
    return true;
}

bool Fleet::WatchChanges(QObject* context, std::function<void()> changed, QString* error) {
    if (c_->dialect() != Dialect::Postgres) {
        *error = c_->describe() + QStringLiteral(": no notices on SQLite");
        return false;
    }
    // A channel is the database's: the notices name their catalogue's schema.
    QSqlQuery q;
    if (!c_->Exec(q, QStringLiteral("SELECT current_schema()"), {}, error) || !q.next()) return false;
    const QString mine = q.value(0).toString() + u' ';
    QSqlDriver* driver = c_->db().driver();
    if (!driver->subscribedToNotifications().contains(QLatin1String(kChangesChannel)) &&
        !driver->subscribeToNotification(QLatin1String(kChangesChannel)))
        return c_->Fail(driver->lastError(), error);
    // This connection's own changes are already shown where they were made.
    QObject::connect(driver, &QSqlDriver::notification, context,
                     [changed = std::move(changed), mine](const QString& name, QSqlDriver::NotificationSource source,
                                                          const QVariant& payload) {
                         if (name == QLatin1String(kChangesChannel) && source != QSqlDriver::SelfSource &&
                             payload.toString().startsWith(mine))
                             changed();
                     });
    return true;
}

bool NotifyChange(SqlConnection& c, const std::string& what, QString* error) {
    if (c.dialect() != Dialect::Postgres) return true;
    QSqlQuery q;
    return c.Exec(q, QStringLiteral("SELECT pg_notify(?, current_schema() || ' ' || ?)"),
                  {QString::fromLatin1(Fleet::kChangesChannel), Text(what)}, error);
}

bool Fleet::History(int64_t event_id, std::vector<ReviewRow>* out, QString* error) {
    QSqlQuery q;
    if (!c_->Exec(q, QStringLiteral("SELECT id, status, note, os_user, host, db_role, %1 FROM event_reviews"
                                    " WHERE event_id = ? ORDER BY id")
                         .arg(UtcText(*c_, QStringLiteral("at_utc"))),
                  {Int(event_id)}, error))
        return false;
    out->clear();
    while (q.next())
        out->push_back({q.value(0).toLongLong(), event_id, Str(q.value(1)), Str(q.value(2)), Str(q.value(3)),
                        Str(q.value(4)), Str(q.value(5)), Str(q.value(6))});
    return true;
}

}  // namespace kov::library
