// The preview window: what it shows while records are selected one after another.
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMouseEvent>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/main_frame.h"
#include "text/text_table.h"
#include "ui/widgets/mirn_chart.h"
#include "platform/sound_buffer.h"
#include "tests/support/fixtures.h"
#include "tests/support/qt_events.h"
#include "app/main_view/main_view.h"
#include "app/main_view/record_file_list.h"
#include "ui/widgets/video_wnd.h"

namespace kov {
namespace {

using test::qs;
using test::wait_until;

void settle() {
    for (int i = 0; i < 30; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        use_virtual_sound_device(true);
        SetLangFile(qs(dir_.file("kov_lang.ini")));
    }
    test::TempDir dir_;
};

// A record that cannot be shown must not be previewed with the picture of the record chosen
// before it: the preview window goes back to its idle picture once no picture has come. One
// that can be shown replaces the previous picture without the idle picture in between.
TEST_F(PreviewTest, ABadRecordDoesNotKeepThePreviousPreview) {
    SynthOptions options;
    options.seconds = 2;
    options.fps = 10;
    const std::string good = test::make_record(dir_, options, "CONT_261218_083000.doz");
    ASSERT_FALSE(good.empty());
    ASSERT_FALSE(test::make_record(dir_, options, "CONT_261218_083400.doz").empty());
    const std::vector<uint8_t> bytes = test::read_file(good);
    ASSERT_GT(bytes.size(), 3000u);
    test::write_file(dir_.file("CONT_261218_083100.doz"), {});
    test::write_file(dir_.file("CONT_261218_083200.doz"),
                     std::vector<uint8_t>(bytes.begin(), bytes.begin() + 3000));
    std::vector<uint8_t> garbage(50000);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 7919 >> 3);
    test::write_file(dir_.file("CONT_261218_083300.doz"), garbage);

    auto view = std::make_unique<C_mirn_eye_player_exe_view>(nullptr, qs(dir_.path()));
    view->show();
    CRecordFileList* list = view->FileList();
    ASSERT_EQ(list->rowCount(), 5);
    CVideoWnd* preview = view->VideoWindow(1);
    for (int bad : {1, 2, 3}) {
        list->selectRow(0);
        ASSERT_TRUE(wait_until([&] { return preview->HasPicture(); })) << "good record";
        list->selectRow(bad);
        EXPECT_TRUE(wait_until([&] { return !preview->HasPicture(); }))
            << list->rowPath(bad).toStdString();
    }

    list->selectRow(0);
    ASSERT_TRUE(wait_until([&] { return preview->HasPicture(); }));
    const uint64_t frames = preview->FramesRendered();
    list->selectRow(4);
    EXPECT_TRUE(preview->HasPicture()) << "the previous picture stays until the new one comes";
    ASSERT_TRUE(wait_until([&] { return preview->FramesRendered() > frames; }));
    settle();
    settle();
    EXPECT_TRUE(preview->HasPicture()) << "a record with a picture is not cleared afterwards";
}

}  // namespace
}  // namespace kov
