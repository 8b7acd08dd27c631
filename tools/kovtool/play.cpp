// kovtool play: runs the player without a window and reports every command and every presented
// picture as one JSON object per line.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/client_site.h"
#include "engine/color_converter.h"
#include "engine/file_io.h"
#include "engine/hw_decoder.h"
#include "platform/little_endian.h"
#include "platform/sound_buffer.h"
#include "tools/kovtool/command.h"
#include "tools/kovtool/output.h"
#include "tools/kovtool/json.h"

namespace {

const char kUsage[] =
    "usage: kovtool play FILE [--do \"CMD; CMD; ...\"] [--virtual-audio]\n"
    "                        [--dump-frame K OUT.bmp] [--hwdec auto|vaapi|no]\n"
    "\n"
    "Plays a record file with the player and no window. Prints one JSON object per line:\n"
    "  once the record is open, and whenever the decoder changes (a fall-back):\n"
    "                         {\"decoder\": \"vaapi\"|\"software\", \"reason\": TEXT}\n"
    "  after every command:   {\"cmd\": TEXT, \"wall_ms\": N, \"state\": N}\n"
    "  for every picture:     {\"wall_ms\": N, \"timestamp\": N, \"chunk_position\": N,\n"
    "                          \"info_position\": N, \"clock\": N, \"sound_clock\": N,\n"
    "                          \"width\": N, \"height\": N, \"index\": N}\n"
    "wall_ms counts from the start of the run; clock is the playback clock when the picture\n"
    "is handed over, sound_clock the time of the sound heard then (-1 while none plays);\n"
    "index is the picture's place in the record's frame position list (-1: not in it).\n"
    "\n"
    "Commands (default \"play 3; wait 3000; close\"):\n"
    "  play MODE     3 forward (after a pause: from the picture after the one shown),\n"
    "                4 backward, 5 last, 6 first, 7 step forward, 8 step back\n"
    "  pause\n"
    "  speed CODE    -4, -2, 1, 2 or 4 (quarter, half, normal, double, fourfold)\n"
    "  seek OFFSET   go to the picture at or after the file offset, keeping the state\n"
    "  seek-picture N  show exactly picture N (from 0), keeping the state: paused stays\n"
    "                paused on it, forward play plays on from it (past the last: the last)\n"
    "  volume V      hundredths of a decibel, -10000 to 0\n"
    "  state0        forward reading without pacing (the player's set_state(0))\n"
    "  wait MS       let the player run\n"
    "  wait-pictures N  wait until N more pictures have been shown (at most 10 s)\n"
    "  wait-shown N  wait until N pictures in all have been shown since the file was opened\n"
    "                (at most 10 s), however fast the machine is\n"
    "  close         close the file and release the engine\n"
    "\n"
    "Options:\n"
    "  --virtual-audio       use the virtual sound device (no sound hardware needed)\n"
    "  --dump-frame K OUT    write the K-th presented picture (from 0) as a 24-bit bitmap\n"
    "  --hwdec auto|vaapi|no decoding through VA-API when a device opens (auto: a render\n"
    "                        node; vaapi: also libva's default display), else software;\n"
    "                        no: software only (default: $KOV_HWDEC, else auto). Any\n"
    "                        failure of the device goes on in software.\n"
    "\n"
    "Exit status: 0 done, 1 the file cannot be read, holds no pictures (nothing is played)\n"
    "or the picture to dump never came, 2 usage error.";

// One step of the --do script: text is echoed in the JSON line, verb selects the player call, and
// arg stays 0 for verbs without an argument.
struct Cmd {
    std::string text;
    std::string verb;
    long long arg = 0;
};

// Text of blanks only becomes empty, which parse_script uses to skip empty steps.
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Accepts a signed decimal number that fills the rest of the string. In "12x" strtoll stops at the
// x, so *end is not the terminator and the text is refused. errno is cleared first because it is
// the sign of a value out of range. *out changes only on success.
bool parse_number(const std::string& s, long long* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno || *end) return false;
    *out = v;
    return true;
}

