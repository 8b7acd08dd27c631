// The message boxes' standard buttons follow the text table's language: Qt's own translations
// loaded for it, none for English.
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/qt_translations.h"

namespace kov {
namespace {

QString button_text(QMessageBox::StandardButton which) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("q"),
                    QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    return box.button(which)->text();
}

TEST(QtTranslations, TheStandardButtonsSpeakTheTextTablesLanguage) {
    if (!std::filesystem::exists("/usr/share/qt6/translations/qtbase_ko.qm"))
        GTEST_SKIP() << "qt6-translations-l10n is not installed";
    EXPECT_EQ(InstallQtTranslations(QStringLiteral("English")), nullptr);
    const QString english = button_text(QMessageBox::Cancel);
    EXPECT_TRUE(english.contains(QStringLiteral("Cancel"))) << english.toStdString();
    EXPECT_EQ(InstallQtTranslations(QStringLiteral("Klingonish")), nullptr);
    {
        const std::unique_ptr<QTranslator> korean = InstallQtTranslations(QStringLiteral("Korean"));
        ASSERT_NE(korean, nullptr);
        for (const auto b : {QMessageBox::Ok, QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::No}) {
            const QString text = button_text(b);
            EXPECT_TRUE(std::any_of(text.begin(), text.end(),
                                    [](QChar c) { return c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3; }))
                << text.toStdString();
        }
    }
    // Gone with its translator.
    EXPECT_EQ(button_text(QMessageBox::Cancel), english);
}

}  // namespace
}  // namespace kov
