/*
 * Checks the lookup of interface texts. A language file and a language name are set for the whole
 * process; GetLangText then reads the key from that language's section and falls back to the
 * English text built into the entry when the file, section, key or value is missing. Because that
 * state is shared, the fixture restores the defaults after each of its tests. The shipped file and
 * lookups from several threads are covered too.
 */
#include "text/text_table.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QSet>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "tests/support/fixtures.h"

namespace kov {
namespace {

// Points the text table at a file and a language for one test, then back at the defaults.
class TextTable : public ::testing::Test {
protected:
    // Goes through the application object, while TearDown uses the free functions, so the lookups
    // that follow also show that the application's setters reach the table.
    void Use(const std::string& file, const QString& language) {
        auto* app = C_mirn_eye_player_exe_app::Instance();
        ASSERT_NE(app, nullptr);
        app->SetLangFile(QString::fromStdString(file));
        app->SetLangName(language);
    }
    // Runs even after a fatal failure in the test body, so no later test inherits this file or
    // language.
    void TearDown() override {
        SetLangName(SystemLangName());
        SetLangFile(DefaultLangFile());
    }
    test::TempDir dir_;
};

TEST_F(TextTable, FileCases) {
    const std::string file = dir_.file("kov_lang.ini");
    // One file serves nearly all the cases: DATE is empty in one section and filled in the other,
    // LONG has 300 characters to exceed the limit of 260, and TIME is left out.
    test::write_text_file(file,
                          "[Korean]\n"
                          "FILE_LIST=\xED\x8C\x8C\xEC\x9D\xBC \xEB\xAA\xA9\xEB\xA1\x9D\n"
                          "km/h=\xED\x82\xAC\xEB\xA1\x9C\n"
                          "DATE=\n"
                          "LONG=" + std::string(300, 'z') + "\n"
                          "[Norwegian]\nDATE=Dato\n");
    struct Case {
        const char* name;
        std::string file;
        QString language;
        LangText text;
        QString expected;
    };
    // The second case also gives the language in lower case, so "korean" has to find the section
    // [Korean].
    const Case cases[] = {
        {"value of the section", file, "Korean", lang::FILE_LIST, QString::fromUtf8("파일 목록")},
        {"keys without regard to case", file, "korean", lang::KM_H, QString::fromUtf8("킬로")},
        {"empty value gives the default", file, "Korean", lang::DATE, "Date"},
        {"missing key", file, "Korean", lang::TIME, "Time"},
        {"other language only", file, "Japanese", lang::FILE_LIST, "File List"},
        {"missing file", dir_.file("none.ini"), "Korean", lang::FILE_LIST, "File List"},
        {"language name cut at its first blank", file, QString::fromUtf8("Norwegian Bokmål"),
         lang::DATE, "Dato"},
        {"value cut at 260", file, "Korean", LangText{"LONG", "x"}, QString(260, QLatin1Char('z'))},
    };
    for (const Case& c : cases) {
        Use(c.file, c.language);
        EXPECT_EQ(GetLangText(c.text), c.expected) << c.name;
    }
    Use(file, "Korean");
    // An empty key gives an empty text and not the default, unlike a key that is merely missing.
    EXPECT_EQ(GetLangText("", "Default"), QString()) << "empty key";
    EXPECT_EQ(LangName(), "Korean");
}

TEST_F(TextTable, DefaultsAreTheEnglishTexts) {
    Use(dir_.file("none.ini"), "English");
    EXPECT_EQ(GetLangText(lang::VERSION), "Ver. 1. 3. 4. 9");
    // This entry and the next differ only by the leading blank, so the default must come from the
    // entry passed in.
    EXPECT_EQ(GetLangText(lang::AVI_CONVERT_DIALOG), " AVI Converting...");
    EXPECT_EQ(GetLangText(lang::AVI_CONVERT), "AVI Converting...");
    EXPECT_EQ(GetLangText(lang::FORMAT_OK),
              QString::fromUtf8("Formatting KOV\u2026   Please disconnect the device after beep sound."));
    // Every entry has a key and a non-empty English text; keys repeat only for AVI_CONVERT.
    QSet<QString> keys;
    for (const LangText& t : lang::kAll) {
        EXPECT_FALSE(QString::fromUtf8(t.english).isEmpty()) << t.key;
        EXPECT_EQ(GetLangText(t), QString::fromUtf8(t.english)) << t.key;
        keys.insert(QString::fromUtf8(t.key));
    }
    // The set swallows the one repeated key, so it holds one element less than the table.
    EXPECT_EQ(keys.size(), static_cast<qsizetype>(std::size(lang::kAll)) - 1);
}

TEST_F(TextTable, ShippedLanguageFileHasEveryKeyInEnglishAndKorean) {
    const std::string file = std::string(KOV_BIN_DIR) + "/kov_lang.ini";
    if (!test::file_exists(file)) GTEST_SKIP() << "no kov_lang.ini in " << KOV_BIN_DIR;
    for (const QString& language : {QStringLiteral("English"), QStringLiteral("Korean")}) {
        Use(file, language);
        for (const LangText& t : lang::kAll) {
            const QString key = QString::fromUtf8(t.key);
            // Reads the file directly, because GetLangText would hide a missing key behind its
            // English default.
            const QString value = CINIFileEx(QString::fromStdString(file)).ReadString(language, key, "");
            EXPECT_FALSE(value.isEmpty()) << language.toStdString() << " lacks " << t.key;
        }
    }
    Use(file, "English");
    EXPECT_EQ(GetLangText(lang::FILE_LIST), "File List");
    Use(file, "Korean");
    EXPECT_NE(GetLangText(lang::FILE_LIST), "File List");
}

TEST_F(TextTable, LookupsFromSeveralThreadsAgree) {
    const std::string file = dir_.file("kov_lang.ini");
    test::write_text_file(file, "[Korean]\nCOPY_FILE=\xEB\xB3\xB5\xEC\x82\xAC\n");
    Use(file, "Korean");
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            // Each round takes both paths, a key found in the file and one that falls back.
            // Failures are only counted in the threads and are checked after the join.
            for (int i = 0; i < 200; ++i) {
                if (GetLangText(lang::COPY_FILE) != QString::fromUtf8("복사")) ++wrong;
                if (GetLangText(lang::CANCEL) != "Cancel") ++wrong;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(LangName, IsTheSystemLanguageCutAtItsFirstBlank) {
    EXPECT_EQ(SystemLangName(), LangNameOf(QLocale::system().language()));
    EXPECT_EQ(LangNameOf(QLocale::Korean), "Korean");
    EXPECT_EQ(LangNameOf(QLocale::NorwegianBokmal), "Norwegian");
    // Without LANG the system locale is "C", whose texts are English: the English section.
    EXPECT_EQ(LangNameOf(QLocale::C), "English");
}

}  // namespace
}  // namespace kov
