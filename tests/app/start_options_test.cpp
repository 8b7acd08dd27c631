// kov-manager's command line read without a window, and the start folder chosen without one.
#include "app/start_options.h"
#include "app/start_folder.h"

#include <gtest/gtest.h>

#include <QDir>

#include "platform/version.h"
#include "tests/support/fixtures.h"

namespace kov {
namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

StartParse parse(QStringList args) {
    args.prepend(QStringLiteral("kov-manager"));
    return ParseStartOptions(args);
}

TEST(StartOptions, HelpAndVersionEndAtOnceWithTheirText) {
    const StartParse help = parse({"--help"});
    ASSERT_FALSE(help.options);
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: kov-manager [options] [FOLDER | RECORD...]")) << help.out.toStdString();
    // Every key of the keys window, the files and the variables are in it (the manual page's).
    for (const char* text : {"--play-log", "Shift+Left", "F11", "Ctrl+O", "KOV_LIBRARY", "KOV_DATA_DIR",
                             "kov-manager.conf", "bookmarks/", "kov_lang.ini"})
        EXPECT_TRUE(help.out.contains(QLatin1String(text))) << text;
    const StartParse version = parse({"--version"});
    ASSERT_FALSE(version.options);
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, QStringLiteral("kov-manager %1\n").arg(KOV_VERSION_TEXT));
}

TEST(StartOptions, UsageErrorsEndWithStatusAndReason) {
    test::TempDir a, b;
    const std::string record = a.file("CONT_261218_083000.doz");
    test::write_text_file(record, "x");
    qputenv("KOV_HWDEC", "sometimes");
    const StartParse env_hwdec = parse({});
    qunsetenv("KOV_HWDEC");
    EXPECT_EQ(env_hwdec.exit_code, 2);
    EXPECT_TRUE(env_hwdec.err.contains("KOV_HWDEC")) << env_hwdec.err.toStdString();
    const struct {
        QStringList args;
        int code;
        const char* reason;
    } cases[] = {
        {{"--bogus"}, 2, "bogus"},
        {{qs(a.path()), qs(b.path())}, 2, "one record folder at most"},
        {{qs(b.path()), qs(record)}, 2, "not both"},
        {{"--speed", "3"}, 2, "--speed"},
        {{"--quit-after", "-1"}, 2, "--quit-after"},
        {{"--quit-after", "soon"}, 2, "--quit-after"},
        {{"--hwdec", "maybe"}, 2, "--hwdec"},
        {{"--play", qs(record), "--play-all"}, 2, "one or the other"},
        {{"--play", qs(record), qs(record)}, 2, "one or the other"},
        {{"--play", qs(a.file("gone.doz"))}, 1, "not a record file"},
    };
    for (const auto& c : cases) {
        const StartParse r = parse(c.args);
        EXPECT_FALSE(r.options) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.exit_code, c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.reason))) << r.err.toStdString();
    }
}

