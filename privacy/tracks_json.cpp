#include "privacy/tracks_json.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "trip/output_file.h"

namespace kov::privacy {

namespace {

// The library adds the quotes and escapes quotes, backslashes and control characters, so a record
// path cannot break the hand-built text.
std::string quoted(const std::string& text) { return nlohmann::json(text).dump(); }

// Only numbers, booleans and the fixed kind names go in here, so nothing needs escaping. The kind
// names must stay those read_track_list accepts, or saved files could not be read back.
void write_track(std::string& out, const Track& t) {
    out += "    {\"id\": " + std::to_string(t.id) + ", \"kind\": \"" + kind_name(t.kind) +
           "\", \"follow\": " + (t.follow ? "true" : "false") + ", \"boxes\": [";
    for (size_t i = 0; i < t.boxes.size(); ++i) {
        const TrackBox& b = t.boxes[i];
        // The separator goes before each box but the first, so no comma trails the last one, which
        // JSON forbids.
        out += i ? ",\n      " : "\n      ";
        out += "{\"picture\": " + std::to_string(b.picture) + ", \"x\": " + std::to_string(b.box.x) +
               ", \"y\": " + std::to_string(b.box.y) + ", \"w\": " + std::to_string(b.box.w) +
               ", \"h\": " + std::to_string(b.box.h) + "}";
    }
    out += t.boxes.empty() ? "]}" : "\n    ]}";
}

void write_tracks(std::string& out, const char* name, const std::vector<Track>& tracks) {
    out += std::string("  \"") + name + "\": [";
    for (size_t i = 0; i < tracks.size(); ++i) {
        out += i ? ",\n" : "\n";
        write_track(out, tracks[i]);
    }
    out += tracks.empty() ? "]" : "\n  ]";
}

using json = nlohmann::json;

// Fetches one required whole number. `where` names the enclosing object, so the message tells the
// user which track or box to look at.
bool integer(const json& o, const char* key, const std::string& where, int64_t* out,
             std::string* error) {
    const auto it = o.find(key);
    if (it == o.end()) {
        *error = where + ": \"" + key + "\" is missing";
        return false;
    }
    // A value such as 3.0 or "3" is refused too: the library holds these as a float and a string,
    // not as an integer.
    if (!it->is_number_integer()) {
        *error = where + ": \"" + key + "\" is not a whole number";
        return false;
    }
    *out = it->get<int64_t>();
    return true;
}

// Stops at the first bad entry. Tracks read before it are already in `out`, which does no harm
// because tracks_from_json passes the lists of a local set.
bool read_track_list(const json& list, const char* name, std::vector<Track>* out,
                     std::string* error) {
    if (!list.is_array()) {
        *error = std::string("\"") + name + "\" is not a list";
        return false;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        const json& o = list[i];
        // The position in the list names the entry until its id is read; after that the messages
        // use the id.
        std::string where = std::string(name) + "[" + std::to_string(i) + "]";
        if (!o.is_object()) {
            *error = where + ": not an object";
            return false;
        }
        Track t;
        int64_t id = 0;
        if (!integer(o, "id", where, &id, error)) return false;
        // Checked as 64 bits before narrowing to int. The upper limit also leaves next_id room to
        // add one without overflow.
        if (id < 0 || id > 1'000'000'000) {
            *error = where + ": \"id\" " + std::to_string(id) + " is out of range";
            return false;
        }
        t.id = int(id);
        where = "track " + std::to_string(t.id);
        const auto kind = o.find("kind");
        if (kind == o.end() || !kind->is_string()) {
            *error = where + ": \"kind\" is missing or not text";
            return false;
        }
        const std::string k = kind->get<std::string>();
        if (k == "face") t.kind = TrackKind::Face;
        else if (k == "plate") t.kind = TrackKind::Plate;
        else if (k == "manual") t.kind = TrackKind::Manual;
        else {
            *error = where + ": \"kind\" is \"" + k + "\", not face, plate or manual";
            return false;
        }
        const auto follow = o.find("follow");
        // Optional: without the key the track keeps the default, false, and is completed with
        // straight lines.
        if (follow != o.end()) {
            if (!follow->is_boolean()) {
                *error = where + ": \"follow\" is not true or false";
                return false;
            }
            t.follow = follow->get<bool>();
        }
        const auto boxes = o.find("boxes");
        if (boxes == o.end() || !boxes->is_array()) {
            *error = where + ": \"boxes\" is missing or not a list";
            return false;
        }
        for (size_t j = 0; j < boxes->size(); ++j) {
            const json& b = (*boxes)[j];
            const std::string bw = where + ", box " + std::to_string(j);
            if (!b.is_object()) {
                *error = bw + ": not an object";
                return false;
            }
            int64_t v[5];
            const char* keys[5] = {"picture", "x", "y", "w", "h"};
            for (int n = 0; n < 5; ++n)
                if (!integer(b, keys[n], bw, &v[n], error)) return false;
            // The values are narrowed to int for the box below, so anything that would not fit is
            // refused first. This also holds for the picture, although that is stored as 64 bits.
            for (int n = 0; n < 5; ++n)
                if (v[n] < INT32_MIN || v[n] > INT32_MAX) {
                    *error = bw + ": \"" + keys[n] + "\" is out of range";
                    return false;
                }
            if (v[0] < 0) {
                *error = bw + ": \"picture\" is negative";
                return false;
            }
            // A width or height of zero hides nothing, so it is reported as an error instead of
            // being dropped silently. Negative x and y pass here; check_tracks refuses them.
            if (v[3] <= 0 || v[4] <= 0) {
                *error = bw + " (picture " + std::to_string(v[0]) + "): the box is empty (w " +
                         std::to_string(v[3]) + ", h " + std::to_string(v[4]) + ")";
                return false;
            }
            t.boxes.push_back(TrackBox{v[0], Box{int(v[1]), int(v[2]), int(v[3]), int(v[4])}});
        }
        // The file may list boxes in any order. Sorting brings equal pictures side by side, so
        // comparing neighbours finds each repeat.
        t.sort();
        for (size_t j = 1; j < t.boxes.size(); ++j)
            if (t.boxes[j].picture == t.boxes[j - 1].picture) {
                *error = where + ": two boxes at picture " + std::to_string(t.boxes[j].picture);
                return false;
            }
        out->push_back(std::move(t));
    }
    return true;
}

}  // namespace

std::string tracks_to_json(const TrackSet& set, const std::string& finders) {
    std::string out = "{\n  \"record\": " + quoted(set.record) + ",\n";
    if (!finders.empty()) out += "  \"finders\": " + quoted(finders) + ",\n";
    write_tracks(out, "tracks", set.tracks);
    if (!set.removed.empty()) {
        out += ",\n";
        write_tracks(out, "removed", set.removed);
    }
    out += "\n}\n";
    return out;
}

// On failure `out` is left as it was and `error` holds the reason, without the path, which
// read_tracks_file adds.
bool tracks_from_json(const std::string& text, TrackSet* out, std::string* error) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        // The library's message carries the line and column.
        *error = std::string("not JSON: ") + e.what();
        return false;
    }
    if (!doc.is_object()) {
        *error = "not a JSON object with \"record\" and \"tracks\"";
        return false;
    }
    TrackSet set;
    const auto record = doc.find("record");
    // The record's path may be left out and is then empty, while "tracks" must be present even if
    // its list is empty.
    if (record != doc.end()) {
        if (!record->is_string()) {
            *error = "\"record\" is not text";
            return false;
        }
        set.record = record->get<std::string>();
    }
    const auto tracks = doc.find("tracks");
    if (tracks == doc.end()) {
        *error = "\"tracks\" is missing";
        return false;
    }
    if (!read_track_list(*tracks, "tracks", &set.tracks, error)) return false;
    if (const auto removed = doc.find("removed"); removed != doc.end())
        if (!read_track_list(*removed, "removed", &set.removed, error)) return false;
    // Ids must differ among the kept tracks because find returns the first match, so a second
    // track with the same id could not be reached. The removed list is not part of this check.
    std::set<int> ids;
    for (const Track& t : set.tracks)
        if (!ids.insert(t.id).second) {
            *error = "two tracks with id " + std::to_string(t.id);
            return false;
        }
    *out = std::move(set);
    return true;
}

