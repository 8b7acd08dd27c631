/*
 * Checks SHA-256 digests against known values, and checks that hashing a file agrees with hashing
 * the same bytes in pieces. A further test switches environment variables to see which folder is
 * chosen for user data and that it gets created.
 */
#include "platform/content_hash.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(ContentHash, KnownDigestsWholeAndInPieces) {
    kov::Sha256 h;
    // This is the digest of no input. The same object then hashes "abc", so FinalHex must also
    // leave it ready for a new message.
    EXPECT_EQ(h.FinalHex(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    h.Update("ab", 2);
    h.Update("c", 1);
    EXPECT_EQ(h.FinalHex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    const fs::path file = fs::temp_directory_path() / "kov_content_hash_test.bin";
    {
        std::ofstream out(file, std::ios::binary);
        out << std::string(3 << 20, 'a');  // more than one read buffer
    }
    std::uint64_t size = 0;
    const auto whole = kov::Sha256OfFile(file.string(), nullptr, &size);
    ASSERT_TRUE(whole);
    EXPECT_EQ(size, 3u << 20);
    kov::Sha256 pieces;
    const std::string mib(1 << 20, 'a');
    // Three updates of 1 MiB must equal the file's 3 MiB, wherever the file reader splits its
    // input.
    for (int i = 0; i < 3; ++i) pieces.Update(mib.data(), mib.size());
    EXPECT_EQ(*whole, pieces.FinalHex());
    fs::remove(file);
}

TEST(ContentHash, MissingFileNamesTheReason) {
    std::string error;
    EXPECT_FALSE(kov::Sha256OfFile("/nonexistent/kov/record.doz", &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

TEST(ContentHash, DataDirFollowsTheEnvironmentAndIsMade) {
    const fs::path base = fs::temp_directory_path() / "kov_data_dir_test";
    fs::remove_all(base);
    ::setenv("KOV_DATA_DIR", (base / "own").c_str(), 1);
    EXPECT_EQ(kov::UserDataDir(), (base / "own").string());
    EXPECT_TRUE(fs::is_directory(base / "own"));
    ::unsetenv("KOV_DATA_DIR");
    const char* old_xdg = std::getenv("XDG_DATA_HOME");
    const std::string saved = old_xdg ? old_xdg : "";
    ::setenv("XDG_DATA_HOME", (base / "xdg").c_str(), 1);
    // The program's own folder name is appended below XDG_DATA_HOME, while KOV_DATA_DIR is taken
    // as the folder itself.
    EXPECT_EQ(kov::UserDataDir(), (base / "xdg" / "kov-manager").string());
    if (old_xdg) ::setenv("XDG_DATA_HOME", saved.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
    fs::remove_all(base);
}

}  // namespace
