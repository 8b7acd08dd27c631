// The bookmark files: what is saved reads back sorted in a new store, a damaged file is reported
// and never replaced, and a hash that is not one never becomes a path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>

#include "trip/bookmarks.h"
#include "tests/support/fixtures.h"

namespace kov {
namespace {

namespace fs = std::filesystem;

// 64 lowercase hex characters, the shape the store accepts. kOtherHash starts with '0', so its
// file sorts ahead of this one in the folder listings below.
const std::string kHash(64, 'a');
const std::string kOtherHash = std::string(63, '0') + "f";

// Directory order is unspecified, so the names are sorted to make them comparable with a fixed
// list. With the error_code form, a folder that cannot be opened gives an empty list instead of an
// exception.
std::vector<std::string> files_in(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(BookmarkStore, SavedBookmarksReadBackSortedInANewStore) {
    test::TempDir dir;
    const std::string folder = dir.file("bookmarks");  // made by the first save
    {
        BookmarkStore store(folder);
        std::string error;
        // The positions are out of order and 900 appears twice. The quotes and line break would
        // spoil the JSON if written unescaped, and the Korean note checks text beyond ASCII.
        ASSERT_TRUE(store.Save(kHash,
                               {{900, "second, with \"quotes\"\nand a line"},
                                {12, "앞차 급정거"},
                                {900, "second, kept"},
                                {0, ""}},
                               &error))
            << error;
        ASSERT_TRUE(store.Save(kOtherHash, {{5, "other record"}}, &error)) << error;
    }
    // A second store on the same folder, so the answers have to come from the files and not from
    // anything the first one held.
    BookmarkStore again(folder);
    // Starts non-empty to show that a successful Load clears the error.
    std::string error = "unset";
    // Four bookmarks went in and three come back: of the two at 900 the later one wins, while the
    // one at 0 stays although its note is empty.
    EXPECT_EQ(again.Load(kHash, &error),
              (std::vector<Bookmark>{{0, ""}, {12, "앞차 급정거"}, {900, "second, kept"}}));
    EXPECT_EQ(error, "");
    EXPECT_EQ(again.Load(kOtherHash), (std::vector<Bookmark>{{5, "other record"}}));
    // One file per record and no temporary file left behind.
    EXPECT_EQ(files_in(folder), (std::vector<std::string>{kOtherHash + ".json", kHash + ".json"}));

    // Saving an empty list forgets the record's bookmarks; a record never marked has none.
    ASSERT_TRUE(again.Save(kHash, {}, &error)) << error;
    // Saving an empty list removes the file rather than writing an empty one; a later Load treats
    // its absence as no bookmarks, not as an error.
    EXPECT_FALSE(test::file_exists(again.FileFor(kHash)));
    EXPECT_TRUE(again.Load(kHash, &error).empty());
    EXPECT_EQ(error, "");
    EXPECT_TRUE(again.Load(std::string(64, 'c'), &error).empty());
    EXPECT_EQ(error, "");
}

TEST(BookmarkStore, ADamagedFileIsReportedAndNeverReplaced) {
    // Each reason is a fragment of the expected message. Bookmarks are counted from 1 there, so
    // the 2.5 in the second entry is reported as bookmark 2.
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"", "not JSON"},
        {"{\"version\": 1, \"bookmarks\": [{\"picture_index\": 3, \"no", "not JSON"},
        {"[1, 2]", "not a bookmark list"},
        {"{\"bookmarks\": []}", "no format version"},
        {"{\"version\": 7, \"bookmarks\": []}", "format version 7"},
        {"{\"version\": 1}", "no bookmark list"},
        {"{\"version\": 1, \"bookmarks\": [{\"picture_index\": -4}]}", "bookmark 1: no picture"},
        {"{\"version\": 1, \"bookmarks\": [{\"picture_index\": 1}, {\"picture_index\": 2.5}]}",
         "bookmark 2: no picture"},
        {"{\"version\": 1, \"bookmarks\": [{\"picture_index\": 1, \"note\": 4}]}",
         "note is not text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        test::TempDir dir;
        BookmarkStore store(dir.path());
        // FileFor gives the path the store itself uses, so the damaged text lands exactly where
        // Load looks.
        const std::string path = store.FileFor(kHash);
        test::write_text_file(path, c.text);

        std::string error;
        EXPECT_TRUE(store.Load(kHash, &error).empty());
        EXPECT_NE(error.find(path + ": damaged bookmark file"), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;

        std::string save_error;
        // Save has to refuse too, since overwriting would destroy what could still be recovered by
        // hand. The empty list below is tried separately because it would normally delete the
        // file.
        EXPECT_FALSE(store.Save(kHash, {{1, "new"}}, &save_error));
        EXPECT_NE(save_error.find("damaged bookmark file"), std::string::npos) << save_error;
        EXPECT_FALSE(store.Save(kHash, {}, &save_error));
        EXPECT_EQ(test::read_text_file(path), c.text);
        EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{kHash + ".json"});
    }
}

// Something other than a file at a record's path is named for what it is, read as nothing (a
// named pipe would never end) and left alone.
TEST(BookmarkStore, AFolderOrAPipeAtTheFilesPathIsNamedAndLeftAlone) {
    const struct {
        const char* what;
        bool (*make)(const std::string& path);
    } cases[] = {
        {"a folder", [](const std::string& p) { return std::filesystem::create_directory(p); }},
        {"a named pipe", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        BookmarkStore store(dir.path());
        const std::string path = store.FileFor(kHash);
        ASSERT_TRUE(c.make(path));
        std::string error;
        EXPECT_TRUE(store.Load(kHash, &error).empty());
        EXPECT_EQ(error, path + ": " + c.what + ", not a bookmark file");
        EXPECT_FALSE(store.Save(kHash, {{1, "new"}}, &error));
        EXPECT_NE(error.find(std::string(c.what) + ", not a bookmark file (left as it is"), std::string::npos)
            << error;
        EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{kHash + ".json"});
    }
}

TEST(BookmarkStore, OnlyARealHashNamesAFile) {
    test::TempDir dir;
    const std::string folder = dir.file("bookmarks");
    BookmarkStore store(folder);
    // The last two are also 64 characters long (6 + 58 and 60 + 4), so a length check alone would
    // let them through; the characters have to be checked as well.
    for (const std::string& bad :
         {std::string(), std::string(64, 'A'), std::string(63, 'a'), std::string(65, 'a'),
          "../../" + std::string(58, 'a'), std::string(60, 'a') + ".txt"}) {
        SCOPED_TRACE(bad);
        std::string error;
        EXPECT_EQ(store.FileFor(bad), "");
        EXPECT_TRUE(store.Load(bad, &error).empty());
        EXPECT_NE(error.find("not a record hash"), std::string::npos) << error;
        EXPECT_FALSE(store.Save(bad, {{1, "x"}}, &error));
        EXPECT_NE(error.find("not a record hash"), std::string::npos) << error;
    }
    // The listing would show even the "bookmarks" folder, so a refused save must not create it.
    EXPECT_TRUE(files_in(dir.path()).empty());
}

TEST(BookmarkStore, AFailedSaveKeepsWhatWasThere) {
    test::TempDir dir;
    // The store's folder is a file: nothing can be written, and the error names the folder.
    test::write_text_file(dir.file("taken"), "not a folder");
    BookmarkStore blocked(dir.file("taken"));
    std::string error;
    EXPECT_FALSE(blocked.Save(kHash, {{1, "x"}}, &error));
    EXPECT_NE(error.find(dir.file("taken")), std::string::npos) << error;
    EXPECT_EQ(test::read_text_file(dir.file("taken")), "not a folder");
}

TEST(BookmarkStore, DefaultFolderIsInTheUsersDataFolder) {
    test::TempDir dir;
    const char* old = std::getenv("KOV_DATA_DIR");
    // Copied before setenv, which may invalidate the pointer getenv returned. Afterwards old
    // serves only to tell whether the variable was set.
    const std::string saved = old ? old : "";
    ::setenv("KOV_DATA_DIR", dir.path().c_str(), 1);
    BookmarkStore store;
    std::string error;
    // EXPECT and not ASSERT: an early return would skip the lines at the end that restore the
    // environment for later tests.
    EXPECT_TRUE(store.Save(kHash, {{3, "here"}}, &error)) << error;
    EXPECT_TRUE(test::file_exists(dir.path() + "/bookmarks/" + kHash + ".json"));
    EXPECT_EQ(BookmarkStore().Load(kHash), (std::vector<Bookmark>{{3, "here"}}));
    if (old) ::setenv("KOV_DATA_DIR", saved.c_str(), 1);
    else ::unsetenv("KOV_DATA_DIR");
}

}  // namespace
}  // namespace kov
