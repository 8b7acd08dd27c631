// kovtool print FILE --frame K --pdf OUT.pdf [--dpi N]: the print page of one picture on a PDF
// printer.
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include <cstdio>
#include <string>

#include "library/fleet.h"
#include "tools/kovtool/command.h"
#include "tools/kovtool/gui/library_audit_use.h"
#include "tools/kovtool/output.h"
#include "tools/kovtool/gui/record_picture.h"
#include "tools/kovtool/json.h"
#include "ui/widgets/print_page.h"
#include "ui/widgets/video_wnd.h"

namespace kovtool {
namespace {

// Declared ahead because kPrint stores its address, while the body needs kPrint for its usage
// errors.
int run(const std::vector<std::string>& args);

// Must stay above kRegister: objects at namespace scope in one file are initialized from top to
// bottom, so the registrar receives a finished command.
const Command kPrint{
    "print", "print the page of one picture of a record to a PDF file",
    "usage: kovtool print FILE --frame K --pdf OUT.pdf [--dpi N]\n"
    "\n"
    "Draws picture K (0-based, in forward order) of the record FILE in a 640 x 480 main video\n"
    "window and prints its page, as PRINT does, on a PDF printer of N dots per inch (600\n"
    "unless given) with a US Letter page and no margins. Prints one JSON object with the path\n"
    "and where the items went, in device units:\n"
    "  {\"pdf\": PATH, \"dpi\": N, \"page_width\": P, \"picture\": [X, Y, W, H], \"x0\": X0,\n"
    "   \"cy\": CY, \"title_y\": .., \"rule_y\": .., \"date_y\": .., \"g_y\": .., \"speed_y\": ..,\n"
    "   \"size_y\": .., \"end_rule_y\": .., \"print_time_y\": ..}\n"
    "Exit status: 0 printed, 1 no such picture or the PDF cannot be written, 2 usage error.",
    run};
const Registrar kRegister(kPrint);

int run(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> options;
    const std::string err = split_args(args, {"--frame", "--pdf", "--dpi"}, &files, &options);
    if (!err.empty()) return usage_error(kPrint, err);
    std::string frame, pdf, dpi_text = "600";
    for (const auto& [name, value] : options) (name == "--frame" ? frame : name == "--pdf" ? pdf : dpi_text) = value;
    long index = 0, dpi = 0;
    if (!parse_index(frame, &index)) return usage_error(kPrint, "--frame K is needed (0, 1, ...)");
    if (pdf.empty()) return usage_error(kPrint, "--pdf OUT.pdf is needed");
    if (!parse_index(dpi_text, &dpi) || dpi < 72 || dpi > 2400)
        return usage_error(kPrint, "--dpi must be 72 to 2400");
    if (files.size() != 1) return usage_error(kPrint, "expects one FILE");

    auto app = make_widget_app();
    kov::CVideoWnd wnd(QStringLiteral("Video Window"));
    std::string error;
    if (!show_record_picture(files[0], index, wnd, &error)) return input_error(files[0], error);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    printer.setResolution(int(dpi));
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0)));
    kov::PrintPageLayout L;
    const kov::PrintOutcome outcome = wnd.PrintFrameTo(printer, &L);
    wnd.Close();
    if (!outcome.printed) {
        // The message box's lines as one line of the command's message.
        QString message =
            outcome.message.isEmpty() ? QStringLiteral("nothing printed") : outcome.message;
        return input_error(pdf, message.replace(u'\n', QStringLiteral(": ")).toStdString());
    }
    outf(
        "{\"pdf\": %s, \"dpi\": %d, \"page_width\": %d, \"picture\": [%d, %d, %d, %d], "
        "\"x0\": %d, \"cy\": %d, \"title_y\": %d, \"rule_y\": %d, \"date_y\": %d, \"g_y\": %d, "
        "\"speed_y\": %d, \"size_y\": %d, \"end_rule_y\": %d, \"print_time_y\": %d}\n",
        json::string(pdf).c_str(), L.dpi_y, L.page_width, L.picture_x, L.picture_y, L.picture_w,
        L.picture_h, L.x0, L.cy, L.title_y, L.rule_y, L.date_y, L.g_y, L.speed_y, L.size_y, L.end_rule_y,
        L.print_time_y);
    audit_use(kov::library::audit::kPrinted, {files[0]}, index, index, pdf);
    return kOk;
}

}  // namespace
}  // namespace kovtool
