// Bookmarks in the window: B marks the picture shown with a note, [ and ] jump between them, F2
// lists them for editing and removing, the slider and chart show them, and they are kept by the
// record's content hash in the user's data folder (the library when one is in use), never in
// the record folder.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <filesystem>
#include <map>

#include "app/main_view/main_view_layout.h"
#include "library/fleet.h"
#include "library/library.h"
#include "platform/content_hash.h"
#include "tests/main_view/view_fixture.h"
#include "trip/bookmarks.h"
#include "ui/controls/bitmap_slider.h"
#include "ui/widgets/bookmark_marks.h"
#include "ui/widgets/mirn_chart.h"
#include "app/main_view/bookmark_list_window.h"
#include "app/main_view/main_view_bookmarks.h"
#include "app/main_view/main_view_export.h"
#include "ui/widgets/notice_bar.h"
#include "app/main_view/main_view_trips.h"
#include "library/library_bookmarks.h"
#include "tests/trip/csv_reader.h"

namespace kov {
namespace {

namespace fs = std::filesystem;
using test::qs;
using test::wait_until;

// Every file of a folder with its size and change time: what "nothing written" is checked on.
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> folder_state(const std::string& dir) {
    std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> state;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        state[e.path().string()] = {e.is_regular_file() ? e.file_size() : 0, e.last_write_time()};
    return state;
}

class BookmarksTest : public test::ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        if (const char* old = std::getenv("KOV_DATA_DIR")) saved_ = old;
        ::setenv("KOV_DATA_DIR", data_.path().c_str(), 1);
    }
    void TearDown() override {
        if (saved_.empty()) ::unsetenv("KOV_DATA_DIR");
        else ::setenv("KOV_DATA_DIR", saved_.c_str(), 1);
    }
    std::string hash_of(const std::string& path) { return Sha256OfFile(path).value_or(""); }
    std::string bookmark_file(const std::string& record) {
        return data_.path() + "/bookmarks/" + hash_of(record) + ".json";
    }
    // Plays the record, pauses it and waits until its bookmarks are read; quarter speed, so a
    // jump's picture stays on the slider while the test looks.
    CMainViewBookmarks* load(C_mirn_eye_player_exe_view& view, const std::string& path) {
        play(view, path);
        view.activateWindow();
        view.OnCommand(idc::kPause);  // PAUSE
        view.Slider(idc::kSpeedSlider)->SetPosition(0);
        CMainViewBookmarks* b = view.Bookmarks();
        EXPECT_TRUE(wait_until([&] { return !b->RecordHash().empty(); }));
        b->SetMessage([this](QWidget*, const QString& text) { messages_ << text; });
        test::settle();
        return b;
    }
    // The slider is set and the key pressed before the 33 ms timer moves it to the picture
    // shown again.
    void key_at(C_mirn_eye_player_exe_view& view, int picture, Qt::Key key) {
        view.Slider(idc::kPositionSlider)->SetPosition(picture);
        QTest::keyClick(&view, key);
    }

    test::TempDir data_;  // the user's data folder, apart from the record folder
    std::string saved_;
    QStringList messages_;
};