// Parses "CMD; CMD; ..." into commands; an empty string on success, else what is wrong.
std::string parse_script(const std::string& script, std::vector<Cmd>* out) {
    size_t start = 0;
    while (start <= script.size()) {
        size_t end = script.find(';', start);
        if (end == std::string::npos) end = script.size();
        const std::string text = trim(script.substr(start, end - start));
        start = end + 1;
        if (text.empty()) continue;
        Cmd c;
        c.text = text;
        const auto sp = text.find_first_of(" \t");
        c.verb = text.substr(0, sp);
        const std::string rest = sp == std::string::npos ? "" : trim(text.substr(sp));
        const bool needs_arg = c.verb == "play" || c.verb == "speed" || c.verb == "seek" ||
                               c.verb == "seek-picture" ||
                               c.verb == "volume" || c.verb == "wait" ||
                               c.verb == "wait-pictures" || c.verb == "wait-shown";
        const bool no_arg = c.verb == "pause" || c.verb == "state0" || c.verb == "close";
        if (!needs_arg && !no_arg) return "unknown command '" + text + "'";
        if (no_arg && !rest.empty()) return "'" + c.verb + "' takes no argument";
        if (needs_arg && !parse_number(rest, &c.arg))
            return "'" + c.verb + "' needs a number: '" + text + "'";
        if (c.verb == "play" && (c.arg < 3 || c.arg > 8)) return "play MODE must be 3 to 8";
        if (c.verb == "speed" && c.arg != -4 && c.arg != -2 && c.arg != 1 && c.arg != 2 &&
            c.arg != 4)
            return "speed CODE must be -4, -2, 1, 2 or 4";
        if (c.verb == "wait" && c.arg < 0) return "wait MS must not be negative";
        if ((c.verb == "wait-pictures" || c.verb == "wait-shown") && c.arg < 0)
            return c.verb + " N must not be negative";
        if (c.verb == "seek-picture" && c.arg < 0) return "seek-picture N must not be negative";
        if (c.verb == "volume" && (c.arg < -10000 || c.arg > 0))
            return "volume V must be -10000 to 0";
        out->push_back(c);
    }
    return {};
}

// A 24-bit bitmap file from the converter's bottom-up BGR rows.
bool write_bmp(const std::string& path, const uint8_t* bgr, int width, int height) {
    const uint32_t row = uint32_t(width) * 3;
    const uint32_t padded = (row + 3) & ~3u;
    const uint32_t image = padded * uint32_t(height);
    uint8_t header[54] = {};
    header[0] = 'B';
    header[1] = 'M';
    kov::store_le32(header + 2, 54 + image);
    kov::store_le32(header + 10, 54);
    kov::store_le32(header + 14, 40);
    kov::store_le32(header + 18, uint32_t(width));
    kov::store_le32(header + 22, uint32_t(height));  // positive: bottom-up rows
    kov::store_le16(header + 26, 1);
    kov::store_le16(header + 28, 24);
    kov::store_le32(header + 34, image);
    kov::store_le32(header + 38, 2835);
    kov::store_le32(header + 42, 2835);
    std::ofstream f(path, std::ios::binary);
    if (!f) return false;
    f.write(reinterpret_cast<const char*>(header), sizeof header);
    const char pad[3] = {0, 0, 0};
    for (int y = 0; y < height; ++y) {
        f.write(reinterpret_cast<const char*>(bgr + size_t(y) * row), row);
        f.write(pad, padded - row);
    }
    return bool(f);
}

struct Run {
    std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::now();
    std::mutex out_lock;
    // Set before open, since on_picture reads the clocks through it.
    kov::CClientSite* player = nullptr;
    long long pictures = 0;  // touched only by the callback (one engine thread at a time)
    // Pictures shown so far, for the script's wait-pictures.
    std::mutex shown_lock;
    std::condition_variable shown_changed;
    long long shown = 0;
    // Pictures are counted from 0, so -1 matches none and nothing is dumped.
    long long dump_index = -1;
    std::string dump_path;
    // The two dump flags are written by the callback and read by run_play only after the player is
    // destroyed, so they need no lock.
    bool dumped = false;
    bool dump_failed = false;
    kov::CColorConverter converter;
    std::vector<uint32_t> frame_positions;  // the frame position list, set before any picture comes

    // Binary search, so the list must be in ascending order. With positions 100, 250 and 400,
    // position 250 gives index 1, while 300 lands on 400, is not equal and gives -1. Negative
    // positions are refused explicitly because the cast would turn them into large ones.
    long long index_of(int64_t chunk_position) const {
        const auto it = std::lower_bound(frame_positions.begin(), frame_positions.end(),
                                         static_cast<uint32_t>(chunk_position));
        if (chunk_position < 0 || it == frame_positions.end() || *it != uint32_t(chunk_position))
            return -1;
        return it - frame_positions.begin();
    }

