// The window's clip export of a record whose reviewed boxes are damaged: it stops with the
// file named, writes no clip and leaves the damaged file as it was.
#include <cstdlib>
#include <filesystem>

#include "features/export/export_jobs.h"
#include "privacy/track_store.h"
#include "tests/main_view/view_fixture.h"
#include "tests/privacy/privacy_fixtures.h"

namespace kov {
namespace {

using test::qs;

TEST(DamagedTracksExport, TheClipExportStopsNamingTheDamagedTracksFileAndKeepsIt) {
    test::TempDir dir;
    setenv("KOV_DATA_DIR", dir.file("data").c_str(), 1);
    const std::string rec =
        test::make_record(dir, test::scene_record_options(test::moving_block_scene(), 1, 10));
    std::string why;
    const std::string stored = privacy::stored_tracks_path(rec, &why);
    ASSERT_FALSE(stored.empty()) << why;
    std::filesystem::create_directories(std::filesystem::path(stored).parent_path());
    const std::string damaged = R"({"tracks": [{"id": 1, "kind": "face", "boxes": [{"pic)";
    test::write_text_file(stored, damaged);

    std::atomic<bool> stop{false};
    const std::string out = dir.file("clip.mp4");
    const ExportOutcome r = ExportClip({qs(rec)}, qs(out), false, -1, -1, stop, {});
    unsetenv("KOV_DATA_DIR");
    EXPECT_EQ(r.kind, ExportOutcome::Failed);
    EXPECT_NE(r.message.toStdString().find(stored), std::string::npos) << r.message.toStdString();
    EXPECT_FALSE(test::file_exists(out));
    const std::vector<uint8_t> kept = test::read_file(stored);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), damaged);
}

}  // namespace
}  // namespace kov
