#pragma once
// Helpers for the UI tests: event processing with a bound against hanging (not a timing check).
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QThread>

#include "tests/support/hang_limit.h"

#include <chrono>
#include <functional>
#include <string>

namespace kov::test {

inline QString qs(const std::string& s) { return QString::fromStdString(s); }

// Processes events until `done` holds or a generous time has passed; the result of `done`.
inline bool wait_until(const std::function<bool()>& done,
                       int ms = int(std::chrono::milliseconds(kHangLimit).count())) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

}  // namespace kov::test
