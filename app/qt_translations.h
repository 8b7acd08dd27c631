// Qt's own texts (the message boxes' OK / Cancel / Yes / No, the file dialogs) in the language
// the text table reads: Debian's qt6-translations-l10n, loaded with a QTranslator.
#pragma once

#include <QString>
#include <QTranslator>

#include <memory>

namespace kov {

// The translator of Qt's texts for the text table's language `lang_name` (a section name, such
// as "Korean"), installed in the application; null for English, or when no translation for it
// is found in `folder` (empty: Qt's own translations folder).
std::unique_ptr<QTranslator> InstallQtTranslations(const QString& lang_name,
                                                   const QString& folder = {});

}  // namespace kov
