// One application object for every test of this program, made before the first test runs.
#include <QApplication>

#include "app/app.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // The main view hosts a browser view, which shares OpenGL contexts; this has to be said
        // before the application object exists.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        app_ = std::make_unique<kov::C_mirn_eye_player_exe_app>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "test_device";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<kov::C_mirn_eye_player_exe_app> app_;
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace
