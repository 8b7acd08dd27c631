// Folders and record files dropped on the window.
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include "tests/main_view/view_fixture.h"
#include "app/main_view/record_file_list.h"

namespace kov {
namespace {

using test::qs;
using test::wait_until;

class DropTest : public test::ViewTest {
protected:
    // A drag entering the view and then dropped, as the desktop sends them; whether the view
    // took each.
    std::pair<bool, bool> drag_and_drop(C_mirn_eye_player_exe_view& view, const QStringList& paths) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
        mime.setUrls(urls);
        const QPointF at(500, 400);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &enter);
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &drop);
        return {enter.isAccepted(), drop.isAccepted()};
    }
};

TEST_F(DropTest, AFolderIsListedAsOpenListsIt) {
    test::TempDir other;
    SynthOptions o;
    o.seconds = 2;
    o.fps = 5;
    test::make_record(other, o);
    o.start.minute = 40;
    test::make_record(other, o);
    auto view = make_view();
    view->CheckAllBox()->setChecked(true);
    view->FileList()->setCheckAllValue(1);
    const auto [entered, dropped] = drag_and_drop(*view, {qs(other.path())});
    EXPECT_TRUE(entered);
    EXPECT_TRUE(dropped);
    EXPECT_EQ(view->FileList()->rowCount(), 2);
    EXPECT_TRUE(view->FileList()->rowPath(0).startsWith(qs(other.path()) + "/"));
    EXPECT_FALSE(view->CheckAllBox()->isChecked());
    EXPECT_EQ(view->FileList()->checkAllValue(), 0);
    EXPECT_EQ(view->Player().get_state(), PlayState::Idle);  // nothing is played
}

TEST_F(DropTest, RecordFilesArePlayedAsAPlayListOfTheirFolder) {
    const std::string a = record(2, 0), c = record(2, 2);
    record(2, 1);  // listed, not dropped
    test::TempDir elsewhere;
    auto view = make_view();
    view->Fill(qs(elsewhere.path()));
    ASSERT_EQ(view->FileList()->rowCount(), 0);
    // In the order the desktop gives them; the play list is in row order, as ADD makes it.
    const auto [entered, dropped] = drag_and_drop(*view, {qs(c), qs(a)});
    EXPECT_TRUE(entered);
    EXPECT_TRUE(dropped);
    EXPECT_EQ(view->FileList()->rowCount(), 3);
    EXPECT_EQ(view->FileList()->checkedPaths(), (QStringList{qs(a), qs(c)}));
    EXPECT_EQ(view->PlayList(), (QStringList{qs(a), qs(c)}));
    EXPECT_EQ(view->CurrentRecord(), qs(a));
    EXPECT_EQ(view->Player().get_state(), PlayState::Forward);
    ASSERT_TRUE(wait_until([&] { return view->VideoWindow(0)->FramesRendered() > 0; }));
}

TEST_F(DropTest, WhatIsNoFolderOrRecordIsRefused) {
    const std::string a = record(2);
    test::write_text_file(dir_.file("notes.txt"), "not a record\n");
    test::TempDir elsewhere;
    auto view = make_view();
    view->Fill(qs(elsewhere.path()));
    for (const QStringList& paths : {QStringList{qs(dir_.file("notes.txt"))},
                                     QStringList{qs(dir_.file("gone.doz"))}, QStringList{}}) {
        const auto [entered, dropped] = drag_and_drop(*view, paths);
        EXPECT_FALSE(entered) << paths.join(',').toStdString();
        EXPECT_FALSE(dropped) << paths.join(',').toStdString();
    }
    EXPECT_EQ(view->FileList()->rowCount(), 0);
    // A web address is no file.
    EXPECT_FALSE(view->OpenDropped({QUrl("https://example.org/CONT_261218_083000.doz")}));
    // A text file next to a record does not stop the record.
    const auto [entered, dropped] = drag_and_drop(*view, {qs(dir_.file("notes.txt")), qs(a)});
    EXPECT_TRUE(entered && dropped);
    EXPECT_EQ(view->PlayList(), QStringList{qs(a)});
}

}  // namespace
}  // namespace kov
