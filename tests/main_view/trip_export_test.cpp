// The trip exports in the window: the record list's context menu writes route, data and clip
// files for the checked (else the selected) records, the loaded record's driving events are
// marked on the chart and N / P pause on them, I / O mark the clip on the position slider.
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <QMenu>
#include <QTest>

#include "app/main_view/main_view_layout.h"
#include "engine/client_site.h"
#include "features/export/evidence_pack.h"
#include "platform/qt/locale_format.h"
#include "tests/main_view/view_fixture.h"
#include "ui/controls/bitmap_slider.h"
#include "app/main_view/main_view_export.h"
#include "ui/widgets/mirn_chart.h"
#include "ui/widgets/notice_bar.h"
#include "ui/widgets/slider_marks.h"

namespace kov {
namespace {

using test::qs;
using test::wait_until;

class TripExportTest : public test::ViewTest {
protected:
    // The export's dialogs answered by the test: this file name, this overlay answer.
    void answer(CMainViewExport* e, const std::string& out, bool overlay = false) {
        e->SetSaveChooser([out](QWidget*, const QString&, const QString&) { return qs(out); });
        e->SetFolderChooser([out](QWidget*, const QString&) { return qs(out); });
        e->SetQuestion([overlay](QWidget*, const QString&) { return overlay; });
        e->SetMessage([this](QWidget*, const QString& text) { messages_ << text; });
        e->SetWrittenNotice([this](QWidget*, const QString& text, bool) {
            written_ << text;
            return false;
        });
    }
    void trigger(CMainViewExport* e, const char* action) {
        std::unique_ptr<QMenu> menu(e->MakeContextMenu(nullptr));
        QAction* a = menu->findChild<QAction*>(QString::fromLatin1(action));
        ASSERT_NE(a, nullptr) << action;
        ASSERT_TRUE(a->isEnabled()) << action;
        a->trigger();
    }
    // Keys reach the window's shortcuts only while it is the active window.
    void activate(QWidget* w) {
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
    QStringList messages_, written_;
};

int frames_of(const std::string& mp4) {
    const test::RunResult r = test::run_program(
        {"/usr/bin/ffprobe", "-v", "error", "-count_frames", "-select_streams", "v",
         "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", mp4});
    return r.exit_code == 0 ? std::stoi(r.out) : -1;
}

TEST_F(TripExportTest, TheContextMenuExportsTheCheckedRecordsElseTheSelectedOne) {
    const std::string a = record(3), b = record(2, 1);
    auto view = make_view();
    CMainViewExport* e = view->Exports();
    ASSERT_NE(e, nullptr);
    CRecordFileList* list = view->FileList();
    ASSERT_EQ(list->rowCount(), 2);

    {
        std::unique_ptr<QMenu> menu(e->MakeContextMenu(nullptr));
        for (QAction* act : menu->actions()) {
            if (!act->isSeparator()) {
                EXPECT_FALSE(act->isEnabled()) << "no record chosen";
            }
        }
        // A line saying what the exports take, a separator, the four exports.
        ASSERT_EQ(menu->actions().size(), 6);
        EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("No record: select or check rows first"));
        EXPECT_EQ(menu->actions().at(2)->text(), QStringLiteral("Export route (GPX)..."));
        EXPECT_EQ(menu->actions().at(3)->text(), QStringLiteral("Export data (CSV)..."));
        EXPECT_EQ(menu->actions().at(4)->text(), QStringLiteral("Export video clip (MP4)..."));
        EXPECT_EQ(menu->actions().at(5)->text(), QStringLiteral("Export evidence pack..."));
    }

    list->selectRow(row_of(*view, a));
    EXPECT_EQ(e->ExportRecords(), QStringList{qs(a)});
    answer(e, dir_.file("route.gpx"));
    trigger(e, "exportGpx");
    EXPECT_TRUE(test::read_text_file(dir_.file("route.gpx")).find("<trkpt") != std::string::npos);

