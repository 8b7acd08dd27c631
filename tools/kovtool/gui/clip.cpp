// kovtool clip --out OUT.mp4 [--from T] [--to T] [--overlay] [--blur KINDS] [--boxes FILE]
// FILE...: an MP4 clip of records.
#include <QGuiApplication>

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "privacy/clip_blur.h"
#include "privacy/tracks_json.h"
#include "trip/clip_export.h"
#include "trip/output_file.h"
#include "features/export/overlay_burner.h"
#include "library/fleet.h"
#include "tools/kovtool/command.h"
#include "tools/kovtool/gui/library_audit_use.h"
#include "tools/kovtool/output.h"
#include "tools/kovtool/gui/qt_app.h"
#include "tools/kovtool/json.h"
#include "tools/kovtool/trip_files.h"

namespace kovtool {
namespace {

// Builds one MP4 clip from several records, with optional overlay and blur. run turns the
// arguments into a ClipRequest and, if needed, a ClipBlurRequest, then checks times, output path,
// records and box files before any slow work. Blurring is prepared first in a pass of its own,
// prepare_clip_blur, which leaves a painter for the request; export_clip then makes the clip with
// the painters it was given. Both passes get the same stop flag, so Ctrl-C can end either.
int run(const std::vector<std::string>& args);

const std::string kUsage = std::string(
    "usage: kovtool clip --out OUT.mp4 [--from T] [--to T] [--overlay] [--crf N]\n"
    "                    [--blur faces,plates] [--finder F] [--plate-style S]\n"
    "                    [--boxes FILE.json]... [--keep-order] FILE...\n"
    "\n"
    "Writes the pictures of the records, joined in the order they were recorded (unless\n"
    "--keep-order is given) into one continuous timeline, with their sound as AAC. The\n"
    "pictures are copied without re-encoding (lossless; the clip then starts at the key frame\n"
    "at or before --from). --overlay decodes them, burns in the video window's overlay (date,\n"
    "time, G values, speed) and encodes them with libx264 (the clip then starts exactly at\n"
    "--from).\n"
    "\n"
    "options:\n"
    "  --out OUT.mp4   the file to write (replaced only once complete)\n"
    "  --from T        start: seconds from the start of the first record (12, 12.5) or a\n"
    "                  recording time hh:mm:ss\n"
    "  --to T          end (exclusive), the same forms\n"
    "  --overlay       burn the overlay in (re-encodes)\n"
    "  --crf N         libx264 quality when re-encoding, 0 to 51 (default 20; lower is better)\n"
    "  --blur faces|plates|faces,plates\n"
    "                  find faces, plates or both and blur them (re-encodes; see kovtool\n"
    "                  detect)\n"
    "  --finder auto|model|cascade\n"
    "                  with --blur: auto (the models when installed, else the cascades; the\n"
    "                  default), model or cascade (see kovtool detect)\n"
    "  --plate-style ru|ru16\n"
    "                  with --blur, when the plate cascade runs: ru (default) or ru16\n"
    "  --boxes FILE    blur the tracks of FILE (the JSON of kovtool detect, edited or not;\n"
    "                  repeatable, one per record, matched by its \"record\")\n"
    "  --pixelate      pixelate the boxes instead of blurring them\n"
    "  --no-reviewed   leave out the tracks reviewed in the window (used by default with\n"
    "                  --blur when a record has them)\n") +
    kOrderHelp + std::string(
    "\n"
    "A bar with percent and time left is shown on stderr when it is a terminal. Ctrl-C stops\n"
    "and leaves no partial file. Prints {\"pictures\": N, \"duration_ms\": N, \"audio\": B}, with\n"
    "blurring also \"blurred_tracks\": N and, when finding, \"finders\": \"faces: ...; plates: ...\".\n"
    "Exit status: 0 written, 1 unusable file, OUT or range, 2 usage error, 130 stopped.");

const Command kClip{
    "clip", "video clip of records as MP4 (pictures copied, or with the overlay burnt in)",
    kUsage.c_str(),
    run};
const Registrar kRegister(kClip);

int run(const std::vector<std::string>& given) {
    std::vector<std::string> args = given;
    const bool keep_order = take_keep_order(&args);
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> options;
    const std::string err = split_args(args, {"--out", "--from", "--to", "--crf", "--blur", "--boxes",
                                              "--finder", "--plate-style"},
                                       &files, &options, {"--overlay", "--pixelate", "--no-reviewed"});
    if (!err.empty()) return usage_error(kClip, err);
    const bool overlay = has_flag(options, "--overlay"), pixelate = has_flag(options, "--pixelate"),
               reviewed = !has_flag(options, "--no-reviewed");
    kov::ClipRequest req;
    kov::privacy::ClipBlurRequest blur;
    bool blurring = false;
    std::vector<std::string> box_files;
    for (const auto& [name, value] : options) {
        if (name == "--blur") {
            blur.detector.faces = blur.detector.plates = false;
            size_t from = 0;
            while (from <= value.size()) {
                const size_t comma = std::min(value.find(',', from), value.size());
                const std::string kind = value.substr(from, comma - from);
                if (kind == "faces" || kind == "face") blur.detector.faces = true;
                else if (kind == "plates" || kind == "plate") blur.detector.plates = true;
                else return usage_error(kClip, "--blur: '" + kind + "' is not faces or plates");
                from = comma + 1;
            }
            blur.find = blurring = true;
        }
        if (name == "--boxes") {
            box_files.push_back(value);
            blurring = true;
        }
        if (name == "--finder" && !kov::privacy::parse_finder(value, &blur.detector.finder))
            return usage_error(kClip, "--finder: '" + value + "' is not auto, model or cascade");
        if (name == "--plate-style") blur.detector.plate_style = value;
        if (name == "--out") req.out = value;
        if (name == "--from" && !kov::parse_clip_time(value, &req.from))
            return usage_error(kClip, "--from: '" + value + "' is not seconds or hh:mm:ss");
        if (name == "--to" && !kov::parse_clip_time(value, &req.to))
            return usage_error(kClip, "--to: '" + value + "' is not seconds or hh:mm:ss");
        if (name == "--crf") {
            char* end = nullptr;
            const long v = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end || v < 0 || v > 51)
                return usage_error(kClip, "--crf: '" + value + "' is not 0 to 51");
            req.crf = int(v);
        }
    }
    if (req.out.empty()) return usage_error(kClip, "--out is missing");
    for (const auto& [name, value] : options)
        if ((name == "--finder" || name == "--plate-style") && !blur.find)
            return usage_error(kClip, name + " needs --blur");
    if (const std::string why = kov::privacy::check_plate_style(blur.detector.plate_style); !why.empty())
        return usage_error(kClip, "--plate-style: " + why);
    if (files.empty()) return usage_error(kClip, "no FILE given");
    if (req.from.kind != kov::ClipTime::None && req.from.kind == req.to.kind &&
        req.to.ms <= req.from.ms)
        return usage_error(kClip, "--to must lie after --from");
    if (const std::string why = kov::check_output_path(req.out, files); !why.empty()) {
        std::fprintf(stderr, "kovtool: %s\n", why.c_str());
        return kBadInput;
    }
    for (const std::string& f : files) {
        kov::FileIO probe;
        if (!open_record(f, probe)) return kBadInput;
    }
    if (!keep_order && files.size() > 1 && !order_records(&files, nullptr, kov::system_zone_name()))
        return kBadInput;
    for (const std::string& b : box_files) {
        kov::privacy::TrackSet set;
        std::string why;
        if (!kov::privacy::read_tracks_file(b, &set, &why)) {
            std::fprintf(stderr, "kovtool: %s\n", why.c_str());
            return kBadInput;
        }
        blur.given.push_back(std::move(set));
        blur.given_names.push_back(b);
    }

