#pragma once
// Small helpers shared by the record commands: JSON values as kovtool prints them, and opening
// a record file with a reason when it cannot be used.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_types.h"
#include "engine/file_io.h"
#include "engine/record_format.h"
#include "engine/record_scan.h"
#include "tools/kovtool/command.h"

namespace kovtool::json {

// The shortest text that reads back as the same double. Values that came from single precision
// (GPS figures) print as their float, so 48.1173f shows as 48.1173, not 48.11730194091797.
inline std::string number(double v) {
    char buf[64];
    std::to_chars_result r;
    const float f = static_cast<float>(v);
    if (static_cast<double>(f) == v)
        r = std::to_chars(buf, buf + sizeof buf, f);
    else
        r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    if (s == "inf" || s == "-inf" || s == "nan" || s == "-nan") return "null";  // not JSON
    return s;
}

// Text as a JSON string: quotes, backslashes and control characters escaped, other bytes as
// they are (UTF-8 passes through).
inline std::string string(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"') out += "\\\"";
        else if (c == '\\') out += "\\\\";
        else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// "YYYY-MM-DD hh:mm:ss" in quotes.
inline std::string time_text(const kov::CalendarTime& t) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "\"%04u-%02u-%02u %02u:%02u:%02u\"", unsigned(t.year),
                  unsigned(t.month), unsigned(t.day), unsigned(t.hour), unsigned(t.minute),
                  unsigned(t.second));
    return buf;
}

// A packed date-time as its calendar text, or null for 0 (no time).
inline std::string packed_time_text(kov::PackedDateTime packed) {
    if (packed == 0) return "null";
    kov::CalendarTime t;
    kov::packed_to_calendar(packed, &t);
    return time_text(t);
}

template <typename T>
std::string array(const std::vector<T>& values) {
    std::string s = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) s += ", ";
        s += std::to_string(values[i]);
    }
    return s + "]";
}

}  // namespace kovtool::json

namespace kovtool {

// Opens a record file for a command; on failure prints the file and the reason and returns
// false (the command then exits with kBadInput). An empty file is usable: it holds no chunks.
inline bool open_record(const std::string& path, kov::FileIO& file) {
    std::error_code ec;
    const auto st = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(st)) {
        input_error(path, "no such file");
        return false;
    }
    if (std::filesystem::is_directory(st)) {
        input_error(path, "is a folder, not a record file");
        return false;
    }
    errno = 0;
    if (!file.open(path)) {
        input_error(path, std::string("cannot open: ") + (errno ? std::strerror(errno) : "unknown error"));
        return false;
    }
    return true;
}

// Walks the record's pictures in order as forward play reads them: info chunks feed the
// context, video chunks become samples, a payload cut short ends the walk. `each` takes every
// sample and returns false to stop.
template <class Each>
void for_each_video_sample(kov::FileIO& file, Each&& each) {
    kov::ChunkWalker walker(file);
    kov::ReadContext ctx;
    kov::Chunk chunk;
    for (;;) {
        const kov::ChunkKind kind = walker.next(&chunk);
        if (kind == kov::ChunkKind::End) return;
        if (kind == kov::ChunkKind::Info) ctx.apply_info(chunk.info, chunk.start);
        if (kind != kov::ChunkKind::Video) continue;
        std::unique_ptr<kov::MediaSample> sample = kov::read_media_sample(walker, chunk, ctx);
        if (!sample || !each(std::move(sample))) return;
    }
}

// Splits args into positional arguments, --name value / --name=value options (from
// `valued`) and flags without a value (from `flags`, kept in `options` with an empty value).
// "--" ends the options: what follows it is positional, whatever it begins with. Returns an
// error message, empty on success.
inline std::string split_args(const std::vector<std::string>& all_args,
                              const std::vector<std::string>& valued,
                              std::vector<std::string>* positional,
                              std::vector<std::pair<std::string, std::string>>* options,
                              const std::vector<std::string>& flags = {}) {
    std::vector<std::string> operands;
    const std::vector<std::string> args = options_part(all_args, &operands);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.size() > 1 && a[0] == '-') {
            const size_t eq = a.find('=');
            const std::string name = a.substr(0, eq);
            bool known = false, flag = false;
            for (const auto& v : valued) known = known || v == name;
            for (const auto& f : flags) flag = flag || f == name;
            if (flag && eq != std::string::npos) return "option '" + name + "' takes no value";
            if (flag) {
                options->emplace_back(name, std::string());
                continue;
            }
            if (!known) return "unknown option '" + a + "'";
            if (eq != std::string::npos) {
                options->emplace_back(name, a.substr(eq + 1));
            } else {
                if (i + 1 >= args.size()) return "option '" + name + "' needs a value";
                options->emplace_back(name, args[++i]);
            }
        } else {
            positional->push_back(a);
        }
    }
    positional->insert(positional->end(), operands.begin(), operands.end());
    return {};
}

// Whether the flag `name` is among the options split_args found.
inline bool has_flag(const std::vector<std::pair<std::string, std::string>>& options, const std::string& name) {
    for (const auto& o : options)
        if (o.first == name) return true;
    return false;
}

}  // namespace kovtool
