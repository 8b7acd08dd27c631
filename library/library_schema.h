#pragma once
// The catalogue's tables, the same on both backends, and the steps that bring an older
// catalogue up to this program's version.
#include <QString>

namespace kov::library {

class SqlConnection;

inline constexpr int kSchemaVersion = 10;
// The version whose step adds vehicles, event reviews and the audit log.
inline constexpr int kFleetSchemaVersion = 9;

// Reads the version of the catalogue behind `c` and brings it up to kSchemaVersion (an empty
// database becomes a catalogue). Refuses, changing nothing, a database that holds other
// tables but no catalogue, and a catalogue newer than this program.
bool PrepareSchema(SqlConnection& c, int* version, QString* error);

}  // namespace kov::library