    list->setRowChecked(row_of(*view, a), true);
    list->setRowChecked(row_of(*view, b), true);
    answer(e, dir_.file("trip.csv"));
    trigger(e, "exportCsv");
    // Header and one row per picture of both records.
    const std::string csv = test::read_text_file(dir_.file("trip.csv"));
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 50);

    answer(e, dir_.file("both.mp4"));
    trigger(e, "exportMp4");
    EXPECT_EQ(frames_of(dir_.file("both.mp4")), 50);
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join(u'\n').toStdString();
}

TEST_F(TripExportTest, AFailedExportSaysSoAndWritesNothing) {
    const std::string silent = record(2, 0, false);
    auto view = make_view();
    CMainViewExport* e = view->Exports();
    view->FileList()->selectRow(0);
    answer(e, dir_.file("route.gpx"));
    trigger(e, "exportGpx");
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_[0].startsWith(QStringLiteral("There is no GPS position")));
    EXPECT_TRUE(messages_[0].contains(qs(silent)));
    EXPECT_FALSE(test::file_exists(dir_.file("route.gpx")));
}

// The window in Korean writes its evidence report in Korean, the recorder times in the file
// list's dates, while custody.json keeps its English.
TEST_F(TripExportTest, TheWindowsEvidenceReportIsInTheWindowsLanguage) {
    struct Korean {
        Korean() {
            SetLangFile(QStringLiteral(KOV_BIN_DIR "/kov_lang.ini"));
            SetLangName(QStringLiteral("Korean"));
            set_system_locale_override(QLocale(QLocale::Korean, QLocale::SouthKorea));
        }
        ~Korean() {
            SetLangName(SystemLangName());
            clear_system_locale_override();
        }
    } korean;
    const std::string a = record(3);
    auto view = make_view();
    CMainViewExport* e = view->Exports();
    const std::string pack = dir_.file("pack");
    answer(e, pack);
    e->SetSealAsker([](QWidget*, EvidenceRequest*) { return true; });
    view->FileList()->selectRow(row_of(*view, a));
    trigger(e, "exportEvidence");
    ASSERT_TRUE(test::file_exists(pack + "/report.pdf")) << messages_.join(u'\n').toStdString();
    const test::RunResult text = test::run_program({"/usr/bin/pdftotext", pack + "/report.pdf", "-"});
    for (const char* want : {"증거 보고서", "녹화기 시간: 2026. 12. 18. 08:30:00.000", "수집 경위",
                             "프로그램 창의 파일 목록 메뉴 \"증거 자료 내보내기...\""})
        EXPECT_NE(text.out.find(want), std::string::npos) << want << "\n" << text.out;
    EXPECT_EQ(text.out.find("Evidence report"), std::string::npos) << text.out;
    EXPECT_NE(test::read_text_file(pack + "/custody.json")
                  .find("the window's \\\"Export evidence pack...\\\" of the record list"),
              std::string::npos);
}

