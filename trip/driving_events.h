#pragma once
// Harsh braking, acceleration, cornering, bumps and impacts from the G-sensor series: an axis
// that leaves its running baseline by more than a threshold and stays out for a minimum time,
// or passes the impact threshold for however short a time (a collision can last one picture).
#include <cstdint>
#include <string>
#include <vector>

namespace kov {

struct TripRecord;

struct EventSettings {
    int threshold_mg = 300;      // deviation from the baseline, thousandths of g
    int min_duration_ms = 100;   // how long the deviation must hold
    double baseline_seconds = 10; // the running baseline: median of this window around a picture
    int impact_mg = 1500;        // a deviation this large is an impact whatever its length
};

// Environment variables that change the defaults (whole numbers).
inline constexpr const char* kEventThresholdEnv = "KOV_EVENT_THRESHOLD_MG";
inline constexpr const char* kEventMinDurationEnv = "KOV_EVENT_MIN_MS";
inline constexpr const char* kEventImpactEnv = "KOV_EVENT_IMPACT_MG";

// The defaults changed by the environment; an unusable value is named in *error (and left out).
EventSettings event_settings_from_environment(std::string* error = nullptr);
// Checks a threshold (1..4096 mg) or a minimum duration (0..60000 ms) given as text.
bool parse_event_threshold(const std::string& text, int* out);
bool parse_event_min_duration(const std::string& text, int* out);
// Checks an impact threshold (1..4096 mg).
bool parse_event_impact(const std::string& text, int* out);

// One G-sensor reading: the three axes in milli-g and how long the picture lasts.
struct GSample {
    int32_t mg[3] = {0, 0, 0};
    double duration_ms = 1000.0 / 30;
};

enum class EventKind { Braking, Acceleration, Cornering, Impact, Bump };

struct DrivingEvent {
    EventKind kind = EventKind::Braking;
    int axis = 0;               // 0 x, 1 y, 2 z (an impact: the axis of its largest deviation)
    size_t first = 0;           // sample (picture) index where the deviation began
    size_t last = 0;            // last sample still beyond the threshold
    size_t peak = 0;            // sample of the largest deviation
    int32_t peak_mg = 0;        // that deviation from the baseline, signed
    double duration_ms = 0;
};

// Events in order of their first sample (ties: axis order). An excursion whose peak passes the
// impact threshold is an impact (impacts on several axes at once are one event); one that only
// holds is braking (-y), acceleration (+y), cornering (x) or a bump (z).
std::vector<DrivingEvent> find_driving_events(const std::vector<GSample>& samples,
                                              const EventSettings& settings);
std::vector<GSample> g_samples(const TripRecord& trip);

// "x", "y" or "z".
const char* axis_name(int axis);
// "braking", "acceleration", "cornering", "impact" or "bump".
const char* event_kind_name(EventKind kind);

}  // namespace kov
