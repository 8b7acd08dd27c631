#include <QDateTime>
#include <QFileInfo>

#include <cstdlib>
#include <QSqlError>
#include <QTimeZone>
#include <QSqlQuery>

#include "library/fleet.h"
#include "library/fleet_sql.h"
#include "library/sql_values.h"
#include "platform/content_hash.h"
#include "platform/version.h"

namespace kov::library {

using namespace sql;

QString UtcSql(const SqlConnection& c, QString sql) {
    const bool lite = c.dialect() == Dialect::Sqlite;
    return sql.replace(QLatin1String("%NOW%"), lite ? QLatin1String("strftime('%Y-%m-%dT%H:%M:%fZ', 'now')")
                                                    : QLatin1String("statement_timestamp()"))
        .replace(QLatin1String("%ROLE%"), lite ? QLatin1String("NULL") : QLatin1String("current_user"));
}

QString UtcText(const SqlConnection& c, const QString& column) {
    if (c.dialect() == Dialect::Sqlite) return column;
    return QStringLiteral("to_char(%1 AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')").arg(column);
}

namespace {

QVariant PictureOrNull(int64_t p) { return p < 0 ? NullInt() : Int(p); }
QVariant TextOrNull(const std::string& s) { return s.empty() ? QVariant(QMetaType::fromType<QString>()) : Text(s); }

}  // namespace

bool AppendAudit(SqlConnection& c, const Actor& who, const std::string& action, const std::string& sha256,
                 int64_t from_picture, int64_t to_picture, const std::string& detail, QString* error) {
    QSqlQuery q;
    return c.Exec(q, UtcSql(c, QStringLiteral(
                                   "INSERT INTO audit_log (at_utc, os_user, host, db_role, action, sha256,"
                                   " from_picture, to_picture, detail, program_version)"
                                   " VALUES (%NOW%, ?, ?, %ROLE%, ?, ?, ?, ?, ?, ?)")),
                  {Text(who.os_user), Text(who.host), Text(action), TextOrNull(sha256), PictureOrNull(from_picture),
                   PictureOrNull(to_picture), Text(detail), QString::fromLatin1(kProgramVersion)},
                  error);
}

bool Fleet::Audit(const Actor& who, const std::string& action, const std::string& sha256, int64_t from_picture,
                  int64_t to_picture, const std::string& detail, QString* error) {
    return AppendAudit(*c_, who, action, sha256, from_picture, to_picture, detail, error);
}

bool Fleet::AuditFiles(const Actor& who, const std::string& action, const std::vector<std::string>& files,
                       int64_t from_picture, int64_t to_picture, const std::string& detail, QString* error) {
    for (const std::string& f : files) {
        std::string why;
        const auto hash = Sha256OfFile(f, &why);
        if (!hash) {
            *error = QString::fromStdString(f + ": " + why);
            return false;
        }
        if (!AppendAudit(*c_, who, action, *hash, from_picture, to_picture, detail, error)) return false;
    }
    return true;
}

bool AuditInUserLibrary(const std::string& action, const std::string& sha256, int64_t from_picture,
                        int64_t to_picture, const std::string& detail, QString* error) {
    const char* env = std::getenv("KOV_LIBRARY");
    const bool named = env && *env;
    const QString location = named ? QString::fromLocal8Bit(env) : DefaultLocation();
    if (!named && (location.isEmpty() || !QFileInfo::exists(location))) return true;
    const auto fleet = Fleet::Open(location, Access::ReadWrite, error);
    return fleet && fleet->Audit(CurrentActor(), action, sha256, from_picture, to_picture, detail, error);
}

bool Fleet::AuditLines(const AuditQuery& query, std::vector<AuditRow>* out, QString* error) {
    QString sql = QStringLiteral("SELECT id, %1, os_user, host, db_role, action, sha256, from_picture, to_picture,"
                                 " detail, program_version FROM audit_log WHERE 1 = 1")
                      .arg(UtcText(*c_, QStringLiteral("at_utc")));
    QVariantList values;
    if (!query.sha256.empty()) {
        sql += QStringLiteral(" AND sha256 = ?");
        values << Text(query.sha256);
    }
    if (!query.os_user.empty()) {
        sql += QStringLiteral(" AND os_user = ?");
        values << Text(query.os_user);
    }
    // ISO text compares as time on SQLite; the server reads it as a timestamptz.
    auto bound = [](int64_t ms) {
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
    };
    if (query.from_utc_ms != kNoTime) {
        sql += QStringLiteral(" AND at_utc >= ?");
        values << bound(query.from_utc_ms);
    }
    if (query.to_utc_ms != kNoTime) {
        sql += QStringLiteral(" AND at_utc <= ?");
        values << bound(query.to_utc_ms);
    }
    sql += QStringLiteral(" ORDER BY id");
    QSqlQuery q(c_->db());
    if (!q.prepare(sql)) return c_->Fail(q.lastError(), error);
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec()) return c_->Fail(q.lastError(), error);
    out->clear();
    while (q.next()) {
        AuditRow r;
        r.id = q.value(0).toLongLong();
        r.at_utc = Str(q.value(1));
        r.os_user = Str(q.value(2));
        r.host = Str(q.value(3));
        r.db_role = Str(q.value(4));
        r.action = Str(q.value(5));
        r.sha256 = Str(q.value(6));
        r.from_picture = q.value(7).isNull() ? -1 : q.value(7).toLongLong();
        r.to_picture = q.value(8).isNull() ? -1 : q.value(8).toLongLong();
        r.detail = Str(q.value(9));
        r.program_version = Str(q.value(10));
        out->push_back(std::move(r));
    }
    return true;
}

}  // namespace kov::library
