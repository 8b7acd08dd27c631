#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

#include "text/text_table.h"

namespace kov {

std::unique_ptr<QTranslator> InstallQtTranslations(const QString& lang_name, const QString& folder) {
    if (lang_name.isEmpty() || lang_name == LangNameOf(QLocale::English)) return nullptr;
    // The language whose section name this is: the system's when it matches (its country too).
    QLocale locale = QLocale::system();
    if (LangNameOf(locale.language()) != lang_name) {
        locale = QLocale::c();
        for (int l = QLocale::AnyLanguage + 1; l <= QLocale::LastLanguage; ++l) {
            if (LangNameOf(QLocale::Language(l)) == lang_name) {
                locale = QLocale(QLocale::Language(l));
                break;
            }
        }
        if (locale.language() == QLocale::C) return nullptr;
    }
    const QString where =
        folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), where))
        return nullptr;
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

}  // namespace kov
