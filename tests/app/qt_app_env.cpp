// One application object for the whole test program (gtest_main provides main).
#include <gtest/gtest.h>

#include <memory>

#include "app/app.h"

namespace {

class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char arg0[] = "test_app";
        static char* argv[] = {arg0, nullptr};
        app_ = std::make_unique<kov::C_mirn_eye_player_exe_app>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<kov::C_mirn_eye_player_exe_app> app_;
};

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

}  // namespace
