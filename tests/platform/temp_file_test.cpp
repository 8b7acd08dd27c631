// The one temporary-file scheme: names that fit the folder's limit, commits that replace or
// never replace, and the removal of leftovers whose writer is gone (and of nothing else).
#include "platform/temp_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "tests/support/fixtures.h"

namespace kov {
namespace {

std::set<std::string> names_in(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// The id of a process that has ended (forked, exited, reaped).
long ended_pid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return long(child);
}

TEST(TempFileName, FitsTheNameLimitAndReadsBack) {
    const std::string long_name = std::string(239, 'a') + ".mp4";  // 243 bytes
    // Korean syllables are three bytes each: a cut never splits one.
    std::string korean;
    for (int i = 0; i < 80; ++i) korean += "\xEA\xB0\x80";  // 240 bytes
    struct Case {
        std::string final_name;
        long pid;
        std::string expected;  // "" : only checked for its length and pattern
    };
    const Case cases[] = {
        {"page.pdf", 4242, ".page.pdf.kovtmp-4242-Ab3xYz"},
        {long_name, 4194304, ""},
        {korean + ".jpg", 77, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.final_name.size());
        const std::string name = TempFileName(c.final_name, c.pid, "Ab3xYz", 255);
        if (!c.expected.empty()) {
            EXPECT_EQ(name, c.expected);
        }
        EXPECT_LE(name.size(), 255u);
        long pid = 0;
        ASSERT_TRUE(ParseTempFileName(name, &pid)) << name;
        EXPECT_EQ(pid, c.pid);
        // The kept part of the name is a prefix of it, whole characters only.
        const std::string kept = name.substr(1, name.rfind(".kovtmp-") - 1);
        EXPECT_EQ(c.final_name.compare(0, kept.size(), kept), 0);
        if (!kept.empty() && kept.size() < c.final_name.size()) {
            EXPECT_NE(static_cast<unsigned char>(c.final_name[kept.size()]) & 0xC0, 0x80u);
        }
    }
    EXPECT_EQ(TempFileName(long_name, 4194304, "Ab3xYz", 255).size(), 255u);
}

TEST(TempFileName, OnlyThePatternIsTakenForOurs) {
    const char* foreign[] = {
        "page.pdf.kovtmp-12-abcdef",       // no leading dot
        ".page.pdf.kovtmp-12-abcde",       // five characters
        ".page.pdf.kovtmp-12-abcdef.bak",  // something after it
        ".page.pdf.kovtmp-x12-abcdef",     // no process id
        ".page.pdf.kovtmp--abcdef",
        ".page.pdf.kovtmp-12-abc_ef",
        ".page.pdf.XXXXXX",
        ".page.pdf.1a2b3c4d.part",
    };
    for (const char* name : foreign) EXPECT_FALSE(ParseTempFileName(name, nullptr)) << name;
    long pid = 0;
    EXPECT_TRUE(ParseTempFileName("..kovtmp-9-000000", &pid));  // a name cut to nothing
    EXPECT_EQ(pid, 9);
}

TEST(TempFile, ALongNameIsWrittenAndCommitted) {
    test::TempDir dir;
    const std::string final_path = dir.file(std::string(239, 'x') + ".csv");
    TempFile t;
    std::string error;
    ASSERT_TRUE(t.Create(final_path, &error)) << error;
    EXPECT_LE(std::filesystem::path(t.path()).filename().string().size(), 255u);
    ASSERT_EQ(::write(t.fd(), "abc", 3), 3);
    ASSERT_TRUE(t.CommitReplacing(&error)) << error;
    EXPECT_EQ(test::read_text_file(final_path), "abc");
    EXPECT_EQ(names_in(dir.path()).size(), 1u);
}

TEST(TempFile, CommitsReplaceOrNeverReplace) {
    test::TempDir dir;
    const std::string target = dir.file("s.jpg");
    test::write_text_file(target, "old");
    std::string error;
    int err = 0;
    {
        TempFile t;
        ASSERT_TRUE(t.Create(target, &error)) << error;
        ASSERT_EQ(::write(t.fd(), "new", 3), 3);
        EXPECT_FALSE(t.CommitNew(&error, &err));
        EXPECT_EQ(err, EEXIST);
    }
    EXPECT_EQ(test::read_text_file(target), "old");
    {
        TempFile t;
        ASSERT_TRUE(t.Create(dir.file("s_000.jpg"), &error)) << error;
        ASSERT_EQ(::write(t.fd(), "new", 3), 3);
        EXPECT_TRUE(t.CommitNew(&error, &err)) << error;
        EXPECT_EQ(err, 0);
    }
    EXPECT_EQ(test::read_text_file(dir.file("s_000.jpg")), "new");
    {
        TempFile t;  // dropped unfinished: nothing stays
        ASSERT_TRUE(t.Create(target, &error)) << error;
        ASSERT_EQ(::write(t.fd(), "half", 4), 4);
    }
    {
        TempFile t;
        ASSERT_TRUE(t.Create(target, &error)) << error;
        ASSERT_EQ(::write(t.fd(), "newer", 5), 5);
        EXPECT_TRUE(t.CommitReplacing(&error)) << error;
    }
    EXPECT_EQ(test::read_text_file(target), "newer");
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"s.jpg", "s_000.jpg"}));

    // A pipe (or device) under the name is never replaced by a file.
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    TempFile t;
    EXPECT_FALSE(t.Create(dir.file("pipe"), &error));
    EXPECT_EQ(error, "is not a regular file");
}

