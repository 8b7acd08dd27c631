// Double clicks on many rows in quick succession: whatever loads while the next click comes,
// the row clicked last is the one that plays.
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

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
    // The clicks come from a timer, 50 ms apart: they also reach the window while a load runs
    // its own event loop (the G-sensor dialog), as the window system's would.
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

}  // namespace
}  // namespace kov
