// Another desk's change reaches a desk watching the catalogue as the server's notice when it
// commits (PostgreSQL); SQLite sends none, and says so.
#include <gtest/gtest.h>

#include <QObject>

#include "library/fleet.h"
#include "tests/library/library_json.h"
#include "tests/support/qt_events.h"

namespace kov::test {
namespace {

class LibraryChangeNotices : public LibraryBackendTest {};
KOV_LIBRARY_BACKENDS(LibraryChangeNotices);

TEST_P(LibraryChangeNotices, AnotherDeskSeesAChangeAsItCommits) {
    TempDir card;
    make_record(card, small_record(calendar_time(2026, 12, 18, 8, 0, 0), 20));
    ASSERT_EQ(kovtool_library({"import", "--source", "card:KOV_N", card.path()}).exit_code, 0);
    const auto events = json_lines(kovtool_library({"events"}).out);
    ASSERT_GE(events.size(), 1u);
    const int64_t id = events[0].value("id").toInteger();

    QString error;
    const auto watching = library::Fleet::Open(QString::fromStdString(location_), library::Access::ReadWrite, &error);
    const auto other = library::Fleet::Open(QString::fromStdString(location_), library::Access::ReadWrite, &error);
    ASSERT_TRUE(watching && other) << error.toStdString();
    QObject context;
    int notices = 0;
    const bool watched = watching->WatchChanges(&context, [&] { ++notices; }, &error);
    if (GetParam() == "sqlite") {
        EXPECT_FALSE(watched);
        EXPECT_FALSE(error.isEmpty());
        return;
    }
    ASSERT_TRUE(watched) << error.toStdString();

    // The other connection's review, then another program's (kovtool) review and import.
    library::ReviewRow change;
    ASSERT_TRUE(other->Review(id, "reviewed", "", library::CurrentActor(), &change, &error)) << error.toStdString();
    ASSERT_TRUE(wait_until([&] { return notices >= 1; })) << "no notice of the other desk's review";
    const int before = notices;
    ASSERT_EQ(kovtool_library({"review", std::to_string(id), "--status", "coached"}).exit_code, 0);
    ASSERT_TRUE(wait_until([&] { return notices > before; })) << "no notice of kovtool's review";
    const int before_import = notices;
    TempDir second;
    make_record(second, small_record(calendar_time(2026, 12, 18, 9, 0, 0), 6));
    ASSERT_EQ(kovtool_library({"import", "--source", "card:KOV_N", second.path()}).exit_code, 0);
    ASSERT_TRUE(wait_until([&] { return notices > before_import; })) << "no notice of the import";

    // A refused review sends nothing that commits; the watcher's own review is no notice to it
    // (its list shows it already). Both are followed by another desk's review, whose notice
    // must be the next and only one.
    const int settled = notices;
    EXPECT_FALSE(other->Review(id + 100000, "reviewed", "", library::CurrentActor(), &change, &error));
    ASSERT_TRUE(watching->Review(id, "dismissed", "", library::CurrentActor(), &change, &error)) << error.toStdString();
    ASSERT_TRUE(other->Review(id, "new", "", library::CurrentActor(), &change, &error)) << error.toStdString();
    ASSERT_TRUE(wait_until([&] { return notices > settled; }));
    for (int i = 0; i < 50; ++i) {  // a notice sent for either would come before the last
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    EXPECT_EQ(notices, settled + 1);
}

}  // namespace
}  // namespace kov::test
