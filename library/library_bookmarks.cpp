#include "library/library_bookmarks.h"

namespace kov::library {

LibraryBookmarkStore::LibraryBookmarkStore(std::unique_ptr<Library> library)
    : library_(std::move(library)) {}

std::vector<kov::Bookmark> LibraryBookmarkStore::Load(const std::string& sha256,
                                                      std::string* error) const {
    if (error) error->clear();
    if (!IsSha256Hex(sha256)) {
        if (error) *error = "not a record's SHA-256: " + sha256;
        return {};
    }
    std::vector<Bookmark> rows;
    QString why;
    if (!library_->Bookmarks(sha256, &rows, &why)) {
        if (error) *error = why.toStdString();
        return {};
    }
    std::vector<kov::Bookmark> out;
    for (const Bookmark& b : rows) out.push_back(kov::Bookmark{b.picture_index, b.note});
    return out;
}

bool LibraryBookmarkStore::Save(const std::string& sha256,
                                const std::vector<kov::Bookmark>& bookmarks, std::string* error) {
    if (!IsSha256Hex(sha256)) {
        *error = "not a record's SHA-256: " + sha256;
        return false;
    }
    std::vector<Bookmark> rows;
    for (const kov::Bookmark& b : NormalizedBookmarks(bookmarks))
        rows.push_back(Bookmark{sha256, b.picture_index, b.note});
    QString why;
    if (!library_->ReplaceBookmarks(sha256, rows, &why)) {
        *error = why.toStdString();
        return false;
    }
    return true;
}

}  // namespace kov::library