    // Waits until `n` more pictures than now have been shown, or 10 s have passed.
    // Until `n` more pictures (or, `in_all`, `n` since the start) have been shown; at most 10 s.
    void wait_pictures(long long n, bool in_all = false) {
        std::unique_lock<std::mutex> g(shown_lock);
        const long long target = in_all ? n : shown + n;
        shown_changed.wait_for(g, std::chrono::seconds(10), [&] { return shown >= target; });
    }

    // The steady clock does not jump when the system time is changed, so the times in the output
    // never run backwards between two readings.
    long long wall_ms() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - t0).count();
    }
    void line(const std::string& s) {
        // Script steps, pictures and decoder changes can print from different threads; the lock
        // keeps the text and its newline together.
        std::lock_guard<std::mutex> g(out_lock);
        // Each line at once: a reader follows the play as it goes.
        if (kovtool::out(s) && kovtool::out("\n")) std::fflush(stdout);
    }
};

// Called by the engine for each presented picture. It prints the line first, then counts the
// picture, then writes the dump if this is the chosen one. A script waiting for pictures therefore
// resumes only after their lines are out.
void on_picture(const kov::FrameInfo& f, void* context) {
    auto* run = static_cast<Run*>(context);
    int64_t sound = -1;
    // Reset to -1 on failure, so a value the call may have left behind is not reported.
    if (!run->player->read_sound_clock(&sound)) sound = -1;
    char buf[400];
    std::snprintf(buf, sizeof buf,
                  "{\"wall_ms\": %lld, \"timestamp\": %lld, \"chunk_position\": %lld, "
                  "\"info_position\": %lld, \"clock\": %lld, \"sound_clock\": %lld, "
                  "\"width\": %d, \"height\": %d, \"index\": %lld}",
                  run->wall_ms(), (long long)f.timestamp, (long long)f.chunk_position,
                  (long long)f.info_position, (long long)run->player->clock().load(),
                  (long long)sound, f.width, f.height, run->index_of(f.chunk_position));
    run->line(buf);
    {
        // The lock covers only the increment and is released before the notify, so the woken
        // thread does not block on it at once.
        std::lock_guard<std::mutex> g(run->shown_lock);
        ++run->shown;
    }
    run->shown_changed.notify_all();
    // Compares the count before the increment, so K = 0 picks the first picture. The increment
    // comes first in the condition and runs whether or not the picture has planes.
    if (run->pictures++ == run->dump_index && f.planes) {
        const uint8_t* planes[3] = {f.planes[0], f.planes[1], f.planes[2]};
        const uint8_t* bgr = nullptr;
        // The converter is set up for this picture's size right before use. If that fails, bgr
        // stays null and the dump counts as failed.
        if (run->converter.init(f.width, f.height))
            bgr = run->converter.convert(f.luma_stride, f.chroma_stride, planes, f.width, f.height);
        if (bgr && write_bmp(run->dump_path, bgr, f.width, f.height))
            run->dumped = true;
        else
            run->dump_failed = true;
    }
}

// Prints the decoder in use once the record is open, and again whenever it changes.
class DecoderLines {
public:
    explicit DecoderLines(Run* run) : m_run(run) {
        // Registered in the constructor body, when the lock and the other members are already
        // built, since a change may be reported from then on.
        m_listener = kov::AddDecoderListener([this](const kov::DecoderChoice& c) { print(c); });
    }
    // Unregisters before the members go away, because the listener captured this object's address.
    ~DecoderLines() { kov::RemoveDecoderListener(m_listener); }
    DecoderLines(const DecoderLines&) = delete;
    DecoderLines& operator=(const DecoderLines&) = delete;

    void print(const kov::DecoderChoice& c) {
        std::lock_guard<std::mutex> g(m_lock);
        // run_play prints the current choice itself after opening, and the listener may report the
        // same one; the comparison lets it through once.
        if (m_printed && c == m_last) return;
        m_printed = true;
        m_last = c;
        // Called with m_lock held, and line then takes out_lock. Code that takes both must keep
        // this order to avoid a deadlock.
        m_run->line("{\"decoder\": " + kovtool::json::string(c.decoder) +
                    ", \"reason\": " + kovtool::json::string(c.reason) + "}");
    }

private:
    Run* m_run;
    int m_listener = 0;
    std::mutex m_lock;
    bool m_printed = false;
    kov::DecoderChoice m_last;
};

// Declared ahead because kPlay holds its address and the body passes kPlay to the error helper.
int run_play(const std::vector<std::string>& args);

const kovtool::Command kPlay{"play", "play a record file headless, printing pictures as JSON lines",
                             kUsage, &run_play};
const kovtool::Registrar kRegister(kPlay);

