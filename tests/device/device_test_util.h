#pragma once
// Helpers for the device tests: answered message boxes, a card folder per test, and the
// hand-written expected files of tests/device/expected.
#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "features/device/device_drive.h"
#include "features/device/device_message.h"
#include "tests/support/fixtures.h"
#include "text/text_table.h"

namespace kov::test {

// Records every message box instead of showing it; questions are answered from `answers`
// (OK when it runs out).
class MessageRecorder {
public:
    MessageRecorder() {
        SetMessageBoxHook([this](const MessageBoxCall& call) {
            calls.push_back(call);
            if (call.buttons == MsgButtons::Ok) return IDOK;
            if (answers.empty()) return IDOK;
            const int a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    ~MessageRecorder() { SetMessageBoxHook({}); }

    QStringList Texts() const {
        QStringList t;
        for (const MessageBoxCall& c : calls) t << c.text;
        return t;
    }

    std::vector<MessageBoxCall> calls;
    std::deque<int> answers;
};

// The card and volume settings of the process, cleared before and after each test.
class CardEnvironment {
public:
    CardEnvironment() { Clear(); }
    ~CardEnvironment() { Clear(); }
    static void Clear() {
        SetCardFolder(QString());
        qunsetenv("KOV_CARD");
        qunsetenv("KOV_VOLUMES");
    }
};

// An expected file: hex bytes separated by blanks, '#' starts a comment, "zeros:N" stands for
// N zero bytes.
inline std::vector<uint8_t> expected_bytes(const std::string& name) {
    const std::filesystem::path path =
        std::filesystem::path(KOV_SOURCE_DIR) / "tests" / "device" / "expected" / name;
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    std::vector<uint8_t> bytes;
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string w;
        while (words >> w) {
            if (w.rfind("zeros:", 0) == 0) {
                bytes.insert(bytes.end(), std::stoul(w.substr(6)), 0);
            } else {
                EXPECT_EQ(w.size(), 2u) << "bad byte '" << w << "' in " << name;
                bytes.push_back(uint8_t(std::stoul(w, nullptr, 16)));
            }
        }
    }
    return bytes;
}

// Prints differing offsets rather than two 2048-byte dumps.
inline ::testing::AssertionResult same_bytes(const std::vector<uint8_t>& want,
                                             const std::vector<uint8_t>& got) {
    if (want == got) return ::testing::AssertionSuccess();
    auto r = ::testing::AssertionFailure();
    r << "sizes " << want.size() << " (expected) and " << got.size() << "; differing offsets:";
    int shown = 0;
    for (size_t i = 0; i < std::min(want.size(), got.size()) && shown < 12; ++i) {
        if (want[i] != got[i]) {
            r << " [" << i << "] want " << int(want[i]) << " got " << int(got[i]);
            ++shown;
        }
    }
    return r;
}

}  // namespace kov::test
