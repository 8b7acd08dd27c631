// The evidence pack's folder: records of the same name both kept, SHA256SUMS in sha256sum's
// own format (escaped names too), and a removed pack takes only what it wrote.
#include <gtest/gtest.h>

#include <filesystem>

#include "trip/evidence_folder.h"
#include "tests/support/fixtures.h"

namespace kov {
namespace {

namespace fs = std::filesystem;

TEST(EvidenceFolder, Sha256sumLines) {
    const std::string h(64, 'a');
    struct Case {
        std::string name, line;
    };
    const Case cases[] = {
        {"records/CONT_261218_083000.doz", h + "  records/CONT_261218_083000.doz\n"},
        {"records/a b.doz", h + "  records/a b.doz\n"},
        {"records/back\\slash.doz", "\\" + h + "  records/back\\\\slash.doz\n"},
        {"records/line\nbreak.doz", "\\" + h + "  records/line\\nbreak.doz\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(sha256sum_line(h, c.name), c.line) << c.name;
}

TEST(EvidenceFolder, SameNamesAreKeptApartAndRemoveTakesOnlyItsOwn) {
    test::TempDir dir;
    fs::create_directories(dir.file("a"));
    fs::create_directories(dir.file("b"));
    test::write_text_file(dir.file("a/rec.doz"), "first record");
    test::write_text_file(dir.file("b/rec.doz"), "second record");
    {
        EvidenceFolder pack;
        std::string error;
        ASSERT_TRUE(pack.Open(dir.file("pack"), &error)) << error;
        EvidenceRecordCopy one, two;
        ASSERT_TRUE(pack.CopyRecord(dir.file("a/rec.doz"), &one, nullptr, nullptr, &error)) << error;
        ASSERT_TRUE(pack.CopyRecord(dir.file("b/rec.doz"), &two, nullptr, nullptr, &error)) << error;
        EXPECT_EQ(one.relative, "records/rec.doz");
        EXPECT_EQ(two.relative, "records/rec_2.doz");
        EXPECT_EQ(two.size, 13u);
        EXPECT_EQ(test::read_text_file(pack.PathOf(two.relative)), "second record");
        EXPECT_NE(one.sha256, two.sha256);
        // Not finished: the destructor removes the files and the folders it made.
    }
    EXPECT_FALSE(fs::exists(dir.file("pack")));

    // A folder that was there (empty) stays; what the pack put in goes.
    fs::create_directories(dir.file("given"));
    {
        EvidenceFolder pack;
        std::string error;
        ASSERT_TRUE(pack.Open(dir.file("given"), &error)) << error;
        ASSERT_TRUE(pack.WriteFile("data.csv", "x\r\n", &error)) << error;
        pack.Remove();
    }
    EXPECT_TRUE(fs::is_directory(dir.file("given")));
    EXPECT_TRUE(fs::is_empty(dir.file("given")));

    // Written beside its name and renamed when whole (a name with a trailing slash too); the
    // empty folder given is replaced by the pack.
    {
        EvidenceFolder pack;
        std::string error;
        ASSERT_TRUE(pack.Open(dir.file("given") + "/", &error)) << error;
        ASSERT_TRUE(pack.WriteFile("data.csv", "x\r\n", &error)) << error;
        EXPECT_NE(pack.PathOf("data.csv").find(".given.kovtmp-"), std::string::npos);
        EXPECT_FALSE(fs::exists(dir.file("given/data.csv")));
        ASSERT_TRUE(pack.WriteSums(&error)) << error;
        ASSERT_TRUE(pack.Commit(&error)) << error;
    }
    EXPECT_EQ(test::read_text_file(dir.file("given/data.csv")), "x\r\n");
    EXPECT_TRUE(test::file_exists(dir.file("given/SHA256SUMS")));
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find(".kovtmp-"), std::string::npos) << e.path();
    fs::remove_all(dir.file("given"));
    fs::create_directories(dir.file("given"));

    // A folder with something in it, or a file, is refused and left alone.
    test::write_text_file(dir.file("given/keep.txt"), "k");
    EvidenceFolder refused;
    std::string error;
    EXPECT_FALSE(refused.Open(dir.file("given"), &error));
    EXPECT_NE(error.find("not empty"), std::string::npos) << error;
    EXPECT_FALSE(refused.Open(dir.file("a/rec.doz"), &error));
    EXPECT_NE(error.find("is not a folder"), std::string::npos) << error;
    EXPECT_EQ(test::read_text_file(dir.file("given/keep.txt")), "k");
}

}  // namespace
}  // namespace kov
