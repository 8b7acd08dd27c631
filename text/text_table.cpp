#include "text/text_table.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>

#include <mutex>

#include "platform/ini_reader.h"
#include "platform/qt/program_paths.h"

namespace kov {
namespace {

// The section name and file path the lookups rest on; read from worker threads too.
struct LangSource {
    std::mutex lock;
    bool name_set = false;
    bool file_set = false;
    QString name;
    QString file;
};

LangSource& lang_source() {
    static LangSource source;
    return source;
}

QString cut_at_blank(const QString& name) {
    const qsizetype blank = name.indexOf(QLatin1Char(' '));
    return blank < 0 ? name : name.left(blank);
}

std::u16string to_u16(const QString& s) {
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()),
                          static_cast<std::size_t>(s.size()));
}

}  // namespace

QString LangNameOf(QLocale::Language language) {
    // The POSIX "C" locale (no LANG set) has no language name of its own; its texts are English.
    if (language == QLocale::C) language = QLocale::English;
    return cut_at_blank(QLocale::languageToString(language));
}

QString SystemLangName() { return LangNameOf(QLocale::system().language()); }

QString DefaultLangFile() {
    // Without an application object there is no program folder, hence no language file.
    if (!QCoreApplication::instance()) return QString();
    const QString name = QStringLiteral("kov_lang.ini");
    // Beside the program first (as the recorder's own copy on a card has it), then the user's
    // own file, then the one an installed program ships.
    const QString found = FindIn({ProgramDir(), UserConfigDir(), ProgramDataDir()}, name);
    return found.isEmpty() ? QDir(ProgramDir()).filePath(name) : found;
}

void SetLangName(const QString& language_name) {
    LangSource& s = lang_source();
    std::lock_guard<std::mutex> guard(s.lock);
    s.name = cut_at_blank(language_name);
    s.name_set = true;
}

void SetLangFile(const QString& path) {
    LangSource& s = lang_source();
    std::lock_guard<std::mutex> guard(s.lock);
    s.file = path;
    s.file_set = true;
}

QString LangName() {
    LangSource& s = lang_source();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.name_set) {
        s.name = SystemLangName();
        s.name_set = true;
    }
    return s.name;
}

QString LangFile() {
    LangSource& s = lang_source();
    std::lock_guard<std::mutex> guard(s.lock);
    // Worked out once the application object exists (it knows the program's folder).
    if (!s.file_set && QCoreApplication::instance()) {
        s.file = DefaultLangFile();
        s.file_set = true;
    }
    return s.file;
}

CINIFileEx::CINIFileEx(const QString& path) : m_path(path) {}

CINIFileEx::~CINIFileEx() = default;

QString CINIFileEx::ReadString(const QString& section, const QString& key,
                               const QString& default_value) const {
    const std::u16string value = read_private_profile_string(
        QFile::encodeName(m_path).toStdString(), to_u16(section), to_u16(key),
        to_u16(default_value), kProfileValueCapacity);
    return QString::fromUtf16(value.data(), static_cast<qsizetype>(value.size()));
}

QString GetLangText(const char* key, const QString& english_default) {
    const QString name = LangName();
    if (name.isEmpty() || key == nullptr || *key == '\0') return QString();
    const QString file = LangFile();
    if (file.isEmpty()) return english_default;
    const QString text =
        CINIFileEx(file).ReadString(name, QString::fromUtf8(key), english_default);
    return text.isEmpty() ? english_default : text;
}

QString GetLangText(const LangText& text) {
    return GetLangText(text.key, QString::fromUtf8(text.english));
}

}  // namespace kov