int run_play(const std::vector<std::string>& all_args) {
    std::string file;
    std::string script = "play 3; wait 3000; close";
    bool virtual_audio = false;
    long long dump_index = -1;
    std::string dump_path;
    std::optional<kov::HwDecodeMode> hwdec;
    std::vector<std::string> files;
    const std::vector<std::string> args = kovtool::options_part(all_args, &files);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--do") {
            if (++i >= args.size()) return kovtool::usage_error(kPlay, "--do needs commands");
            script = args[i];
        } else if (a == "--virtual-audio") {
            virtual_audio = true;
        } else if (a == "--dump-frame") {
            if (i + 2 >= args.size())
                return kovtool::usage_error(kPlay, "--dump-frame needs K and OUT.bmp");
            if (!parse_number(args[i + 1], &dump_index) || dump_index < 0)
                return kovtool::usage_error(kPlay, "--dump-frame K must be a number from 0");
            dump_path = args[i + 2];
            i += 2;
        } else if (a == "--hwdec") {
            if (++i >= args.size()) return kovtool::usage_error(kPlay, "--hwdec needs auto, vaapi or no");
            const auto mode = kov::ParseHwDecodeMode(args[i]);
            if (!mode) return kovtool::usage_error(kPlay, "--hwdec: auto, vaapi or no (got '" + args[i] + "')");
            hwdec = *mode;
        } else if (a.size() > 1 && a[0] == '-') {
            return kovtool::usage_error(kPlay, "unknown option '" + a + "'");
        } else {
            files.push_back(a);  // with those after "--": one FILE in all
        }
    }
    if (files.empty()) return kovtool::usage_error(kPlay, "no FILE given");
    if (files.size() > 1) return kovtool::usage_error(kPlay, "only one FILE");
    file = files.front();
    if (const char* env = std::getenv("KOV_HWDEC"); !hwdec && env && !kov::ParseHwDecodeMode(env))
        return kovtool::usage_error(kPlay, std::string("KOV_HWDEC: auto, vaapi or no (got '") + env + "')");
    if (hwdec) kov::SetHwDecodeMode(*hwdec);
    std::vector<Cmd> cmds;
    const std::string bad = parse_script(script, &cmds);
    if (!bad.empty()) return kovtool::usage_error(kPlay, bad);
    {
        kov::FileIO probe;
        if (!probe.open(file)) return kovtool::input_error(file, "cannot be opened for reading");
    }
    if (virtual_audio) kov::use_virtual_sound_device(true);

    Run run;
    run.dump_index = dump_index;
    run.dump_path = dump_path;
    DecoderLines decoder_lines(&run);
    {
        kov::CClientSite player;
        run.player = &player;
        kov::OpenParams params;
        params.path = file;
        if (!player.open(&params, &on_picture, &run, false))
            return kovtool::input_error(file, "the player could not open it");
        run.frame_positions = player.list_positions(4);  // as the window does right after opening
        if (run.frame_positions.empty())
            return kovtool::input_error(file, "no pictures in the record: nothing to play");
        decoder_lines.print(kov::CurrentDecoderChoice());
        for (const Cmd& c : cmds) {
            if (c.verb == "play") player.play(int32_t(c.arg));
            else if (c.verb == "pause") player.pause();
            else if (c.verb == "speed") player.set_speed(int32_t(c.arg));
            else if (c.verb == "seek") player.seek(c.arg, 0);
            else if (c.verb == "seek-picture") player.seek_picture(c.arg);
            else if (c.verb == "volume") player.set_volume(int32_t(c.arg));
            else if (c.verb == "state0") player.set_state(0);
            else if (c.verb == "wait") std::this_thread::sleep_for(std::chrono::milliseconds(c.arg));
            else if (c.verb == "wait-pictures") run.wait_pictures(c.arg);
            else if (c.verb == "wait-shown") run.wait_pictures(c.arg, true);
            else if (c.verb == "close") player.close(true);
            char buf[96];
            std::snprintf(buf, sizeof buf, ", \"wall_ms\": %lld, \"state\": %d}", run.wall_ms(),
                          player.get_state());
            run.line("{\"cmd\": " + kovtool::json::string(c.text) + buf);
        }
    }  // the player's threads are gone here
    if (dump_index >= 0 && !run.dumped) {
        return kovtool::input_error(file, run.dump_failed
                                              ? "the picture could not be written to " + dump_path
                                              : "fewer than " + std::to_string(dump_index + 1) +
                                                    " pictures were presented");
    }
    return kovtool::kOk;
}

}  // namespace
