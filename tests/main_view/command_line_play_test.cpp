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

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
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
    EXPECT_EQ(view->Player().get_state(), 3);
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

// The decoders' reports as they come, from the decoders' threads.
class DecoderReports {
public:
    DecoderReports() {
        id_ = AddDecoderListener([this](const DecoderChoice& c) {
            std::lock_guard<std::mutex> hold(lock_);
            seen_.push_back(c);
            changed_.notify_all();
        });
    }
    ~DecoderReports() { RemoveDecoderListener(id_); }
    // Blocks this thread (and so the window's event loop) until `done` holds for the reports.
    bool wait(const std::function<bool(const std::vector<DecoderChoice>&)>& done) {
        std::unique_lock<std::mutex> hold(lock_);
        return changed_.wait_for(hold, std::chrono::seconds(60), [&] { return done(seen_); });
    }

private:
    int id_ = 0;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<DecoderChoice> seen_;
};

// The record line names the decoder chosen at open; a device failing mid-record (the test
// stand-in) gets a line of its own as playing goes on in software, and nothing else does.
// The log must not depend on whether its poll or the decoder's report comes first, so each case
// runs once as it comes and once with the window's thread held until the decoder has made
// every report of the case.
TEST_F(CommandLinePlayTest, TheLogNamesTheDecoderAndItsFallBack) {
    struct Case {
        const char* what;
        QStringList hwdec;
        HwDecodeTestHook hook;
        QString at_start;     // the record line's decoder
        QString fall_back;    // the reason of the one "decoder" line, empty: none
    };
    const Case cases[] = {
        {"software only", {"--hwdec", "no"}, {}, "software", {}},
        {"a device failing at its 25th picture", {"--hwdec", "auto"}, {true, 25}, "vaapi", "VA-API failed"},
    };
    int minute = 0;
    for (const Case& c : cases) {
        for (const bool held : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (held ? ", the reports first" : ", as it comes"));
            SetHwDecodeTestHook(c.hook);
            DecoderReports reports;
            const std::string log = dir_.file("decoder.log");
            const std::string path = record(3, minute++);
            auto* app = C_mirn_eye_player_exe_app::Instance();
            ASSERT_TRUE(app->InitInstance(QStringList{"kov-manager", "--play-log", qs(log)} + c.hwdec));
            auto* view = qobject_cast<C_mirn_eye_player_exe_view*>(app->MainFrame()->View());
            ASSERT_NE(view, nullptr);
            view->PlayRecord(qs(path));
            if (held) {
                EXPECT_TRUE(reports.wait([&](const std::vector<DecoderChoice>& seen) {
                    for (const DecoderChoice& r : seen)
                        if (c.fall_back.isEmpty() || r.fall_back) return true;
                    return false;
                })) << "the decoder did not report";
            }
            // The idle line comes from a poll two seconds after the last picture, so every
            // report made before a picture was shown has been taken by then.
            ASSERT_TRUE(wait_until([&] {
                const auto lines = log_lines(log);
                return !lines.empty() && lines.back().value("event").toString() == "idle";
            }, 60000)) << "the record did not play to its end";
            std::vector<QJsonObject> records, decoders;
            for (const QJsonObject& line : log_lines(log)) {
                if (line.value("event").toString() == "record") records.push_back(line);
                if (line.value("event").toString() == "decoder") {
                    EXPECT_FALSE(records.empty()) << "a decoder line before the record line";
                    decoders.push_back(line);
                }
            }
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].value("decoder").toString(), c.at_start);
            EXPECT_FALSE(records[0].value("decoder_reason").toString().isEmpty());
            if (c.fall_back.isEmpty()) {
                EXPECT_TRUE(decoders.empty()) << QJsonDocument(decoders.front()).toJson().toStdString();
            } else {
                ASSERT_EQ(decoders.size(), 1u);
                EXPECT_EQ(decoders[0].value("decoder").toString(), "software");
                EXPECT_TRUE(decoders[0].value("reason").toString().contains(c.fall_back))
                    << decoders[0].value("reason").toString().toStdString();
            }
        }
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
