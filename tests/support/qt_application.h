#pragma once
// One application object for every test of a program, made before the first test runs.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace kov::test {

// `App` is QApplication or the program's own application class; `before` (may be null) runs
// right before it is made, for what has to be set up first.
template <class App>
class QtApplicationEnvironment : public ::testing::Environment {
public:
    QtApplicationEnvironment(const char* name, void (*before)()) : before_(before) {
        std::strncpy(name_, name, sizeof name_ - 1);
    }
    void SetUp() override {
        // Qt WebEngine (linked through the library) wants shared OpenGL contexts, said before
        // the application object exists.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        if (before_) before_();
        app_ = std::make_unique<App>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    void (*before_)();
    // The application keeps references to these: they live as long as it does.
    int argc_ = 1;
    char name_[32] = {};
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<App> app_;
};

template <class App>
::testing::Environment* AddQtApplicationEnvironment(const char* name, void (*before)() = nullptr) {
    return ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment<App>(name, before));
}

}  // namespace kov::test
