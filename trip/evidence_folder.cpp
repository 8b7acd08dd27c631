#include "trip/evidence_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/content_hash.h"
#include "trip/output_file.h"

namespace kov {

namespace fs = std::filesystem;

namespace {

// The result of fclose is dropped here, so code that writes a file releases the handle and checks
// fclose itself.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

constexpr size_t kCopyBuffer = 4 << 20;

bool fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// The SHA-256 of a file, worked out on a thread of its own that trails what another thread
// has read or written so far: hashing the record and reading the copy back cost no more time
// than the copy itself.
class TrailingHash {
public:
    explicit TrailingHash(std::string path) : path_(std::move(path)), thread_([this] { Run(); }) {}
    // Reached with the thread still running when CopyRecord returns early. abort_ is looked at
    // only between batches, so the join may wait for bytes already announced to be hashed.
    ~TrailingHash() {
        {
            std::lock_guard lock(m_);
            abort_ = true;
        }
        cv_.notify_one();
        if (thread_.joinable()) thread_.join();
    }
    // The first `bytes` of the file are there to be read.
    void Advance(uint64_t bytes) {
        {
            std::lock_guard lock(m_);
            // `bytes` is the running total, not an increment, so a thread that falls behind simply
            // sees the newest value.
            available_ = bytes;
        }
        cv_.notify_one();
    }
    // The file is `bytes` long: the digest of exactly those, or empty with `error` set.
    std::string Finish(uint64_t bytes, std::string* error) {
        {
            std::lock_guard lock(m_);
            available_ = bytes;
            finished_ = true;
        }
        cv_.notify_one();
        // After the join the thread is gone, so error_ and digest_ can be read without the lock.
        // An error met halfway through is also reported only here, and the destructor finds
        // nothing left to join.
        thread_.join();
        if (!error_.empty()) {
            if (error) *error = path_ + ": " + error_;
            return {};
        }
        return digest_;
    }

private:
    void Run() {
        File f(std::fopen(path_.c_str(), "rbe"));
        if (!f) {
            std::lock_guard lock(m_);
            error_ = std::string("cannot open: ") + std::strerror(errno);
            return;
        }
        Sha256 hash;
        std::vector<unsigned char> buf(1 << 20);
        uint64_t done = 0;
        for (;;) {
            uint64_t available = 0;
            bool finished = false;
            {
                std::unique_lock lock(m_);
                cv_.wait(lock, [&] { return abort_ || finished_ || available_ > done; });
                if (abort_) return;
                // The state is copied under the lock and the file read without it, so Advance does
                // not have to wait for disk reads.
                available = available_;
                finished = finished_;
            }
            while (done < available) {
                const size_t want = size_t(std::min<uint64_t>(buf.size(), available - done));
                const size_t n = std::fread(buf.data(), 1, want, f.get());
                // No more is requested than was announced, so getting nothing means the file holds
                // less than it should.
                if (n == 0) {
                    std::lock_guard lock(m_);
                    error_ = "read error: the file is shorter than was written";
                    return;
                }
                hash.Update(buf.data(), n);
                done += n;
            }
            // `finished` was read together with `available`, so the loop above has already hashed
            // up to the final length.
            if (finished) break;
        }
        digest_ = hash.FinalHex();
    }

