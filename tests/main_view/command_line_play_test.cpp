// kov-manager --play FILE | --play-all [--speed CODE] [--quit-after SECONDS] [--play-log FILE]:
// the record (or every record of the folder, in a row) plays at start, at that speed, the log
// follows it, and the program ends after the given time; wrong values are usage errors.
#include "app/app.h"
#include "app/main_frame.h"
#include "engine/client_site.h"
#include "engine/hw_decoder.h"
#include "tests/main_view/view_fixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <vector>

namespace kov {
namespace {

using test::qs;
using test::wait_until;

class CommandLinePlayTest : public test::ViewTest {};

TEST_F(CommandLinePlayTest, PlaysTheRecordAtTheSpeedGiven) {
    const std::string path = record(3);
    auto* app = C_mirn_eye_player_exe_app::Instance();
    ASSERT_NE(app, nullptr);
    ASSERT_TRUE(app->InitInstance({"kov-manager", "--play", qs(path), "--speed", "-2"}));
    auto* view = qobject_cast<C_mirn_eye_player_exe_view*>(app->MainFrame()->View());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->FileList()->recordFolder(), qs(dir_.path()) + "/") << "its folder is listed";
    ASSERT_TRUE(wait_until([&] { return view->VideoWindow(0)->FramesRendered() > 0; }));
    EXPECT_EQ(view->CurrentRecord(), qs(path));
    EXPECT_EQ(view->Player().get_state(), PlayState::Forward);
    EXPECT_EQ(view->Player().get_speed(), -2);
}

// The log's lines so far, each a JSON object.
std::vector<QJsonObject> log_lines(const std::string& path) {
    std::vector<QJsonObject> lines;
    QFile f(qs(path));
    if (!f.open(QIODevice::ReadOnly)) return lines;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.isEmpty()) lines.push_back(QJsonDocument::fromJson(line).object());
    return lines;
}

