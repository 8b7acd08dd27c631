/*
 * Collects the route in a single walk, carrying a running picture count and the last GPS state
 * from one info chunk to the next. The overload taking a path opens the file and hands it to the
 * other.
 */
#include "engine/record_route.h"

#include "engine/file_io.h"
#include "engine/record_format.h"

namespace kov {

std::vector<RouteSecond> read_route(FileIO& file, const std::atomic<bool>* stop) {
    std::vector<RouteSecond> route;
    if (!file.seek(0, 0)) return route;
    const int64_t size = file.size();
    ChunkWalker walker(file);
    Chunk chunk;
    GpsState gps;
    uint32_t pictures = 0;
    while (file.position() < size) {
        if (stop && stop->load(std::memory_order_relaxed)) return {};
        const ChunkKind kind = walker.next(&chunk);
        if (kind == ChunkKind::End) break;
        if (kind == ChunkKind::Video) {
            ++pictures;
        } else if (kind == ChunkKind::Info) {
            RouteSecond point;
            // The count so far equals the index of the next picture: after 30 pictures the point
            // gets 30.
            point.first_picture = pictures;
            if (chunk.info.has_gps()) {
                parse_gps(chunk.info.gps_text, &gps);
                point.latitude = gps.latitude;
                point.longitude = gps.longitude;
                point.speed = gps.speed;
            } else {
                // Only the point is marked; gps keeps its values, so a later sentence that sets
                // nothing repeats the position from before the gap.
                point.latitude = point.longitude = kNoPosition;
            }
            route.push_back(point);
        }
    }
    return route;
}

bool read_route(const std::string& path, std::vector<RouteSecond>* out) {
    out->clear();
    FileIO file;
    if (!file.open(path)) return false;
    *out = read_route(file);
    return true;
}

}  // namespace kov
