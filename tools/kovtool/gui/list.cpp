// kovtool list FOLDER: the rows of the record file list, one JSON object per line, in row order.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QString>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/qt/locale_format.h"
#include "tools/kovtool/command.h"
#include "tools/kovtool/output.h"
#include "tools/kovtool/gui/qt_app.h"
#include "tools/kovtool/json.h"
#include "app/main_view/record_file_list.h"

namespace {

// Prints the rows that kov::list_record_rows gives for a folder, one JSON object per line and in
// the order received. Arguments are read first, then the folder is checked, and the locale that
// shapes the row texts is chosen last. Row texts are QStrings, so json_string converts each one
// before it is quoted.
std::string json_string(const QString& text) { return kovtool::json::string(text.toStdString()); }

int run_list(const std::vector<std::string>& args);

const kovtool::Command kList{
    "list", "list the record files of a folder as the file list shows them",
    "usage: kovtool list FOLDER [--locale NAME]\n"
    "\n"
    "Prints one JSON object per row of the record file list, in row order:\n"
    "  {\"date\": TEXT, \"time\": TEXT, \"kind\": TEXT, \"path\": TEXT}\n"
    "with the date, time and kind texts the list shows (system locale, or NAME such as\n"
    "en_US, de_DE, ko_KR) and the row's file path. A file named as the recorder names it\n"
    "(KIND_YYMMDD_hhmmss.doz) is dated by its name; any other .doz file by its first info\n"
    "chunk (kind Other unless the name starts with CONT, EVTs or EVTp). The .doz files that\n"
    "are no recordings are counted on stderr.",
    run_list};

const kovtool::Registrar kRegister(kList);

int run_list(const std::vector<std::string>& args) {
    std::vector<std::string> folders;
    std::vector<std::pair<std::string, std::string>> options;
    const std::string err = kovtool::split_args(args, {"--locale"}, &folders, &options);
    if (!err.empty()) return kovtool::usage_error(kList, err);
    std::string locale_name;
    for (const auto& [name, value] : options) locale_name = value;
    if (folders.empty()) return kovtool::usage_error(kList, "no folder given");
    if (folders.size() > 1) return kovtool::usage_error(kList, "one folder only");
    const std::string& folder = folders.front();

    const std::unique_ptr<QCoreApplication> app = kovtool::make_app<QCoreApplication>();

    const QString path = QString::fromStdString(folder);
    const QFileInfo info(path);
    if (!info.exists()) return kovtool::input_error(folder, "no such folder");
    if (!info.isDir()) return kovtool::input_error(folder, "not a folder");
    if (!QDir(path).isReadable()) return kovtool::input_error(folder, "cannot read the folder");

    const kov::LocalePictures locale =
        locale_name.empty() ? kov::system_locale_pictures()
                            : kov::locale_pictures(QLocale(QString::fromStdString(locale_name)));
    QString with_slash = path;
    if (!with_slash.endsWith(u'/')) with_slash += u'/';
    const kov::RecordListing listing = kov::list_record_folder(with_slash, locale);
    if (listing.not_records > 0)
        std::fprintf(stderr, "kovtool: %s: %d .doz file%s not listed: no recording%s\n", folder.c_str(),
                     listing.not_records, listing.not_records == 1 ? "" : "s",
                     listing.not_records == 1 ? "" : "s");
    for (const kov::RecordRow& row : listing.rows) {
        kovtool::outf("{\"date\": %s, \"time\": %s, \"kind\": %s, \"path\": %s}\n",
                    json_string(row.date).c_str(), json_string(row.time).c_str(),
                    json_string(row.kind).c_str(), json_string(row.path).c_str());
    }
    return kovtool::kOk;
}

}  // namespace
