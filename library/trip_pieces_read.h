#pragma once
// The rows a trip list reads, straight from the database's own client library (through the
// handle Qt's driver lends): over a hundred thousand records Qt's value-by-value QVariants cost
// several times the query itself.
#include <QSqlDatabase>

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "library/library.h"
#include "library/sql_connection.h"

namespace kov::library {

using SqlValue = std::variant<int64_t, std::string>;

// `sql` selects id, source_id, path, start_ms, end_ms, distance_m, top_speed_kmh, events,
// first_lat, first_lon, last_lat, last_lon, min_lat, min_lon, max_lat, max_lon, with a `?` for
// each of `values` (bound, never spliced). False with `error` when the driver lends no handle
// or the database refuses.
bool ReadTripPieces(const QSqlDatabase& db, Dialect dialect, const std::string& sql,
                    const std::vector<SqlValue>& values,
                    const std::map<int64_t, std::string>& labels, std::vector<TripPiece>* out,
                    std::string* error);

}  // namespace kov::library