TEST(TempFile, TheNextWriterRemovesOnlyLeftoversWhoseWriterIsGone) {
    test::TempDir dir;
    const long gone = ended_pid();
    const std::string p = std::to_string(gone);
    const std::string stale = ".a.mp4.kovtmp-" + p + "-Qw3rty";
    const std::string stale_cut = "..kovtmp-" + p + "-000000";
    const std::string locked = ".b.mp4.kovtmp-" + p + "-L0cked";  // a writer holds its lock
    const std::string alive = ".c.mp4.kovtmp-" + std::to_string(::getppid()) + "-Alive0";
    const std::string foreign[] = {".a.mp4.kovtmp-" + p + "-Qw3rty.bak", "a.mp4.kovtmp-" + p + "-Qw3rty",
                                   ".a.mp4." + p + ".part", ".a.mp4.XXXXXX", "a.mp4"};
    for (const std::string& n : {stale, stale_cut, locked, alive}) test::write_text_file(dir.file(n), "x");
    for (const std::string& n : foreign) test::write_text_file(dir.file(n), "x");
    // A link of the pattern is not a file of ours.
    const std::string link = ".d.mp4.kovtmp-" + p + "-L1nked";
    ASSERT_EQ(::symlink("a.mp4", dir.file(link).c_str()), 0);

    const int held = ::open(dir.file(locked).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    TempFile next;
    std::string error;
    ASSERT_TRUE(next.Create(dir.file("e.mp4"), &error)) << error;
    const std::set<std::string> left = names_in(dir.path());
    EXPECT_EQ(left.count(stale), 0u);
    EXPECT_EQ(left.count(stale_cut), 0u);
    EXPECT_EQ(left.count(locked), 1u);
    EXPECT_EQ(left.count(alive), 1u);
    EXPECT_EQ(left.count(link), 1u);
    for (const std::string& n : foreign) EXPECT_EQ(left.count(n), 1u) << n;
    // The new writer's own file is locked against the next one's clean-up.
    EXPECT_EQ(RemoveStaleTempFiles(dir.path()), 0);
    EXPECT_TRUE(test::file_exists(next.path()));

    ::close(held);  // the writer is gone now
    EXPECT_EQ(RemoveStaleTempFiles(dir.path()), 1);
    EXPECT_FALSE(test::file_exists(dir.file(locked)));
}

TEST(TempFile, AFixedNameGoesOnlyWhenUnlocked) {
    test::TempDir dir;
    const std::string setup = dir.file("SETUP.TMP");
    test::write_text_file(setup, "half");
    const int held = ::open(setup.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    EXPECT_FALSE(RemoveIfUnlocked(setup));
    EXPECT_TRUE(test::file_exists(setup));
    ::close(held);
    EXPECT_TRUE(RemoveIfUnlocked(setup));
    EXPECT_FALSE(test::file_exists(setup));
    EXPECT_FALSE(RemoveIfUnlocked(setup));  // nothing there
}

}  // namespace
}  // namespace kov