TEST_F(TripExportTest, TheEvidencePackGoesIntoTheChosenEmptyFolderAndSaysWhere) {
    const std::string a = record(3);
    auto view = make_view();
    CMainViewExport* e = view->Exports();
    QStringList notices;
    QList<bool> faults;
    bool open_it = false;
    e->SetWrittenNotice([&](QWidget*, const QString& text, bool fault) {
        notices << text;
        faults << fault;
        return open_it;
    });
    QList<QUrl> opened;
    e->SetFolderOpener([&](const QUrl& u) {
        opened << u;
        return true;
    });
    int asked = 0;
    bool go_on = false;
    e->SetSealAsker([&](QWidget*, EvidenceRequest* req) {
        ++asked;
        EXPECT_TRUE(req->signing.empty());
        return go_on;
    });
    view->FileList()->selectRow(row_of(*view, a));
    // The folder chooser's pick: an existing empty folder (made there with its "new folder").
    const std::string pack = dir_.file("pack");
    std::filesystem::create_directory(pack);
    QStringList suggested;
    e->SetFolderChooser([&](QWidget*, const QString& s) {
        suggested << s;
        return qs(pack);
    });
    e->SetMessage([this](QWidget*, const QString& text) { messages_ << text; });
    // Cancelled at the signing question: nothing is written.
    trigger(e, "exportEvidence");
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(std::filesystem::is_empty(pack));
    EXPECT_TRUE(messages_.isEmpty());

    go_on = true;
    open_it = true;
    trigger(e, "exportEvidence");
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(test::read_file(pack + "/records/" + std::filesystem::path(a).filename().string()),
              test::read_file(a));
    for (const char* f : {"report.pdf", "route.gpx", "data.csv", "clip.mp4", "custody.json",
                          "VERIFY.txt", "SHA256SUMS"})
        EXPECT_TRUE(test::file_exists(pack + "/" + f)) << f;
    // What the check says of the written pack, where it is, and its folder opened on request.
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join(u'\n').toStdString();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_FALSE(faults[0]);
    EXPECT_TRUE(notices[0].startsWith(QStringLiteral("The evidence pack is written and checked:")))
        << notices[0].toStdString();
    EXPECT_TRUE(notices[0].contains(QStringLiteral("7 files match SHA256SUMS."))) << notices[0].toStdString();
    EXPECT_TRUE(notices[0].endsWith(QStringLiteral("Written to ") + qs(pack))) << notices[0].toStdString();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(qs(pack)));
    EXPECT_NE(test::read_text_file(pack + "/custody.json").find("Export evidence pack"),
              std::string::npos);
    // The next pack is suggested beside this one, never in the records' folder.
    ASSERT_EQ(suggested.size(), 2);
    EXPECT_FALSE(suggested[0].startsWith(qs(dir_.path()))) << suggested[0].toStdString();

    // The same folder again: refused, said so, and what is there stays.
    trigger(e, "exportEvidence");
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_[0].contains(QStringLiteral("not empty"))) << messages_[0].toStdString();
    EXPECT_TRUE(test::file_exists(pack + "/report.pdf"));
    EXPECT_EQ(suggested.last(), qs(dir_.path()));
    EXPECT_EQ(notices.size(), 1);
}

TEST_F(TripExportTest, AWrittenClipSaysWhereAndItsButtonOpensTheFolder) {
    const std::string a = record(2);
    auto view = make_view();
    CMainViewExport* e = view->Exports();
    view->FileList()->selectRow(row_of(*view, a));
    test::TempDir out;
    answer(e, out.file("clip.mp4"));
    QList<QUrl> opened;
    e->SetFolderOpener([&](const QUrl& u) {
        opened << u;
        return true;
    });
    // The notice itself: its "Open folder" button pressed as a user would.
    e->SetWrittenNotice(AskOpenWrittenFolder);
    // Looked for on every turn of whichever dialog's loop runs (the progress dialog's first).
    QString shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        poll.stop();
        shown = box->text();
        EXPECT_EQ(box->icon(), QMessageBox::Information);
        auto* button = box->findChild<QPushButton*>(QStringLiteral("openFolder"));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QStringLiteral("Open folder"));
        button->click();
    });
    poll.start(10);
    trigger(e, "exportMp4");
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join(u'\n').toStdString();
    EXPECT_EQ(shown, QStringLiteral("Written to ") + qs(out.file("clip.mp4")));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(qs(out.path())));
}

