// kovtool scan FILE: the open scan and the chunk counts of one record file, as one JSON object.
#include <cstdio>
#include <string>

#include "engine/file_io.h"
#include "engine/record_format.h"
#include "engine/record_scan.h"
#include "tools/kovtool/command.h"
#include "tools/kovtool/output.h"
#include "tools/kovtool/json.h"
#include "tools/kovtool/trip_files.h"
#include "trip/recorder_clock.h"
#include "trip/trip_reader.h"

namespace kovtool {
namespace {

// Opens one record, reads it in several passes and prints the results as a single JSON object. The
// open scan supplies the first and last info positions and the times, a forward walk counts
// chunks, and the trip reader supplies the GPS times or first second from which the clock is
// worked out. The passes share one FileIO, so its read position carries over from one to the next.
// Nothing is printed to JSON until the walk has found a chunk or the file has proved empty.
int run(const std::vector<std::string>& args);

const Command kScan{
    "scan", "start, end and chunk counts of a record file (JSON)",
    "usage: kovtool scan [--tz ZONE] FILE\n"
    "\n"
    "Prints one JSON object for the record file FILE:\n"
    "  file_size, first_info_position, last_info_position (-1 when not found),\n"
    "  start_time, end_time (\"YYYY-MM-DD hh:mm:ss\" from the open scan, null when none),\n"
    "  start_time_packed, end_time_packed (packed date-times, 0 when none),\n"
    "  info_chunks, video_chunks, key_frames, audio_chunks (one forward walk),\n"
    "  has_gps (1 when an info chunk carries GPS text, else 0),\n"
    "  utc_offset_minutes, clock_drift_s: the recorder's clock against the GPS times of its\n"
    "  fixes (recording time - UTC = offset, a multiple of 15 minutes, + drift, seconds ahead);\n"
    "  null without GPS time,\n"
    "  time_zone, zone_utc_offset_minutes: without GPS time, the zone the exports take UTC\n"
    "  from (--tz ZONE, an IANA name, else the system's) and its offset at the start; null\n"
    "  with GPS time.\n"
    "Exit status: 0 success, 1 unusable file (also one that holds no chunk of a record),\n"
    "2 usage error.",
    run};
const Registrar kRegister(kScan);

int run(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> options;
    std::string err = split_args(args, {"--tz"}, &files, &options);
    if (!err.empty()) return usage_error(kScan, err);
    if (files.size() != 1) return usage_error(kScan, "expects one FILE");
    std::string zone;
    // With --tz this also changes the TZ of the whole process, so it has to run before the system
    // zone is consulted further down. Without --tz, zone receives the system zone's name.
    err = apply_time_zone(options, &zone);
    if (!err.empty()) return usage_error(kScan, err);

    kov::FileIO file;
    if (!open_record(files[0], file)) return kBadInput;
    const int64_t size = file.size();
    const kov::OpenScan scan = kov::open_scan(file);

    long long info = 0, video = 0, key = 0, audio = 0;
    // The open scan has used the same file object, so the walk is put back to byte 0; otherwise
    // chunks before the current position would go uncounted.
    file.seek(0, 0);
    kov::ChunkWalker walker(file);
    kov::Chunk chunk;
    // Two things end the walk: the position reaching the size taken earlier, or the walker
    // reporting End.
    while (file.position() < size) {
        const kov::ChunkKind kind = walker.next(&chunk);
        if (kind == kov::ChunkKind::End) break;
        if (kind == kov::ChunkKind::Info) ++info;
        if (kind == kov::ChunkKind::Audio) ++audio;
        if (kind == kov::ChunkKind::Video) {
            ++video;
            // A key frame counts in both totals, so key_frames is at most video_chunks.
            if (chunk.video.key) ++key;
        }
    }
    // Bytes without a single chunk are no record (a picture or a document under a record's
    // name); an empty file is an empty record.
    if (size > 0 && info + video + audio == 0)
        return input_error(files[0], "not a record file: no record chunk in its " +
                                         std::to_string(size) + " bytes");
    int32_t has_gps = 0;
    // Only the GPS flag is wanted here; the other outputs are passed as null.
    kov::get_g_sensor(file, nullptr, nullptr, nullptr, &has_gps);
    const kov::TripRecord trip = kov::read_trip(file);
    kov::RecorderClock clock = kov::clock_from_gps(trip);
    // These strings go into the JSON unquoted, so the bare word null stays for values that do not
    // apply. The branches below fill either the first pair or the zone fields.
    std::string offset = "null", drift = "null", zone_text = "null", zone_offset = "null";
    if (clock.source == kov::RecorderClock::Gps) {
        offset = std::to_string(clock.utc_offset_minutes);
        drift = json::number(clock.drift_s);
    } else {
        // A trip without seconds has no start time to look up, so a default CalendarTime stands
        // in. The offset computed from it is not printed: zone_offset stays null while the zone's
        // name still appears.
        clock = kov::clock_from_system_zone(
            trip.seconds.empty() ? kov::CalendarTime{} : trip.seconds.front().time, zone);
        zone_text = json::string(zone);
        if (!trip.seconds.empty()) zone_offset = std::to_string(clock.utc_offset_minutes);
    }

    // The %s places have no quotes around them, so the helpers must return complete JSON values,
    // quotes included. The casts to long long match %lld whatever type int64_t is on the platform.
    outf(
        "{\"file_size\": %lld, \"first_info_position\": %lld, \"last_info_position\": %lld, "
        "\"start_time\": %s, \"end_time\": %s, \"start_time_packed\": %lld, "
        "\"end_time_packed\": %lld, \"info_chunks\": %lld, \"video_chunks\": %lld, "
        "\"key_frames\": %lld, \"audio_chunks\": %lld, \"has_gps\": %d, "
        "\"utc_offset_minutes\": %s, \"clock_drift_s\": %s, \"time_zone\": %s, "
        "\"zone_utc_offset_minutes\": %s}\n",
        static_cast<long long>(size), static_cast<long long>(scan.first_info_position),
        static_cast<long long>(scan.last_info_position),
        json::packed_time_text(scan.start_time).c_str(),
        json::packed_time_text(scan.end_time).c_str(),
        static_cast<long long>(scan.start_time), static_cast<long long>(scan.end_time), info,
        video, key, audio, int(has_gps), offset.c_str(), drift.c_str(), zone_text.c_str(),
        zone_offset.c_str());
    return kOk;
}

}  // namespace
}  // namespace kovtool
