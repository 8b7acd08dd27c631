#pragma once
// The route of a record: one point per info chunk (the recorder writes one a second) with its
// GPS position and speed, and the index of the first picture after it, so that a point on the
// map stands for a picture of the record.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace kov {

class FileIO;

struct RouteSecond {
    uint32_t first_picture = 0;  // index into the picture positions (list_positions kind 4)
    double latitude = 0;         // degrees; kNoPosition (-9) without a fix or without GPS
    double longitude = 0;
    double speed = 0;            // knots
};

// Walks the whole file from offset 0. An info chunk without GPS text gives the no-position
// marker (not the previous position); a sentence that sets nothing keeps the previous values,
// as the read thread's parse does. Empty when *stop ends the walk early.
std::vector<RouteSecond> read_route(FileIO& file, const std::atomic<bool>* stop = nullptr);

// The same for a file by path; false (and *out empty) when it cannot be opened.
bool read_route(const std::string& path, std::vector<RouteSecond>* out);

}  // namespace kov