bool fit_tracks(TrackSet* set, int width, int height, int64_t pictures, std::string* error) {
    for (Track& t : set->tracks)
        for (TrackBox& b : t.boxes) {
            const std::string where =
                "track " + std::to_string(t.id) + ", picture " + std::to_string(b.picture);
            if (b.picture >= pictures) {
                *error = where + ": the record has only " + std::to_string(pictures) +
                         " pictures (0 to " + std::to_string(pictures - 1) + ")";
                return false;
            }
            // A box reaching past the edge (a plate entering the picture, a margin) keeps the
            // part inside; only a box with nothing inside is a mistake.
            const Box x = b.box;
            const Box in = clipped(x, width, height);
            if (in.empty()) {
                *error = where + ": the box x " + std::to_string(x.x) + ", y " +
                         std::to_string(x.y) + ", w " + std::to_string(x.w) + ", h " +
                         std::to_string(x.h) + " lies wholly outside the " +
                         std::to_string(width) + "x" + std::to_string(height) + " picture";
                return false;
            }
            b.box = in;
        }
    return true;
}

bool read_tracks_file(const std::string& path, TrackSet* out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    // The whole file is held in memory before parsing. An empty file opens without trouble and is
    // then refused by the parser as not JSON.
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        *error = path + ": read error";
        return false;
    }
    std::string why;
    if (!tracks_from_json(text.str(), out, &why)) {
        *error = path + ": " + why;
        return false;
    }
    return true;
}

// The text goes to the temporary path first, and commit is reached only after all of it was
// written without error.
bool write_tracks_file(const std::string& path, const TrackSet& set, std::string* error) {
    OutputFile out;
    if (!out.create(path, error)) return false;
    {
        // The inner block closes the stream before commit, so the file is no longer open for
        // writing at that point.
        std::ofstream f(out.temp_path(), std::ios::binary | std::ios::trunc);
        f << tracks_to_json(set);
        // Pushes out what is still buffered, so that a failure such as a full disk shows in the
        // test below and not unnoticed when the stream closes.
        f.flush();
        if (!f) {
            *error = path + ": cannot write: " + std::strerror(errno);
            return false;
        }
    }
    return out.commit(error);
}

}  // namespace kov::privacy
