#include "trip/bookmarks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/content_hash.h"
#include "platform/posix_io.h"
#include "trip/output_file.h"

namespace kov {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Any other number is refused on reading, and Save then leaves that file alone, so raising this
// needs a way to read the files already written.
constexpr int kFormatVersion = 1;

bool WriteAll(const std::string& path, const std::string& text, std::string* error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    if (!write_all(fd, text.data(), text.size())) {
        if (error) *error = path + ": write error: " + errno_text(errno);
        ::close(fd);
        return false;
    }
    // On disk before the rename, so a power cut leaves the old list or the new one.
    const bool synced = ::fsync(fd) == 0;
    const int sync_errno = errno;
    if (::close(fd) != 0 || !synced) {
        if (error) *error = path + ": write error: " + std::strerror(synced ? errno : sync_errno);
        return false;
    }
    return true;
}

// What stands at a path that should be a file, in words.
std::string WhatItIs(const fs::file_status& status) {
    switch (status.type()) {
    case fs::file_type::directory: return "a folder";
    case fs::file_type::fifo: return "a named pipe";
    case fs::file_type::socket: return "a socket";
    case fs::file_type::block:
    case fs::file_type::character: return "a device";
    default: return "not a plain file";
    }
}

}  // namespace

// Only lower case is accepted, so one hash has one file name. FileFor relies on this check, as the
// text becomes part of a path.
bool IsSha256Hex(const std::string& text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::vector<Bookmark> NormalizedBookmarks(std::vector<Bookmark> bookmarks) {
    std::map<std::int64_t, std::string> by_picture;
    // A later bookmark on the same picture replaces the earlier one, and the map sorts by picture:
    // 5 "a", 2 "b", 5 "c" become 2 "b", 5 "c".
    for (Bookmark& b : bookmarks) by_picture[b.picture_index] = std::move(b.note);
    std::vector<Bookmark> out;
    out.reserve(by_picture.size());
    for (auto& [picture, note] : by_picture) out.push_back({picture, std::move(note)});
    return out;
}

// One bad entry refuses the whole document, and out is written only on success, so a caller does
// not get part of a list. A missing note is allowed and stays empty; unknown fields are ignored.
bool ParseBookmarkDocument(const std::string& text, std::vector<Bookmark>* out,
                           std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        return fail(std::string("not JSON (") + e.what() + ")");
    }
    if (!doc.is_object()) return fail("not a bookmark list");
    const auto version = doc.find("version");
    if (version == doc.end() || !version->is_number_integer())
        return fail("no format version");
    if (version->get<std::int64_t>() != kFormatVersion)
        return fail("format version " + version->dump() + " is not known here");
    const auto list = doc.find("bookmarks");
    if (list == doc.end() || !list->is_array()) return fail("no bookmark list");
    std::vector<Bookmark> bookmarks;
    for (const json& item : *list) {
        const std::string where = "bookmark " + std::to_string(bookmarks.size() + 1);
        if (!item.is_object()) return fail(where + " is not an object");
        const auto picture = item.find("picture_index");
        if (picture == item.end() || !picture->is_number_integer() ||
            picture->get<std::int64_t>() < 0)
            return fail(where + ": no picture index");
        Bookmark b;
        b.picture_index = picture->get<std::int64_t>();
        if (const auto note = item.find("note"); note != item.end()) {
            if (!note->is_string()) return fail(where + ": the note is not text");
            b.note = note->get<std::string>();
        }
        bookmarks.push_back(std::move(b));
    }
    *out = NormalizedBookmarks(std::move(bookmarks));
    return true;
}