    std::unique_ptr<QGuiApplication> app;
    std::unique_ptr<kov::COverlayBurner> burner;
    if (overlay) {
        // Fonts need a GUI application; no window is shown.
        app = make_drawing_app();
        burner = std::make_unique<kov::COverlayBurner>();
        req.painter = [&burner](uint8_t* const planes[3], const int strides[3], int w, int h,
                                const kov::FrameInfo& frame) {
            burner->Burn(planes, strides, w, h, frame);
        };
    }
    req.files = files;
    av_log_set_level(AV_LOG_ERROR);  // the encoders' statistics are no news to the user
    catch_interrupt();
    req.stop = &interrupted();
    kov::privacy::ClipBlur hidden;
    if (blurring) {
        blur.files = files;
        blur.from = req.from;
        blur.to = req.to;
        blur.stored = reviewed && box_files.empty();
        if (pixelate) blur.blur.style = kov::privacy::BlurStyle::Pixelate;
        blur.stop = req.stop;
        blur.alongside = true;  // a record with nothing given or reviewed is found while exporting
        ProgressBar find_bar;
        blur.progress = [&find_bar](int64_t done, int64_t total) { find_bar.update(done, total); };
        std::string why;
        const bool ok = kov::privacy::prepare_clip_blur(blur, &hidden, &why);
        find_bar.finish();
        for (const std::string& n : hidden.notes) std::fprintf(stderr, "kovtool: %s\n", n.c_str());
        if (interrupted()) {
            std::fprintf(stderr, "kovtool: %s: stopped; nothing was written\n", req.out.c_str());
            return kInterrupted;
        }
        if (!ok) {
            std::fprintf(stderr, "kovtool: %s\n", why.c_str());
            return kBadInput;
        }
        // Re-encoded even when nothing was found: the clip is what was asked for.
        req.before_painter = hidden.painter();
    }
    ProgressBar bar;
    req.progress = [&bar](int64_t done, int64_t total) { bar.update(done, total); };

