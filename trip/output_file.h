#pragma once
// An output written beside its final name and moved over it only when complete, so that a
// failed or stopped export leaves neither a partial file nor a damaged earlier one.
#include <string>
#include <vector>

namespace kov {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // removes the temporary file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates an empty temporary file in the folder of `final_path` (permissions as the
    // process's umask gives new files). False with a message naming the file.
    bool create(const std::string& final_path, std::string* error);
    const std::string& temp_path() const { return temp_; }
    const std::string& final_path() const { return final_; }
    // Moves the temporary file to the final name.
    bool commit(std::string* error);
    // Removes the temporary file (also done by the destructor).
    void discard();

private:
    std::string final_, temp_;
    bool committed_ = false;
};

// A message when `out` cannot be used for `inputs`: a folder, or one of the inputs itself.
// Empty when it can be written.
std::string check_output_path(const std::string& out, const std::vector<std::string>& inputs);

}  // namespace kov
