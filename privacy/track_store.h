#pragma once
// The reviewed tracks of a record, kept in the user's data folder under the SHA-256 of the
// record's bytes (never beside the record: the card stays as the recorder wrote it), so that
// a copy of the record finds them too and the export reuses them.
#include <string>

#include "privacy/tracks.h"

namespace kov::privacy {

// <data folder>/privacy/<sha256>.json for the record; empty with `error` when the record
// cannot be read or there is no data folder.
std::string stored_tracks_path(const std::string& record, std::string* error);

// Reads the record's reviewed tracks. False with `error` when they exist but cannot be read;
// true with *found false when there are none.
bool load_stored_tracks(const std::string& record, TrackSet* out, bool* found,
                        std::string* error);
bool save_stored_tracks(const std::string& record, const TrackSet& set, std::string* error);

}  // namespace kov::privacy
