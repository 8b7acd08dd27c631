#pragma once
// The fleet's part of the catalogue: vehicles and the cards that belong to them, each event's
// review status with a row per change, and the append-only audit log.
#include <QStringList>

#include <vector>

#include "library/library_schema_doc.h"
#include "library/sql_connection.h"

namespace kov::library {

// The statements of the schema step that adds them (before the placeholders are spelt out).
QStringList FleetSchemaStatements(Dialect d);
// What the step runs after them: on the server the audit log's guard and the comments.
bool FleetSchemaFill(SqlConnection& c, QString* error);

}  // namespace kov::library
