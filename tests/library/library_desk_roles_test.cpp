// The desks' roles on the server: each does its work, and what it may not do is refused by name
// before anything is written.
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QUuid>

#include "tests/library/library_json.h"

namespace kov::test {
namespace {

class LibraryDeskRoles : public LibraryBackendTest {
protected:
    void TearDown() override {
        if (logins_.empty()) return;
        library::SqlConnection admin;
        QString error;
        if (!admin.Open(QString::fromStdString(location_), &error)) return;
        for (const std::string& l : logins_) admin.Exec(QString::fromStdString("DROP ROLE IF EXISTS " + l), &error);
    }

    // A login role of the desk role `role`; the library's location as it.
    std::string desk(const std::string& role) {
        const std::string login = "desk_" + QUuid::createUuid().toString(QUuid::Id128).left(12).toStdString();
        library::SqlConnection admin;
        QString error;
        EXPECT_TRUE(admin.Open(QString::fromStdString(location_), &error)) << error.toStdString();
        EXPECT_TRUE(admin.Exec(QString::fromStdString("CREATE ROLE " + login + " LOGIN IN ROLE " + role), &error))
            << error.toStdString();
        logins_.push_back(login);
        std::string uri = location_;
        const size_t user = uri.find("user=");
        if (user == std::string::npos) return uri + "&user=" + login;
        const size_t end = uri.find('&', user);
        return uri.replace(user, end == std::string::npos ? std::string::npos : end - user, "user=" + login);
    }

    RunResult as(const std::string& where, std::vector<std::string> args) {
        std::vector<std::string> argv = {kovtool_path(), "library", "--library", where};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_program(argv);
    }

    std::vector<std::string> logins_;
};
KOV_LIBRARY_BACKENDS(LibraryDeskRoles);

TEST_P(LibraryDeskRoles, EachDeskDoesItsWorkAndIsRefusedTheRestByName) {
    TempDir card, second;
    make_record(card, small_record(calendar_time(2026, 12, 18, 8, 0, 0), 20));
    make_record(second, small_record(calendar_time(2026, 12, 18, 9, 0, 0), 20));
    ASSERT_EQ(kovtool_library({"import", "--source", "card:KOV_D", card.path()}).exit_code, 0);
    const RunResult init = kovtool_library({"init-roles"});
    if (GetParam() == "sqlite") {
        EXPECT_EQ(init.exit_code, 1);
        EXPECT_NE(init.err.find("SQLite library has none"), std::string::npos) << init.err;
        return;
    }
    ASSERT_EQ(init.exit_code, 0) << init.err;
    ASSERT_EQ(json_lines(init.out).size(), 3u);
    ASSERT_EQ(kovtool_library({"init-roles"}).exit_code, 0);  // again: the same roles
    const auto events = json_lines(kovtool_library({"events"}).out);
    ASSERT_FALSE(events.empty());
    const std::string id = std::to_string(events[0].value("id").toInteger());

    const std::string reader = desk("kov_reader"), reviewer = desk("kov_reviewer"), importer = desk("kov_importer");
    struct Case {
        const std::string* where;
        std::string role;
        bool imports, reviews, assigns;
    };
    for (const Case& c : {Case{&reader, "kov_reader", false, false, false},
                          Case{&reviewer, "kov_reviewer", false, true, false},
                          Case{&importer, "kov_importer", true, false, true}}) {
        SCOPED_TRACE(c.role);
        // Every desk reads.
        const RunResult listed = as(*c.where, {"events"});
        EXPECT_EQ(listed.exit_code, 0) << listed.err;
        EXPECT_EQ(json_lines(listed.out).size(), events.size());
        EXPECT_EQ(as(*c.where, {"trips"}).exit_code, 0);
        EXPECT_EQ(as(*c.where, {"audit"}).exit_code, 0);

        const RunResult imported = as(*c.where, {"import", "--source", "card:KOV_E", second.path()});
        const RunResult reviewed = as(*c.where, {"review", id, "--status", "reviewed", "--note", c.role});
        const RunResult assigned = as(*c.where, {"vehicle", "--card", "KOV_D", "--name", "Van " + c.role});
        EXPECT_EQ(imported.exit_code, c.imports ? 0 : 1) << imported.err;
        EXPECT_EQ(reviewed.exit_code, c.reviews ? 0 : 1) << reviewed.err;
        EXPECT_EQ(assigned.exit_code, c.assigns ? 0 : 1) << assigned.err;
        if (!c.imports)
            EXPECT_NE(imported.err.find("this desk may not import: role " + c.role), std::string::npos) << imported.err;
        if (!c.reviews)
            EXPECT_NE(reviewed.err.find("this desk may not review events: role " + c.role), std::string::npos)
                << reviewed.err;
        if (!c.assigns)
            EXPECT_NE(assigned.err.find("this desk may not assign vehicles: role " + c.role), std::string::npos)
                << assigned.err;
    }
    // What each did is attributed to its login role; nothing refused left a row.
    const auto history = json_lines(kovtool_library({"history", id}).out);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(str(history[0], "note"), "kov_reviewer");
    EXPECT_EQ(str(history[0], "db_role"), logins_[1]);
    EXPECT_EQ(json_lines(kovtool_library({"trips"}).out).size(), 2u);
    const auto cards = json_lines(kovtool_library({"vehicle", "--card", "KOV_D"}).out);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(str(cards[0], "vehicle"), "Van kov_importer");

    // No desk may change the audit log, whatever it was granted.
    library::SqlConnection c;
    QString error;
    ASSERT_TRUE(c.Open(QString::fromStdString(importer), &error)) << error.toStdString();
    EXPECT_FALSE(c.Exec(QStringLiteral("DELETE FROM audit_log"), &error));
    EXPECT_FALSE(c.Exec(QStringLiteral("UPDATE events SET kind = 'bump'"), &error));
}

}  // namespace
}  // namespace kov::test
