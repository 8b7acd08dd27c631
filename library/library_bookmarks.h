#pragma once
// Bookmarks kept in the library instead of one file per record: the same store interface, so
// a fleet's desks share them through the server. Bookmarks made before the library was in use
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
    // job) opens a connection of its own for that call (refused without a location).
    // `earlier`: the folder store whose files are taken over (none when null).
    explicit LibraryBookmarkStore(std::unique_ptr<Library> library, QString location = {},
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
