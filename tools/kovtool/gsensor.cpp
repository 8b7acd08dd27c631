// kovtool gsensor FILE: the G-sensor series of a record file in thousandths of g (JSON).
#include <cstdio>
#include <string>

#include "engine/file_io.h"
#include "engine/record_format.h"
#include "engine/record_scan.h"
#include "tools/kovtool/command.h"
#include "tools/kovtool/output.h"
#include "tools/kovtool/json.h"

namespace kovtool {
namespace {

// Reads one record's G-sensor series and prints it as a single JSON object in thousandths of g.
// run opens the file, lets get_g_sensor fill three raw arrays and the GPS flag, and passes each
// axis through milli_g just before it is written.
int run(const std::vector<std::string>& args);

const Command kGSensor{
    "gsensor", "G-sensor series of a record file in milli-g (JSON)",
    "usage: kovtool gsensor FILE\n"
    "\n"
    "Prints one JSON object: has_gps (1 when an info chunk carries GPS text, else 0) and x, y,\n"
    "z: arrays with one entry per video frame, in thousandths of g (signed byte x 16).\n"
    "Exit status: 0 success, 1 unusable file, 2 usage error.",
    run};
const Registrar kRegister(kGSensor);

// The narrowing to uint8_t hands the conversion the raw byte rather than the 32-bit value. By the
// rule in the usage text, raw 255 is the signed byte -1 and becomes -16. Length and order are
// kept, and an empty series gives an empty array.
std::vector<int32_t> milli_g(const std::vector<int32_t>& raw) {
    std::vector<int32_t> out;
    out.reserve(raw.size());
    for (int32_t b : raw) out.push_back(kov::gsensor_milli_g(static_cast<uint8_t>(b)));
    return out;
}

int run(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> options;
    const std::string err = split_args(args, {}, &files, &options);
    if (!err.empty()) return usage_error(kGSensor, err);
    if (files.size() != 1) return usage_error(kGSensor, "expects one FILE");

    kov::FileIO file;
    if (!open_record(files[0], file)) return kBadInput;
    std::vector<int32_t> x, y, z;
    int32_t has_gps = 0;
    kov::get_g_sensor(file, &x, &y, &z, &has_gps);
    outf("{\"has_gps\": %d, \"x\": %s, \"y\": %s, \"z\": %s}\n", int(has_gps),
                json::array(milli_g(x)).c_str(), json::array(milli_g(y)).c_str(),
                json::array(milli_g(z)).c_str());
    return kOk;
}

}  // namespace
}  // namespace kovtool
