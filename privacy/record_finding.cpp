#include "privacy/record_finding.h"

#include <algorithm>

#include "privacy/detection_pool.h"

namespace kov::privacy {

bool prepare_finding(const RecordPictureSource& source, int64_t begin,
                     const DetectorOptions& detector, BuildOptions* build,
                     std::vector<DetectorSet>* sets, RecordFinding* out, std::string* error) {
    if (build->threads <= 0) build->threads = finding_threads();
    if (sets) {
        if (!make_detector_sets(detector, build->threads, sets, error, &out->notes)) return false;
        out->finders = finder_summary(sets->front());
    }
    const double picture_ms = source.trip().picture_duration_ms(size_t(std::max<int64_t>(0, begin)));
    if (build->detect_every <= 0) {
        build->detect_every = finds_every(picture_ms);
        build->follow_every = follows_every(picture_ms);
    }
    return true;
}

bool find_record_tracks(RecordPictureSource& source, int64_t begin, int64_t end,
                        const DetectorOptions& detector, BuildOptions build,
                        const std::atomic<bool>* stop,
                        const std::function<void(int64_t, int64_t)>& progress, RecordFinding* out,
                        std::string* error) {
    *out = RecordFinding{};
    std::vector<DetectorSet> sets;
    if (!prepare_finding(source, begin, detector, &build, &sets, out, error)) return false;
    out->tracks = find_tracks(source, begin, end, std::move(sets), build, stop, progress, &out->damaged);
    return true;
}

}  // namespace kov::privacy
