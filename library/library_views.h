#pragma once
// The views an analyst reads the catalogue through, without knowing the program: one row per
// record, per event, per trip (the default gap, worked out in SQL) and per second of route,
// times in UTC beside the recorder's clock.
#include <QStringList>

#include "library/sql_connection.h"

namespace kov::library {

// The CREATE statements of every view, in the dialect.
QStringList ViewStatements(Dialect d);
// With PostGIS: kov_records and kov_route made again with their geometry (route, geom) last.
QStringList PostgisViewStatements();
// The CREATE statement of kov_trips alone.
QString TripsView(Dialect d);
// SQLite: the table of each record's link to the one before it in its source (the gap between
// them, the stretch between their fixes), filled, and the triggers that keep it on every change
// of records; kov_trips reads it there instead of working the neighbours out.
QStringList TripLinkStatements();

}  // namespace kov::library