    kov::ClipResult r = kov::export_clip(req);
    bar.finish();
    // The finding alongside must have ended well, or the clip is not blurred as it should be.
    if (std::string why; blurring && !hidden.finish(&why) && r.status == kov::ClipResult::Done) {
        std::error_code ec;
        std::filesystem::remove(req.out, ec);
        r.status = interrupted() ? kov::ClipResult::Stopped : kov::ClipResult::Failed;
        r.error = why + "; nothing was written";
    }
    switch (r.status) {
    case kov::ClipResult::Done:
        if (blurring)
            outf("{\"pictures\": %lld, \"duration_ms\": %lld, \"audio\": %s, "
                        "\"blurred_tracks\": %d%s}\n",
                        static_cast<long long>(r.pictures),
                        static_cast<long long>(r.end_ms - r.first_ms), r.audio ? "true" : "false",
                        hidden.track_count,
                        hidden.finders.empty() ? "" : (", \"finders\": " + json::string(hidden.finders)).c_str());
        else
            outf("{\"pictures\": %lld, \"duration_ms\": %lld, \"audio\": %s}\n",
                        static_cast<long long>(r.pictures),
                        static_cast<long long>(r.end_ms - r.first_ms), r.audio ? "true" : "false");
        audit_use(kov::library::audit::kExportedClip, files, -1, -1,
                  req.out + " (" + std::to_string(r.pictures) + " pictures)");
        return kOk;
    case kov::ClipResult::Stopped:
        std::fprintf(stderr, "kovtool: %s: stopped; nothing was written\n", req.out.c_str());
        return kInterrupted;
    case kov::ClipResult::BadInput:
    case kov::ClipResult::Failed:
        std::fprintf(stderr, "kovtool: %s\n", r.error.c_str());
        return kBadInput;
    }
    return kBadInput;
}

}  // namespace
}  // namespace kovtool
