#pragma once
// The output tests' video window, and a 4:2:0 picture for it: dark, with its bottom-right
// quarter bright, so that orientation, cropping and the white overlay texts can be told apart.
#include <gtest/gtest.h>

#include <QLocale>

#include <mutex>

#include "platform/qt/locale_format.h"
#include "tests/support/fixtures.h"
#include "tests/support/test_picture.h"
#include "ui/widgets/video_wnd.h"

namespace kov::test {

struct QuarterPicture : Yuv420Picture {
    QuarterPicture(int w_, int h_) : Yuv420Picture(w_, h_, 40) {
        for (int row = h / 2; row < h; ++row)
            for (int x = w / 2; x < w; ++x) y[size_t(row) * w + x] = 220;
    }
    FrameInfo info() const {
        FrameInfo f = frame();
        f.gsensor_x = 0xFF;  // -16.0
        f.gsensor_y = 5;     // 80.0
        f.gsensor_z = 62;    // 992.0
        f.speed = 0.5;
        return f;
    }
    void render(CVideoWnd& wnd, int from_preview = 0) const {
        const FrameInfo f = info();
        std::lock_guard<std::mutex> g(wnd.WindowLock());
        CVideoWnd::RenderFrame(&wnd, &f, from_preview);
    }
};

// A 640 x 480 main video window, opened, with US English numbers and dates.
class VideoWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_system_locale_override(QLocale(QLocale::English, QLocale::UnitedStates));
        wnd.resize(640, 480);
        ASSERT_TRUE(wnd.Open(0, nullptr));
    }
    void TearDown() override { clear_system_locale_override(); }
    TempDir dir;
    CVideoWnd wnd{QStringLiteral("Video Window")};
};

}  // namespace kov::test
