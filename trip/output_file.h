#pragma once
// An output written beside its final name and moved over it only when complete, so that a
// failed or stopped export leaves neither a partial file nor a damaged earlier one. The
// temporary file follows the program's one scheme (platform/temp_file.h); the writer opens it
// by name.
#include <string>
#include <vector>

#include "platform/temp_file.h"

namespace kov {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // removes the temporary file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates an empty temporary file in the folder of `final_path` (permissions as the
    // process's umask gives new files). False with a message naming the file. A `final_path`
    // that is a device or a pipe (/dev/stdout) is written directly: temp_path() is the path
    // itself and commit() only reports.
    bool create(const std::string& final_path, std::string* error);
    const std::string& temp_path() const { return temp_path_; }
    const std::string& final_path() const { return final_; }
    // Flushes the temporary file to the device and moves it to the final name.
    bool commit(std::string* error);
    // Removes the temporary file (also done by the destructor).
    void discard();

private:
    TempFile temp_;
    std::string final_, temp_path_;
    bool direct_ = false;  // a device or pipe, written in place
};

// A message when `out` cannot be used for `inputs`: a folder, or one of the inputs itself.
// Empty when it can be written.
std::string check_output_path(const std::string& out, const std::vector<std::string>& inputs);

}  // namespace kov