TEST_F(BookmarksTest, BMarksThePictureWithANoteAndTheSliderAndChartShowIt) {
    const std::string path = record(6);  // 60 pictures from 2026-12-18 08:30:00
    const auto records_before = folder_state(dir_.path());
    auto view = make_view();
    CMainViewBookmarks* b = load(*view, path);
    ASSERT_TRUE(b->Bookmarks().empty());
    EXPECT_EQ(b->RecordHash(), hash_of(path));

    // The note dialog answered in turn; what it was shown is kept.
    QStringList answers = {"near miss", "", "<cancel>", "near miss, edited"};
    QStringList shown_times, shown_notes;
    b->SetNoteAsker([&](QWidget*, const QString& time, QString* note) {
        shown_times << time;
        shown_notes << *note;
        const QString answer = answers.takeFirst();
        if (answer == "<cancel>") return false;
        *note = answer;
        return true;
    });
    key_at(*view, 15, Qt::Key_B);
    key_at(*view, 40, Qt::Key_B);
    key_at(*view, 30, Qt::Key_B);  // cancelled: nothing kept
    key_at(*view, 15, Qt::Key_B);  // the same picture again: its note is edited
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_EQ(shown_times, (QStringList{"2026-12-18 08:30:01", "2026-12-18 08:30:04",
                                        "2026-12-18 08:30:03", "2026-12-18 08:30:01"}));
    EXPECT_EQ(shown_notes, (QStringList{"", "", "", "near miss"}));
    const std::vector<Bookmark> expected = {{15, "near miss, edited"}, {40, ""}};
    EXPECT_EQ(b->Bookmarks(), expected);
    EXPECT_EQ(BookmarkStore(data_.path() + "/bookmarks").Load(hash_of(path)), expected);
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join(u'\n').toStdString();

    // On the position slider and the chart, drawn in the bookmark colour.
    CBitmapSlider* slider = view->Slider(idc::kPositionSlider);
    CBookmarkMarks* on_slider = b->SliderMarks();
    CBookmarkMarks* on_chart = b->ChartMarks();
    ASSERT_TRUE(on_slider && on_chart);
    EXPECT_TRUE(on_slider->isVisible());
    EXPECT_TRUE(on_chart->isVisible());
    EXPECT_EQ(on_slider->Columns(), (std::vector<int>{slider->Pos2Pixel(15), slider->Pos2Pixel(40)}));
    const int w = view->Chart()->width();
    EXPECT_EQ(on_chart->Columns(), (std::vector<int>{15 * w / 60, 40 * w / 60}));
    const QImage chart = view->Chart()->grab().toImage();
    for (int x : on_chart->Columns())
        EXPECT_EQ(chart.pixelColor(x, chart.height() / 2), CBookmarkMarks::Colour()) << x;
    const QImage bar = slider->grab().toImage();
    EXPECT_EQ(bar.pixelColor(slider->Pos2Pixel(40), 1), CBookmarkMarks::Colour());

    // The window's data export carries them in its last column.
    test::TempDir out;
    CMainViewExport* e = view->Exports();
    e->SetSaveChooser([&](QWidget*, const QString&, const QString&) { return qs(out.file("d.csv")); });
    e->SetMessage([this](QWidget*, const QString& text) { messages_ << text; });
    view->FileList()->selectRow(row_of(*view, path));
    std::unique_ptr<QMenu> menu(e->MakeContextMenu(nullptr));
    menu->findChild<QAction*>("exportCsv")->trigger();
    std::vector<std::vector<std::string>> rows;
    ASSERT_TRUE(test::read_csv(test::read_text_file(out.file("d.csv")), &rows));
    ASSERT_EQ(rows.size(), 61u);
    EXPECT_EQ(rows[0].back(), "bookmark");
    EXPECT_EQ(rows[16].back(), "near miss, edited");
    EXPECT_EQ(rows[41].back(), "1");
    EXPECT_EQ(rows[42].back(), "");
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join(u'\n').toStdString();

    // Nothing of it went into the record folder.
    view.reset();
    EXPECT_EQ(folder_state(dir_.path()), records_before);
}

// The note is asked at once; the record's hash (worked out on its own thread) is waited for
// only to keep it.
TEST_F(BookmarksTest, BBeforeTheRecordsHashIsKnownStillKeepsTheNote) {
    const std::string path = record(3);
    auto view = make_view();
    CMainViewBookmarks* b = load(*view, path);
    b->OnRecordLoaded(qs(path));  // as a new load: nothing known until its thread reports
    bool hash_known_when_asked = true;
    b->SetNoteAsker([&](QWidget*, const QString&, QString* note) {
        hash_known_when_asked = !b->RecordHash().empty();
        *note = "early";
        return true;
    });
    key_at(*view, 7, Qt::Key_B);
    EXPECT_FALSE(hash_known_when_asked);
    EXPECT_EQ(b->Bookmarks(), (std::vector<Bookmark>{{7, "early"}}));
    EXPECT_EQ(BookmarkStore(data_.path() + "/bookmarks").Load(hash_of(path)),
              (std::vector<Bookmark>{{7, "early"}}));
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join(u'\n').toStdString();
}