std::string BookmarkDocument(const std::string& sha256, const std::vector<Bookmark>& bookmarks) {
    json list = json::array();
    for (const Bookmark& b : NormalizedBookmarks(bookmarks))
        list.push_back({{"picture_index", b.picture_index}, {"note", b.note}});
    // The hash is written into the document too, but ParseBookmarkDocument does not compare it;
    // the file name decides.
    const json doc = {{"version", kFormatVersion}, {"sha256", sha256}, {"bookmarks", list}};
    // Notes are the user's own text: bytes that are not UTF-8 are replaced, not refused.
    return doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

std::string BookmarksPastTheEndNote(const std::vector<Bookmark>& bookmarks, std::size_t pictures) {
    std::string at;
    std::size_t past = 0;
    for (const Bookmark& b : bookmarks) {
        if (b.picture_index < 0 || std::size_t(b.picture_index) < pictures) continue;
        at += (past++ ? ", " : "") + std::to_string(b.picture_index);
    }
    if (past == 0) return {};
    return (past == 1 ? "a bookmark at picture " : std::to_string(past) + " bookmarks at pictures ") + at +
           ", past the record's end (it has " + std::to_string(pictures) +
           " pictures): kept with the record's bookmarks, left out here";
}

std::vector<Bookmark> BookmarksOfRecord(const IBookmarkStore& store, const std::string& path,
                                        std::string* error) {
    if (error) error->clear();
    std::string why;
    const std::optional<std::string> hash = Sha256OfFile(path, &why);
    if (!hash) {
        if (error) *error = path + ": " + why;
        return {};
    }
    return store.Load(*hash, error);
}

BookmarkStore::BookmarkStore() {
    // Without a data folder, folder_ stays empty: Load then finds nothing and Save fails with a
    // message.
    const std::string data = UserDataDir();
    if (!data.empty()) folder_ = data + "/bookmarks";
}

BookmarkStore::BookmarkStore(std::string folder) : folder_(std::move(folder)) {}

std::string BookmarkStore::FileFor(const std::string& sha256) const {
    if (folder_.empty() || !IsSha256Hex(sha256)) return {};
    return folder_ + "/" + sha256 + ".json";
}

std::vector<Bookmark> BookmarkStore::Load(const std::string& sha256, std::string* error) const {
    if (error) error->clear();
    if (!IsSha256Hex(sha256)) {
        if (error) *error = "not a record hash: " + sha256;
        return {};
    }
    if (folder_.empty()) return {};  // no data folder: nothing can have been kept
    const std::string path = FileFor(sha256);
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) return {};
    if (!fs::is_regular_file(status)) {
        // Read as a file, a folder looks damaged and a named pipe never ends.
        if (error) *error = path + ": " + WhatItIs(status) + ", not a bookmark file";
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) {
        if (error) *error = path + ": cannot read: " + std::strerror(errno);
        return {};
    }
    std::vector<Bookmark> bookmarks;
    std::string why;
    if (!ParseBookmarkDocument(text.str(), &bookmarks, &why)) {
        if (error) *error = path + ": damaged bookmark file: " + why;
        return {};
    }
    return bookmarks;
}

bool BookmarkStore::Save(const std::string& sha256, const std::vector<Bookmark>& bookmarks,
                         std::string* error) {
    if (!IsSha256Hex(sha256)) {
        if (error) *error = "not a record hash: " + sha256;
        return false;
    }
    if (folder_.empty()) {
        if (error) *error = "no data folder for bookmarks (set KOV_DATA_DIR or HOME)";
        return false;
    }
    const std::string path = FileFor(sha256);
    std::error_code ec;
    if (fs::exists(path, ec)) {
        // A file we cannot read may hold bookmarks a newer program wrote, or the user's
        // repair: it is left for them to look at, not replaced.
        std::string why;
        // Only the error matters here, not the list. This comes before the empty-list case below,
        // so clearing the bookmarks does not delete a file that failed to parse.
        Load(sha256, &why);
        if (!why.empty()) {
            if (error) *error = why + " (left as it is; move it aside to keep new bookmarks)";
            return false;
        }
    }
    // An empty list is kept as no file at all, which Load reads back as empty.
    if (bookmarks.empty()) {
        if (fs::exists(path, ec) && !fs::remove(path, ec)) {
            if (error) *error = path + ": cannot remove: " + ec.message();
            return false;
        }
        return true;
    }
    fs::create_directories(folder_, ec);
    // The folder itself is checked because create_directories also returns false when it is
    // already there.
    if (!fs::is_directory(folder_, ec)) {
        if (error) *error = folder_ + ": cannot make the folder";
        return false;
    }
    // The new list takes the place of the old one only at commit; a failed write returns before
    // that.
    OutputFile out;
    if (!out.create(path, error)) return false;
    if (!WriteAll(out.temp_path(), BookmarkDocument(sha256, bookmarks), error)) return false;
    return out.commit(error);
}

}  // namespace kov
