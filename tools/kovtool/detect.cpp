// kovtool detect FILE [--faces] [--plates] [--from T] [--to T]: faces and plates found and
// followed in a record's pictures, printed as tracks (the JSON that `clip --boxes` reads).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "privacy/record_finding.h"
#include "privacy/tracks_json.h"
#include "tools/kovtool/command.h"
#include "tools/kovtool/json.h"
#include "tools/kovtool/trip_files.h"
#include "trip/clip_timeline.h"

namespace kovtool {
namespace {

// Finds and follows faces and plates in one record and prints them as JSON tracks. The options
// fill the detector settings, the build settings and the two ends of the time range, and all are
// checked before the record is touched. The range is resolved on a timeline made of this one
// record and mapped back to the record's own picture numbers, over which find_tracks runs the
// detectors. Opening the record and finding the tracks both watch the same interrupt flag. Only
// the finished JSON goes to stdout, messages go to stderr.
int run(const std::vector<std::string>& args);

const Command kDetect{
    "detect", "faces and number plates found and followed in a record, as tracks (JSON)",
    "usage: kovtool detect FILE [--faces] [--plates] [--finder F] [--plate-style S]\n"
    "                      [--face-model M.onnx] [--from T] [--to T] [--every N] [--hold N]\n"
    "\n"
    "Finds number plates of every style as text in a box (a text detector model, on every\n"
    "other find) and faces from about 24 pixels (a face model on rows of the picture), three\n"
    "times a second, follows each between finds (every other picture at 25 pictures a second\n"
    "or more) and holds it a few pictures before and after, on four threads. Without the\n"
    "models (share/kov-manager/models, installed with the package or by\n"
    "scripts/install-privacy-models.sh) OpenCV's cascades from Debian's opencv-data find\n"
    "instead: faces from about 40 pixels, Russian plates only; a line on stderr says so.\n"
    "Without --faces or --plates both are looked for.\n"
    "Prints {\"record\": PATH, \"finders\": \"faces: ...; plates: ...\",\n"
    "\"tracks\": [{\"id\": N, \"kind\": \"face\"|\"plate\",\n"
    "\"follow\": false, \"boxes\": [{\"picture\": N, \"x\": N, \"y\": N, \"w\": N, \"h\": N}, ...]}]}\n"
    "with a box at every picture of each track (picture: index in the record's frame position\n"
    "list). Edit it and give it to `kovtool clip --boxes`.\n"
    "\n"
    "options:\n"
    "  --faces             look for faces\n"
    "  --plates            look for number plates\n"
    "  --finder auto|model|cascade\n"
    "                      auto (the models when installed, else the cascades; the default),\n"
    "                      model (the models or an error) or cascade\n"
    "  --plate-style ru|ru16\n"
    "                      the plate cascade, when it runs: ru (Russian single-line plates, the\n"
    "                      default) or ru16 (the same style, 16-stage cascade)\n"
    "  --face-model FILE   an ONNX face model for OpenCV's FaceDetectorYN instead of cascades\n"
    "  --from T, --to T    the pictures from T to T (seconds or a recording time hh:mm:ss)\n"
    "  --every N           pictures between finds (default: three finds a second, 10 at 30\n"
    "                      pictures a second)\n"
    "  --hold N            pictures held before and after each track (default 6)\n"
    "\n"
    "KOV_CASCADE_DIR names another cascade folder than /usr/share/opencv4, KOV_MODEL_DIR\n"
    "another model folder.\n"
    "Exit status: 0 printed, 1 unusable file or missing cascade, 2 usage error, 130 stopped.",
    run};
const Registrar kRegister(kDetect);

// Takes a decimal number only if it fills the whole string and lies in lo to hi, both included;
// otherwise *out keeps its value. With 1 to 300, "12" gives 12, while "12x" stops at the x and is
// refused. An empty string needs its own test, since strtol leaves *end at the terminator there. A
// number too big for long comes back as the largest long and fails the range test, which must come
// before the cast to int.
bool parse_count(const std::string& v, int lo, int hi, int* out) {
    char* end = nullptr;
    const long n = std::strtol(v.c_str(), &end, 10);
    if (v.empty() || *end || n < lo || n > hi) return false;
    *out = int(n);
    return true;
}

int run(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> options;
    kov::privacy::DetectorOptions det;
    det.faces = det.plates = false;
    const std::string err =
        split_args(args, {"--from", "--to", "--finder", "--plate-style", "--face-model", "--every", "--hold"},
                   &files, &options, {"--faces", "--plates"});
    if (!err.empty()) return usage_error(kDetect, err);
    det.faces = has_flag(options, "--faces");
    det.plates = has_flag(options, "--plates");
    if (!det.faces && !det.plates) det.faces = det.plates = true;
    kov::ClipTime from, to;
    kov::privacy::BuildOptions build;
    build.detect_every = 0;
    for (const auto& [name, value] : options) {
        if (name == "--from" && !kov::parse_clip_time(value, &from))
            return usage_error(kDetect, "--from: '" + value + "' is not seconds or hh:mm:ss");
        if (name == "--to" && !kov::parse_clip_time(value, &to))
            return usage_error(kDetect, "--to: '" + value + "' is not seconds or hh:mm:ss");
        if (name == "--plate-style") det.plate_style = value;
        if (name == "--finder" && !kov::privacy::parse_finder(value, &det.finder))
            return usage_error(kDetect, "--finder: '" + value + "' is not auto, model or cascade");
        if (name == "--face-model") det.onnx_face_model = value;
        if (name == "--every" && !parse_count(value, 1, 300, &build.detect_every))
            return usage_error(kDetect, "--every: '" + value + "' is not 1 to 300");
        if (name == "--hold" && !parse_count(value, 0, 300, &build.hold))
            return usage_error(kDetect, "--hold: '" + value + "' is not 0 to 300");
    }
    if (const std::string why = kov::privacy::check_plate_style(det.plate_style); !why.empty())
        return usage_error(kDetect, "--plate-style: " + why);
    if (files.size() != 1) return usage_error(kDetect, files.empty() ? "no FILE given" : "one FILE only");
    {
        kov::FileIO probe;
        if (!open_record(files[0], probe)) return kBadInput;
    }
    std::string why;
    catch_interrupt();
    kov::privacy::RecordPictureSource source;
    if (!source.open(files[0], &why, &interrupted())) {
        std::fprintf(stderr, "kovtool: %s\n", why.c_str());
        return interrupted() ? kInterrupted : kBadInput;
    }
    const kov::ClipTimeline tl = kov::build_clip_timeline({source.trip()});
    const kov::ClipRange range = kov::resolve_clip_range(tl, from, to);
    if (range.empty()) {
        std::fprintf(stderr, "kovtool: %s: the range holds no pictures\n", files[0].c_str());
        return kBadInput;
    }
    ProgressBar bar;
    kov::privacy::TrackSet set;
    set.record = files[0];
    kov::privacy::RecordFinding found;
    const bool ok = kov::privacy::find_record_tracks(
        source, int64_t(tl.pictures[range.begin].picture),
        int64_t(tl.pictures[range.end - 1].picture) + 1, det, build, &interrupted(),
        [&bar](int64_t d, int64_t t) { bar.update(d, t); }, &found, &why);
    bar.finish();
    if (!ok) {
        std::fprintf(stderr, "kovtool: %s\n", why.c_str());
        return kBadInput;
    }
    for (const std::string& n : found.notes) std::fprintf(stderr, "kovtool: %s\n", n.c_str());
    set.tracks = std::move(found.tracks);
    const std::string& finders = found.finders;
    const std::string& damaged = found.damaged;
    if (interrupted()) {
        std::fprintf(stderr, "kovtool: %s: stopped\n", files[0].c_str());
        return kInterrupted;
    }
    if (!damaged.empty())
        std::fprintf(stderr, "kovtool: %s: %s; the tracks are held over it\n", files[0].c_str(),
                     damaged.c_str());
    std::fputs(kov::privacy::tracks_to_json(set, finders).c_str(), stdout);
    return kOk;
}

}  // namespace
}  // namespace kovtool
