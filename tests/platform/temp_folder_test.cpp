// A folder written under the temporary scheme: renamed into place only when whole, removed when
// given up, and a leftover removed by the next writer beside it only once its writer is gone.
#include "platform/temp_folder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "tests/support/fixtures.h"

namespace kov {
namespace {

namespace fs = std::filesystem;

int temporaries_in(const std::string& folder) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().find(".kovtmp-") != std::string::npos) ++n;
    return n;
}

TEST(TempFolder, CommittedWhenWholeDiscardedOtherwise) {
    test::TempDir dir;
    {
        TempFolder t;
        std::string error;
        ASSERT_TRUE(t.Create(dir.file("pack"), &error)) << error;
        test::write_text_file(t.path() + "/a.txt", "a");
        EXPECT_FALSE(fs::exists(dir.file("pack")));
        ASSERT_TRUE(t.Commit(&error)) << error;
    }
    EXPECT_EQ(test::read_text_file(dir.file("pack/a.txt")), "a");
    {
        TempFolder t;
        std::string error;
        ASSERT_TRUE(t.Create(dir.file("other"), &error)) << error;
        test::write_text_file(t.path() + "/b.txt", "b");
        // Given up (the destructor): nothing under either name.
    }
    EXPECT_FALSE(fs::exists(dir.file("other")));
    EXPECT_EQ(temporaries_in(dir.path()), 0);
    // A folder with something in it is never replaced.
    TempFolder t;
    std::string error;
    int err = 0;
    ASSERT_TRUE(t.Create(dir.file("pack"), &error)) << error;
    EXPECT_FALSE(t.Commit(&error, &err));
    EXPECT_TRUE(err == ENOTEMPTY || err == EEXIST) << err;
    EXPECT_EQ(test::read_text_file(dir.file("pack/a.txt")), "a");
}

TEST(TempFolder, ALeftoverGoesOnlyOnceItsWriterIsGone) {
    test::TempDir dir;
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t writer = ::fork();
    if (writer == 0) {
        // A writer that holds its folder, then dies without cleaning up.
        TempFolder t;
        std::string error;
        const char ok = t.Create(dir.file("pack"), &error) ? 1 : 0;
        if (ok) test::write_text_file(t.path() + "/a.txt", "a");
        (void)!::write(ready[1], &ok, 1);
        char c;
        (void)!::read(go[0], &c, 1);
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(RemoveStaleTempFolders(dir.path()), 0) << "its writer still runs";
    EXPECT_EQ(temporaries_in(dir.path()), 1);
    (void)!::write(go[1], "x", 1);
    int status = 0;
    ::waitpid(writer, &status, 0);
    // The next folder beside it takes the leftover away.
    TempFolder next;
    std::string error;
    ASSERT_TRUE(next.Create(dir.file("next"), &error)) << error;
    EXPECT_EQ(temporaries_in(dir.path()), 1) << "only the new one";
    for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
}

}  // namespace
}  // namespace kov
