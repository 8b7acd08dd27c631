// A card belongs to a vehicle: records imported from it carry it, those imported before get it,
// and trips, events and passes name it and are asked by it.
#include <gtest/gtest.h>

#include "tests/library/library_json.h"

namespace kov::test {
namespace {

class LibraryVehicles : public LibraryBackendTest {};
KOV_LIBRARY_BACKENDS(LibraryVehicles);

TEST_P(LibraryVehicles, RecordsOfACardCarryItsVehicle) {
    TempDir card_a, card_b, later;
    make_record(card_a, small_record(calendar_time(2026, 12, 18, 8, 0, 0), 20));
    make_record(card_b, small_record(calendar_time(2026, 12, 18, 9, 0, 0), 20));
    make_record(later, small_record(calendar_time(2026, 12, 19, 8, 0, 0), 20));
    ASSERT_EQ(kovtool_library({"import", "--source", "card:KOV_A", card_a.path()}).exit_code, 0);
    ASSERT_EQ(kovtool_library({"import", "--source", "card:KOV_B", card_b.path()}).exit_code, 0);

    // Known cards without vehicles yet.
    auto cards = json_lines(kovtool_library({"vehicle"}).out);
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(str(cards[0], "card"), "KOV_A");
    EXPECT_TRUE(cards[0].value("vehicle").isNull());
    EXPECT_EQ(cards[0].value("records").toInt(), 1);

    // The record imported before gets the vehicle; one imported after carries it.
    const RunResult set = kovtool_library({"vehicle", "--card", "KOV_A", "--name", "Van 7"});
    ASSERT_EQ(set.exit_code, 0) << set.err;
    EXPECT_EQ(str(json_lines(set.out).at(0), "vehicle"), "Van 7");
    ASSERT_EQ(kovtool_library({"import", "--source", "card:KOV_A", later.path()}).exit_code, 0);
    // A card moved to another vehicle: its records keep the vehicle they were made in.
    ASSERT_EQ(kovtool_library({"vehicle", "--card", "KOV_B", "--name", "Truck 2"}).exit_code, 0);
    ASSERT_EQ(kovtool_library({"vehicle", "--card", "KOV_A", "--name", "Truck 2"}).exit_code, 0);

    const auto trips = json_lines(kovtool_library({"trips"}).out);
    ASSERT_EQ(trips.size(), 3u);
    for (const QJsonObject& t : trips)
        EXPECT_EQ(str(t, "vehicle"), str(t, "source") == "card:KOV_B" ? "Truck 2" : "Van 7") << str(t, "start");
    const auto van = json_lines(kovtool_library({"trips", "--vehicle", "Van 7"}).out);
    ASSERT_EQ(van.size(), 2u);
    EXPECT_EQ(str(van[0], "source"), "card:KOV_A");
    EXPECT_TRUE(json_lines(kovtool_library({"trips", "--vehicle", "Nobody"}).out).empty());

    const auto all = json_lines(kovtool_library({"events"}).out);
    const auto truck = json_lines(kovtool_library({"events", "--vehicle", "Truck 2"}).out);
    ASSERT_FALSE(truck.empty());
    EXPECT_LT(truck.size(), all.size());
    for (const QJsonObject& e : truck) EXPECT_EQ(str(e, "vehicle"), "Truck 2");

    cards = json_lines(kovtool_library({"vehicle", "--card", "KOV_A"}).out);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(str(cards[0], "vehicle"), "Truck 2");
    EXPECT_EQ(cards[0].value("records").toInt(), 2);
}

TEST_P(LibraryVehicles, PassesNameTheirVehicle) {
    TempDir card;
    make_record(card, small_record(calendar_time(2026, 12, 18, 8, 0, 0), 20));
    ASSERT_EQ(kovtool_library({"import", "--source", "card:KOV_N", card.path()}).exit_code, 0);
    ASSERT_EQ(kovtool_library({"vehicle", "--card", "KOV_N", "--name", "Bus 1"}).exit_code, 0);
    auto lib = open();
    ASSERT_TRUE(lib);
    std::vector<library::StoredRecord> records;
    QString error;
    ASSERT_TRUE(lib->Records(&records, &error));
    ASSERT_EQ(records.size(), 1u);
    std::vector<library::RoutePoint> route;
    ASSERT_TRUE(lib->Route(records[0].id, &route, &error));
    ASSERT_FALSE(route.empty());
    const std::string place = std::to_string(route[0].latitude) + "," + std::to_string(route[0].longitude);
    const auto passes = json_lines(kovtool_library({"near", place, "--radius", "50"}).out);
    ASSERT_FALSE(passes.empty());
    for (const QJsonObject& p : passes) EXPECT_EQ(str(p, "vehicle"), "Bus 1");
    EXPECT_EQ(json_lines(kovtool_library({"near", place, "--radius", "50", "--vehicle", "Bus 1"}).out).size(),
              passes.size());
    EXPECT_TRUE(json_lines(kovtool_library({"near", place, "--radius", "50", "--vehicle", "Bus 2"}).out).empty());
}

TEST_P(LibraryVehicles, BadRequestsAreRefusedAndChangeNothing) {
    EXPECT_EQ(kovtool_library({"vehicle", "--name", "Van"}).exit_code, 2);
    EXPECT_EQ(kovtool_library({"vehicle", "--card", "KOV_A", "--name", ""}).exit_code, 2);
    const RunResult none = kovtool_library({"vehicle", "--card", "NO_SUCH"});
    EXPECT_EQ(none.exit_code, 1);
    EXPECT_NE(none.err.find("NO_SUCH"), std::string::npos) << none.err;
    // A card named before its first import is listed, with no records yet.
    ASSERT_EQ(kovtool_library({"vehicle", "--card", "NEW_CARD", "--name", "Van"}).exit_code, 0);
    const auto cards = json_lines(kovtool_library({"vehicle"}).out);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(str(cards[0], "vehicle"), "Van");
    EXPECT_EQ(cards[0].value("records").toInt(), 0);
}

}  // namespace
}  // namespace kov::test
