#pragma once
// A record's blur while its tracks are still being found: the finding runs on a thread of its
// own (FindingRunner: the clip's records in turn on one pool of detectors) ahead of the
// export, and the export blurs each picture as soon as the finding has settled its boxes (see
// TrackBuilder::settled_before), waiting only for a picture the finding has not passed far
// enough.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "privacy/blur.h"
#include "privacy/detection_pool.h"
#include "privacy/record_picture_source.h"
#include "privacy/track_builder.h"

namespace kov::privacy {

class FindingBlur {
public:
    // To find on pictures [begin, end) of the source; `stop` (may be null) ends it early.
    FindingBlur(std::unique_ptr<RecordPictureSource> source, int64_t begin, int64_t end,
                BuildOptions build, BlurOptions blur, const std::atomic<bool>* stop);
    FindingBlur(const FindingBlur&) = delete;
    FindingBlur& operator=(const FindingBlur&) = delete;

    // Finds on the pool (the runner's thread).
    void run(DetectionPool& pool);
    // Makes run() end soon (or at once, when it has not begun).
    void stop() { stop_ = true; }

    // The boxes of the picture once they are settled, waiting for them; false when the
    // finding ended (failed or stopped) without settling the picture.
    bool boxes(int64_t picture, std::vector<Box>* out);
    // Blurs the picture with its boxes; a picture the finding could not settle is hidden
    // whole (nothing shows unblurred).
    void apply(uint8_t* const planes[3], const int strides[3], int width, int height,
               int64_t picture);
    // After run(): every track found (what was blurred), false with `error` when the finding
    // failed or was stopped before the end.
    bool result(std::vector<Track>* tracks, std::string* error) const;

private:
    void publish(const TrackBuilder& builder);

    std::unique_ptr<RecordPictureSource> source_;
    const int64_t begin_, end_;
    const BuildOptions build_;
    const BlurOptions blur_;
    const std::atomic<bool>* outer_stop_;
    std::atomic<bool> stop_{false};
    int64_t published_;  // the finding thread's: pictures before it are in settled_

    mutable std::mutex m_;
    std::condition_variable changed_;
    BoxesByPicture settled_;
    int64_t settled_before_;
    bool ended_ = false;
    std::string failure_;
    std::vector<Track> tracks_;
};

// Runs the findings of a clip's records one after another on one thread and one pool of
// detector sets (one thread each), as the export reaches them.
class FindingRunner {
public:
    FindingRunner(std::vector<std::shared_ptr<FindingBlur>> findings, std::vector<DetectorSet> sets);
    ~FindingRunner();  // stops the findings not yet done, joins
    FindingRunner(const FindingRunner&) = delete;
    FindingRunner& operator=(const FindingRunner&) = delete;
    // Waits for every finding to end.
    void join();

private:
    std::vector<std::shared_ptr<FindingBlur>> findings_;
    // Freed by the finding's thread once every finding is done (the models' memory takes a
    // while to give back: not while the export waits).
    std::unique_ptr<DetectionPool> pool_;
    std::thread thread_;
};

}  // namespace kov::privacy
