#include "trip/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

namespace kov {

namespace fs = std::filesystem;

OutputFile::~OutputFile() { discard(); }

bool OutputFile::create(const std::string& final_path, std::string* error) {
    discard();
    final_ = final_path;
    committed_ = false;
    const fs::path p(final_path);
    const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", unsigned(rd()));
        const std::string candidate =
            (dir / ("." + p.filename().string() + "." + suffix + ".part")).string();
        // 0666 less the umask, as any new file gets (mkstemp would give 0600).
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            temp_ = candidate;
            return true;
        }
        if (errno != EEXIST) {
            if (error) *error = final_path + ": cannot create the file: " + std::strerror(errno);
            return false;
        }
    }
    if (error) *error = final_path + ": cannot create a temporary file beside it";
    return false;
}

bool OutputFile::commit(std::string* error) {
    if (temp_.empty()) return false;
    if (std::rename(temp_.c_str(), final_.c_str()) != 0) {
        if (error) *error = final_ + ": cannot write the file: " + std::strerror(errno);
        discard();
        return false;
    }
    temp_.clear();
    committed_ = true;
    return true;
}

void OutputFile::discard() {
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

std::string check_output_path(const std::string& out, const std::vector<std::string>& inputs) {
    std::error_code ec;
    if (out.empty()) return "no output file given";
    if (fs::is_directory(out, ec)) return out + ": is a folder";
    const fs::path dir = fs::path(out).has_parent_path() ? fs::path(out).parent_path() : ".";
    if (!fs::is_directory(dir, ec)) return out + ": no such folder: " + dir.string();
    if (fs::exists(out, ec)) {
        for (const std::string& in : inputs) {
            std::error_code e2;
            if (fs::equivalent(out, in, e2)) return out + ": is one of the record files read";
        }
    }
    return {};
}

}  // namespace kov
