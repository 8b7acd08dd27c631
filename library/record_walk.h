#pragma once
// One look at a record for the catalogue: its hash, the damage walk, its route a point a second
// and its driving events.
#include <string>

#include "library/library.h"

namespace kov::library {

// The kind a recorder's file name says: "continuous" (CONT_...), "sensor" (EVTs_...),
// "manual" (EVTp_...), else "other".
std::string KindOfName(const std::string& file_name);

// Great-circle distance in metres.
double HaversineMeters(double lat1, double lon1, double lat2, double lon2);

// False with a reason when the file cannot be read or holds no record. With `known_sha256`
// the file is not hashed again.
bool WalkRecord(const std::string& path, RecordFacts* out, std::string* error,
                const std::string* known_sha256 = nullptr);

}  // namespace kov::library
