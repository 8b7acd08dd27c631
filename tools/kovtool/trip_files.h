#pragma once
// Shared by the export commands: reading the records named on the command line, the event
// options, JSON strings, the progress bar on stderr and Ctrl-C.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <cstdio>
#include <memory>
#include <string>
#include <algorithm>
#include <vector>

#include "engine/file_io.h"
#ifdef KOV_WITH_GUI
#include "library/library_bookmarks.h"
#include "tools/kovtool/gui/qt_app.h"
#endif
#include "trip/bookmarks.h"
#include "trip/driving_events.h"
#include "trip/record_order.h"
#include "trip/recorder_clock.h"
#include "trip/trip_reader.h"
#include "tools/kovtool/json.h"

namespace kovtool {

// Reads every file (one walk each); false after printing the unusable file's reason.
inline bool read_trips(const std::vector<std::string>& files, std::vector<kov::TripRecord>* out,
                       const std::atomic<bool>* stop = nullptr) {
    for (const std::string& path : files) {
        kov::FileIO file;
        if (!open_record(path, file)) return false;
        out->push_back(kov::read_trip(file, stop));
        out->back().path = path;
    }
    return true;
}

// "a, b, c"
inline std::string joined_names(const std::vector<std::string>& files) {
    std::string s;
    for (const std::string& f : files) s += (s.empty() ? "" : ", ") + f;
    return s;
}

inline const char* kOrderHelp =
    "  --keep-order        the records in the order given (default: in the order they were\n"
    "                      recorded, by their start in UTC: the recorder's clock corrected\n"
    "                      by GPS time, else by the time zone)\n";

// Takes --keep-order out of args; true when it was there.
inline bool take_keep_order(std::vector<std::string>* args) {
    const auto end = std::remove(args->begin(), args->end(), std::string("--keep-order"));
    const bool found = end != args->end();
    args->erase(end, args->end());
    return found;
}

// Puts the files (and their trips, read when not given) in the order they were recorded, and
// says so on stderr when that changed the order given. False after printing an unusable file.
inline bool order_records(std::vector<std::string>* files, std::vector<kov::TripRecord>* trips,
                          const std::string& zone_name) {
    std::vector<kov::TripRecord> read;
    if (!trips) trips = &read;
    if (trips->empty() && !read_trips(*files, trips)) return false;
    const std::vector<size_t> order = kov::order_by_utc_start(*trips, kov::recorder_clocks(*trips, zone_name));
    bool moved = false;
    std::vector<std::string> ordered_files;
    std::vector<kov::TripRecord> ordered_trips;
    for (size_t k = 0; k < order.size(); ++k) {
        moved = moved || order[k] != k;
        ordered_files.push_back((*files)[order[k]]);
        ordered_trips.push_back(std::move((*trips)[order[k]]));
    }
    *files = std::move(ordered_files);
    *trips = std::move(ordered_trips);
    if (moved)
        std::fprintf(stderr, "kovtool: the records in the order they were recorded: %s "
                             "(--keep-order keeps the order given)\n", joined_names(*files).c_str());
    return true;
}

// The bookmarks the user keeps for each file (one list per file, by content). A file whose
// bookmarks cannot be read is named on stderr and goes without them.
// Where the user keeps bookmarks: the library when one is in use (kovtool built with Qt), else
// the data folder's files. A library that cannot be opened is named on stderr.
inline std::unique_ptr<kov::IBookmarkStore> user_bookmark_store() {
#ifdef KOV_WITH_GUI
    std::string warning;
    std::unique_ptr<kov::IBookmarkStore> store = kov::library::OpenUserBookmarkStore(&warning);
    if (!warning.empty()) std::fprintf(stderr, "kovtool: %s\n", warning.c_str());
    return store;
#else
    const char* library = std::getenv("KOV_LIBRARY");
    if (library && *library)
        std::fprintf(stderr, "kovtool: built without the library; bookmarks are read from the "
                             "data folder\n");
    return std::make_unique<kov::BookmarkStore>();
#endif
}

inline std::vector<std::vector<kov::Bookmark>> read_bookmarks(const std::vector<std::string>& files) {
#ifdef KOV_WITH_GUI
    const auto app = make_app<QCoreApplication>();  // Qt SQL's drivers need one (csv has none)
#endif
    const std::unique_ptr<kov::IBookmarkStore> holder = user_bookmark_store();
    const kov::IBookmarkStore& store = *holder;
    std::vector<std::vector<kov::Bookmark>> out;
    for (const std::string& path : files) {
        std::string error;
        out.push_back(kov::BookmarksOfRecord(store, path, &error));
        if (!error.empty()) std::fprintf(stderr, "kovtool: without bookmarks: %s\n", error.c_str());
    }
    return out;
}

// Names on stderr the bookmarks past each record's end, which the export leaves out.
inline void note_bookmarks_past_the_end(const std::vector<kov::TripRecord>& trips,
                                        const std::vector<std::vector<kov::Bookmark>>& bookmarks) {
    for (size_t i = 0; i < trips.size() && i < bookmarks.size(); ++i) {
        const std::string note = kov::BookmarksPastTheEndNote(bookmarks[i], trips[i].pictures.size());
        if (!note.empty()) std::fprintf(stderr, "kovtool: %s: %s\n", trips[i].path.c_str(), note.c_str());
    }
}

inline const char* kEventOptionsHelp =
    "  --threshold MG      deviation from an axis's running baseline, milli-g (default 300;\n"
    "                      environment KOV_EVENT_THRESHOLD_MG)\n"
    "  --min-duration MS   how long it must hold, ms (default 100; environment\n"
    "                      KOV_EVENT_MIN_MS)\n"
    "  --impact MG         a deviation this large is an impact however short (default 1500;\n"
    "                      environment KOV_EVENT_IMPACT_MG)\n";

// The value options every event-taking command accepts.
inline const std::vector<std::string> kEventOptionNames = {"--threshold", "--min-duration",
                                                           "--impact"};

// The event settings: defaults, then the environment, then --threshold / --min-duration /
// --impact.
// Returns an error message, empty on success.
inline std::string event_settings(const std::vector<std::pair<std::string, std::string>>& options,
                                  kov::EventSettings* out) {
    std::string env_error;
    *out = kov::event_settings_from_environment(&env_error);
    if (!env_error.empty()) return env_error;
    for (const auto& [name, value] : options) {
        if (name == "--threshold" && !kov::parse_event_threshold(value, &out->threshold_mg))
            return "--threshold: '" + value + "' is not 1 to 4096 milli-g";
        if (name == "--min-duration" && !kov::parse_event_min_duration(value, &out->min_duration_ms))
            return "--min-duration: '" + value + "' is not 0 to 60000 ms";
        if (name == "--impact" && !kov::parse_event_impact(value, &out->impact_mg))
            return "--impact: '" + value + "' is not 1 to 4096 milli-g";
    }
    return {};
}

inline const char* kTimeZoneHelp =
    "  --tz ZONE           the time zone (IANA name, e.g. Europe/Berlin) of records without GPS\n"
    "                      time (default: the system's)\n";

// The zone for records without GPS time: --tz (made the process's zone) or the system's.
// Returns an error message, empty on success.
inline std::string apply_time_zone(const std::vector<std::pair<std::string, std::string>>& options,
                                   std::string* zone_name) {
    *zone_name = kov::system_zone_name();
    for (const auto& [name, value] : options) {
        if (name != "--tz") continue;
        if (const std::string why = kov::check_zone_name(value); !why.empty()) return "--tz: " + why;
        setenv("TZ", value.c_str(), 1);
        tzset();
        *zone_name = value;
    }
    return {};
}

// Says on stderr which records' UTC times come from a time zone rather than GPS.
inline void note_zone_clocks(const std::vector<kov::TripRecord>& trips,
                             const std::vector<kov::RecorderClock>& clocks) {
    for (size_t i = 0; i < trips.size() && i < clocks.size(); ++i)
        if (clocks[i].source == kov::RecorderClock::Zone)
            std::fprintf(stderr, "kovtool: %s: no GPS time; UTC from the time zone %s (UTC%s)\n",
                         trips[i].path.c_str(), clocks[i].zone.c_str(),
                         kov::utc_offset_text(clocks[i].utc_offset_minutes).c_str());
}

// Set by Ctrl-C, SIGTERM or SIGHUP (the terminal closed) while an export runs.
inline std::atomic<bool>& interrupted() {
    static std::atomic<bool> flag{false};
    return flag;
}
inline void catch_interrupt() {
    interrupted() = false;
    struct sigaction sa {};
    sa.sa_handler = [](int) { interrupted().store(true); };
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}
// Exit status after Ctrl-C, as shells report it.
inline constexpr int kInterrupted = 130;

// A bar with percent and time left on stderr, redrawn at most ten times a second, shown only
// when stderr is a terminal and the run takes more than a second.
class ProgressBar {
public:
    explicit ProgressBar(bool enabled = isatty(STDERR_FILENO) == 1) : enabled_(enabled) {}
    ~ProgressBar() { finish(); }
    void update(int64_t done, int64_t total) {
        if (!enabled_ || total <= 0) return;
        const auto now = std::chrono::steady_clock::now();
        const double elapsed = std::chrono::duration<double>(now - start_).count();
        if (elapsed < 1.0 || (shown_ && now - last_ < std::chrono::milliseconds(100) && done < total))
            return;
        last_ = now;
        shown_ = true;
        const double f = double(done) / double(total);
        const int width = 40, filled = int(f * width);
        const double left = f > 0 ? elapsed * (1 - f) / f : 0;
        std::string bar(size_t(filled), '#');
        bar.append(size_t(width - filled), '-');
        std::fprintf(stderr, "\r[%s] %3d%%  %d:%02d left ", bar.c_str(), int(f * 100),
                     int(left) / 60, int(left) % 60);
        std::fflush(stderr);
    }
    void finish() {
        if (shown_) std::fprintf(stderr, "\n");
        shown_ = false;
    }

private:
    bool enabled_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now(), last_{};
};

}  // namespace kovtool