TEST_F(TripExportTest, EventsOnTheChartAndNAndPGoToTheirPictures) {
    const std::string path = record(12);  // brakes at 6 s: picture 60
    auto view = make_view();
    play(*view, path);
    activate(view.get());
    CMainViewExport* e = view->Exports();
    ASSERT_FALSE(e->Events().empty());
    size_t braking = e->Events().size();
    for (size_t i = 0; i < e->Events().size(); ++i)
        if (e->Events()[i].axis == 1) braking = i;
    ASSERT_LT(braking, e->Events().size());
    EXPECT_EQ(e->Events()[braking].first, 60u);
    EXPECT_EQ(view->Chart()->EventMarks().size(), e->Events().size());
    EXPECT_NEAR(view->Chart()->EventMarks()[braking], 60.0 / 120.0, 1e-9);
    // The mark's tip names the kind; away from every mark there is none.
    const int mark_x = int(view->Chart()->width() * 60.0 / 120.0);
    EXPECT_TRUE(view->Chart()->EventMarkTipAt(mark_x).startsWith(QStringLiteral("Braking: -")))
        << view->Chart()->EventMarkTipAt(mark_x).toStdString();
    EXPECT_TRUE(view->Chart()->EventMarkTipAt(mark_x + 40).isEmpty());

    view->OnCommand(idc::kFirst);  // FIRST: paused at the start
    const std::vector<uint32_t>& positions = view->FramePositions();
    ASSERT_TRUE(wait_until([&] {
        return view->Player().get_current_frame_position() == int64_t(positions[0]);
    }));
    // Events at the first picture are not "next": N goes to the first one after it.
    size_t next = 0;
    while (next < e->Events().size() && e->Events()[next].first == 0) ++next;
    ASSERT_LT(next, e->Events().size());
    // Typed while the record list has the focus, as after a double click on a row.
    view->FileList()->setFocus();
    QTest::keyClick(view->FileList(), Qt::Key_N);
    EXPECT_EQ(view->Player().get_state(), PlayState::First) << "paused stays paused";
    const size_t at = e->Events()[next].first;
    // The event's own picture is shown.
    ASSERT_TRUE(wait_until([&] {
        return view->Player().get_current_frame_position() == int64_t(positions[at]);
    }));
    test::settle();
    EXPECT_EQ(view->Player().get_state(), PlayState::First);
    // P goes back to the event before (the drive starts in a turn: an x event at 0), N on
    // again to the same one.
    ASSERT_GT(next, 0u);
    QTest::keyClick(view.get(), Qt::Key_P);
    const size_t before = e->Events()[next - 1].first;
    ASSERT_TRUE(wait_until([&] {
        return view->Player().get_current_frame_position() == int64_t(positions[before]);
    }));
    QTest::keyClick(view.get(), Qt::Key_N);
    ASSERT_TRUE(wait_until([&] {
        return view->Player().get_current_frame_position() == int64_t(positions[at]);
    }));
    EXPECT_EQ(view->Player().get_state(), PlayState::First);
    // Playing, N plays on from the event after.
    QTest::keyClick(view.get(), Qt::Key_P);
    ASSERT_TRUE(wait_until([&] {
        return view->Player().get_current_frame_position() == int64_t(positions[before]);
    }));
    view->Slider(idc::kSpeedSlider)->SetPosition(0);  // quarter speed
    view->OnCommand(idc::kPlay);
    QTest::keyClick(view.get(), Qt::Key_N);
    EXPECT_EQ(view->Player().get_state(), PlayState::Forward);
    ASSERT_TRUE(wait_until([&] {
        return view->Player().get_current_frame_position() >= int64_t(positions[at]);
    }));
    view->OnCommand(idc::kPause);  // PAUSE

    // A preview of the row (state 0) is no playback: the keys leave it alone.
    view->PreviewRecord(qs(path));
    ASSERT_TRUE(wait_until([&] { return view->Player().get_state() == PlayState::Idle; }));
    QTest::keyClick(view.get(), Qt::Key_P);
    EXPECT_EQ(view->Player().get_state(), PlayState::Idle);
}

