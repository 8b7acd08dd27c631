#pragma once
// A drive through central Seoul for synthesized records: position, speed and course along a
// loop of streets, and the accelerations a G-sensor would feel, with one hard braking in the
// middle of the recording.
#include <vector>

namespace kov {

struct RoutePoint {
    double latitude = 0, longitude = 0;  // degrees
    double speed_kmh = 0;
    double course = 0;  // degrees from true north
};

struct Motion {
    double lateral_g = 0, longitudinal_g = 0, vertical_g = 0;  // g, without gravity
};

class DriveRoute {
public:
    // calm: no hard braking, and the drive starts along a straight street (no turn).
    explicit DriveRoute(int seconds, bool calm = false);
    RoutePoint at(double t) const;  // t: seconds since the recording started
    Motion motion(double t) const;
    double braking_start() const { return brake_; }

private:
    double speed_kmh(double t) const;
    double distance(double t) const;  // metres driven at t
    void locate(double d, double* lat, double* lon, double* course) const;

    double brake_ = 0;
    double start_distance_ = 0;  // metres along the loop where the drive starts
    double step_ = 0.05;
    std::vector<double> distance_;   // metres at t = k * step_
    std::vector<double> leg_start_;  // metres at each waypoint along the loop
    double loop_length_ = 0;
};

}  // namespace kov
