// A play list names the record it plays (its row, the window's title, the list's header) and
// goes past a record that cannot be played, naming it without stopping.
#include <QFile>
#include <QFileInfo>

#include "app/main_view/main_view_layout.h"
#include "engine/client_site.h"
#include "tests/main_view/view_fixture.h"
#include "ui/controls/label.h"
#include "ui/widgets/notice_bar.h"
#include "ui/widgets/video_wnd.h"

namespace kov {
namespace {

using test::qs;
using test::wait_until;

class PlayListTest : public test::ViewTest {};

TEST_F(PlayListTest, ABadRecordIsNamedAndPlayGoesOnWithTheNext) {
    const std::string bad = dir_.file("CONT_261218_082900.doz");
    test::write_text_file(bad, std::string(5000, 'x'));
    const std::string second = record(2, 0, false);
    const std::string third = record(2, 1, false);
    const std::string last_bad = dir_.file("CONT_261218_083200.doz");
    test::write_text_file(last_bad, std::string(4000, 'y'));
    auto view = make_view();
    CRecordFileList* list = view->FileList();
    for (const std::string& p : {bad, second, third, last_bad}) list->setRowChecked(row_of(*view, p), true);
    test::MessageBoxWatcher boxes;

    view->OnCommand(idc::kAdd);  // ADD
    EXPECT_EQ(view->PlayList().size(), 4);
    EXPECT_EQ(view->CurrentRecord(), qs(second));
    EXPECT_EQ(view->Player().get_state(), PlayState::Forward) << "the second record plays";
    ASSERT_NE(view->Notice(), nullptr);
    EXPECT_TRUE(view->Notice()->FullText().contains("CONT_261218_082900.doz"))
        << view->Notice()->FullText().toStdString();

    // The record playing is marked and named.
    EXPECT_EQ(list->playingRow(), row_of(*view, second));
    EXPECT_TRUE(view->window()->windowTitle().contains(QFileInfo(qs(second)).fileName()));
    EXPECT_TRUE(view->Label(idc::kFileListTitle)->text().endsWith(QStringLiteral("083000")))
        << view->Label(idc::kFileListTitle)->text().toStdString();
    EXPECT_EQ(view->Label(idc::kFileListTitle)->toolTip(), qs(second));

    // On to the third, then past the last (bad) one: named too, nothing stops with a box.
    ASSERT_TRUE(wait_until([&] { return view->CurrentRecord() == qs(third); }));
    EXPECT_EQ(list->playingRow(), row_of(*view, third));
    ASSERT_TRUE(wait_until([&] { return view->CurrentRecord() == qs(last_bad); }));
    test::settle();
    EXPECT_TRUE(view->Notice()->History().last().contains("CONT_261218_083200.doz"));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
}

}  // namespace
}  // namespace kov
