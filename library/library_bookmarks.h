#pragma once
// Bookmarks kept in the library instead of one file per record: the same store interface, so
// a fleet's desks share them through the server.
#include <memory>

#include "library/library.h"
#include "trip/bookmarks.h"

namespace kov::library {

class LibraryBookmarkStore : public IBookmarkStore {
public:
    explicit LibraryBookmarkStore(std::unique_ptr<Library> library);

    std::vector<kov::Bookmark> Load(const std::string& sha256,
                                    std::string* error = nullptr) const override;
    // A picture marked twice keeps its last note, as in the file store.
    bool Save(const std::string& sha256, const std::vector<kov::Bookmark>& bookmarks,
              std::string* error) override;

private:
    std::unique_ptr<Library> library_;
};

}  // namespace kov::library
