#pragma once
// The blur of a clip export made ready: for every record of the clip, the tracks to hide over
// the clip's pictures (found, given as JSON, or the record's reviewed ones), completed to a box
// at each picture, and a painter that blurs them into each picture before the overlay.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "privacy/blur.h"
#include "privacy/detector.h"
#include "privacy/finding_blur.h"
#include "privacy/track_builder.h"
#include "privacy/track_completion.h"
#include "trip/clip_export.h"

namespace kov::privacy {

struct ClipBlurRequest {
    std::vector<std::string> files;  // as ClipRequest::files
    ClipTime from, to;
    bool find = false;               // find faces / plates (detector says which)
    DetectorOptions detector;
    BuildOptions build{.detect_every = 0};  // 0: finds_every() of each record's rate
    // Tracks from JSON files, each for the clip's record its "record" names (path, else file
    // name; any when the clip has one record).
    std::vector<TrackSet> given;
    std::vector<std::string> given_names;  // the files they came from, for messages
    bool stored = true;              // a record's reviewed tracks where it has no given ones
    CompleteOptions complete;
    BlurOptions blur;
    std::function<void(int64_t done, int64_t total)> progress;
    const std::atomic<bool>* stop = nullptr;
    // Find while the export runs (a record with nothing given or reviewed only): the painter
    // blurs each picture once the finding has settled it, and ClipBlur::finish() ends it.
    bool alongside = false;
};

struct ClipBlur {
    std::vector<std::shared_ptr<const PictureBlur>> records;  // by file, null: nothing to hide
    std::vector<std::shared_ptr<FindingBlur>> finding;        // by file: still being found
    std::shared_ptr<FindingRunner> runner;                    // finds them in turn
    std::vector<TrackSet> tracks;                             // what is hidden, by file
    int track_count = 0;                                      // (after finish() when finding)
    std::string finders;                                      // what found them (finding only)
    std::vector<std::string> notes;                           // finders that fell back
    BlurOptions blur;
    bool empty() const { return track_count == 0 && finding.empty(); }
    // The painter for ClipRequest::before_painter (shares the blurs).
    PicturePainter painter() const;
    // Waits for the finding alongside the export to end and takes its tracks in; false with
    // `error` when it failed or was stopped (then the export is not blurred as it should be).
    bool finish(std::string* error);
};

// False with `error` (naming the file) for an unreadable record or JSON that does not fit it.
bool prepare_clip_blur(const ClipBlurRequest& request, ClipBlur* out, std::string* error);

// Whether any of the records has reviewed tracks in the store (*any). False with `error`
// naming the file when a record's stored tracks exist but cannot be read: an export must not
// go on unblurred then.
bool any_stored_tracks(const std::vector<std::string>& files, bool* any, std::string* error);

}  // namespace kov::privacy