TEST_F(BookmarksTest, BracketsJumpToThePreviousAndNextBookmark) {
    const std::string path = record(6);
    std::string error;
    ASSERT_TRUE(BookmarkStore(data_.path() + "/bookmarks")
                    .Save(hash_of(path), {{10, ""}, {30, "a"}, {50, "b"}}, &error))
        << error;
    auto view = make_view();
    CMainViewBookmarks* b = load(*view, path);
    ASSERT_EQ(b->Bookmarks().size(), 3u);
    CBitmapSlider* slider = view->Slider(idc::kPositionSlider);
    const struct {
        int at;      // the picture shown
        Qt::Key key;
        int to;      // where the slider is sent; -1: nowhere
    } cases[] = {
        {20, Qt::Key_BracketRight, 30},
        {30, Qt::Key_BracketRight, 50},
        {55, Qt::Key_BracketRight, -1},
        // Within a second of the one jumped to, [ goes to the one before it.
        {55, Qt::Key_BracketLeft, 30},
        {45, Qt::Key_BracketLeft, 30},
        {5, Qt::Key_BracketLeft, -1},
        {0, Qt::Key_BracketRight, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at << " " << (c.key == Qt::Key_BracketLeft ? "[" : "]"));
        key_at(*view, c.at, c.key);
        EXPECT_EQ(slider->GetPosition(), c.to < 0 ? c.at : c.to);
        if (c.to >= 0) {
            EXPECT_NE(view->Player().get_state(), PlayState::Idle);
        }
        test::settle(4);
    }
    // A preview (nothing loaded for playback) has no bookmarks to jump to or add.
    view->PreviewRecord(qs(path));
    ASSERT_TRUE(wait_until([&] { return view->Player().get_state() == PlayState::Idle; }));
    EXPECT_TRUE(b->Bookmarks().empty());
    EXPECT_FALSE(b->SliderMarks()->isVisible());
    bool asked = false;
    b->SetNoteAsker([&](QWidget*, const QString&, QString*) { return asked = true; });
    QTest::keyClick(view.get(), Qt::Key_B);
    EXPECT_FALSE(asked);
}

