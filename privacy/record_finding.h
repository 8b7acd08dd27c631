#pragma once
// A record's tracks found the one way every part of the program finds them (kovtool detect,
// the clip export's blur, the window's blur review): finding_threads() sets of the detectors on
// a pool, a find at every finds_every()-th picture of the record's frame rate unless the
// options say otherwise, following between.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "privacy/detector.h"
#include "privacy/record_picture_source.h"
#include "privacy/track_builder.h"

namespace kov::privacy {

struct RecordFinding {
    std::vector<Track> tracks;
    std::string finders;             // what found them (finder_summary)
    std::vector<std::string> notes;  // finders that fell back, and what they then miss
    std::string damaged;             // a picture that could not be decoded (tracks held over it)
};

// The detector sets a finding from picture `begin` of the source uses (none when `sets` is
// null), with build->threads and build->detect_every filled in as below and out->finders,
// out->notes set.
bool prepare_finding(const RecordPictureSource& source, int64_t begin,
                     const DetectorOptions& detector, BuildOptions* build,
                     std::vector<DetectorSet>* sets, RecordFinding* out, std::string* error);

// Finds over pictures [begin, end) of the source. `build.detect_every` <= 0: finds_every() of
// the record's rate at `begin`; `build.threads` <= 0: finding_threads(). False with `error` when
// the detectors cannot be made; a stop returns what was found so far.
bool find_record_tracks(RecordPictureSource& source, int64_t begin, int64_t end,
                        const DetectorOptions& detector, BuildOptions build,
                        const std::atomic<bool>* stop,
                        const std::function<void(int64_t, int64_t)>& progress, RecordFinding* out,
                        std::string* error);

}  // namespace kov::privacy
