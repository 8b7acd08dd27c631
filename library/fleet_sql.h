#pragma once
// What the fleet's statements share: the time now in UTC as each backend keeps it, the role,
// and the audit log's append.
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <string>

#include "library/fleet.h"
#include "library/sql_connection.h"

namespace kov::library {

// `sql` with %NOW% spelt as the database's own time now in UTC (on SQLite ISO 8601 text with
// milliseconds and Z, which sorts as time), and %ROLE% as the database role (NULL on SQLite).
QString UtcSql(const SqlConnection& c, QString sql);
// A UTC column as "YYYY-MM-DDThh:mm:ss.mmmZ" text on both backends.
QString UtcText(const SqlConnection& c, const QString& column);

bool AppendAudit(SqlConnection& c, const Actor& who, const std::string& action, const std::string& sha256,
                 int64_t from_picture, int64_t to_picture, const std::string& detail, QString* error);

// PostgreSQL: tells the desks watching (Fleet::WatchChanges) that `what` changed, as the
// transaction commits; nothing on SQLite.
bool NotifyChange(SqlConnection& c, const std::string& what, QString* error);

}  // namespace kov::library