    const std::string path_;
    std::mutex m_;
    std::condition_variable cv_;
    uint64_t available_ = 0;
    bool finished_ = false, abort_ = false;
    std::string digest_, error_;
    std::thread thread_;  // last: it starts once the rest is there
};

}  // namespace

std::string sha256sum_line(const std::string& sha256, const std::string& name) {
    // Follows the sha256sum convention: a name with a backslash or line feed is escaped and the
    // line gets a leading backslash. The name a\b is written as a\\b on a line starting with \.
    if (name.find_first_of("\\\n") == std::string::npos) return sha256 + "  " + name + "\n";
    std::string escaped;
    for (char c : name) {
        if (c == '\\') escaped += "\\\\";
        else if (c == '\n') escaped += "\\n";
        else escaped += c;
    }
    return "\\" + sha256 + "  " + escaped + "\n";
}

EvidenceFolder::~EvidenceFolder() { Remove(); }

bool EvidenceFolder::Open(const std::string& given, std::string* error) {
    std::error_code ec;
    std::string dir = given;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (dir.empty()) return fail(error, "no folder given for the evidence pack");
    if (fs::exists(dir, ec)) {
        if (!fs::is_directory(dir, ec)) return fail(error, dir + ": is not a folder");
        if (!fs::is_empty(dir, ec) || ec)
            return fail(error, dir + ": the folder is not empty (an evidence pack needs a new one)");
    } else {
        const fs::path parent = fs::path(dir).parent_path();
        if (!parent.empty() && !fs::is_directory(parent, ec))
            return fail(error, dir + ": cannot make the folder: " + parent.string() +
                                   " is not a folder");
    }
    std::string why;
    if (!temp_.Create(dir, &why)) return fail(error, dir + ": cannot make the folder: " + why);
    dir_ = dir;
    return true;
}

std::string EvidenceFolder::PathOf(const std::string& relative) const {
    return (fs::path(temp_.path()) / relative).string();
}

// Names are compared with what this pack already holds, not with the disk. Records from two
// folders both called trip.avi become trip.avi and trip_2.avi, and a third becomes trip_3.avi.
std::string EvidenceFolder::UniqueRecordName(const std::string& name) const {
    auto taken = [&](const std::string& n) {
        for (const std::string& f : files_)
            if (f == "records/" + n) return true;
        return false;
    };
    if (!taken(name)) return name;
    const fs::path p(name);
    for (int k = 2;; ++k) {
        const std::string candidate = p.stem().string() + "_" + std::to_string(k) +
                                      p.extension().string();
        if (!taken(candidate)) return candidate;
    }
}

bool EvidenceFolder::CopyRecord(const std::string& source, EvidenceRecordCopy* out,
                                const std::function<void(uint64_t)>& progress,
                                const std::atomic<bool>* stop, std::string* error) {
    std::error_code ec;
    // made_records_ is set only if the folder was created here, as Remove deletes it on that
    // basis.
    if (!made_records_ && !fs::exists(PathOf("records"), ec)) {
        if (!fs::create_directory(PathOf("records"), ec))
            return fail(error, PathOf("records") + ": cannot make the folder: " + ec.message());
        made_records_ = true;
    }
    const std::string relative = "records/" + UniqueRecordName(fs::path(source).filename().string());
    const std::string target = PathOf(relative);
    File in(std::fopen(source.c_str(), "rbe"));
    if (!in) return fail(error, source + ": cannot open: " + std::strerror(errno));
    OutputFile output;
    if (!output.create(target, error)) return false;
    // The bytes go to a temporary path. The target name is left to commit, which runs after all
    // checks have passed.
    File copy(std::fopen(output.temp_path().c_str(), "wbe"));
    if (!copy) return fail(error, target + ": cannot write the file: " + std::strerror(errno));

    // The record hashed as it is read and the copy read back as it is written, each on a
    // thread of its own that trails the copy.
    TrailingHash record_hash(source), copy_hash(output.temp_path());
    std::vector<unsigned char> buf(kCopyBuffer);
    uint64_t total = 0;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), in.get())) > 0) {
        // A stop request returns false with an empty message, which lets the caller tell it from a
        // real failure.
        if (stop && stop->load()) return fail(error, "");
        // The flush must come before Advance: the hashing thread reads the copy through a handle
        // of its own and would not see bytes still in this one's buffer.
        if (std::fwrite(buf.data(), 1, n, copy.get()) != n || std::fflush(copy.get()) != 0)
            return fail(error, target + ": cannot write the file: " + std::strerror(errno));
        total += n;
        record_hash.Advance(total);
        copy_hash.Advance(total);
        if (progress) progress(total);
    }
    // fread returns 0 both at the end and on an error, so without this test a record that failed
    // midway would pass as a shorter one.
    if (std::ferror(in.get())) return fail(error, source + ": read error: " + std::strerror(errno));
    // A late write error may show up only on closing. release() keeps the File from closing the
    // handle a second time.
    if (std::fclose(copy.release()) != 0)
        return fail(error, target + ": cannot write the file: " + std::strerror(errno));
    const std::string sum = record_hash.Finish(total, error);
    if (sum.empty()) return false;
    const std::string copy_sum = copy_hash.Finish(total, error);
    if (copy_sum.empty()) return false;
    uint64_t copied = 0;
    std::error_code copy_ec;
    copied = fs::file_size(output.temp_path(), copy_ec);
    // Equal sums show that both files gave the same bytes over `total`; the size test adds that
    // the copy has nothing beyond them.
    if (copy_sum != sum || copied != total || copy_ec)
        return fail(error, target + ": the copy does not hold the record's bytes");
    // A record that changed while it was read (a card still being written) is no evidence.
    std::error_code size_ec;
    if (fs::file_size(source, size_ec) != total || size_ec)
        return fail(error, source + ": the record changed while it was copied");
    if (!output.commit(error)) return false;
    files_.push_back(relative);
    // Entries in files_ and record_sums_ must share an index, so both grow together.
    record_sums_.resize(files_.size());
    record_sums_.back() = sum;
    *out = EvidenceRecordCopy{source, relative, sum, total};
    return true;
}

