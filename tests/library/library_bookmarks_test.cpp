// Bookmarks kept in the library: what one store saves another connection reads, a save
// replaces the record's list whole, and hostile notes stay text.
#include <gtest/gtest.h>

#include "library/library_bookmarks.h"
#include "tests/library/library_backend.h"

namespace kov::test {
namespace {

class LibraryBookmarks : public LibraryBackendTest {};
KOV_LIBRARY_BACKENDS(LibraryBookmarks);

TEST_P(LibraryBookmarks, SavedListsReplaceAndReadBackElsewhere) {
    library::LibraryBookmarkStore writer(open()), reader(open());
    const std::string a(64, 'a'), b(64, 'b');
    std::string error;
    const std::vector<kov::Bookmark> first = {{30, "school crossing"}, {5, ""}, {30, "'); DROP TABLE bookmarks; --"}};
    ASSERT_TRUE(writer.Save(a, first, &error)) << error;
    ASSERT_TRUE(writer.Save(b, {{1, "other record"}}, &error)) << error;
    EXPECT_EQ(reader.Load(a, &error), (std::vector<kov::Bookmark>{{5, ""}, {30, "'); DROP TABLE bookmarks; --"}}));
    EXPECT_TRUE(error.empty()) << error;

    ASSERT_TRUE(writer.Save(a, {{7, "only this"}}, &error)) << error;
    EXPECT_EQ(reader.Load(a), (std::vector<kov::Bookmark>{{7, "only this"}}));
    ASSERT_TRUE(writer.Save(a, {}, &error)) << error;
    EXPECT_TRUE(reader.Load(a).empty());
    EXPECT_EQ(reader.Load(b), (std::vector<kov::Bookmark>{{1, "other record"}}));

    EXPECT_FALSE(writer.Save("not-a-hash", {{1, "x"}}, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace kov::test
