/*
 * Keeps bookmarks in the library while taking over those still held in per-record files. Load
 * joins both lists; Save writes the full list to the library first and removes the file
 * afterwards, so a failed write leaves the file in place. Calls from a thread other than the
 * constructing one go through a connection opened for that call. OpenUserBookmarkStore decides
 * between this store and plain files.
 */
#include "library/library_bookmarks.h"

#include <QFileInfo>

#include <cstdlib>
#include <filesystem>
#include <utility>

namespace kov::library {

namespace {

std::string Text(const QString& s) { return s.toStdString(); }

}  // namespace

// The constructing thread is recorded as the owner, so the store must be built on the thread that
// opened `library`.
LibraryBookmarkStore::LibraryBookmarkStore(std::unique_ptr<Library> library, QString location,
                                           std::unique_ptr<BookmarkStore> earlier)
    : library_(std::move(library)),
      location_(std::move(location)),
      owner_(std::this_thread::get_id()),
      earlier_(earlier ? std::move(earlier) : std::make_unique<BookmarkStore>(std::string())) {}

LibraryBookmarkStore::~LibraryBookmarkStore() = default;

// The result may point into *temporary, so the caller has to keep that alive for as long as it
// uses the library. `error` is filled before a null return, and callers just pass the failure on.
Library* LibraryBookmarkStore::ForThisThread(std::unique_ptr<Library>* temporary,
                                             std::string* error) const {
    // A Qt SQL connection serves only the thread that opened it.
    if (std::this_thread::get_id() == owner_) return library_.get();
    // Without a location no second connection can be opened, so other threads are refused.
    if (location_.isEmpty()) {
        if (error) *error = "bookmarks in " + Text(library_->Describe()) +
                            ": this store serves only the thread that opened it";
        return nullptr;
    }
    QString why;
    *temporary = OpenLibrary(location_, &why);
    if (!*temporary && error) *error = Text(why);
    return temporary->get();
}

std::vector<kov::Bookmark> LibraryBookmarkStore::Load(const std::string& sha256,
                                                 std::string* error) const {
    if (error) error->clear();
    if (!IsSha256Hex(sha256)) {
        if (error) *error = "not a record hash: " + sha256;
        return {};
    }
    // A separate string, because `error` may be null and an empty list alone does not tell "no
    // bookmarks" from "could not read".
    std::string why;
    std::vector<kov::Bookmark> list = earlier_->Load(sha256, &why);
    // An unreadable file fails the whole load instead of giving a partial list; saving such a list
    // back would lose the file's bookmarks.
    if (!why.empty()) {
        if (error) *error = why;
        return {};
    }
    std::unique_ptr<Library> temporary;
    Library* library = ForThisThread(&temporary, error);
    if (!library) return {};
    std::vector<library::Bookmark> rows;
    QString failure;
    if (!library->Bookmarks(sha256, &rows, &failure)) {
        if (error) *error = "bookmarks in " + Text(library->Describe()) + ": " + Text(failure);
        return {};
    }
    // The library's note wins over an earlier file's for the same picture.
    for (library::Bookmark& row : rows) list.push_back({row.picture_index, std::move(row.note)});
    return NormalizedBookmarks(std::move(list));
}

bool LibraryBookmarkStore::Save(const std::string& sha256, const std::vector<kov::Bookmark>& bookmarks,
                                std::string* error) {
    if (!IsSha256Hex(sha256)) {
        if (error) *error = "not a record hash: " + sha256;
        return false;
    }
    // An earlier file that cannot be read is left for the user, as the file store does.
    if (const std::string file = earlier_->FileFor(sha256);
        !file.empty() && std::filesystem::exists(file)) {
        // Checked before the library is touched, so a refused save changes neither place.
        std::string why;
        earlier_->Load(sha256, &why);
        if (!why.empty()) {
            if (error) *error = why + " (left as it is; move it aside to keep new bookmarks)";
            return false;
        }
    }
    std::unique_ptr<Library> temporary;
    Library* library = ForThisThread(&temporary, error);
    if (!library) return false;
    std::vector<library::Bookmark> rows;
    for (kov::Bookmark& b : NormalizedBookmarks(bookmarks))
        rows.push_back({sha256, b.picture_index, std::move(b.note)});
    QString failure;
    // Called for an empty list as well: with no rows it clears the record's bookmarks.
    if (!library->ReplaceBookmarks(sha256, rows, &failure)) {
        if (error)
            *error = "bookmarks in " + Text(library->Describe()) + ": " + Text(failure);
        return false;
    }
    // The library holds them all now: the earlier file would bring removed ones back.
    const std::string file = earlier_->FileFor(sha256);
    std::error_code ec;
    // Runs only after the library has accepted the list. If the removal fails, false is returned
    // although the library already holds the new bookmarks; a repeated save replaces them with the
    // same rows and tries the removal again.
    if (!file.empty() && std::filesystem::exists(file, ec) && !std::filesystem::remove(file, ec)) {
        if (error)
            *error = file + ": kept in the library, but this earlier file cannot be removed: " +
                     ec.message();
        return false;
    }
    return true;
}

std::unique_ptr<IBookmarkStore> OpenUserBookmarkStore(std::string* warning) {
    // Cleared first, so text in it afterwards means that the fallback to files was taken.
    if (warning) warning->clear();
    const char* env = std::getenv("KOV_LIBRARY");
    const bool named = env && *env;
    const QString location = named ? QString::fromLocal8Bit(env) : DefaultLocation();
    // OpenLibrary creates a missing file, so the default one must exist already to be used;
    // otherwise looking for bookmarks would start a library. A location named in the environment
    // skips this test.
    if (!named && (location.isEmpty() || !QFileInfo::exists(location)))
        return std::make_unique<BookmarkStore>();
    QString why;
    std::unique_ptr<Library> library = OpenLibrary(location, &why);
    if (!library) {
        auto files = std::make_unique<BookmarkStore>();
        if (warning)
            *warning = "the library cannot be opened (" + Text(why) +
                       "); bookmarks are kept in " + files->folder() + " instead";
        return files;
    }
    // The location goes along so that other threads can open their own connection to the same
    // library.
    return std::make_unique<LibraryBookmarkStore>(std::move(library), location,
                                                  std::make_unique<BookmarkStore>());
}

}  // namespace kov::library
