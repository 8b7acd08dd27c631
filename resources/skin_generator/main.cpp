// Draws the skin pictures of the main window and writes them as JPG files named by resource
// number, with the Qt resource file that embeds them.
//
//   kov_skin_generator OUTDIR                 write OUTDIR/<id>.jpg and OUTDIR/skin.qrc
//   kov_skin_generator --compose OUTDIR PNG [start|normal|hover|disabled|pressed]
//                                             the window as the pictures in OUTDIR compose it
//   kov_skin_generator --sheet OUTDIR PNG     every picture of OUTDIR, enlarged, on one sheet
#include "resources/skin_generator/compose.h"
#include "resources/skin_generator/skin_paint.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>
#include <utility>
#include <vector>

namespace kov::skin {
namespace {

// Controls and background are compressed separately, so a low quality would make the edges between
// them more visible.
constexpr int kQuality = 95;

// Pairs each picture with its resource number. The numbers must be unique, because each becomes a
// file name and a repeated one would overwrite the earlier picture.
std::vector<std::pair<int, QImage>> PaintAll() {
    std::vector<std::pair<int, QImage>> out;
    // Painted once and passed to every control painter, so their cut-outs come from the
    // uncompressed pixels rather than from the JPG.
    const QImage background = PaintBackground();
    out.emplace_back(kBackgroundId, background);
    out.emplace_back(kIdleId, PaintIdlePicture());
    for (const ButtonSkin& b : kButtons) {
        out.emplace_back(b.normal, PaintButton(background, b, ButtonState::Normal));
        out.emplace_back(b.hover, PaintButton(background, b, ButtonState::Hover));
        out.emplace_back(b.disabled, PaintButton(background, b, ButtonState::Disabled));
        out.emplace_back(b.pressed, PaintButton(background, b, ButtonState::Pressed));
    }
    for (const SliderSkin& s : kSliders) {
        out.emplace_back(s.channel, PaintChannel(background, s, false));
        out.emplace_back(s.active_channel, PaintChannel(background, s, true));
        out.emplace_back(s.thumb, PaintThumb(background, s, false));
        out.emplace_back(s.active_thumb, PaintThumb(background, s, true));
    }
    return out;
}

// Returns the process exit status and stops at the first failure; pictures written before it stay
// in the directory.
int Generate(const QString& dir) {
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "kov_skin_generator: cannot create %s\n", qPrintable(dir));
        return 1;
    }
    // The resource text is collected in memory while the pictures are written, and a name is added
    // only once its picture is on disk.
    QString qrc;
    QTextStream q(&qrc);
    q << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/skin\">\n";
    for (const auto& [id, image] : PaintAll()) {
        // The name is relative to skin.qrc, which lies in the same directory; with the prefix,
        // picture 551 is embedded as /skin/551.jpg.
        const QString name = QStringLiteral("%1.jpg").arg(id);
        QString error;
        if (!WriteJpeg(image, dir + QLatin1Char('/') + name, kQuality, &error)) {
            std::fprintf(stderr, "kov_skin_generator: %s\n", qPrintable(error));
            return 1;
        }
        q << "  <file>" << name << "</file>\n";
    }
    q << "</qresource>\n</RCC>\n";
    // Written last: the build takes the resource file as the sign that all pictures are there.
    QFile file(dir + QStringLiteral("/skin.qrc"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text) ||
        file.write(qrc.toUtf8()) < 0 || !file.flush()) {
        std::fprintf(stderr, "kov_skin_generator: %s: %s\n", qPrintable(file.fileName()),
                     qPrintable(file.errorString()));
        return 1;
    }
    return 0;
}

// Status 2 tells a wrong command line apart from a failed run, which gives 1.
int Usage() {
    std::fprintf(stderr,
                 "usage: kov_skin_generator OUTDIR\n"
                 "       kov_skin_generator --compose OUTDIR PNG [start|normal|hover|disabled|pressed]\n"
                 "       kov_skin_generator --sheet OUTDIR PNG\n");
    return 2;
}

}  // namespace
}  // namespace kov::skin

int main(int argc, char** argv) {
    // Lets the tool run without a display, yet keeps a platform the caller has chosen. It has to
    // come before the application object, which loads the platform plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Fonts and text drawing need this object, so it is created before any painting.
    QGuiApplication app(argc, argv);
    // Drops the program name. Qt has already removed the options it handles itself.
    const QStringList args = QCoreApplication::arguments().mid(1);
    using namespace kov::skin;
    // A lone argument starting with "--" falls through to the usage text instead of becoming a
    // directory name.
    if (args.size() == 1 && !args[0].startsWith(QLatin1String("--"))) return Generate(args[0]);
    if (args.size() >= 3 && args[0] == QLatin1String("--compose")) {
        ButtonState state = ButtonState::Normal;
        bool start = false;
        if (args.size() == 4) {
            // `state` stays Normal here, so only the playback keys and the position slider look
            // disabled. An unknown word ends in the usage text before anything is drawn.
            if (args[3] == QLatin1String("start")) start = true;
            else if (args[3] == QLatin1String("hover")) state = ButtonState::Hover;
            else if (args[3] == QLatin1String("disabled")) state = ButtonState::Disabled;
            else if (args[3] == QLatin1String("pressed")) state = ButtonState::Pressed;
            else if (args[3] != QLatin1String("normal")) return Usage();
        }
        return WriteComposed(args[1], args[2], state, start) ? 0 : 1;
    }
    if (args.size() == 3 && args[0] == QLatin1String("--sheet")) return WriteSheet(args[1], args[2]) ? 0 : 1;
    return Usage();
}
