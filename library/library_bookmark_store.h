#pragma once
// Bookmarks kept in the library, for users who keep one: the same lists as the data folder's
// files, one row per bookmark by the record's hash. Bookmarks made before the library was in use
// stay in their files and show with the library's until the record's next save moves them in.
#include <QString>

#include <memory>
#include <string>
#include <thread>

#include "library/library.h"
#include "trip/bookmarks.h"

namespace kov::library {

class LibraryBookmarkStore : public IBookmarkStore {
public:
    // `library` was opened on this thread at `location`; a call from another thread (an export
    // job) opens a connection of its own for that call. `earlier`: the folder store whose files
    // are taken over (the user's data folder's when null).
    LibraryBookmarkStore(std::unique_ptr<Library> library, QString location,
                         std::unique_ptr<BookmarkStore> earlier = nullptr);
    ~LibraryBookmarkStore() override;

    std::vector<kov::Bookmark> Load(const std::string& sha256,
                               std::string* error = nullptr) const override;
    bool Save(const std::string& sha256, const std::vector<kov::Bookmark>& bookmarks,
              std::string* error) override;

    QString Describe() const { return library_->Describe(); }

private:
    // The library for the calling thread: the one opened with the store, else a new one put
    // in `temporary`; null with `error` when it cannot be opened.
    Library* ForThisThread(std::unique_ptr<Library>* temporary, std::string* error) const;

    std::unique_ptr<Library> library_;
    QString location_;
    std::thread::id owner_;
    std::unique_ptr<BookmarkStore> earlier_;
};

// Where the user's bookmarks are kept: the library when one is in use (KOV_LIBRARY is set, or
// the data folder's library file exists), else one file per record in the data folder. A
// library that cannot be opened falls back to the files and says so in `warning`; no library
// is made here.
std::unique_ptr<IBookmarkStore> OpenUserBookmarkStore(std::string* warning);

}  // namespace kov::library