TEST_F(TripExportTest, InAndOutMarksCutTheClipOfTheLoadedRecord) {
    const std::string path = record(6);
    auto view = make_view();
    play(*view, path);
    activate(view.get());
    CMainViewExport* e = view->Exports();
    CBitmapSlider* slider = view->Slider(idc::kPositionSlider);
    view->OnCommand(idc::kPause);  // PAUSE
    test::settle();
    // The marks take the slider's picture; the 33 ms timer follows the shown picture, so the
    // slider is set and the key pressed before it runs again.
    slider->SetPosition(15);
    e->MarkIn();
    slider->SetPosition(34);
    QTest::keyClick(view.get(), Qt::Key_O);
    EXPECT_EQ(e->InMark(), 15);
    EXPECT_EQ(e->OutMark(), 34);
    ASSERT_NE(e->SliderMarks(), nullptr);
    EXPECT_TRUE(e->SliderMarks()->isVisible());
    EXPECT_EQ(e->SliderMarks()->In(), 15);

    view->FileList()->selectRow(row_of(*view, path));
    answer(e, dir_.file("cut.mp4"), true);
    trigger(e, "exportMp4");
    // Burnt in, so it starts exactly at the in mark: pictures 15 to 34.
    EXPECT_EQ(frames_of(dir_.file("cut.mp4")), 20);
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join(u'\n').toStdString();
}

TEST_F(TripExportTest, NAndPCrossTheRecordsOfAPlayList) {
    const std::string a = record(6, 0), b = record(6, 1);
    auto view = make_view();
    CMainViewExport* e = view->Exports();
    view->PlayRecords({qs(a), qs(b)});
    view->OnCommand(idc::kPause);
    ASSERT_FALSE(e->Events().empty());
    const std::vector<DrivingEvent> events_a = e->Events();
    // At the first record's last event, N goes on to the next record's first one.
    view->SeekToPictureIndex(int(events_a.back().first));
    ASSERT_TRUE(wait_until([&] { return view->SliderPicture() == int(events_a.back().first); }));
    e->NextEvent();
    ASSERT_EQ(view->CurrentRecord(), qs(b));
    ASSERT_FALSE(e->Events().empty());
    const std::vector<DrivingEvent> events_b = e->Events();
    ASSERT_TRUE(wait_until([&] {
        return view->Player().get_current_frame_position() ==
               int64_t(view->FramePositions()[events_b.front().first]);
    }));
    EXPECT_TRUE(IsPausedState(view->Player().get_state())) << "paused stays paused";
    // P goes back to the first record's last event.
    e->PreviousEvent();
    ASSERT_EQ(view->CurrentRecord(), qs(a));
    ASSERT_TRUE(wait_until([&] {
        return view->Player().get_current_frame_position() ==
               int64_t(view->FramePositions()[events_a.back().first]);
    }));
    // Past the trip's last event N says there is none.
    e->NextEvent();
    ASSERT_EQ(view->CurrentRecord(), qs(b));
    view->SeekToPictureIndex(int(events_b.back().first));
    ASSERT_TRUE(wait_until([&] { return view->SliderPicture() == int(events_b.back().first); }));
    e->NextEvent();
    EXPECT_EQ(view->CurrentRecord(), qs(b));
    ASSERT_NE(view->Notice(), nullptr);
    EXPECT_EQ(view->Notice()->FullText(), QStringLiteral("No driving event after this one."));
}

TEST_F(TripExportTest, ExportsSuggestTheLastExportFolderNeverTheRecords) {
    const std::string path = record(3);
    auto view = make_view();
    CMainViewExport* e = view->Exports();
    view->FileList()->selectRow(row_of(*view, path));
    test::TempDir out;
    QStringList suggested;
    e->SetSaveChooser([&](QWidget*, const QString& s, const QString&) {
        suggested << s;
        return qs(out.file("route.gpx"));
    });
    e->ExportRoute();
    e->ExportData();
    ASSERT_EQ(suggested.size(), 2);
    // The first: not the record's folder (a recorder's card); then where the last one went.
    EXPECT_FALSE(suggested[0].startsWith(qs(dir_.path()))) << suggested[0].toStdString();
    EXPECT_TRUE(suggested[0].endsWith(QStringLiteral(".gpx")));
    EXPECT_EQ(QFileInfo(suggested[1]).absolutePath(), QFileInfo(qs(out.path())).absoluteFilePath());
    EXPECT_TRUE(suggested[1].endsWith(QStringLiteral(".csv")));
}

}  // namespace
}  // namespace kov
