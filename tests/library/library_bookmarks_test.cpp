// Bookmarks kept in the library: what one store saves another connection reads, a save
// replaces the record's list whole, hostile notes stay text, an earlier file shows until the
// next save takes it in, a job's thread gets a connection of its own, and the store is the
// library only when one is in use.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "library/library_bookmarks.h"
#include "platform/content_hash.h"
#include "tests/library/library_backend.h"
#include "tests/trip/csv_reader.h"

namespace kov::test {
namespace {

namespace fs = std::filesystem;

// The stores take the hash as a plain key, so no record has to exist for it. It needs the 64
// characters of a SHA-256 in hex, because Save refuses a key such as "not-a-hash".
const std::string kHash(64, 'a');
const std::string kOtherHash = std::string(63, '0') + "f";

// Sets (or unsets, with nullopt) an environment variable for the scope.
class ScopedEnv {
public:
    // The old value is copied into old_ before setenv runs, since setenv may invalidate the
    // pointer getenv returned.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    // Runs on an early return from a failed ASSERT too, so one test's settings do not leak into
    // the next.
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Kept as a pointer, not a copy: the name must outlive the scope, as a string literal does.
    const char* name_;
    // Empty when the variable was not set, which differs from set to an empty string: the
    // destructor then unsets it.
    std::optional<std::string> old_;
};

class LibraryBookmarks : public LibraryBackendTest {
protected:
    std::string files_folder() const { return dir_.file("data/bookmarks"); }
    // Null when the library did not open; open() has recorded the failure by then, so callers
    // assert the pointer before use. The store owns both the connection and the file store for
    // earlier bookmarks.
    std::unique_ptr<library::LibraryBookmarkStore> store() {
        auto lib = open();
        if (!lib) return nullptr;
        return std::make_unique<library::LibraryBookmarkStore>(
            std::move(lib), QString::fromStdString(location_),
            std::make_unique<BookmarkStore>(files_folder()));
    }
};
KOV_LIBRARY_BACKENDS(LibraryBookmarks);

// Writer and reader hold separate connections to one location, so what the reader returns has come
// through the database and not from the writer's memory.
TEST_P(LibraryBookmarks, SavedListsReplaceAndReadBackElsewhere) {
    library::LibraryBookmarkStore writer(open()), reader(open());
    const std::string a(64, 'a'), b(64, 'b');
    std::string error;
    // Out of order and with 30 given twice: the list reads back sorted, and the later entry for 30
    // replaces "school crossing". Its note would end an SQL string if it were pasted into the
    // statement.
    const std::vector<kov::Bookmark> first = {{30, "school crossing"}, {5, ""}, {30, "'); DROP TABLE bookmarks; --"}};
    ASSERT_TRUE(writer.Save(a, first, &error)) << error;
    ASSERT_TRUE(writer.Save(b, {{1, "other record"}}, &error)) << error;
    EXPECT_EQ(reader.Load(a, &error), (std::vector<kov::Bookmark>{{5, ""}, {30, "'); DROP TABLE bookmarks; --"}}));
    EXPECT_TRUE(error.empty()) << error;

    ASSERT_TRUE(writer.Save(a, {{7, "only this"}}, &error)) << error;
    EXPECT_EQ(reader.Load(a), (std::vector<kov::Bookmark>{{7, "only this"}}));
    // Saving an empty list clears this record's bookmarks and must leave those of record b alone.
    ASSERT_TRUE(writer.Save(a, {}, &error)) << error;
    EXPECT_TRUE(reader.Load(a).empty());
    EXPECT_EQ(reader.Load(b), (std::vector<kov::Bookmark>{{1, "other record"}}));

    EXPECT_FALSE(writer.Save("not-a-hash", {{1, "x"}}, &error));
    EXPECT_FALSE(error.empty());
}

// The file holds 3 and 8, the library holds 8 with another note. Load gives the union, and at 8
// the library's note wins.
TEST_P(LibraryBookmarks, AnEarlierFileShowsUntilTheNextSaveTakesItIn) {
    BookmarkStore files(files_folder());
    std::string error;
    ASSERT_TRUE(files.Save(kHash, {{3, "from the file"}, {8, "file's note"}}, &error)) << error;
    {
        auto lib = open();
        ASSERT_TRUE(lib);
        QString why;
        // Written through the library itself, because a Save through the store would take the file
        // in at once. The block ends this connection before the store opens its own.
        ASSERT_TRUE(lib->ReplaceBookmarks(kHash, {{kHash, 8, "library's note"}}, &why))
            << why.toStdString();
    }
    auto s = store();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Load(kHash, &error),
              (std::vector<Bookmark>{{3, "from the file"}, {8, "library's note"}}));
    // Removing the file's bookmark sticks: the file goes once the library holds the set.
    ASSERT_TRUE(s->Save(kHash, {{8, "library's note"}}, &error)) << error;
    // Were the file still there, the next Load would merge 3 back in and undo the removal.
    EXPECT_FALSE(file_exists(files.FileFor(kHash)));
    EXPECT_EQ(s->Load(kHash, &error), (std::vector<Bookmark>{{8, "library's note"}}));

