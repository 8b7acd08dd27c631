/*
 * Gives a writer a path to fill, then puts the result under its final name on commit or drops it
 * on discard. A non-empty temp_path_ marks an output in progress, and direct_ selects the branch
 * in which no temporary file exists.
 */
#include "trip/output_file.h"

#include <sys/stat.h>

#include <filesystem>

namespace kov {

namespace fs = std::filesystem;

OutputFile::~OutputFile() { discard(); }

bool OutputFile::create(const std::string& final_path, std::string* error) {
    // Lets one object be used again: an unfinished earlier output is dropped first.
    discard();
    final_ = final_path;
    struct stat st {};
    if (::stat(final_path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        direct_ = true;
        temp_path_ = final_path;
        return true;
    }
    std::string reason;
    if (!temp_.Create(final_path, &reason)) {
        if (error) *error = final_path + ": cannot create the file: " + reason;
        return false;
    }
    temp_path_ = temp_.path();
    return true;
}

bool OutputFile::commit(std::string* error) {
    // Nothing created, or already committed: false, with `error` left as it was.
    if (temp_path_.empty()) return false;
    temp_path_.clear();
    if (direct_) return true;
    std::string reason;
    if (!temp_.CommitReplacing(&reason)) {
        if (error) *error = final_ + ": cannot write the file: " + reason;
        return false;
    }
    return true;
}

void OutputFile::discard() {
    direct_ = false;
    temp_.Discard();
    temp_path_.clear();
}

std::string check_output_path(const std::string& out, const std::vector<std::string>& inputs) {
    std::error_code ec;
    if (out.empty()) return "no output file given";
    if (fs::is_directory(out, ec)) return out + ": is a folder";
    const fs::path dir = fs::path(out).has_parent_path() ? fs::path(out).parent_path() : ".";
    if (!fs::is_directory(dir, ec)) return out + ": no such folder: " + dir.string();
    // equivalent compares the files themselves, not the spelling, so a link or another path to an
    // input is caught too. It needs an existing file, hence the check.
    if (fs::exists(out, ec)) {
        for (const std::string& in : inputs) {
            std::error_code e2;
            if (fs::equivalent(out, in, e2)) return out + ": is one of the record files read";
        }
    }
    return {};
}

}  // namespace kov
