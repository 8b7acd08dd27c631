#pragma once
// What kovtool did with records, noted in the user's library's audit log when a library is in
// use (KOV_LIBRARY, or the data folder's library.sqlite).
#include <cstdint>
#include <string>
#include <vector>

namespace kovtool {

// A line per record; a failure is said on stderr (what was written stays written).
void audit_use(const char* action, const std::vector<std::string>& records, int64_t from_picture,
               int64_t to_picture, const std::string& detail);

}  // namespace kovtool
