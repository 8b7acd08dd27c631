// Every event has a review status; each change is kept with who, when and a note, the latest is
// the status, and reviewers changing one event at once keep every change.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QSqlQuery>

#include <map>

#include "library/fleet.h"
#include "tests/library/library_json.h"

extern char** environ;

namespace kov::test {
namespace {

class LibraryReviewQueue : public LibraryBackendTest {
protected:
    // Imports a card as vehicle `vehicle`; its events, oldest first.
    std::vector<QJsonObject> import_card(const std::string& label, const std::string& vehicle, int hour) {
        TempDir card;
        make_record(card, small_record(calendar_time(2026, 12, 18, hour, 0, 0), 20));
        EXPECT_EQ(kovtool_library({"vehicle", "--card", label, "--name", vehicle}).exit_code, 0);
        EXPECT_EQ(kovtool_library({"import", "--source", "card:" + label, card.path()}).exit_code, 0);
        return json_lines(kovtool_library({"events", "--vehicle", vehicle}).out);
    }
};
KOV_LIBRARY_BACKENDS(LibraryReviewQueue);

TEST_P(LibraryReviewQueue, StatusChangesAreKeptAndTheLatestIsTheStatus) {
    const auto events = import_card("KOV_R", "Van 1", 8);
    ASSERT_GE(events.size(), 2u);
    for (const QJsonObject& e : events) EXPECT_EQ(str(e, "status"), "new");
    const std::string id = std::to_string(events[0].value("id").toInteger());

    const RunResult first = kovtool_library({"review", id, "--status", "needs_coaching", "--note", "close follow"});
    ASSERT_EQ(first.exit_code, 0) << first.err;
    const QJsonObject change = json_lines(first.out).at(0);
    EXPECT_EQ(str(change, "status"), "needs_coaching");
    EXPECT_EQ(str(change, "user"), library::CurrentActor().os_user);
    EXPECT_FALSE(str(change, "host").empty());
    EXPECT_EQ(str(change, "at_utc").back(), 'Z');
    EXPECT_EQ(change.value("db_role").isNull(), GetParam() == "sqlite");
    ASSERT_EQ(kovtool_library({"review", id, "--status", "coached"}).exit_code, 0);

    const auto history = json_lines(kovtool_library({"history", id}).out);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(str(history[0], "note"), "close follow");
    EXPECT_EQ(str(history[1], "status"), "coached");
    EXPECT_LE(str(history[0], "at_utc"), str(history[1], "at_utc"));

    // The queue by status: the reviewed one left the new ones.
    const auto fresh = json_lines(kovtool_library({"events", "--status", "new"}).out);
    EXPECT_EQ(fresh.size(), events.size() - 1);
    for (const QJsonObject& e : fresh) EXPECT_NE(e.value("id").toInteger(), events[0].value("id").toInteger());
    const auto coached = json_lines(kovtool_library({"events", "--status", "coached"}).out);
    ASSERT_EQ(coached.size(), 1u);
    EXPECT_EQ(coached[0].value("id").toInteger(), events[0].value("id").toInteger());

    // The filters together: status, vehicle, kind, time.
    import_card("KOV_S", "Van 2", 10);
    const std::string kind = str(events[1], "kind");
    for (const QJsonObject& e : json_lines(kovtool_library({"events", "--status", "new", "--vehicle", "Van 1",
                                                            "--kind", kind, "--from", "2026-12-18 07:00:00",
                                                            "--to", "2026-12-18 09:00:00"}).out)) {
        EXPECT_EQ(str(e, "vehicle"), "Van 1");
        EXPECT_EQ(str(e, "kind"), kind);
        EXPECT_EQ(str(e, "status"), "new");
    }
    // --limit: the newest N, printed oldest first.
    const auto all = json_lines(kovtool_library({"events"}).out);
    const auto newest = json_lines(kovtool_library({"events", "--limit", "2"}).out);
    ASSERT_EQ(newest.size(), 2u);
    EXPECT_EQ(newest[1].value("id").toInteger(), all.back().value("id").toInteger());
    EXPECT_EQ(newest[0].value("id").toInteger(), all[all.size() - 2].value("id").toInteger());
}

TEST_P(LibraryReviewQueue, BadReviewsAreRefusedAndChangeNothing) {
    const auto events = import_card("KOV_X", "Van 1", 8);
    ASSERT_FALSE(events.empty());
    const std::string id = std::to_string(events[0].value("id").toInteger());
    EXPECT_EQ(kovtool_library({"review", id, "--status", "ignored"}).exit_code, 2);
    EXPECT_EQ(kovtool_library({"review", id}).exit_code, 2);
    EXPECT_EQ(kovtool_library({"review", "abc", "--status", "reviewed"}).exit_code, 2);
    EXPECT_EQ(kovtool_library({"events", "--status", "done"}).exit_code, 2);
    const RunResult missing = kovtool_library({"review", "999999", "--status", "reviewed"});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_NE(missing.err.find("no event 999999"), std::string::npos) << missing.err;
    EXPECT_TRUE(json_lines(kovtool_library({"history", id}).out).empty());
    EXPECT_TRUE(json_lines(kovtool_library({"events", "--status", "reviewed"}).out).empty());
}

pid_t spawn(const std::vector<std::string>& argv, const std::string& out_path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (out_path + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

TEST_P(LibraryReviewQueue, ReviewersAtOnceKeepEveryChangeAndTheLatestStatus) {
    const auto events = import_card("KOV_C", "Van 1", 8);
    ASSERT_FALSE(events.empty());
    const std::string id = std::to_string(events[0].value("id").toInteger());
    const std::vector<std::string> statuses = {"reviewed", "dismissed", "needs_coaching", "coached"};
    constexpr int kRounds = 3;
    std::vector<pid_t> pids;
    for (int round = 0; round < kRounds; ++round)
        for (size_t i = 0; i < statuses.size(); ++i)
            pids.push_back(spawn({kovtool_path(), "library", "--library", location_, "review", id, "--status",
                                  statuses[i], "--note", "desk " + std::to_string(i) + " round " + std::to_string(round)},
                                 dir_.file("review" + std::to_string(pids.size()) + ".out")));
    for (size_t i = 0; i < pids.size(); ++i) {
        int st = 0;
        ASSERT_EQ(waitpid(pids[i], &st, 0), pids[i]);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0)
            << read_text_file(dir_.file("review" + std::to_string(i) + ".out.err"));
    }
    const auto history = json_lines(kovtool_library({"history", id}).out);
    ASSERT_EQ(history.size(), pids.size());
    std::map<std::string, int> notes;
    for (const QJsonObject& h : history) ++notes[str(h, "note")];
    EXPECT_EQ(notes.size(), pids.size()) << "a change was lost or written twice";
    // Each reviewer's printed change is in the history under its id, and the status left is the
    // last change's.
    for (size_t i = 0; i < pids.size(); ++i) {
        const auto printed = json_lines(read_text_file(dir_.file("review" + std::to_string(i) + ".out")));
        ASSERT_EQ(printed.size(), 1u);
        bool found = false;
        for (const QJsonObject& h : history)
            found = found || (h.value("change").toInteger() == printed[0].value("change").toInteger() &&
                              str(h, "note") == str(printed[0], "note"));
        EXPECT_TRUE(found) << str(printed[0], "note");
    }
    for (size_t i = 1; i < history.size(); ++i) EXPECT_LE(str(history[i - 1], "at_utc"), str(history[i], "at_utc"));
    QJsonObject now;
    for (const QJsonObject& e : json_lines(kovtool_library({"events"}).out))
        if (e.value("id").toInteger() == events[0].value("id").toInteger()) now = e;
    EXPECT_EQ(str(now, "status"), str(history.back(), "status"));
}

}  // namespace
}  // namespace kov::test
