#pragma once
// Bookmarks: pictures of a record the user marked, each with an optional note. They are kept
// by the record's content hash in the user's data folder, never beside the record, so a card
// stays as the recorder wrote it and a copied record keeps its bookmarks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kov {

struct Bookmark {
    std::int64_t picture_index = 0;  // 0-based picture of the record
    std::string note;                // UTF-8, may be empty
};

inline bool operator==(const Bookmark& a, const Bookmark& b) {
    return a.picture_index == b.picture_index && a.note == b.note;
}

// Where a record's bookmarks are kept, by its SHA-256 (64 lower-case hex digits).
class IBookmarkStore {
public:
    virtual ~IBookmarkStore() = default;
    // The record's bookmarks sorted by picture; empty when none are kept. When they cannot be
    // read (a damaged file, an unusable hash) the result is empty and `error` says why; it is
    // left empty otherwise.
    virtual std::vector<Bookmark> Load(const std::string& sha256,
                                       std::string* error = nullptr) const = 0;
    // Replaces the record's bookmarks (an empty list forgets them). False with a message when
    // they could not be kept; what was kept before is then unchanged.
    virtual bool Save(const std::string& sha256, const std::vector<Bookmark>& bookmarks,
                      std::string* error) = 0;
};

// One small JSON file per record: <folder>/<sha256>.json, written under a temporary name and
// renamed. A file that cannot be read as bookmarks is reported and never replaced.
class BookmarkStore : public IBookmarkStore {
public:
    // The folder "bookmarks" in the user's data folder (UserDataDir()).
    BookmarkStore();
    explicit BookmarkStore(std::string folder);

    std::vector<Bookmark> Load(const std::string& sha256,
                               std::string* error = nullptr) const override;
    bool Save(const std::string& sha256, const std::vector<Bookmark>& bookmarks,
              std::string* error) override;

    const std::string& folder() const { return folder_; }
    // The file that holds a record's bookmarks (empty for an unusable hash or no folder).
    std::string FileFor(const std::string& sha256) const;

private:
    std::string folder_;
};

// Whether `text` is a SHA-256 as Sha256OfFile gives it (64 lower-case hex digits).
bool IsSha256Hex(const std::string& text);
// Sorted by picture; a picture marked twice keeps its last note.
std::vector<Bookmark> NormalizedBookmarks(std::vector<Bookmark> bookmarks);
// The bookmarks of a file's document, or false with the reason.
bool ParseBookmarkDocument(const std::string& text, std::vector<Bookmark>* out,
                           std::string* error);
std::string BookmarkDocument(const std::string& sha256, const std::vector<Bookmark>& bookmarks);

// What to say of bookmarks at pictures a record of `pictures` pictures does not have (the
// record was cut short, or marked in a longer copy): exports leave them out and say so, the
// store keeps them. Empty when every bookmark is inside the record.
std::string BookmarksPastTheEndNote(const std::vector<Bookmark>& bookmarks, std::size_t pictures);

// The bookmarks kept for a record file (its SHA-256 worked out here, a whole read). Empty with
// `error` set when the file or its bookmarks cannot be read.
std::vector<Bookmark> BookmarksOfRecord(const IBookmarkStore& store, const std::string& path,
                                        std::string* error);

}  // namespace kov
