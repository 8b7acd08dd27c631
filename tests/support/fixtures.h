#pragma once
// Shared test helpers: temporary folders, synthesized record files, whole-file reads and running
// our programs.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/synth/record_synth.h"

namespace kov::test {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string& name) const;

private:
    std::string path_;
};

// Synthesizes a record into the folder under the recorder's name for the options (or under
// `name` when given) and returns its path. A failure fails the current test with the
// synthesizer's message and returns an empty string.
std::string make_record(const TempDir& dir, const SynthOptions& options,
                        SynthReport* report = nullptr);
std::string make_record(const TempDir& dir, const SynthOptions& options, const std::string& name,
                        SynthReport* report = nullptr);

// Whole-file helpers; a failure fails the current test (read gives an empty vector).
std::vector<uint8_t> read_file(const std::string& path);
std::string read_text_file(const std::string& path);
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);
void write_text_file(const std::string& path, const std::string& text);
bool file_exists(const std::string& path);

// Little-endian field access into a byte buffer.
uint32_t le32(const std::vector<uint8_t>& bytes, size_t offset);
uint16_t le16(const std::vector<uint8_t>& bytes, size_t offset);

// Runs a program (argv[0] is its path; no shell) and collects its exit status and output.
struct RunResult {
    int exit_code = -1;  // -1: it could not be started or did not exit normally
    std::string out;
    std::string err;
};
RunResult run_program(const std::vector<std::string>& argv, const std::string& stdin_text = {});

// Path of a program of ours in the build's bin folder (test programs know that folder).
#ifdef KOV_BIN_DIR
// A calendar time with the day of week left 0, as the record files give it.
inline CalendarTime calendar_time(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    CalendarTime t;
    t.year = uint16_t(y);
    t.month = uint16_t(mo);
    t.day = uint16_t(d);
    t.hour = uint16_t(h);
    t.minute = uint16_t(mi);
    t.second = uint16_t(s);
    t.milliseconds = uint16_t(ms);
    return t;
}

inline std::string bin_path(const std::string& program) {
    return std::string(KOV_BIN_DIR) + "/" + program;
}
inline std::string kovtool_path() { return bin_path("kovtool"); }
// Runs the built kovtool with these arguments.
inline RunResult kovtool(std::vector<std::string> args) {
    args.insert(args.begin(), kovtool_path());
    return run_program(args);
}
#endif

}  // namespace kov::test