TEST_F(CommandLinePlayTest, PlayAllPlaysEveryRecordInARowAndTheLogFollowsIt) {
    const std::vector<std::string> paths = {record(3, 0), record(3, 1), record(3, 2)};
    const std::string log = dir_.file("play.log");
    auto* app = C_mirn_eye_player_exe_app::Instance();
    ASSERT_TRUE(app->InitInstance({"kov-manager", qs(dir_.path()), "--play-all", "--speed", "4",
                                   "--play-log", qs(log)}));
    auto* view = qobject_cast<C_mirn_eye_player_exe_view*>(app->MainFrame()->View());
    ASSERT_NE(view, nullptr);
    // Played in a row, then the pictures stop: the idle line closes the run.
    ASSERT_TRUE(wait_until([&] {
        const auto lines = log_lines(log);
        return !lines.empty() && lines.back().value("event").toString() == "idle";
    }, 60000)) << "the play list did not end";
    EXPECT_EQ(view->Player().get_speed(), 4) << "at the speed given";
    std::vector<QString> started;
    for (const QJsonObject& line : log_lines(log)) {
        EXPECT_GT(line.value("rss_kib").toDouble(), 0.0);
        EXPECT_GE(line.value("t").toDouble(), 0.0);
        if (line.value("event").toString() == "record") {
            started.push_back(line.value("file").toString());
            EXPECT_EQ(line.value("records").toInt(), int(started.size()));
        }
    }
    ASSERT_EQ(started.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(started[i], qs(paths[i])) << "list order";
    const QJsonObject idle = log_lines(log).back();
    EXPECT_EQ(idle.value("records").toInt(), 3);
    EXPECT_GT(idle.value("pictures").toInt(), 0);
    EXPECT_GT(idle.value("longest_wait").toDouble(), 0.0);
}

// The record line names the decoder; a device failing mid-record (the test stand-in) gets a
// line of its own as playing goes on in software.
TEST_F(CommandLinePlayTest, TheLogNamesTheDecoderAndItsFallBack) {
    struct Case {
        const char* what;
        QStringList hwdec;
        HwDecodeTestHook hook;
        QString at_start;     // the record line's decoder
        QString fall_back;    // the reason of a later "decoder" line, empty: none
    };
    const Case cases[] = {
        {"software only", {"--hwdec", "no"}, {}, "software", {}},
        // Late enough for the record line to come first (its poll runs every 20 ms).
        {"a device failing at its 25th picture", {"--hwdec", "auto"}, {true, 25}, "vaapi", "VA-API failed"},
    };
    int minute = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetHwDecodeTestHook(c.hook);
        const std::string log = dir_.file("decoder.log");
        auto* app = C_mirn_eye_player_exe_app::Instance();
        ASSERT_TRUE(app->InitInstance(QStringList{"kov-manager", "--play", qs(record(6, minute++)), "--play-log", qs(log)} +
                                      c.hwdec));
        auto* view = qobject_cast<C_mirn_eye_player_exe_view*>(app->MainFrame()->View());
        ASSERT_NE(view, nullptr);
        QJsonObject record_line, decoder_line;
        auto read_log = [&] {
            for (const QJsonObject& line : log_lines(log)) {
                if (line.value("event").toString() == "record") record_line = line;
                if (line.value("event").toString() == "decoder") decoder_line = line;
            }
        };
        // Past the failing picture, and the posted decoder line written (or given time to be).
        ASSERT_TRUE(wait_until([&] { return view->VideoWindow(0)->FramesRendered() > 30; }));
        wait_until([&] { read_log(); return !decoder_line.isEmpty(); }, c.fall_back.isEmpty() ? 300 : 10000);
        read_log();
        EXPECT_EQ(record_line.value("decoder").toString(), c.at_start);
        EXPECT_FALSE(record_line.value("decoder_reason").toString().isEmpty());
        if (c.fall_back.isEmpty()) {
            EXPECT_TRUE(decoder_line.isEmpty()) << QJsonDocument(decoder_line).toJson().toStdString();
        } else {
            EXPECT_EQ(decoder_line.value("decoder").toString(), "software");
            EXPECT_TRUE(decoder_line.value("reason").toString().contains(c.fall_back))
                << decoder_line.value("reason").toString().toStdString();
        }
        EXPECT_EQ(view->Player().get_state(), PlayState::Forward) << "still playing";
    }
    SetHwDecodeTestHook({});
    SetHwDecodeMode(HwDecodeMode::kAuto);
}

TEST_F(CommandLinePlayTest, QuitAfterEndsTheEventLoop) {
    auto* app = C_mirn_eye_player_exe_app::Instance();
    ASSERT_TRUE(app->InitInstance({"kov-manager", qs(dir_.path()), "--quit-after", "0.2"}));
    EXPECT_EQ(app->exec(), 0) << "returns once the time is up";
}

TEST_F(CommandLinePlayTest, WrongValuesAreRefused) {
    auto* app = C_mirn_eye_player_exe_app::Instance();
    struct Case {
        QStringList args;
        int exit_code;
    };
    const Case cases[] = {
        {{"kov-manager", "--speed", "3"}, 2},
        {{"kov-manager", "--speed", "fast"}, 2},
        {{"kov-manager", "--quit-after", "-1"}, 2},
        {{"kov-manager", "--quit-after", "soon"}, 2},
        {{"kov-manager", "--play", qs(dir_.file("missing.doz"))}, 1},
        {{"kov-manager", "--play", qs(dir_.path())}, 1},
        {{"kov-manager", "--play", qs(record(3)), "--play-all"}, 2},
        {{"kov-manager", "--play-log", qs(dir_.file("no/such/folder/play.log"))}, 1},
        {{"kov-manager", "--hwdec", "gpu"}, 2},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(app->InitInstance(c.args)) << c.args.join(' ').toStdString();
        EXPECT_EQ(app->ExitCode(), c.exit_code) << c.args.join(' ').toStdString();
    }
}

}  // namespace
}  // namespace kov
