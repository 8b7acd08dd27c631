#pragma once
// Tracks as JSON, the form `kovtool detect` prints and `kovtool clip --boxes` reads:
// {"record": PATH, "tracks": [{"id": N, "kind": "face"|"plate"|"manual", "follow": BOOL,
//  "boxes": [{"picture": N, "x": N, "y": N, "w": N, "h": N}, ...]}, ...]}
// The store adds "removed" (tracks in the same form) to keep false tracks out.
#include <cstdint>
#include <string>

#include "privacy/tracks.h"

namespace kov::privacy {

// `finders`, when given, says what found them ("finders": "faces: ...; plates: ..."; readers
// ignore it).
std::string tracks_to_json(const TrackSet& set, const std::string& finders = {});

// Reads the text; false with `error` saying where and what is wrong (not JSON, a missing or
// mistyped field, a repeated id or picture, an empty box).
bool tracks_from_json(const std::string& text, TrackSet* out, std::string* error);

// Fits the tracks to a record: every box clipped to the width x height picture. False with
// `error` naming the track and the box for a box wholly outside it or a picture at or past
// `pictures`.
bool fit_tracks(TrackSet* set, int width, int height, int64_t pictures, std::string* error);

// Reads and checks a file; the error names the file.
bool read_tracks_file(const std::string& path, TrackSet* out, std::string* error);
// Writes a file through a temporary name beside it, renamed when complete.
bool write_tracks_file(const std::string& path, const TrackSet& set, std::string* error);

}  // namespace kov::privacy
