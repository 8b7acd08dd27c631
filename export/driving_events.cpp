/*
 * Finds stretches in which one axis of the G-sensor stays away from its resting value. Trip
 * pictures become samples in milli-g, and each axis is then walked alone against a slowly moving
 * baseline. Samples beyond the threshold extend an open excursion, which becomes an event when it
 * closes after lasting long enough. The settings may come from the environment.
 */
#include "export/driving_events.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "engine/record_format.h"
#include "export/trip_reader.h"

namespace kov {

namespace {

// A deviation held longer than this is no event but a new resting value (the camera was moved
// on its mount): the baseline takes it over.
constexpr double kLongestEventMs = 10000;
// The baseline starts as the mean of the first second.
constexpr double kStartMs = 1000;

bool parse_int(const std::string& text, int lo, int hi, int* out) {
    int v = 0;
    // The whole text must be a number: from_chars skips no blanks and takes no plus sign, and the
    // end check refuses trailing text such as "5ms". On failure *out is untouched.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi) return false;
    *out = v;
    return true;
}

struct Excursion {
    bool open = false;
    int sign = 0;
    size_t first = 0, last = 0, peak = 0;
    double peak_abs = 0;
    int32_t peak_mg = 0;
    double duration = 0;
};

}  // namespace

bool parse_event_threshold(const std::string& text, int* out) {
    return parse_int(text, 1, 4096, out);
}
bool parse_event_min_duration(const std::string& text, int* out) {
    return parse_int(text, 0, 60000, out);
}

EventSettings event_settings_from_environment(std::string* error) {
    EventSettings s;
    // An unset, empty or refused value leaves the default in place. If both variables are refused,
    // *error holds the message of the second.
    if (const char* v = std::getenv(kEventThresholdEnv); v && *v) {
        if (!parse_event_threshold(v, &s.threshold_mg) && error)
            *error = std::string(kEventThresholdEnv) + "='" + v + "' is not 1 to 4096 milli-g";
    }
    if (const char* v = std::getenv(kEventMinDurationEnv); v && *v) {
        if (!parse_event_min_duration(v, &s.min_duration_ms) && error)
            *error = std::string(kEventMinDurationEnv) + "='" + v + "' is not 0 to 60000 ms";
    }
    return s;
}

const char* axis_name(int axis) { return axis == 0 ? "x" : axis == 1 ? "y" : "z"; }

std::vector<GSample> g_samples(const TripRecord& trip) {
    // One sample per picture, so the indices in an event are picture indices too.
    std::vector<GSample> out(trip.pictures.size());
    for (size_t i = 0; i < out.size(); ++i) {
        const TripPicture& p = trip.pictures[i];
        out[i].mg[0] = gsensor_milli_g(p.gx);
        out[i].mg[1] = gsensor_milli_g(p.gy);
        out[i].mg[2] = gsensor_milli_g(p.gz);
        out[i].duration_ms = trip.picture_duration_ms(i);
    }
    return out;
}

std::vector<DrivingEvent> find_driving_events(const std::vector<GSample>& samples,
                                              const EventSettings& settings) {
    std::vector<DrivingEvent> events;
    if (samples.empty()) return events;
    const double threshold = settings.threshold_mg;
    // At least 1 ms, because the baseline step divides by it.
    const double tau_ms = std::max(1.0, settings.baseline_seconds * 1000.0);

    for (int axis = 0; axis < 3; ++axis) {
        double start_sum = 0, start_ms = 0;
        size_t start_n = 0;
        // The list is not empty, so at least one sample is taken and the mean never divides by
        // zero.
        while (start_n < samples.size() && start_ms < kStartMs) {
            start_sum += samples[start_n].mg[axis];
            start_ms += samples[start_n].duration_ms;
            ++start_n;
        }
        double baseline = start_sum / double(start_n);
        Excursion ex;
        auto close = [&]() {
            // The small allowance keeps rounding in the summed durations from losing an event of
            // exactly the minimum length. Without an open excursion this only resets.
            if (ex.open && ex.duration + 1e-6 >= settings.min_duration_ms)
                events.push_back(DrivingEvent{axis, ex.first, ex.last, ex.peak, ex.peak_mg,
                                              ex.duration});
            ex = Excursion{};
        };
        for (size_t i = 0; i < samples.size(); ++i) {
            const double v = samples[i].mg[axis];
            const double d = v - baseline;
            // With a baseline of 20 and a threshold of 300, a value of 321 is out and 320 is not.
            const int sign = d > threshold ? 1 : d < -threshold ? -1 : 0;
            if (sign != 0) {
                // A swing straight from one side to the other ends one excursion and starts a
                // second at the same sample.
                if (ex.open && ex.sign != sign) close();
                if (!ex.open) {
                    ex.open = true;
                    ex.sign = sign;
                    ex.first = i;
                }
                ex.last = i;
                ex.duration += samples[i].duration_ms;
                // Strictly greater, so the first of several equal peaks is kept.
                if (std::fabs(d) > ex.peak_abs) {
                    ex.peak_abs = std::fabs(d);
                    ex.peak = i;
                    ex.peak_mg = int32_t(std::lround(d));
                }
                if (ex.duration >= kLongestEventMs) {
                    close();
                    // A frozen baseline would not reach the new level by itself, and the axis
                    // would stay out for good.
                    baseline = v;
                }
                // The baseline holds still while the axis is out, so that a long braking does
                // not pull it along.
                continue;
            }
            close();
            // A low-pass step weighted by duration: with 10 baseline seconds, a 40 ms picture
            // moves the baseline by 0.004 of the difference. The cap at 1 prevents overshooting on
            // long pictures.
            baseline += (v - baseline) * std::min(1.0, samples[i].duration_ms / tau_ms);
        }
        // An excursion still open at the last sample counts as well.
        close();
    }
    // Events were gathered axis by axis; the stable sort puts them in time order and keeps x
    // before y before z where they start together.
    std::stable_sort(events.begin(), events.end(),
                     [](const DrivingEvent& a, const DrivingEvent& b) { return a.first < b.first; });
    return events;
}

}  // namespace kov
