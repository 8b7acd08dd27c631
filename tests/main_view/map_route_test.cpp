// The map page gets the route of what is loaded, and its seek requests reach the player.
#include <QJsonValue>

#include "app/main_view/main_view_layout.h"
#include "tests/main_view/view_fixture.h"
#include "ui/controls/bitmap_slider.h"
#include "ui/controls/ui_track_look_button.h"
#include "ui/widgets/google_map.h"
#include "ui/widgets/map_bridge.h"

namespace kov {
namespace {

using test::qs;
using test::wait_until;

class MapRouteTest : public test::ViewTest {};

TEST_F(MapRouteTest, TheLoadedRecordsRouteLeadsToItsPictures) {
    const std::string first = record(4);
    const std::string second = record(3, 1);
    auto view = make_view();
    play(*view, first);
    GoogleMap* map = view->MapPage();
    std::vector<MapRoutePoint> route = map->Route();
    ASSERT_EQ(route.size(), 5u);  // four seconds, then the break after the record
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(route[s].picture, 10 * s) << s;
        EXPECT_TRUE(GoogleMap::IsMapPosition(route[s].latitude, route[s].longitude)) << s;
        EXPECT_NEAR(route[s].latitude, 37.55, 0.1) << s;
    }
    EXPECT_FALSE(GoogleMap::IsMapPosition(route[4].latitude, route[4].longitude));

    // A seek from the page: that picture, paused as the player was.
    const std::vector<uint32_t> positions = view->FramePositions();
    view->OnCommand(idc::kFirst);  // FIRST: paused at the first picture
    ASSERT_TRUE(wait_until([&] {
        return view->Player().get_current_frame_position() == int64_t(positions[0]);
    }));
    view->Slider(idc::kSpeedSlider)->SetPosition(0);  // quarter speed: the pictures come slowly
    map->Bridge()->seek(QJsonValue(20));
    EXPECT_EQ(view->Player().get_state(), PlayState::First);
    EXPECT_EQ(view->Slider(idc::kPositionSlider)->GetPosition(), 20);
    ASSERT_TRUE(wait_until([&] {
        return view->Player().get_current_frame_position() == int64_t(positions[20]);
    }));

    // A play list: every record drawn, only the loaded one's points lead to pictures.
    for (const std::string& path : {first, second})
        view->FileList()->setRowChecked(row_of(*view, path), true);
    view->OnCommand(idc::kAdd);  // ADD
    ASSERT_EQ(view->PlayList().size(), 2);
    route = map->Route();
    ASSERT_EQ(route.size(), 4u + 1u + 3u + 1u);
    EXPECT_EQ(route[2].picture, 20);
    for (size_t i = 5; i < 8; ++i) {
        EXPECT_EQ(route[i].picture, -1) << i;
        EXPECT_TRUE(GoogleMap::IsMapPosition(route[i].latitude, route[i].longitude)) << i;
    }
}

TEST_F(MapRouteTest, ASeekWhilePreviewingDoesNothing) {
    const std::string path = record(3);
    auto view = make_view();
    play(*view, path);
    // A preview: nothing is loaded for playback then.
    view->PreviewRecord(qs(path));
    ASSERT_TRUE(wait_until([&] { return view->Player().get_state() == PlayState::Idle; }));
    view->MapPage()->Bridge()->seek(QJsonValue(10));
    test::settle();
    EXPECT_EQ(view->Player().get_state(), PlayState::Idle);
}

}  // namespace
}  // namespace kov