    // A damaged earlier file is reported and left as it is, as the file store does.
    write_text_file(files.FileFor(kHash), "{oops");
    // The library still holds 8 here, but a damaged file makes Load return nothing with an error,
    // not a partial list that looks complete.
    EXPECT_TRUE(s->Load(kHash, &error).empty());
    EXPECT_NE(error.find("damaged bookmark file"), std::string::npos) << error;
    EXPECT_FALSE(s->Save(kHash, {{9, "x"}}, &error));
    EXPECT_NE(error.find("left as it is"), std::string::npos) << error;
    EXPECT_EQ(read_text_file(files.FileFor(kHash)), "{oops");
    fs::remove(files.FileFor(kHash));
    // With the damaged file gone the library's list shows again, and 9 is missing: the refused
    // Save wrote nothing to the library either.
    EXPECT_EQ(s->Load(kHash, &error), (std::vector<Bookmark>{{8, "library's note"}}));
}

// Qt ties an SQL connection to the thread that made it, so the store cannot use the window
// thread's connection for calls from a job.
TEST_P(LibraryBookmarks, AJobsThreadGetsAConnectionOfItsOwn) {
    auto s = store();
    ASSERT_TRUE(s);
    std::string error;
    ASSERT_TRUE(s->Save(kHash, {{4, "made on the window's thread"}}, &error)) << error;
    std::vector<Bookmark> seen;
    bool saved = false;
    std::string job_error;
    std::thread job([&] {
        seen = s->Load(kHash, &job_error);
        saved = s->Save(kOtherHash, {{6, "made by the job"}}, &job_error);
    });
    // The job writes seen, saved and job_error without a lock; they may be read only after the
    // join.
    job.join();
    EXPECT_TRUE(saved) << job_error;
    EXPECT_EQ(seen, (std::vector<Bookmark>{{4, "made on the window's thread"}}));
    EXPECT_EQ(s->Load(kOtherHash, &error), (std::vector<Bookmark>{{6, "made by the job"}}));
}

TEST_P(LibraryBookmarks, KovtoolExportsTakeTheLibrarysBookmarks) {
    // Both variables are set before the store is chosen and stay set while kovtool runs, as its
    // command line below names no library.
    ScopedEnv data("KOV_DATA_DIR", dir_.file("data"));
    ScopedEnv named("KOV_LIBRARY", location_);
    TempDir records;
    const std::string record = make_record(records, small_record(calendar_time(2026, 12, 18, 8, 0, 0)));
    std::string warning;
    auto s = library::OpenUserBookmarkStore(&warning);
    // A fall back to the file store stops the test here, with the warning as the reason.
    ASSERT_TRUE(dynamic_cast<library::LibraryBookmarkStore*>(s.get())) << warning;
    std::string error;
    ASSERT_TRUE(s->Save(Sha256OfFile(record).value(), {{7, "kept in the library"}}, &error)) << error;
    // Gives up the store before another process opens the same library.
    s.reset();

    const std::string csv = dir_.file("out.csv");
    const RunResult r = run_program({kovtool_path(), "csv", "--out", csv, record});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::vector<std::string>> rows;
    ASSERT_TRUE(read_csv(read_text_file(csv), &rows));
    // Row 0 is the header, so the bookmark at 7 stands in rows[8], and at least nine rows are
    // needed.
    ASSERT_GT(rows.size(), 8u);
    EXPECT_EQ(rows[0].back(), "bookmark");
    EXPECT_EQ(rows[8].back(), "kept in the library");
    EXPECT_FALSE(fs::exists(dir_.file("data/bookmarks")));
}

// Which store: the library only when one is in use; none is ever made for bookmarks.
TEST(BookmarkStoreChoice, TheLibraryOnlyWhenOneIsInUse) {
    // A plain TEST has no fixture to create the application object that Qt's SQL drivers rely on,
    // so it is made here.
    library_app();
    enum class Setup { Nothing, DefaultLibraryExists, NamedLibrary, NamedNotALibrary };
    const struct {
        Setup setup;
        bool library;
        const char* warning;  // part of it; empty: none
    } cases[] = {
        {Setup::Nothing, false, ""},
        {Setup::DefaultLibraryExists, true, ""},
        {Setup::NamedLibrary, true, ""},
        {Setup::NamedNotALibrary, false, "bookmarks are kept in "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.setup));
        TempDir dir;
        // A fresh folder for each case keeps a library made by one case from being found by the
        // next.
        ScopedEnv data("KOV_DATA_DIR", dir.file("data"));
        const std::string default_file = dir.file("data/library.sqlite");
        std::optional<std::string> named;
        if (c.setup == Setup::NamedLibrary) named = dir.file("elsewhere.sqlite");
        if (c.setup == Setup::NamedNotALibrary) {
            named = dir.file("notes.txt");
            write_text_file(*named, "not a library");
        }
        // With no named library this unsets KOV_LIBRARY, so a value from the surrounding shell
        // cannot decide the first two cases.
        ScopedEnv library_env("KOV_LIBRARY", named);
        if (c.setup == Setup::DefaultLibraryExists) {
            fs::create_directories(dir.file("data"));
            QString why;
            // Opening creates the library file; the returned object is a temporary and is gone by
            // the end of the statement.
            ASSERT_TRUE(library::OpenLibrary(QString::fromStdString(default_file), &why))
                << why.toStdString();
        }

        // Preset so that the check for an empty warning proves the call cleared it.
        std::string warning = "unset";
        auto store = library::OpenUserBookmarkStore(&warning);
        ASSERT_TRUE(store);
        EXPECT_EQ(dynamic_cast<library::LibraryBookmarkStore*>(store.get()) != nullptr, c.library);
        EXPECT_EQ(dynamic_cast<BookmarkStore*>(store.get()) != nullptr, !c.library);
        if (*c.warning) {
            EXPECT_NE(warning.find(c.warning), std::string::npos) << warning;
            EXPECT_NE(warning.find(*named), std::string::npos) << warning;
        } else {
            EXPECT_EQ(warning, "");
        }
        std::string error;
        ASSERT_TRUE(store->Save(kHash, {{2, "kept"}}, &error)) << error;
        EXPECT_EQ(store->Load(kHash), (std::vector<Bookmark>{{2, "kept"}}));
        // Bookmarks alone never make a library in the data folder.
        if (c.setup != Setup::DefaultLibraryExists) {
            EXPECT_FALSE(file_exists(default_file));
        }
        if (c.setup == Setup::NamedNotALibrary) {
            EXPECT_EQ(read_text_file(*named), "not a library");
        }
        // The bookmark file exists exactly when the file store was chosen, including the fall back
        // from a named file that is no library.
        EXPECT_EQ(file_exists(dir.file("data/bookmarks/" + kHash + ".json")), !c.library);
    }
}

}  // namespace
}  // namespace kov::test
