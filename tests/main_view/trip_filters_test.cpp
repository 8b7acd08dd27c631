// The TRIPS view names each trip's vehicle and shows only the days and the vehicle chosen.
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <list>

#include "app/main_view/main_view_trip_filters.h"
#include "app/main_view/main_view_trips.h"
#include "tests/main_view/view_fixture.h"

namespace kov {
namespace {

using test::qs;

class TripFiltersTest : public test::ViewTest {
protected:
    test::RunResult kovtool(std::vector<std::string> args) {
        std::vector<std::string> argv = {test::kovtool_path(), "library", "--library", location_};
        argv.insert(argv.end(), args.begin(), args.end());
        return test::run_program(argv);
    }
    // A card of one record on that day, its vehicle named.
    void card(const std::string& label, const std::string& vehicle, int day) {
        test::TempDir& folder = cards_.emplace_back();
        SynthOptions o;
        o.seconds = 6;
        o.fps = 5;
        o.audio = false;
        o.start = test::calendar_time(2026, 12, day, 8, 0, 0);
        make_record(folder, o);
        ASSERT_EQ(kovtool({"vehicle", "--card", label, "--name", vehicle}).exit_code, 0);
        ASSERT_EQ(kovtool({"import", "--source", "card:" + label, folder.path()}).exit_code, 0);
    }
    test::TempDir library_;
    std::list<test::TempDir> cards_;
    std::string location_ = library_.file("library.sqlite");
};

TEST_F(TripFiltersTest, TripsOfTheDaysAndTheVehicleChosen) {
    card("KOV_1", "Van 1", 17);
    card("KOV_2", "Van 2", 18);
    card("KOV_3", "Van 1", 19);
    auto view = make_view();
    CMainViewTrips* trips = view->Trips();
    trips->SetLocation(qs(location_));
    auto* filters = view->findChild<CMainViewTripFilters*>(QStringLiteral("tripFilters"));
    ASSERT_TRUE(filters);
    trips->ToggleButton()->click();
    ASSERT_TRUE(trips->TripsShown());
    EXPECT_TRUE(filters->Vehicle()->isVisible());
    ASSERT_EQ(trips->TripList()->topLevelItemCount(), 3);
    EXPECT_EQ(trips->TripList()->topLevelItem(0)->text(5), QStringLiteral("Van 1"));  // the 19th
    EXPECT_EQ(trips->TripList()->topLevelItem(1)->text(5), QStringLiteral("Van 2"));
    ASSERT_EQ(filters->Vehicle()->count(), 3);  // all, Van 1, Van 2

    filters->Vehicle()->setCurrentIndex(filters->Vehicle()->findData(QStringLiteral("Van 1")));
    ASSERT_EQ(trips->TripList()->topLevelItemCount(), 2);
    for (const std::string& v : trips->ShownVehicles()) EXPECT_EQ(v, "Van 1");
    filters->To()->setDate(QDate(2026, 12, 18));  // the 17th's only
    ASSERT_EQ(trips->TripList()->topLevelItemCount(), 1);
    EXPECT_TRUE(trips->TripList()->topLevelItem(0)->text(0).contains(QStringLiteral("17")))
        << trips->TripList()->topLevelItem(0)->text(0).toStdString();  // the list's date format
    filters->Vehicle()->setCurrentIndex(0);
    filters->From()->setDate(QDate(2026, 12, 18));  // the 18th only
    ASSERT_EQ(trips->TripList()->topLevelItemCount(), 1);
    EXPECT_EQ(trips->TripList()->topLevelItem(0)->text(5), QStringLiteral("Van 2"));

    trips->ToggleButton()->click();
    EXPECT_FALSE(filters->Vehicle()->isVisible());
}

}  // namespace
}  // namespace kov
