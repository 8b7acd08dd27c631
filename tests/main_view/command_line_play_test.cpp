// kov-manager --play FILE [--speed CODE] [--quit-after SECONDS]: the record plays at start, at
// that speed, and the program ends after the given time; wrong values are usage errors.
#include "app/app.h"
#include "app/main_frame.h"
#include "engine/client_site.h"
#include "tests/main_view/view_fixture.h"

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
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(app->InitInstance(c.args)) << c.args.join(' ').toStdString();
        EXPECT_EQ(app->ExitCode(), c.exit_code) << c.args.join(' ').toStdString();
    }
}

}  // namespace
}  // namespace kov
