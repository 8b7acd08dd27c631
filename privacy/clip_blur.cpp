#include "privacy/clip_blur.h"

#include <algorithm>
#include <filesystem>
#include <limits>

#include "privacy/record_finding.h"
#include "privacy/track_review.h"
#include "privacy/track_store.h"
#include "privacy/tracks_json.h"
#include "trip/clip_timeline.h"

namespace kov::privacy {

namespace {

std::string file_name(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// Which clip record a given set belongs to; -1 when none.
int record_of(const TrackSet& set, const std::vector<std::string>& files) {
    // With a single record a set is taken whatever record it names.
    if (files.size() == 1) return 0;
    for (size_t i = 0; i < files.size(); ++i)
        if (set.record == files[i]) return int(i);
    // Bare file names are tried only after all full paths, so that records of the same name in
    // different folders are told apart when the path is given. A set that names no record matches
    // nothing here.
    for (size_t i = 0; i < files.size(); ++i)
        if (!set.record.empty() && file_name(set.record) == file_name(files[i])) return int(i);
    return -1;
}

}  // namespace

PicturePainter ClipBlur::painter() const {
    auto blurs = records;
    auto finds = finding;
    auto run = runner;  // the finding goes on while a painter is in use
    return [blurs, finds, run](uint8_t* const planes[3], const int strides[3], int w, int h,
                               size_t record, size_t picture) {
        if (record < finds.size() && finds[record])
            finds[record]->apply(planes, strides, w, h, int64_t(picture));
        else if (record < blurs.size() && blurs[record])
            blurs[record]->apply(planes, strides, w, h, int64_t(picture));
    };
}

bool ClipBlur::finish(std::string* error) {
    if (runner) runner->join();
    runner.reset();
    bool ok = true;
    for (size_t r = 0; r < finding.size(); ++r) {
        if (!finding[r]) continue;
        std::vector<Track> found;
        std::string why;
        if (!finding[r]->result(&found, &why) && ok) {
            ok = false;
            *error = tracks[r].record + ": " + why;
        }
        tracks[r].tracks = std::move(found);
        track_count += int(tracks[r].tracks.size());
        if (!tracks[r].tracks.empty())
            records[r] = std::make_shared<PictureBlur>(tracks[r].tracks, blur);
    }
    finding.clear();
    return ok;
}

bool prepare_clip_blur(const ClipBlurRequest& req, ClipBlur* out, std::string* error) {
    *out = ClipBlur{};
    const size_t n = req.files.size();
    std::vector<std::unique_ptr<RecordPictureSource>> sources;
    std::vector<TripRecord> trips;
    for (const std::string& f : req.files) {
        auto s = std::make_unique<RecordPictureSource>();
        if (!s->open(f, error, req.stop)) return false;
        trips.push_back(s->trip());
        sources.push_back(std::move(s));
    }
    // The clip's pictures of each record.
    const ClipTimeline tl = build_clip_timeline(trips);
    const ClipRange range = resolve_clip_range(tl, req.from, req.to);
    std::vector<int64_t> begin(n, std::numeric_limits<int64_t>::max()), end(n, 0);
    for (size_t i = range.begin; i < range.end; ++i) {
        const ClipPicture& cp = tl.pictures[i];
        begin[cp.record] = std::min(begin[cp.record], int64_t(cp.picture));
        end[cp.record] = std::max(end[cp.record], int64_t(cp.picture) + 1);
    }

    std::vector<TrackSet> fitted = req.given;
    std::vector<std::vector<const TrackSet*>> given(n);
    for (size_t g = 0; g < fitted.size(); ++g) {
        const std::string name = g < req.given_names.size() ? req.given_names[g] : "the boxes";
        const int r = record_of(fitted[g], req.files);
        if (r < 0) {
            *error = name + ": its record \"" + fitted[g].record + "\" is none of the clip's records";
            return false;
        }
        const RecordPictureSource& s = *sources[size_t(r)];
        std::string why;
        if (!fit_tracks(&fitted[g], s.width(), s.height(), s.count(), &why)) {
            *error = name + ": " + why;
            return false;
        }
        given[size_t(r)].push_back(&fitted[g]);
    }

    int64_t total = 0, done = 0;
    for (size_t r = 0; r < n; ++r) total += std::max<int64_t>(0, end[r] - begin[r]);
    out->records.resize(n);
    out->tracks.resize(n);
    out->finding.resize(n);
    out->blur = req.blur;
    // The records found alongside the export, in turn on one pool of detector sets.
    std::vector<DetectorSet> sets;
    std::vector<std::shared_ptr<FindingBlur>> alongside;
    for (size_t r = 0; r < n; ++r) {
        if (end[r] <= begin[r]) continue;
        RecordPictureSource& src = *sources[r];
        TrackSet set;
        set.record = req.files[r];
        for (const TrackSet* g : given[r]) {
            for (Track t : g->tracks) {
                t.id = set.next_id();
                set.tracks.push_back(std::move(t));
            }
        }
        if (given[r].empty() && req.stored) {
            TrackSet stored;
            bool found = false;
            if (!load_stored_tracks(req.files[r], &stored, &found, error)) return false;
            if (found) {
                std::string why;
                if (!fit_tracks(&stored, src.width(), src.height(), src.count(), &why)) {
                    *error = req.files[r] + ": its reviewed tracks do not fit it: " + why;
                    return false;
                }
                set.tracks = stored.tracks;
                set.removed = stored.removed;
            }
        }
        if (!complete_tracks(&set, &src, begin[r], end[r], req.complete, req.stop, error)) {
            *error = req.files[r] + ": " + *error;
            return false;
        }
        if (req.find && req.alongside && set.tracks.empty() && set.removed.empty()) {
            // Nothing given or reviewed to merge the finds with: found while the export runs.
            BuildOptions build = req.build;
            RecordFinding what;
            if (!prepare_finding(src, begin[r], req.detector, &build, sets.empty() ? &sets : nullptr,
                                 &what, error))
                return false;
            if (!what.finders.empty()) {
                out->finders = what.finders;
                out->notes = std::move(what.notes);
            }
            out->tracks[r] = std::move(set);
            out->finding[r] = std::make_shared<FindingBlur>(std::move(sources[r]), begin[r], end[r],
                                                            build, req.blur, req.stop);
            alongside.push_back(out->finding[r]);
            done += end[r] - begin[r];
            continue;
        }
        if (req.find) {
            RecordFinding found;
            auto progress = [&](int64_t d, int64_t) {
                if (req.progress) req.progress(done + d, total);
            };
            if (!find_record_tracks(src, begin[r], end[r], req.detector, req.build, req.stop,
                                    progress, &found, error))
                return false;
            out->finders = found.finders;
            if (out->notes.empty()) out->notes = std::move(found.notes);
            TrackReview review(std::move(set));
            review.merge_found(std::move(found.tracks));
            set = review.set();
        }
        done += end[r] - begin[r];
        out->track_count += int(set.tracks.size());
        if (!set.tracks.empty())
            out->records[r] = std::make_shared<PictureBlur>(set.tracks, req.blur);
        out->tracks[r] = std::move(set);
    }
    if (!alongside.empty()) out->runner = std::make_shared<FindingRunner>(std::move(alongside), std::move(sets));
    return true;
}

bool any_stored_tracks(const std::vector<std::string>& files, bool* any, std::string* error) {
    *any = false;
    for (const std::string& f : files) {
        TrackSet set;
        bool found = false;
        std::string why;
        if (!load_stored_tracks(f, &set, &found, &why)) {
            *error = f + ": its reviewed boxes cannot be read, so the clip would not be blurred: " + why;
            return false;
        }
        if (found && !set.tracks.empty()) *any = true;
    }
    return true;
}

}  // namespace kov::privacy
