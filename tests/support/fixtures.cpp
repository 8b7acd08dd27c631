/*
 * Gives tests throwaway folders, synthesized records, whole-file reads and writes, and child
 * processes. Problems with folders and files are reported with ADD_FAILURE, which fails the test
 * but lets it run on, so callers get an empty value or zero back and must cope with it.
 * run_program builds on the other helpers: it makes its own TempDir, writes the child's input
 * there and reads the output back once the child has ended.
 */
#include "tests/support/fixtures.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

extern char** environ;

namespace kov::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    // An unset TMPDIR and an empty one both fall back to /tmp.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kov_test_XXXXXX";
    // mkdtemp writes the final name over the X characters, so it needs a writable buffer with a
    // terminating null.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
        ADD_FAILURE() << "cannot create a temporary folder from " << pattern << ": "
                      << std::strerror(errno);
        // The path stays empty, which the destructor and run_program take as the sign that there
        // is no folder.
        return;
    }
    path_ = buf.data();
}

TempDir::~TempDir() {
    if (path_.empty()) return;
    std::error_code ec;
    // The error_code form does not throw on a file system error, which matters inside a
    // destructor.
    fs::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& name) const { return path_ + "/" + name; }

std::string make_record(const TempDir& dir, const SynthOptions& options, SynthReport* report) {
    return make_record(dir, options, record_file_name(options), report);
}

std::string make_record(const TempDir& dir, const SynthOptions& options, const std::string& name,
                        SynthReport* report) {
    const std::string path = dir.file(name);
    std::string error;
    if (!synthesize_record(path, options, &error, report)) {
        ADD_FAILURE() << "synthesizing " << path << " failed: " << error;
        return {};
    }
    return path;
}

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    // The empty braces make the end-of-stream iterator.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string read_text_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A failed open leaves the stream in a failed state too, so this one check also covers it.
    if (!out) ADD_FAILURE() << "cannot write " << path;
}

void write_text_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) ADD_FAILURE() << "cannot write " << path;
}

bool file_exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// The lowest byte comes first: 78 56 34 12 in hex gives 0x12345678. Each byte is widened to
// uint32_t before the shift, because a top byte of 0x80 or more would not fit a signed int when
// shifted by 24.
uint32_t le32(const std::vector<uint8_t>& b, size_t o) {
    if (o + 4 > b.size()) {
        ADD_FAILURE() << "le32 at " << o << " past the end (" << b.size() << " bytes)";
        return 0;
    }
    return uint32_t(b[o]) | uint32_t(b[o + 1]) << 8 | uint32_t(b[o + 2]) << 16 |
           uint32_t(b[o + 3]) << 24;
}

uint16_t le16(const std::vector<uint8_t>& b, size_t o) {
    if (o + 2 > b.size()) {
        ADD_FAILURE() << "le16 at " << o << " past the end (" << b.size() << " bytes)";
        return 0;
    }
    return uint16_t(b[o] | b[o + 1] << 8);
}

RunResult run_program(const std::vector<std::string>& argv, const std::string& stdin_text) {
    RunResult result;
    if (argv.empty()) return result;
    TempDir io;
    if (io.path().empty()) return result;
    const std::string in_path = io.file("stdin"), out_path = io.file("stdout"),
                      err_path = io.file("stderr");
    // Written even when the text is empty, so that a child reading its input meets the end of the
    // file and does not wait on the test's own input.
    write_text_file(in_path, stdin_text);

    // Output goes to files, so a chatty program can never block on a full pipe.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<char*> args;
    // The pointers borrow the strings in argv, which outlive the call; the list has to end with a
    // null pointer.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so argv[0] must be a path. It returns the error number
    // itself, hence strerror(rc) below and not errno.
    const int rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        result.err = "cannot start " + argv[0] + ": " + std::strerror(rc);
        return result;
    }
    int status = 0;
    // A signal can interrupt the wait before the child has ended, so it is repeated.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal leaves exit_code at -1.
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    result.out = read_text_file(out_path);
    result.err = read_text_file(err_path);
    return result;
}

}  // namespace kov::test
