#include "privacy/track_store.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/content_hash.h"
#include "privacy/tracks_json.h"

namespace kov::privacy {

namespace fs = std::filesystem;

namespace {

// Hashing a long record takes a while: the digest is kept while path, size and time match.
struct Known {
    uintmax_t size;
    fs::file_time_type time;
    std::string hash;
};

std::string hash_of(const std::string& record, std::string* error) {
    static std::mutex m;
    static std::map<std::string, Known> known;
    std::error_code ec;
    const uintmax_t size = fs::file_size(record, ec);
    const fs::file_time_type time = fs::last_write_time(record, ec);
    if (ec) {
        *error = record + ": cannot read: " + ec.message();
        return {};
    }
    {
        // The lock covers only the map, not the hashing below, so one long record does not hold up
        // lookups of others. Two threads may hash the same record at once; both then store their
        // result.
        std::lock_guard lock(m);
        const auto it = known.find(record);
        if (it != known.end() && it->second.size == size && it->second.time == time)
            return it->second.hash;
    }
    std::string why;
    const auto hash = Sha256OfFile(record, &why);
    if (!hash) {
        *error = record + ": " + why;
        return {};
    }
    std::lock_guard lock(m);
    // Size and time were read before hashing, so a record that changes size or time meanwhile no
    // longer matches this entry and is hashed again on the next call.
    known[record] = Known{size, time, *hash};
    return *hash;
}

}  // namespace

std::string stored_tracks_path(const std::string& record, std::string* error) {
    const std::string hash = hash_of(record, error);
    if (hash.empty()) return {};
    const std::string dir = UserDataDir();
    if (dir.empty()) {
        *error = "no folder for the user's data (HOME, XDG_DATA_HOME and KOV_DATA_DIR are unset)";
        return {};
    }
    return dir + "/privacy/" + hash + ".json";
}

bool load_stored_tracks(const std::string& record, TrackSet* out, bool* found,
                        std::string* error) {
    *found = false;
    if (UserDataDir().empty()) return true;  // nowhere to have kept any
    const std::string path = stored_tracks_path(record, error);
    if (path.empty()) return false;
    std::error_code ec;
    if (!fs::exists(path, ec)) return true;
    if (!read_tracks_file(path, out, error)) return false;
    out->record = record;
    *found = true;
    return true;
}

bool save_stored_tracks(const std::string& record, const TrackSet& set, std::string* error) {
    const std::string path = stored_tracks_path(record, error);
    if (path.empty()) return false;
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (ec) {
        *error = fs::path(path).parent_path().string() + ": cannot make the folder: " + ec.message();
        return false;
    }
    // The caller's set is const, so the record path is put into a copy.
    TrackSet copy = set;
    copy.record = record;
    return write_tracks_file(path, copy, error);
}

}  // namespace kov::privacy