TEST(StartOptions, AFolderIsListedAndRecordFilesPlayWithTheirFolder) {
    test::TempDir dir;
    const QString a = qs(dir.file("CONT_261218_083000.doz")), b = qs(dir.file("my trip.doz"));
    test::write_text_file(a.toStdString(), "x");
    test::write_text_file(b.toStdString(), "x");

    const StartParse none = parse({});
    ASSERT_TRUE(none.options);
    EXPECT_TRUE(none.options->folder.isEmpty());  // chosen at start
    EXPECT_TRUE(none.options->records.isEmpty());

    const StartParse folder = parse({qs(dir.path() + "/./")});
    ASSERT_TRUE(folder.options);
    EXPECT_EQ(folder.options->folder, QDir::cleanPath(qs(dir.path())));

    // The desktop's %F: files in the order given, their folder listed.
    const StartParse files = parse({b, a, "--speed", "-2"});
    ASSERT_TRUE(files.options);
    EXPECT_EQ(files.options->records, (QStringList{b, a}));
    EXPECT_EQ(files.options->folder, QDir::cleanPath(qs(dir.path())));
    EXPECT_EQ(files.options->speed_mark, 10);

    const StartParse play = parse({"--play", a, "--quit-after", "1.5", "--hwdec", "no"});
    ASSERT_TRUE(play.options);
    EXPECT_EQ(play.options->records, QStringList{a});
    EXPECT_EQ(play.options->quit_seconds, 1.5);
    EXPECT_EQ(play.options->hwdec, HwDecodeMode::kNo);

    // A path that is not there: said, and listed all the same (an empty list) when alone; left
    // out beside others.
    const StartParse gone = parse({qs(dir.file("gone"))});
    ASSERT_TRUE(gone.options);
    EXPECT_TRUE(gone.err.contains("not a folder"));
    EXPECT_EQ(gone.options->folder, qs(dir.file("gone")));
    const StartParse some_gone = parse({qs(dir.file("gone.doz")), a});
    ASSERT_TRUE(some_gone.options);
    EXPECT_TRUE(some_gone.err.contains("no such record file or folder"));
    EXPECT_EQ(some_gone.options->records, QStringList{a});
}

TEST(StartFolder, OwnFolderOnlyFromABuildTreeOrCardThenCardLastVideosHome) {
    test::TempDir program, card, last, videos, home;
    const QString p = qs(program.path()), c = qs(card.path()), l = qs(last.path()), v = qs(videos.path()),
                  h = qs(home.path()), gone = qs(home.file("gone"));
    const struct {
        StartFolderInputs in;
        QString want;
    } cases[] = {
        {{p, true, c, l, v, h}, p},         // a build tree or the copy on a card: its own folder
        {{p, false, c, l, v, h}, c},        // installed: the card when one is in
        {{p, false, "", l, v, h}, l},       // else the folder used last
        {{p, false, "", gone, v, h}, v},    // ... while it is still there; else Videos
        {{p, false, "", "", gone, h}, h},   // else home
        {{"", true, "", "", "", h}, h},     // no program folder known
    };
    for (const auto& k : cases)
        EXPECT_EQ(ChooseStartFolder(k.in), k.want)
            << k.in.program_dir_is_own << " card=" << k.in.card.toStdString() << " last=" << k.in.last_folder.toStdString();
}

TEST(StartFolder, TheFolderUsedLastIsKeptInTheUsersSettings) {
    test::TempDir config, records;
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.path()));
    RememberRecordFolder(qs(records.path() + "/"));
    EXPECT_EQ(LastRecordFolder(), qs(records.path()));
    EXPECT_TRUE(QFile::exists(qs(config.path()) + "/kov-manager/kov-manager.conf"));
    RememberRecordFolder(QString());  // nothing shown: the last one stays
    EXPECT_EQ(LastRecordFolder(), qs(records.path()));
    if (old.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
    else qputenv("XDG_CONFIG_HOME", old);
}

TEST(KovManagerProgram, HelpAndVersionNeedNoDisplay) {
    // No platform plugin can start here: nothing of the window may be made before the answer.
    const std::string program = test::bin_path("kov-manager");
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM"), display = qgetenv("DISPLAY");
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    const test::RunResult help = test::run_program({program, "--help"});
    const test::RunResult version = test::run_program({program, "--version"});
    const test::RunResult bad = test::run_program({program, "--speed", "9"});
    qputenv("QT_QPA_PLATFORM", platform);
    if (!display.isEmpty()) qputenv("DISPLAY", display);
    EXPECT_EQ(help.exit_code, 0) << help.err;
    EXPECT_NE(help.out.find("Keys (F1"), std::string::npos);
    EXPECT_EQ(version.exit_code, 0) << version.err;
    EXPECT_EQ(version.out, std::string("kov-manager ") + KOV_VERSION_TEXT + "\n");
    EXPECT_EQ(bad.exit_code, 2) << bad.err;
}

}  // namespace
}  // namespace kov
