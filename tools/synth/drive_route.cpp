/*
 * Models a car on a closed loop of waypoints by integrating a speed curve into a table of driven
 * metres, then turning metres into a place on the loop. The constructor builds the distance table
 * and the leg starts; afterwards nothing changes them. Position and course for a time come from
 * distance() followed by locate(), and motion() derives accelerations from differences of the same
 * speed and course.
 */
#include "tools/synth/drive_route.h"

#include <algorithm>
#include <cmath>

namespace kov {

namespace {

struct Waypoint {
    double lat, lon;
};

// Gwanghwamun, City Hall, Sungnyemun, Seoul Station, Samgakji, Hangang Bridge, Noryangjin,
// Yeouido, Mapo Bridge, Gongdeok, Chungjeongno, and back.
constexpr Waypoint kLoop[] = {
    {37.5759, 126.9768}, {37.5663, 126.9779}, {37.5600, 126.9753}, {37.5547, 126.9707},
    {37.5347, 126.9730}, {37.5235, 126.9590}, {37.5133, 126.9425}, {37.5198, 126.9402},
    {37.5351, 126.9460}, {37.5443, 126.9511}, {37.5600, 126.9637},
};
constexpr int kWaypoints = int(sizeof kLoop / sizeof kLoop[0]);
constexpr double kEarth = 6371000.0, kDeg = M_PI / 180.0, kG = 9.80665;

// Treats a leg as flat ground, with longitude shrunk by the cosine of the starting latitude. The
// modulo joins the last waypoint to the first and closes the loop.
void leg_vector(int i, double* east, double* north) {
    const Waypoint& a = kLoop[i];
    const Waypoint& b = kLoop[(i + 1) % kWaypoints];
    *east = (b.lon - a.lon) * kDeg * kEarth * std::cos(a.lat * kDeg);
    *north = (b.lat - a.lat) * kDeg * kEarth;
}

// 0 before the braking, 1 at its slowest, back to 0 as the car speeds up again.
double brake_weight(double t, double t0) {
    const double u = t - t0;
    if (u <= 0) return 0;
    if (u < 1.5) return u / 1.5;
    if (u < 2.5) return 1;
    if (u < 8.5) return 1 - (u - 2.5) / 6.0;
    return 0;
}

}  // namespace

DriveRoute::DriveRoute(int seconds, bool calm)
    : brake_(calm ? 1e12 : seconds / 2.0), start_distance_(calm ? 150.0 : 0.0) {
    leg_start_.resize(kWaypoints + 1, 0.0);
    for (int i = 0; i < kWaypoints; ++i) {
        double e, n;
        leg_vector(i, &e, &n);
        leg_start_[i + 1] = leg_start_[i] + std::hypot(e, n);
    }
    loop_length_ = leg_start_[kWaypoints];
    const int steps = int((seconds + 2) / step_) + 2;
    distance_.resize(steps, 0.0);
    for (int k = 1; k < steps; ++k) {
        // Midpoint rule: each step is driven at the speed in its middle, so k = 1 uses t = 0.025
        // s.
        const double t = (k - 0.5) * step_;
        distance_[k] = distance_[k - 1] + speed_kmh(t) / 3.6 * step_;
    }
}

double DriveRoute::speed_kmh(double t) const {
    const double cruise =
        46 + 9 * std::sin(2 * M_PI * t / 37.0) + 3 * std::sin(2 * M_PI * t / 11.0);
    const double w = brake_weight(t, brake_);
    return cruise * (1 - w) + 12.0 * w;
}

double DriveRoute::distance(double t) const {
    const double x = std::clamp(t / step_, 0.0, double(distance_.size() - 1));
    // Keeps k + 1 inside the table: at the last entry k is one less and f becomes 1.
    const size_t k = std::min(size_t(x), distance_.size() - 2);
    const double f = x - double(k);
    return start_distance_ + distance_[k] * (1 - f) + distance_[k + 1] * f;
}

void DriveRoute::locate(double d, double* lat, double* lon, double* course) const {
    d = std::fmod(d, loop_length_);
    if (d < 0) d += loop_length_;
    // The first start beyond d, less one, is the leg holding d. The clamp covers a tiny negative d
    // that rounds up to the full loop length above.
    int i = int(std::upper_bound(leg_start_.begin(), leg_start_.end(), d) - leg_start_.begin()) - 1;
    i = std::clamp(i, 0, kWaypoints - 1);
    const double len = leg_start_[i + 1] - leg_start_[i];
    const double f = len > 0 ? (d - leg_start_[i]) / len : 0;
    const Waypoint& a = kLoop[i];
    const Waypoint& b = kLoop[(i + 1) % kWaypoints];
    *lat = a.lat + (b.lat - a.lat) * f;
    *lon = a.lon + (b.lon - a.lon) * f;
    double e, n;
    leg_vector(i, &e, &n);
    double c = std::atan2(e, n) / kDeg;
    if (c < 0) c += 360;
    *course = c;
}

RoutePoint DriveRoute::at(double t) const {
    RoutePoint p;
    locate(distance(t), &p.latitude, &p.longitude, &p.course);
    p.speed_kmh = speed_kmh(t);
    return p;
}

Motion DriveRoute::motion(double t) const {
    Motion m;
    const double dt = 0.05;
    // Central difference over 0.1 s, negative while braking: from 46 to 12 km/h in 1.5 s is about
    // -0.64 g.
    m.longitudinal_g = (speed_kmh(t + dt) - speed_kmh(t - dt)) / 3.6 / (2 * dt) / kG;
    // Turning: heading change over 30 m of road around the car, felt as v^2 * curvature.
    const double d = distance(t);
    double la, lo, c0, c1;
    locate(d - 15, &la, &lo, &c0);
    locate(d + 15, &la, &lo, &c1);
    double turn = c1 - c0;
    // Takes the short way round north: 350 to 10 degrees gives -340, then a right turn of 20.
    if (turn > 180) turn -= 360;
    if (turn < -180) turn += 360;
    const double v = speed_kmh(t) / 3.6;
    m.lateral_g = v * v * (turn * kDeg / 30.0) / kG;
    m.lateral_g = std::clamp(m.lateral_g, -0.5, 0.5);
    // Road surface, and the nose dipping as the brakes bite.
    m.vertical_g = 0.02 * std::sin(2 * M_PI * t * 1.7) + 0.01 * std::sin(2 * M_PI * t * 4.3);
    const double u = t - brake_;
    if (u > 0 && u < 0.6) m.vertical_g -= 0.15 * std::sin(M_PI * u / 0.6);
    return m;
}

}  // namespace kov