bool EvidenceFolder::WriteFile(const std::string& relative, const std::string& bytes,
                               std::string* error) {
    const std::string target = PathOf(relative);
    OutputFile output;
    if (!output.create(target, error)) return false;
    File f(std::fopen(output.temp_path().c_str(), "wbe"));
    // The tests run in order, and release() is reached only after a good write and flush. On an
    // earlier failure the File still owns the handle and closes it.
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size() ||
        std::fflush(f.get()) != 0 || std::fclose(f.release()) != 0)
        return fail(error, target + ": cannot write the file: " + std::strerror(errno));
    if (!output.commit(error)) return false;
    Adopt(relative);
    return true;
}

void EvidenceFolder::Adopt(const std::string& relative) {
    files_.push_back(relative);
    // Adds an empty sum, which makes Finish hash the file as it stands then. An adopted file may
    // thus still change until Finish.
    record_sums_.resize(files_.size());
}

bool EvidenceFolder::WriteSums(std::string* error, std::string* text) {
    std::string sums;
    std::vector<size_t> order;
    for (size_t i = 0; i < files_.size(); ++i)
        if (files_[i].rfind("records/", 0) == 0) order.push_back(i);
    for (size_t i = 0; i < files_.size(); ++i)
        if (files_[i].rfind("records/", 0) != 0) order.push_back(i);
    for (size_t i : order) {
        std::string sum = record_sums_[i];
        if (sum.empty()) {
            std::string why;
            const std::optional<std::string> s = Sha256OfFile(PathOf(files_[i]), &why);
            if (!s) return fail(error, PathOf(files_[i]) + ": " + why);
            sum = *s;
        }
        sums += sha256sum_line(sum, files_[i]);
    }
    const size_t listed = files_.size();
    if (!WriteFile(kEvidenceSumsName, sums, error)) return false;
    // SHA256SUMS lists the files in its own order: the masters first.
    std::vector<std::string> files, known;
    for (size_t i : order) files.push_back(files_[i]), known.push_back(record_sums_[i]);
    for (size_t i = listed; i < files_.size(); ++i) files.push_back(files_[i]), known.emplace_back();
    files_ = std::move(files);
    record_sums_ = std::move(known);
    if (text) *text = sums;
    return true;
}

bool EvidenceFolder::Commit(std::string* error) {
    std::string why;
    int err = 0;
    if (!temp_.Commit(&why, &err)) {
        if (err == ENOTEMPTY || err == EEXIST || err == ENOTDIR)
            return fail(error, dir_ + ": something was put there while the pack was written; "
                                      "the pack is not written");
        return fail(error, dir_ + ": cannot move the pack into place: " + why);
    }
    return true;
}

void EvidenceFolder::Remove() {
    temp_.Discard();
    files_.clear();
    record_sums_.clear();
    made_records_ = false;
}

}  // namespace kov
