#include "privacy/model_files.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "platform/content_hash.h"

namespace kov::privacy {

namespace fs = std::filesystem;

const ModelFile& text_detector_model() {
    static const ModelFile m{"text_detector.onnx",
                             "0fde5203f065889bffe60e230b0bd9e605d5878c536551cf88b6be96980f6392",
                             "the text detector model"};
    return m;
}

const ModelFile& face_detector_model() {
    static const ModelFile m{"face_detector.onnx",
                             "ede4524102233e5a8860fff07f724b027a911a4df9206a045cdb5e7368411302",
                             "the face detector model"};
    return m;
}

namespace {

std::vector<fs::path> model_dirs(const std::string& dir) {
    if (!dir.empty()) return {fs::path(dir)};
    if (const char* env = std::getenv("KOV_MODEL_DIR"); env && *env) return {fs::path(env)};
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    const fs::path bin = exe.parent_path();
    return {bin / "models", bin / ".." / "share" / "kov-manager" / "models"};
}

// A match is remembered while the file's size and time stay, so that every detector made for
// a worker does not read the model again.
bool matches(const fs::path& path, const char* sha256, std::string* why) {
    static std::mutex m;
    static std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> known;
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    const fs::file_time_type time = fs::last_write_time(path, ec);
    if (ec) {
        *why = path.string() + ": " + ec.message();
        return false;
    }
    {
        std::lock_guard lock(m);
        const auto it = known.find(path.string());
        if (it != known.end() && it->second == std::make_pair(size, time)) return true;
    }
    std::string error;
    const auto hash = Sha256OfFile(path.string(), &error);
    if (!hash) {
        *why = path.string() + ": " + error;
        return false;
    }
    if (*hash != sha256) {
        *why = path.string() + ": not the expected model (SHA-256 " + *hash +
               "); install it again with scripts/install-privacy-models.sh";
        return false;
    }
    std::lock_guard lock(m);
    known[path.string()] = {size, time};
    return true;
}

}  // namespace

std::string find_model(const ModelFile& model, const std::string& dir, std::string* why) {
    const std::vector<fs::path> dirs = model_dirs(dir);
    for (const fs::path& d : dirs) {
        const fs::path p = d / model.name;
        std::error_code ec;
        if (!fs::exists(p, ec)) continue;
        if (!matches(p, model.sha256, why)) return {};
        return fs::weakly_canonical(p, ec).string();
    }
    *why = std::string(model.what) + " (" + model.name + ") is not installed" +
           (dirs.empty() ? std::string() : " in " + dirs.front().string()) +
           " (scripts/install-privacy-models.sh installs it)";
    return {};
}

}  // namespace kov::privacy
