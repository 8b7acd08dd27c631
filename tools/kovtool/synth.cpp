// kovtool synth: writes a record file the way the recorder does.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/kovtool/command.h"
#include "tools/kovtool/output.h"
#include "tools/synth/record_synth.h"

namespace {

const char kUsageText[] =
    "usage: kovtool synth OUT [options]\n"
    "\n"
    "Writes a synthesized record file (H.264 test picture, mu-law tone, GPS along a drive\n"
    "through Seoul, G-sensor values with one hard braking in the middle). OUT is a .doz path,\n"
    "or an existing folder: the file is then named as the recorder names it, from the kind and\n"
    "the start time. Prints the path written.\n"
    "\n"
    "options:\n"
    "  --kind continuous|sensor|manual   recording kind (default continuous)\n"
    "  --start \"YYYY-MM-DD hh:mm:ss\"     local time of the first second (default 2026-12-18 "
    "08:30:00)\n"
    "  --length SECONDS                  1 to 86400 (default 10)\n"
    "  --size 640x480|1280x1024          picture size (default 640x480)\n"
    "  --fps 5|10|15|30                  frame rate (default 30)\n"
    "  --no-gps                          no GPS sentence in any info chunk\n"
    "  --no-fix SECOND[,SECOND...]       seconds (from 0) whose GPS sentence has no fix; "
    "repeatable\n"
    "  --no-audio                        no audio chunks\n"
    "  --junk BYTES                      noise before the first chunk\n"
    "  --damage                          overwrite the block of the middle second's info chunk\n"
    "  --seed N                          seed of the noise (default 1)\n"
    "  --highest-frame-index N           byte 13 of the info chunks (default fps - 1)\n"
    "  --qp N                            H.264 quantiser 1 to 51 (default 28; lower is better)\n"
    "  --detail N|recorder               fine detail (noise) 0 to 64 (default 0); \"recorder\"\n"
    "                                    gives the recorder's bitrates (about 5.4 Mbit/s at\n"
    "                                    640x480, 21 Mbit/s at 1280x1024)\n"
    "  --calm                            a steady drive: no hard braking, no turn at the start\n"
    "  --utc-offset [+-]HH:MM            the recorder's zone (default +09:00); the GPS sentences\n"
    "                                    carry the start time less the offset and the drift\n"
    "  --clock-drift SECONDS             how far the recorder's clock runs ahead (default 0)\n"
    "  --g-pulse PICTURE:AXIS:G[:COUNT]  add G (x, y or z) on COUNT pictures (default 1) from\n"
    "                                    PICTURE (0-based over the record); repeatable\n"
    "  --background FILE                 pictures of FILE (JPEG, PNG or PPM, scaled to the\n"
    "                                    size) instead of the test picture\n"
    "  --paste FILE[:X,Y,W,H]            a picture (or its part X,Y,W,H) pasted on the\n"
    "                                    background, moving from --paste-from to --paste-to\n"
    "  --paste-from X,Y,W                its top-left corner and width at the first picture\n"
    "  --paste-to X,Y,W                  the same at the last picture (a straight line between)\n"
    "\n"
    "exit status: 0 written, 1 the file cannot be written, 2 usage error";

int run(const std::vector<std::string>& args);

// Holds the address of run, and run passes this object to usage_error, which is why run is
// declared first.
const kovtool::Command kCommand{"synth", "write a synthesized record file", kUsageText, run};
const kovtool::Registrar kRegistrar(kCommand);

// Accepts text only when the whole of it is one number within min and max. T is deduced from min,
// max and out together, so the three types must agree; that is why callers write size_t(0) or
// int64_t(0). On failure *out keeps its earlier value, which for an option is its default.
template <typename T>
bool parse_number(const std::string& s, T min, T max, T* out) {
    T v{};
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars stops at the first character it cannot use, so "12x" would yield 12; comparing
    // end with the end of the string rejects it. Empty text, a leading space and a leading plus
    // sign give an error code, as does a value too large for T.
    if (ec != std::errc() || end != s.data() + s.size() || v < min || v > max) return false;
    *out = v;
    return true;
}

bool parse_start(const std::string& s, kov::CalendarTime* t) {
    // YYYY-MM-DD hh:mm:ss (a 'T' between date and time is taken too)
    if (s.size() != 19 || s[4] != '-' || s[7] != '-' || (s[10] != ' ' && s[10] != 'T') ||
        s[13] != ':' || s[16] != ':')
        return false;
    int f[6];
    // Start and length of each field: in "2026-12-18 08:30:00" position 5 with length 2 is "12",
    // and position 11 is "08".
    const int at[6] = {0, 5, 8, 11, 14, 17}, len[6] = {4, 2, 2, 2, 2, 2};
    for (int i = 0; i < 6; ++i) {
        const std::string part = s.substr(at[i], len[i]);
        // Without this test "-0" would pass as a two-character field, since from_chars takes a
        // minus sign and the result 0 is in range.
        if (part.find_first_not_of("0123456789") != std::string::npos) return false;
        if (!parse_number(part, 0, 9999, &f[i])) return false;
    }
    *t = kov::CalendarTime{uint16_t(f[0]), uint16_t(f[1]), 0, uint16_t(f[2]), uint16_t(f[3]),
                           uint16_t(f[4]), uint16_t(f[5]), 0};
    return true;
}

// [+-]HH:MM, at most 14 hours.
bool parse_utc_offset(const std::string& s, int* minutes) {
    // The sign and both hour digits are required: "+09:00" is taken, "9:00" is not.
    if (s.size() != 6 || (s[0] != '+' && s[0] != '-') || s[3] != ':') return false;
    int h = 0, m = 0;
    // The digits are read without the sign, which is applied to the sum afterwards. So "-03:30"
    // becomes -(3 * 60 + 30) = -210, and "-00:30" keeps its sign although its hour is zero.
    if (!parse_number(s.substr(1, 2), 0, 14, &h) || !parse_number(s.substr(4, 2), 0, 59, &m))
        return false;
    *minutes = (s[0] == '-' ? -1 : 1) * (h * 60 + m);
    return true;
}

// PICTURE:AXIS:G[:COUNT]
bool parse_g_pulse(const std::string& s, kov::SynthOptions::GPulse* out) {
    // Splits at each colon and keeps empty pieces, so "10::2" gives three parts and then fails on
    // the axis instead of shifting its fields. "120:y:-1.5:3" means picture 120, axis 1, -1.5 G,
    // over 3 pictures.
    std::vector<std::string> parts;
    size_t from = 0;
    while (true) {
        const size_t colon = s.find(':', from);
        parts.push_back(s.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
        if (colon == std::string::npos) break;
        from = colon + 1;
    }
    if (parts.size() < 3 || parts.size() > 4) return false;
    kov::SynthOptions::GPulse g;
    // The upper limit is 86400 * 60 = 5184000, held as int64_t to match the field.
    if (!parse_number(parts[0], int64_t(0), int64_t(86400) * 60, &g.picture)) return false;
    if (parts[1] != "x" && parts[1] != "y" && parts[1] != "z") return false;
    // Maps x, y and z to 0, 1 and 2; the test above guarantees one of these letters.
    g.axis = parts[1][0] - 'x';
    char* end = nullptr;
    g.g = std::strtod(parts[2].c_str(), &end);
    // strtod reports no error for empty text, hence the separate test. Writing the range as a
    // negated <= also turns away NaN, for which every ordered comparison is false; infinity fails
    // it too.
    if (parts[2].empty() || *end != '\0' || !(std::fabs(g.g) <= 16)) return false;
    // Without COUNT the field keeps the value GPulse starts with. The caller's object is assigned
    // only after this last check.
    if (parts.size() == 4 && !parse_number(parts[3], 1, 3600, &g.pictures)) return false;
    *out = g;
    return true;
}

bool ends_with_doz(const std::string& s) {
    if (s.size() < 4) return false;
    std::string tail = s.substr(s.size() - 4);
    // tolower is undefined for negative values other than EOF, so bytes above 127 are cast to
    // unsigned char first. The comparison then takes ".DOZ" as well.
    for (auto& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".doz";
}

int run(const std::vector<std::string>& all_args) {
    kov::SynthOptions o;
    std::string out;
    std::string background, paste;
    kov::SynthScene scene;
    bool have_from = false, have_to = false;
    auto bad = [](const std::string& m) { return kovtool::usage_error(kCommand, m); };

    std::vector<std::string> outs, operands;
    const std::vector<std::string> args = kovtool::options_part(all_args, &operands);
    for (size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i], value;
        bool has_inline = false;
        if (a.rfind("--", 0) == 0 && a.find('=') != std::string::npos) {
            value = a.substr(a.find('=') + 1);
            a = a.substr(0, a.find('='));
            has_inline = true;
        }
        auto need = [&](std::string* v) {
            if (has_inline) {
                *v = value;
                return true;
            }
            if (i + 1 >= args.size()) return false;
            *v = args[++i];
            return true;
        };
        auto flag = [&]() { return !has_inline; };

        std::string v;
        if (a == "--kind") {
            if (!need(&v)) return bad("--kind needs a value");
            if (v == "continuous")
                o.kind = kov::SynthOptions::Continuous;
            else if (v == "sensor")
                o.kind = kov::SynthOptions::Sensor;
            else if (v == "manual")
                o.kind = kov::SynthOptions::Manual;
            else
                return bad("--kind: '" + v + "' is not continuous, sensor or manual");
        } else if (a == "--start") {
            if (!need(&v)) return bad("--start needs a value");
            if (!parse_start(v, &o.start))
                return bad("--start: '" + v + "' is not \"YYYY-MM-DD hh:mm:ss\"");
        } else if (a == "--length") {
            if (!need(&v) || !parse_number(v, 1, 86400, &o.seconds))
                return bad("--length: '" + v + "' is not a number of seconds from 1 to 86400");
        } else if (a == "--size") {
            if (!need(&v)) return bad("--size needs a value");
            if (v == "640x480")
                o.width = 640, o.height = 480;
            else if (v == "1280x1024")
                o.width = 1280, o.height = 1024;
            else
                return bad("--size: '" + v + "' is not 640x480 or 1280x1024");
        } else if (a == "--fps") {
            if (!need(&v) || !(v == "5" || v == "10" || v == "15" || v == "30"))
                return bad("--fps: '" + v + "' is not 5, 10, 15 or 30");
            parse_number(v, 1, 30, &o.fps);
        } else if (a == "--no-gps" && flag()) {
            o.gps = false;
        } else if (a == "--no-fix") {
            if (!need(&v)) return bad("--no-fix needs a second");
            size_t from = 0;
            while (true) {
                const size_t comma = v.find(',', from);
                const std::string one =
                    v.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
                int n = 0;
                if (!parse_number(one, 0, 86399, &n))
                    return bad("--no-fix: '" + one + "' is not a second (0 or more)");
                o.no_fix_seconds.push_back(n);
                if (comma == std::string::npos) break;
                from = comma + 1;
            }
        } else if (a == "--no-audio" && flag()) {
            o.audio = false;
        } else if (a == "--junk") {
            if (!need(&v) || !parse_number(v, size_t(0), size_t(1) << 30, &o.junk_before))
                return bad("--junk: '" + v + "' is not a byte count");
        } else if (a == "--calm" && flag()) {
            o.calm = true;
        } else if (a == "--damage" && flag()) {
            o.damaged_block = true;
        } else if (a == "--seed") {
            if (!need(&v) || !parse_number(v, uint32_t(0), UINT32_MAX, &o.seed))
                return bad("--seed: '" + v + "' is not a number from 0 to 4294967295");
        } else if (a == "--highest-frame-index") {
            if (!need(&v) || !parse_number(v, 0, 255, &o.highest_frame_index))
                return bad("--highest-frame-index: '" + v + "' is not 0 to 255");
        } else if (a == "--qp") {
            if (!need(&v) || !parse_number(v, 1, 51, &o.quantiser))
                return bad("--qp: '" + v + "' is not 1 to 51");
        } else if (a == "--detail") {
            if (!need(&v)) return bad("--detail needs a value");
            if (v == "recorder") {
                o.detail = kov::kRecorderDetail;
            } else if (!parse_number(v, 0, 64, &o.detail)) {
                return bad("--detail: '" + v + "' is not 0 to 64 or \"recorder\"");
            }
        } else if (a == "--utc-offset") {
            if (!need(&v) || !parse_utc_offset(v, &o.utc_offset_minutes))
                return bad("--utc-offset: '" + v + "' is not [+-]HH:MM up to 14 hours");
        } else if (a == "--clock-drift") {
            if (!need(&v) || !parse_number(v, -86400, 86400, &o.clock_drift_s))
                return bad("--clock-drift: '" + v + "' is not -86400 to 86400 seconds");
        } else if (a == "--g-pulse") {
            kov::SynthOptions::GPulse g;
            if (!need(&v) || !parse_g_pulse(v, &g))
                return bad("--g-pulse: '" + v + "' is not PICTURE:x|y|z:G[:COUNT]");
            o.g_pulses.push_back(g);
        } else if (a == "--background" || a == "--paste") {
            if (!need(&v)) return bad(a + " needs a file");
            if (a == "--background") background = v;
            else paste = v;
        } else if (a == "--paste-from" || a == "--paste-to") {
            if (!need(&v) || !kov::parse_scene_place(v, a == "--paste-from" ? &scene.from : &scene.to))
                return bad(a + ": '" + v + "' is not X,Y,WIDTH");
            (a == "--paste-from" ? have_from : have_to) = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return bad("unknown option '" + args[i] + "'");
        } else {
            outs.push_back(a);
        }
    }
    outs.insert(outs.end(), operands.begin(), operands.end());
    if (outs.empty()) return bad("OUT is missing");
    if (outs.size() > 1) return bad("more than one OUT given ('" + outs[0] + "', '" + outs[1] + "')");
    out = outs.front();
    if (!paste.empty() && !(have_from && have_to))
        return bad("--paste needs --paste-from and --paste-to");
    if (!background.empty() || !paste.empty()) {
        std::string why;
        if (!background.empty() && !kov::load_rgb_picture(background, &scene.background, &why))
            { std::fprintf(stderr, "kovtool: %s\n", why.c_str()); return kovtool::kBadInput; }
        if (!paste.empty()) {
            std::string file = paste;
            int cx = 0, cy = 0, cw = 0, ch = 0;
            const size_t colon = paste.rfind(':');
            if (colon != std::string::npos &&
                std::sscanf(paste.c_str() + colon + 1, "%d,%d,%d,%d", &cx, &cy, &cw, &ch) == 4) {
                file = paste.substr(0, colon);
                if (cw <= 0 || ch <= 0) return bad("--paste: the part " + paste.substr(colon + 1) + " is empty");
            }
            if (!kov::load_rgb_picture(file, &scene.sprite, &why)) { std::fprintf(stderr, "kovtool: %s\n", why.c_str()); return kovtool::kBadInput; }
            if (cw > 0) scene.sprite = kov::crop_picture(scene.sprite, cx, cy, cw, ch);
            if (scene.sprite.width <= 0 || scene.sprite.height <= 0)
                return bad("--paste: the part lies outside " + file);
        }
        o.scene = std::make_shared<kov::SynthScene>(std::move(scene));
    }
    if (const std::string why = kov::check_synth_options(o); !why.empty()) return bad(why);

    std::error_code ec;
    std::string path = out;
    if (std::filesystem::is_directory(out, ec)) {
        path = (std::filesystem::path(out) / kov::record_file_name(o)).string();
    } else if (!ends_with_doz(out)) {
        return bad("OUT '" + out + "' is neither a .doz file name nor an existing folder");
    }

    std::string error;
    if (!kov::synthesize_record(path, o, &error)) {
        // The message already starts with the path.
        const std::string prefix = path + ": ";
        return kovtool::input_error(
            path, error.rfind(prefix, 0) == 0 ? error.substr(prefix.size()) : error);
    }
    kovtool::outf("%s\n", path.c_str());
    return kovtool::kOk;
}

}  // namespace
