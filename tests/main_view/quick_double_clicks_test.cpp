// Double clicks on many rows in quick succession: whatever loads while the next click comes,
// the row clicked last is the one that plays. Once with QTest's clicks, which reach the list at
// once; once with the window system's own, which queue while a load runs (a real X server
// under Xvfb, the clicks sent through XTest by xdotool).
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>

#include "tests/main_view/view_fixture.h"

namespace kov {
namespace {

using test::qs;
using test::wait_until;

class QuickDoubleClicksTest : public test::ViewTest {};

TEST_F(QuickDoubleClicksTest, TheLastRowDoubleClickedPlays) {
    constexpr int kRows = 13;
    for (int i = 0; i < kRows; ++i) record(30, i);  // long enough for a load to take a while
    auto view = make_view();
    CRecordFileList* list = view->FileList();
    ASSERT_EQ(list->rowCount(), kRows);
    // The clicks come from a timer, 50 ms apart: QTest hands them to the list at once, also
    // while a load runs its own event loop (the G-sensor dialog).
    int next = 0;
    QString last;
    QTimer clicks;
    QObject::connect(&clicks, &QTimer::timeout, [&] {
        if (next == kRows) {
            clicks.stop();
            return;
        }
        QTreeWidgetItem* item = list->topLevelItem(next);
        last = list->rowPath(next++);
        list->scrollToItem(item);  // the lower rows as a user reaches them
        const QPoint at = list->visualItemRect(item).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    });
    clicks.start(50);
    ASSERT_TRUE(wait_until([&] { return next == kRows && !clicks.isActive(); }));
    ASSERT_TRUE(wait_until([&] {
        return view->CurrentRecord() == last && view->Player().get_state() == PlayState::Forward;
    })) << view->CurrentRecord().toStdString() << " instead of " << last.toStdString();
    test::settle();
    EXPECT_EQ(view->CurrentRecord(), last);
    EXPECT_EQ(view->Player().get_state(), PlayState::Forward);
    EXPECT_EQ(list->selectedRow(), kRows - 1);
    EXPECT_TRUE(list->isRowChecked(kRows - 1));
}

// The same as a user does it on a real display: 13 rows double-clicked about 50 ms apart (the
// ten at the top, the wheel down to the list's end, the last three), the loads taking the time
// they take. Clicks that come while a load runs wait for it; none is lost, and the last row
// plays. Run under Xvfb by the test below.
class QuickDoubleClicksUnderX : public test::ViewTest {};

TEST_F(QuickDoubleClicksUnderX, DISABLED_TheLastRowDoubleClickedPlays) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs a display: see the test below";
    // A recorder's minute at its larger size and bitrate, listed under 14 names (links to one
    // file): each load takes the time a card's record takes.
    constexpr int kRecords = 14;
    SynthOptions o;
    o.seconds = 60;
    o.fps = 30;
    o.width = 1280;
    o.height = 1024;
    o.detail = kRecorderDetail;
    test::TempDir made;
    const std::string record = test::make_record(made, o);
    for (int i = 0; i < kRecords; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "CONT_261218_08%02d00.doz", i);
        std::filesystem::create_hard_link(record, dir_.file(name));
    }
    // The sound device the program itself would open: closing it is part of every load.
    use_virtual_sound_device(false);
    auto view = make_view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    CRecordFileList* list = view->FileList();
    ASSERT_EQ(list->rowCount(), kRecords);
    // Where a user finds the rows: the top ones as the list opens, the last ones once the
    // wheel has taken it to its end.
    auto screen_point = [&](int row) {
        const QRect r = list->visualItemRect(list->topLevelItem(row));
        EXPECT_TRUE(list->viewport()->rect().contains(r)) << "row " << row << " is not in view";
        return list->viewport()->mapToGlobal(r.center());
    };
    std::vector<int> rows;
    std::vector<QPoint> at;
    list->scrollToBottom();
    QCoreApplication::processEvents();
    for (int row = kRecords - 3; row < kRecords; ++row) rows.push_back(row), at.push_back(screen_point(row));
    list->scrollToTop();
    QCoreApplication::processEvents();
    for (int row = 0; row < 10; ++row) rows.insert(rows.begin() + row, row), at.insert(at.begin() + row, screen_point(row));
    ASSERT_EQ(rows.size(), 13u);

    // One xdotool run: no program start between the clicks (each double click about 50 ms).
    QStringList args;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i == 10)
            for (int notch = 0; notch < 5; ++notch) args << "click" << "5";
        args << "mousemove" << QString::number(at[i].x()) << QString::number(at[i].y()) << "click"
             << "--repeat" << "2" << "--delay" << "25" << "1";
    }
    // Every double click the list takes, in order: none may be lost on the way.
    QStringList taken;
    QObject::connect(list, &CRecordFileList::recordDoubleClicked, list,
                     [&](const QString& path) { taken << path; });
    QStringList clicked;
    for (int row : rows) clicked << list->rowPath(row);
    QProcess clicks;
    clicks.start(QStringLiteral("xdotool"), args);
    ASSERT_TRUE(clicks.waitForStarted()) << "xdotool is needed (scripts/install-deps.sh)";
    const QString last = list->rowPath(rows.back());
    ASSERT_TRUE(test::wait_until([&] {
        return clicks.state() == QProcess::NotRunning && view->CurrentRecord() == last &&
               view->Player().get_state() == PlayState::Forward;
    })) << view->CurrentRecord().toStdString() << " instead of " << last.toStdString()
        << "; selected row " << list->selectedRow() << "; double clicks taken: " << taken.size();
    EXPECT_EQ(clicks.exitCode(), 0) << clicks.readAllStandardError().toStdString();
    test::settle();
    auto names = [](const QStringList& paths) {
        QStringList out;
        for (const QString& p : paths) out << p.mid(p.lastIndexOf(u'/') + 1);
        return out.join(' ').toStdString();
    };
    EXPECT_EQ(names(taken), names(clicked));
    EXPECT_EQ(view->CurrentRecord(), last);
    EXPECT_EQ(list->selectedRow(), rows.back());
    EXPECT_TRUE(list->isRowChecked(rows.back()));
}

TEST(QuickDoubleClicksOnADisplay, TheLastRowDoubleClickedPlays) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // On a display the X platform loads a GL driver that is unloaded again before a leak
    // report, so what it keeps cannot be told by name: no leak report for this one run (the
    // same code runs with it on the offscreen platform).
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asan_options =
        "ASAN_OPTIONS=" + std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
    const test::RunResult r = test::run_program(
        {"/usr/bin/xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", "/usr/bin/env", "QT_QPA_PLATFORM=xcb",
         asan_options, self, "--gtest_also_run_disabled_tests",
         "--gtest_filter=QuickDoubleClicksUnderX.DISABLED_TheLastRowDoubleClickedPlays"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out << r.err;
}

}  // namespace
}  // namespace kov