TEST_F(BookmarksTest, TheListEditsAndRemovesAndTheNextViewFindsThemByContent) {
    const std::string path = record(6);
    std::string error;
    ASSERT_TRUE(BookmarkStore(data_.path() + "/bookmarks")
                    .Save(hash_of(path), {{10, "first"}, {30, "second"}, {50, "third"}}, &error))
        << error;
    const auto records_before = folder_state(dir_.path());
    auto view = make_view();
    CMainViewBookmarks* b = load(*view, path);

    QTest::keyClick(view.get(), Qt::Key_F2);
    CBookmarkListWindow* list = b->ListWindow();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    QTableWidget* table = list->Table();
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->item(0, 0)->text(), "2026-12-18 08:30:01");
    EXPECT_EQ(table->item(2, 1)->text(), "third");

    // A note edited in its cell (as the cell's editor commits it) is kept at once.
    table->item(1, 1)->setText("second, edited");
    EXPECT_EQ(b->Bookmarks()[1].note, "second, edited");
    // Go to jumps to the selected one.
    table->selectRow(2);
    list->findChild<QPushButton*>("bookmarkGo")->click();
    EXPECT_EQ(view->Slider(idc::kPositionSlider)->GetPosition(), 50);
    // Remove takes the selected one, Delete another.
    table->selectRow(0);
    list->findChild<QPushButton*>("bookmarkRemove")->click();
    ASSERT_EQ(table->rowCount(), 2);
    table->selectRow(1);
    QTest::keyClick(table, Qt::Key_Delete);
    const std::vector<Bookmark> left = {{30, "second, edited"}};
    EXPECT_EQ(b->Bookmarks(), left);
    EXPECT_EQ(table->rowCount(), 1);
    EXPECT_EQ(b->SliderMarks()->Pictures(), std::vector<int64_t>{30});
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join(u'\n').toStdString();

    // The keys window lists the bookmark keys.
    view->ShowKeys();
    QStringList texts;
    for (QLabel* l : view->KeysWindow()->findChildren<QLabel*>()) texts << l->text();
    for (const LangText* t : {&lang::TIP_BOOKMARK_ADD, &lang::TIP_BOOKMARK_JUMP, &lang::TIP_BOOKMARK_LIST})
        EXPECT_TRUE(texts.contains(GetLangText(*t))) << t->key;

    // A new view (a restart) finds them again, and so does a copy of the record under another
    // name: they belong to its content.
    view.reset();
    EXPECT_EQ(folder_state(dir_.path()), records_before);
    test::TempDir elsewhere;
    const std::string copy = elsewhere.file("copied.doz");
    fs::copy_file(path, copy);
    for (const std::string& p : {path, copy}) {
        SCOPED_TRACE(p);
        auto again = make_view();
        EXPECT_EQ(load(*again, p)->Bookmarks(), left);
    }
}

TEST_F(BookmarksTest, ADamagedBookmarkFileIsShownAndLeftAlone) {
    const std::string path = record(3);
    fs::create_directories(data_.path() + "/bookmarks");
    test::write_text_file(bookmark_file(path), "{\"version\": 1, \"bookmarks\": [");
    auto view = make_view();
    CMainViewBookmarks* b = load(*view, path);
    EXPECT_TRUE(b->Bookmarks().empty());
    b->ShowList();
    const QString shown = b->ListWindow()->findChild<QLabel*>("bookmarkMessage")->text();
    EXPECT_TRUE(shown.contains("damaged bookmark file")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(qs(bookmark_file(path)))) << shown.toStdString();
    b->SetNoteAsker([](QWidget*, const QString&, QString* note) {
        *note = "x";
        return true;
    });
    key_at(*view, 12, Qt::Key_B);
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_[0].contains("damaged bookmark file")) << messages_[0].toStdString();
    EXPECT_EQ(test::read_text_file(bookmark_file(path)), "{\"version\": 1, \"bookmarks\": [");
    EXPECT_TRUE(b->Bookmarks().empty());
}

TEST_F(BookmarksTest, WithALibraryInUseTheyAreKeptInIt) {
    const std::string path = record(6);
    const QString library_file = qs(data_.path() + "/library.sqlite");
    QString why;
    ASSERT_TRUE(library::OpenLibrary(library_file, &why)) << why.toStdString();
    auto view = make_view();
    CMainViewBookmarks* b = load(*view, path);
    b->SetNoteAsker([](QWidget*, const QString&, QString* note) {
        *note = "kept in the library";
        return true;
    });
    key_at(*view, 15, Qt::Key_B);
    EXPECT_EQ(b->Bookmarks(), (std::vector<Bookmark>{{15, "kept in the library"}}));
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join(u'\n').toStdString();
    EXPECT_FALSE(test::file_exists(bookmark_file(path)));
    const auto library = library::OpenLibrary(library_file, &why);
    ASSERT_TRUE(library) << why.toStdString();
    std::vector<library::Bookmark> rows;
    ASSERT_TRUE(library->Bookmarks(hash_of(path), &rows, &why)) << why.toStdString();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].picture_index, 15);
    EXPECT_EQ(rows[0].note, "kept in the library");
}

