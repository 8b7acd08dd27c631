// kovtool events FILE...: harsh braking, acceleration and impacts found in the G-sensor series.
#include <cmath>
#include <cstdio>
#include <string>

#include "trip/driving_events.h"
#include "tools/kovtool/command.h"
#include "tools/kovtool/output.h"
#include "tools/kovtool/trip_files.h"

namespace kovtool {
namespace {

// Finds driving events in the G-sensor series of one or more records and prints each as a JSON
// line. The arguments are split into files and options, the options become one EventSettings, and
// the records are read before the first is searched, so when read_trips fails no event line has
// been printed. Each record is then searched by itself with the same settings. run is declared
// ahead because kEvents needs its address while run hands kEvents to usage_error.
int run(const std::vector<std::string>& args);

// Joined at start-up from this text and the shared option help. It must stay above kEvents, which
// takes its c_str(): objects in one source file are initialised in the order of their definitions.
const std::string kUsage = std::string(
    "usage: kovtool events [options] FILE...\n"
    "\n"
    "Prints one JSON line per driving event: an axis of the G-sensor leaving its running\n"
    "baseline by more than the threshold for at least the minimum time, or by more than the\n"
    "impact threshold for any time:\n"
    "  {\"record\": PATH, \"time\": \"YYYY-MM-DD hh:mm:ss.mmm\", \"position_index\": N,\n"
    "   \"axis\": \"x|y|z\", \"peak_mg\": N, \"kind\": KIND, \"duration_ms\": N}\n"
    "time and position_index (the picture's index in the record's frame position list) are those\n"
    "of the picture where the event began; peak_mg is the largest deviation from the baseline,\n"
    "signed (braking is negative on the y axis). time is null before the first info chunk.\n"
    "KIND is impact (past the impact threshold, on any axis), else braking (-y), acceleration\n"
    "(+y), cornering (x) or bump (z); duration_ms is how long the deviation lasted.\n"
    "\n"
    "options:\n") + kEventOptionsHelp +
    "\n"
    "Exit status: 0 success (also when there are no events), 1 unusable file, 2 usage error.";

const Command kEvents{"events", "driving events from the G-sensor (JSON lines)", kUsage.c_str(),
                      run};
const Registrar kRegister(kEvents);

int run(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> options;
    std::string err = split_args(args, kEventOptionNames, &files, &options);
    if (!err.empty()) return usage_error(kEvents, err);
    if (files.empty()) return usage_error(kEvents, "no FILE given");
    kov::EventSettings settings;
    err = event_settings(options, &settings);
    if (!err.empty()) return usage_error(kEvents, err);

    std::vector<kov::TripRecord> trips;
    if (!read_trips(files, &trips)) return kBadInput;
    for (const kov::TripRecord& trip : trips) {
        for (const kov::DrivingEvent& e :
             kov::find_driving_events(kov::g_samples(trip), settings)) {
            kov::CalendarTime t;
            // Carries its own quotes, since null must stand bare in JSON; the format string
            // therefore puts none around time. t is read only when picture_time succeeds.
            const std::string time =
                trip.picture_time(e.first, &t) ? "\"" + kov::calendar_text_ms(t) + "\"" : "null";
            // llround gives the nearest whole millisecond, so 1499.6 prints as 1500 where a plain
            // cast would give 1499. A failed write ends the run at once.
            if (!outf("{\"record\": %s, \"time\": %s, \"position_index\": %zu, \"axis\": "
                      "\"%s\", \"peak_mg\": %d, \"kind\": \"%s\", \"duration_ms\": %lld}\n",
                      json::string(trip.path).c_str(), time.c_str(), e.first,
                      kov::axis_name(e.axis), int(e.peak_mg), kov::event_kind_name(e.kind),
                      static_cast<long long>(std::llround(e.duration_ms))))
                return kBadInput;  // main says why
        }
    }
    return kOk;
}

}  // namespace
}  // namespace kovtool
