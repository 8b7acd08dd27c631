/*
 * Finds the stretches in which a G-sensor axis strays from its running median, and sorts them into
 * kinds. g_samples turns a record into one sample per picture, and find_driving_events scans those
 * axis by axis. Ordinary events and impacts are collected apart, since impacts are merged across
 * axes before both lists are joined and sorted by first sample. The thresholds come from
 * EventSettings, which event_settings_from_environment fills using the same parse functions that
 * are open to other callers.
 */
#include "trip/driving_events.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "engine/record_format.h"
#include "trip/trip_reader.h"

namespace kov {

namespace {


// The whole text must be a number in range. from_chars takes no leading space or plus sign, and
// the end check rejects "300mg". *out is left alone on failure, which is how
// event_settings_from_environment keeps its defaults.
bool parse_int(const std::string& text, int lo, int hi, int* out) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// The run of samples now beyond the threshold on one side of one axis. peak_abs serves the
// comparisons, while peak_mg keeps the sign for the result.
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
bool parse_event_impact(const std::string& text, int* out) {
    return parse_int(text, 1, 4096, out);
}

EventSettings event_settings_from_environment(std::string* error) {
    EventSettings s;
    // An unset or empty variable keeps the default. *error is assigned rather than appended to, so
    // with several unusable values it names the last one checked.
    if (const char* v = std::getenv(kEventThresholdEnv); v && *v) {
        if (!parse_event_threshold(v, &s.threshold_mg) && error)
            *error = std::string(kEventThresholdEnv) + "='" + v + "' is not 1 to 4096 milli-g";
    }
    if (const char* v = std::getenv(kEventMinDurationEnv); v && *v) {
        if (!parse_event_min_duration(v, &s.min_duration_ms) && error)
            *error = std::string(kEventMinDurationEnv) + "='" + v + "' is not 0 to 60000 ms";
    }
    if (const char* v = std::getenv(kEventImpactEnv); v && *v) {
        if (!parse_event_impact(v, &s.impact_mg) && error)
            *error = std::string(kEventImpactEnv) + "='" + v + "' is not 1 to 4096 milli-g";
    }
    return s;
}

const char* axis_name(int axis) { return axis == 0 ? "x" : axis == 1 ? "y" : "z"; }

const char* event_kind_name(EventKind kind) {
    switch (kind) {
    case EventKind::Braking: return "braking";
    case EventKind::Acceleration: return "acceleration";
    case EventKind::Cornering: return "cornering";
    case EventKind::Impact: return "impact";
    case EventKind::Bump: return "bump";
    }
    // Reached only by a value outside the enumerators; the switch has no default label.
    return "impact";
}

std::vector<GSample> g_samples(const TripRecord& trip) {
    // Sample i belongs to picture i, so the indexes in a DrivingEvent can be used directly as
    // picture indexes.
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
    std::vector<DrivingEvent> events, impacts;
    const size_t n = samples.size();
    if (n == 0) return events;
    const double threshold = settings.threshold_mg;
    // The window is at least 1 ms wide, so half_window stays positive even for a zero or negative
    // setting. The default of 10 s gives 5000 ms to either side.
    const double half_window = std::max(1.0, settings.baseline_seconds * 1000.0) / 2;
    // Start time of every sample.
    std::vector<double> at(n);
    for (size_t i = 1; i < n; ++i) at[i] = at[i - 1] + samples[i - 1].duration_ms;

    for (int axis = 0; axis < 3; ++axis) {
        // The baseline is the median of the window around each sample: it follows slow
        // changes (a slope, the mount's tilt, gravity on z) but not events shorter than half
        // the window. Values are whole milli-g clamped to the sensor's range, counted in a
        // histogram that slides with the window.
        constexpr int kLo = -2048, kHi = 2047;
        std::vector<int> histogram(size_t(kHi - kLo + 1), 0);
        // Maps milli-g to a histogram index: -2048 goes to 0, 0 to 2048 and 2047 to 4095.
        auto bin = [&](size_t i) {
            return size_t(std::clamp<int32_t>(samples[i].mg[axis], kLo, kHi) - kLo);
        };
        size_t lo = 0, hi = 0, count = 0;  // window [lo, hi)
        Excursion ex;
        auto close = [&]() {
            // The impact test comes first and ignores the duration, so one picture is enough. The
            // peak must be above impact_mg, not equal to it.
            if (ex.open && ex.peak_abs > settings.impact_mg) {
                impacts.push_back(DrivingEvent{EventKind::Impact, axis, ex.first, ex.last,
                                               ex.peak, ex.peak_mg, ex.duration});
            } else if (ex.open && ex.duration + 1e-6 >= settings.min_duration_ms) {
                // The small tolerance in the duration test absorbs rounding: three pictures of
                // 1000/30 ms should satisfy a minimum of 100 ms even if their sum falls just
                // short. The sign matters only on y, where negative is braking.
                const EventKind kind = axis == 0   ? EventKind::Cornering
                                       : axis == 2 ? EventKind::Bump
                                       : ex.sign < 0 ? EventKind::Braking
                                                     : EventKind::Acceleration;
                events.push_back(DrivingEvent{kind, axis, ex.first, ex.last, ex.peak, ex.peak_mg,
                                              ex.duration});
            }
            ex = Excursion{};
        };
        // The median bin, found by walking from the bin of the last median.
        size_t median = bin(0);
        int below = 0;  // samples in bins below `median`
        // Each histogram change goes through here, so that `below` stays right without a recount.
        // Changes at or above the median bin do not affect it.
        auto add = [&](size_t b, int d) {
            histogram[b] += d;
            if (b < median) below += d;
        };
        for (size_t i = 0; i < n; ++i) {
            // The window takes in samples starting up to half_window before or after sample i, and
            // is shorter near both ends of the series.
            while (hi < n && at[hi] <= at[i] + half_window) {
                add(bin(hi++), 1);
                ++count;
            }
            // Needs no bounds check: at lo == i the condition is false because half_window is
            // positive, so lo cannot pass i.
            while (at[lo] < at[i] - half_window) {
                add(bin(lo++), -1);
                --count;
            }
            // The two loops below restore below <= half < below + histogram[median], which makes
            // `median` the bin of the sample at sorted position half. For 10, 12 and 500, half is
            // 1 and the median is 12. With an even count it is the upper of the middle two.
            // Neighbouring windows differ little, so the walk is usually short.
            const int half = int(count / 2);
            while (below > half) below -= histogram[--median];
            while (below + histogram[median] <= half) below += histogram[median++];
            const double baseline = double(int(median) + kLo);

            // Only the baseline comes from clamped values; the deviation uses the sample as it is.
            const double d = samples[i].mg[axis] - baseline;
            const int sign = d > threshold ? 1 : d < -threshold ? -1 : 0;
            // A swing straight from one side to the other ends one excursion and starts another on
            // the same sample. Calling close with nothing open only resets ex.
            if (sign == 0 || (ex.open && ex.sign != sign)) close();
            if (sign == 0) continue;
            if (!ex.open) {
                ex.open = true;
                ex.sign = sign;
                ex.first = i;
            }
            ex.last = i;
            ex.duration += samples[i].duration_ms;
            // The strict comparison keeps the earliest of equally large deviations as the peak.
            if (std::fabs(d) > ex.peak_abs) {
                ex.peak_abs = std::fabs(d);
                ex.peak = i;
                ex.peak_mg = int32_t(std::lround(d));
            }
        }
        // Ends an excursion that lasts up to the final sample, which no later sample would close.
        close();
    }
    // One jolt felt on several axes is one impact: overlapping ones merge, keeping the axis
    // and peak of the largest.
    std::stable_sort(impacts.begin(), impacts.end(),
                     [](const DrivingEvent& a, const DrivingEvent& b) { return a.first < b.first; });
    std::vector<DrivingEvent> merged;
    for (const DrivingEvent& e : impacts) {
        // `last` is inclusive, so sharing a single sample is enough: 10 to 12 on x and 12 to 15 on
        // z become 10 to 15. Sorting by first sample lets a comparison with the latest merged
        // entry suffice, and means m.first never needs lowering.
        if (!merged.empty() && e.first <= merged.back().last) {
            DrivingEvent& m = merged.back();
            if (std::abs(e.peak_mg) > std::abs(m.peak_mg)) {
                m.axis = e.axis;
                m.peak = e.peak;
                m.peak_mg = e.peak_mg;
            }
            if (e.last > m.last) {
                m.last = e.last;
                // Measured from the start of the first sample to the end of the last. Adding the
                // two durations would count the overlap twice.
                m.duration_ms = at[m.last] - at[m.first] + samples[m.last].duration_ms;
            }
            continue;
        }
        merged.push_back(e);
    }
    events.insert(events.end(), merged.begin(), merged.end());
    // Ordinary events were gathered axis by axis and need sorting too. They are not merged with
    // impacts, so the two kinds may overlap in the result.
    std::stable_sort(events.begin(), events.end(),
                     [](const DrivingEvent& a, const DrivingEvent& b) { return a.first < b.first; });
    return events;
}

}  // namespace kov
