// The program's stderr holds its own messages only, unless --verbose (or KOV_VERBOSE=1) asks
// for the libraries' too.
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/fixtures.h"

namespace kov {
namespace {

QStringList lines_of(const std::string& text) {
    QStringList lines;
    for (const QString& l : QString::fromStdString(text).split(u'\n'))
        if (!l.trimmed().isEmpty()) lines << l;
    return lines;
}

TEST(QuietStderr, OnlyOurOwnMessagesUnlessVerbose) {
    const std::string program = test::bin_path("kov-manager");
    if (!test::file_exists(program)) GTEST_SKIP() << "no " << program;
    test::TempDir dir;
    // The browser engine says at least this much at start-up when its sandbox is off.
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    unsetenv("KOV_VERBOSE");
    // Under LeakSanitizer the list of suppressions used is printed at exit; a real leak still
    // fails the run through its exit code.
    const char* lsan = std::getenv("LSAN_OPTIONS");
    const std::string lsan_options = (lsan ? std::string(lsan) + ":" : std::string()) +
                                     "print_suppressions=0";
    setenv("LSAN_OPTIONS", lsan_options.c_str(), 1);
    // A tile file that is not there: one message of our own must still get through.
    const std::string missing = dir.file("none.mbtiles");
    const test::RunResult quiet =
        test::run_program({program, dir.path(), "--map-tiles", missing, "--quit-after", "1.5"});
    ASSERT_EQ(quiet.exit_code, 0) << quiet.err;
    const QStringList own = lines_of(quiet.err);
    ASSERT_FALSE(own.isEmpty());
    for (const QString& line : own)
        EXPECT_TRUE(line.startsWith(QStringLiteral("kov-manager:"))) << line.toStdString();
    EXPECT_TRUE(own.join(u'\n').contains(QString::fromStdString(missing)));

    setenv("KOV_VERBOSE", "1", 1);
    const test::RunResult loud =
        test::run_program({program, dir.path(), "--map-tiles", missing, "--quit-after", "1.5"});
    unsetenv("KOV_VERBOSE");
    ASSERT_EQ(loud.exit_code, 0) << loud.err;
    EXPECT_GT(lines_of(loud.err).size(), own.size()) << loud.err;
}

}  // namespace
}  // namespace kov