TEST_F(BookmarksTest, TheStoreFollowsTheLibraryOnceAnImportMadeIt) {
    // No library yet: the first bookmark store is the data folder's files.
    ASSERT_EQ(std::getenv("KOV_LIBRARY"), nullptr);
    const std::string path = record(2);
    auto view = make_view();
    CMainViewBookmarks* b = view->Bookmarks();
    EXPECT_EQ(dynamic_cast<library::LibraryBookmarkStore*>(&b->Store()), nullptr);
    // The window's import makes library.sqlite in the data folder: the store is the library's
    // from then on, without a restart.
    CMainViewTrips* trips = view->Trips();
    trips->SetMessage([](QWidget*, const QString&) {});
    trips->ImportFolder(qs(dir_.path()));
    ASSERT_TRUE(fs::exists(data_.path() + "/library.sqlite"));
    EXPECT_NE(dynamic_cast<library::LibraryBookmarkStore*>(&b->Store()), nullptr);
}

TEST_F(BookmarksTest, BracketsCrossTheRecordsOfAPlayList) {
    const std::string a = record(3, 0), b = record(3, 1);
    std::string error;
    BookmarkStore files;
    ASSERT_TRUE(files.Save(hash_of(a), {Bookmark{5, "a"}}, &error)) << error;
    ASSERT_TRUE(files.Save(hash_of(b), {Bookmark{15, "b1"}, Bookmark{25, "b2"}}, &error)) << error;
    auto view = make_view();
    view->PlayRecords({qs(a), qs(b)});
    view->OnCommand(idc::kPause);
    CMainViewBookmarks* marks = view->Bookmarks();
    ASSERT_TRUE(wait_until([&] { return marks->WaitForRecord() && marks->Bookmarks().size() == 1; }));
    marks->Next();  // a's own
    ASSERT_TRUE(wait_until([&] { return view->SliderPicture() == 5; }));
    // Past a's last: b's first, paused as it was.
    marks->Next();
    ASSERT_EQ(view->CurrentRecord(), qs(b));
    ASSERT_TRUE(wait_until([&] {
        return view->Player().get_current_frame_position() == int64_t(view->FramePositions()[15]);
    }));
    EXPECT_TRUE(IsPausedState(view->Player().get_state()));
    ASSERT_TRUE(wait_until([&] { return marks->WaitForRecord() && marks->Bookmarks().size() == 2; }));
    // Before b's first: back to a's last.
    marks->Previous();
    ASSERT_EQ(view->CurrentRecord(), qs(a));
    ASSERT_TRUE(wait_until([&] {
        return view->Player().get_current_frame_position() == int64_t(view->FramePositions()[5]);
    }));
    // Before a's first there is none: said so, nothing moves.
    ASSERT_TRUE(wait_until([&] { return marks->WaitForRecord() && marks->Bookmarks().size() == 1; }));
    marks->Previous();
    EXPECT_EQ(view->CurrentRecord(), qs(a));
    ASSERT_NE(view->Notice(), nullptr);
    EXPECT_EQ(view->Notice()->FullText(), QStringLiteral("No bookmark before this one."));
}

// The window notes in the library's audit log that it played a record.
TEST_F(BookmarksTest, WithALibraryInUsePlayingARecordIsAudited) {
    const std::string path = record(6);
    const QString library_file = qs(data_.path() + "/library.sqlite");
    QString why;
    ASSERT_TRUE(library::OpenLibrary(library_file, &why)) << why.toStdString();
    auto view = make_view();
    load(*view, path);
    const auto fleet = library::Fleet::Open(library_file, library::Access::Read, &why);
    ASSERT_TRUE(fleet) << why.toStdString();
    std::vector<library::AuditRow> rows;
    library::AuditQuery q;
    q.sha256 = hash_of(path);
    ASSERT_TRUE(fleet->AuditLines(q, &rows, &why)) << why.toStdString();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].action, "played");
    EXPECT_EQ(rows[0].detail, path);
    EXPECT_EQ(rows[0].os_user, library::CurrentActor().os_user);
}

}  // namespace
}  // namespace kov
