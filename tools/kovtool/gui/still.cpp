// kovtool still FILE --frame K OUT: picture K with its overlay saved as CAPTURE saves it.
#include <cstdio>
#include <string>

#include "library/fleet.h"
#include "tools/kovtool/command.h"
#include "tools/kovtool/gui/library_audit_use.h"
#include "tools/kovtool/json.h"
#include "tools/kovtool/output.h"
#include "tools/kovtool/gui/record_picture.h"
#include "ui/widgets/video_wnd.h"

namespace kovtool {
namespace {

// Declared ahead because kStill stores its address and the body passes kStill to usage_error.
int run(const std::vector<std::string>& args);

const Command kStill{
    "still", "save one picture of a record with its overlay, as CAPTURE does",
    "usage: kovtool still FILE --frame K OUT\n"
    "\n"
    "Draws picture K (0-based, in forward order) of the record FILE in a 640 x 480 main video\n"
    "window and saves it with its overlay as CAPTURE saves it: a JPEG (quality 70), or a\n"
    "bitmap file when OUT ends in .bmp. An existing OUT is never replaced: the first free\n"
    "numbered name (OUT without its last 4 characters, _000 to _998, the extension) is used.\n"
    "Prints the path written.\n"
    "Exit status: 0 written, 1 no such picture or the file cannot be written, 2 usage error.",
    run};
// Relies on kStill above being initialized already, which the top-to-bottom order within a file
// ensures.
const Registrar kRegister(kStill);

int run(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> options;
    const std::string err = split_args(args, {"--frame"}, &files, &options);
    if (!err.empty()) return usage_error(kStill, err);
    std::string frame;
    for (const auto& [name, value] : options) frame = value;
    long index = 0;
    if (!parse_index(frame, &index)) return usage_error(kStill, "--frame K is needed (0, 1, ...)");
    if (files.size() != 2) return usage_error(kStill, "expects FILE and OUT");

    auto app = make_widget_app();
    kov::CVideoWnd wnd(QStringLiteral("Video Window"));
    std::string error;
    if (!show_record_picture(files[0], index, wnd, &error)) return input_error(files[0], error);
    const kov::StillCapture still = wnd.CaptureStill(QString::fromStdString(files[1]));
    wnd.Close();
    if (!still.written)
        return input_error(still.path.isEmpty() ? files[1] : still.path.toStdString(),
                           still.error.isEmpty() ? "nothing written" : still.error.toStdString());
    outf("%s\n", still.path.toUtf8().constData());
    audit_use(kov::library::audit::kExportedStill, {files[0]}, index, index, still.path.toStdString());
    return kOk;
}

}  // namespace
}  // namespace kovtool
