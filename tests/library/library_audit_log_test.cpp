// The audit log: who imported, reviewed and assigned what, asked by record, time and user; its
// rows cannot be changed or removed (on the server not even by the owner, unless the session
// turns the maintenance setting on).
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "library/fleet.h"
#include "platform/content_hash.h"
#include "platform/version.h"
#include "tests/library/library_json.h"

namespace kov::test {
namespace {

class LibraryAuditLog : public LibraryBackendTest {};
KOV_LIBRARY_BACKENDS(LibraryAuditLog);

TEST_P(LibraryAuditLog, ImportsReviewsAndVehiclesAreLoggedWithWhoAndWhen) {
    TempDir card;
    const std::string a = make_record(card, small_record(calendar_time(2026, 12, 18, 8, 0, 0), 20));
    make_record(card, small_record(calendar_time(2026, 12, 18, 9, 0, 0), 20));
    ASSERT_EQ(kovtool_library({"import", "--source", "card:KOV_L", card.path()}).exit_code, 0);
    ASSERT_EQ(kovtool_library({"import", "--source", "card:KOV_L", card.path()}).exit_code, 0);  // known: no line
    ASSERT_EQ(kovtool_library({"vehicle", "--card", "KOV_L", "--name", "Van 3"}).exit_code, 0);
    const auto events = json_lines(kovtool_library({"events"}).out);
    ASSERT_FALSE(events.empty());
    ASSERT_EQ(kovtool_library({"review", std::to_string(events[0].value("id").toInteger()), "--status", "dismissed",
                               "--note", "pothole"})
                  .exit_code,
              0);

    const auto lines = json_lines(kovtool_library({"audit"}).out);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(str(lines[0], "action"), "imported");
    EXPECT_EQ(str(lines[1], "action"), "imported");
    EXPECT_EQ(str(lines[2], "action"), "changed_vehicle");
    EXPECT_NE(str(lines[2], "detail").find("Van 3"), std::string::npos);
    EXPECT_EQ(str(lines[3], "action"), "changed_status");
    EXPECT_EQ(str(lines[3], "sha256"), str(events[0], "sha256"));
    EXPECT_NE(str(lines[3], "detail").find("dismissed (pothole)"), std::string::npos);
    for (const QJsonObject& l : lines) {
        EXPECT_EQ(str(l, "user"), library::CurrentActor().os_user);
        EXPECT_EQ(str(l, "version"), kProgramVersion);
        EXPECT_EQ(str(l, "at_utc").back(), 'Z');
        EXPECT_EQ(l.value("db_role").isNull(), GetParam() == "sqlite");
    }
    EXPECT_TRUE(lines[0].value("pictures").isArray());

    // By record (its file or its hash), user and time.
    const std::string hash_a = Sha256OfFile(a).value();
    const auto of_a = json_lines(kovtool_library({"audit", "--record", a}).out);
    ASSERT_GE(of_a.size(), 1u);
    for (const QJsonObject& l : of_a) EXPECT_EQ(str(l, "sha256"), hash_a);
    EXPECT_EQ(json_lines(kovtool_library({"audit", "--record", hash_a}).out).size(), of_a.size());
    EXPECT_TRUE(json_lines(kovtool_library({"audit", "--user", "nobody-here"}).out).empty());
    EXPECT_EQ(json_lines(kovtool_library({"audit", "--user", library::CurrentActor().os_user}).out).size(), 4u);
    EXPECT_TRUE(json_lines(kovtool_library({"audit", "--from", "2099-01-01Z"}).out).empty());
    EXPECT_EQ(json_lines(kovtool_library({"audit", "--from", "2000-01-01Z", "--to", "2099-01-01Z"}).out).size(), 4u);
    EXPECT_EQ(kovtool_library({"audit", "--record", dir_.file("no-such.doz")}).exit_code, 1);
    EXPECT_EQ(kovtool_library({"audit", "--from", "yesterday"}).exit_code, 2);
}

TEST_P(LibraryAuditLog, RowsCannotBeChangedOrRemoved) {
    TempDir card;
    make_record(card, small_record(calendar_time(2026, 12, 18, 8, 0, 0), 20));
    ASSERT_EQ(kovtool_library({"import", card.path()}).exit_code, 0);
    library::SqlConnection c;
    QString error;
    ASSERT_TRUE(c.Open(QString::fromStdString(location_), &error)) << error.toStdString();
    EXPECT_FALSE(c.Exec(QStringLiteral("UPDATE audit_log SET os_user = 'someone else'"), &error));
    EXPECT_NE(error.indexOf(QLatin1String("append-only")), -1) << error.toStdString();
    EXPECT_FALSE(c.Exec(QStringLiteral("DELETE FROM audit_log"), &error));
    EXPECT_NE(error.indexOf(QLatin1String("append-only")), -1) << error.toStdString();
    if (c.dialect() == library::Dialect::Postgres) {
        EXPECT_FALSE(c.Exec(QStringLiteral("TRUNCATE audit_log"), &error));
        // The documented maintenance setting lets the owner past, for its session only.
        ASSERT_TRUE(c.Exec(QStringLiteral("SET kov.audit_maintenance = 'on'"), &error)) << error.toStdString();
        EXPECT_TRUE(c.Exec(QStringLiteral("DELETE FROM audit_log"), &error)) << error.toStdString();
    }
    const auto lines = json_lines(kovtool_library({"audit"}).out);
    EXPECT_EQ(lines.size(), c.dialect() == library::Dialect::Postgres ? 0u : 1u);
}

}  // namespace
}  // namespace kov::test
