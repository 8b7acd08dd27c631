#include "app/start_options.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <memory>

#include "app/main_view/key_help.h"
#include "platform/version.h"

namespace kov {
namespace {

constexpr const char* kUsage = "Usage: kov-manager [options] [FOLDER | RECORD...]";

struct Options {
    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Displays help on commandline options.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Displays version information.")};
    QCommandLineOption map_url{
        QStringLiteral("map-url"),
        QStringLiteral("Address of the map page (default: map.html beside the program, else in "
                       "its share folder)."),
        QStringLiteral("URL")};
    QCommandLineOption map_tiles{
        QStringLiteral("map-tiles"),
        QStringLiteral("Map tiles for the map page: an MBTiles file (offline), or a tile address "
                       "template such as https://host/{z}/{x}/{y}.png (default: KOV_MAP_TILES)."),
        QStringLiteral("FILE|TEMPLATE")};
    QCommandLineOption card{
        QStringLiteral("card"),
        QStringLiteral("The recorder's card folder (default: KOV_CARD, else the volume labelled KOV)."),
        QStringLiteral("DIR")};
    QCommandLineOption verbose{
        QStringLiteral("verbose"),
        QStringLiteral("Keep the browser engine's and the sound library's messages on stderr "
                       "(default: KOV_VERBOSE=1; otherwise only the program's own).")};
    QCommandLineOption hwdec{
        QStringLiteral("hwdec"),
        QStringLiteral("Decoding through VA-API when a device opens (auto: a render node; vaapi: "
                       "also libva's default display), else software; no: software only "
                       "(default: KOV_HWDEC, else auto). Any failure of the device goes on in "
                       "software."),
        QStringLiteral("auto|vaapi|no")};
    // For scripts and benchmarks: play one record at start, at a speed, and end after a while.
    QCommandLineOption play{
        QStringLiteral("play"),
        QStringLiteral("Load and play FILE at start, as a double click on its row does (its folder "
                       "is listed when no FOLDER is given)."),
        QStringLiteral("FILE")};
    QCommandLineOption play_all{
        QStringLiteral("play-all"),
        QStringLiteral("Check every record of the folder and play them in a row at start, as ADD "
                       "does with checked rows (at --speed).")};
    QCommandLineOption speed{
        QStringLiteral("speed"),
        QStringLiteral("Speed of what plays at start (record files, --play, --play-all): fourfold "
                       "to quarter (default 1)."),
        QStringLiteral("4|2|1|-2|-4")};
    QCommandLineOption quit_after{
        QStringLiteral("quit-after"),
        QStringLiteral("End the program SECONDS after start-up (after --play has started)."),
        QStringLiteral("SECONDS")};
    QCommandLineOption play_log{
        QStringLiteral("play-log"),
        QStringLiteral("Write a JSON line to FILE for each record that starts playing, each wait of "
                       "half a second or more between pictures, and when pictures stop."),
        QStringLiteral("FILE")};

    Options() {
        parser.setApplicationDescription(
            QStringLiteral("Plays and manages the recordings of KOV-series car video recorders."));
        parser.addOption(help);
        parser.addOption(version);
        parser.addPositionalArgument(
            QStringLiteral("FOLDER | RECORD..."),
            QStringLiteral("A record folder to list, or record files to play (several: as one play "
                           "list in the list's order, as a drop of them does; their folder is listed). Without either: the recorder's card when one is in, "
                           "else the folder used last, else the Videos folder or home; a program run "
                           "from its build tree or from a card lists its own folder."));
        for (const QCommandLineOption* o :
             {&map_url, &map_tiles, &card, &verbose, &hwdec, &play, &play_all, &speed, &quit_after, &play_log})
            parser.addOption(*o);
    }
};

StartParse fail(int code, const QString& text) {
    StartParse r;
    r.exit_code = code;
    r.err = QStringLiteral("kov-manager: ") + text + QLatin1Char('\n');
    return r;
}

// The environment, the keys and the files, after the options.
QString help_epilogue() {
    QString keys = QStringLiteral("\nKeys (F1 shows them in the window):\n");
    for (const KeyHelpRow& row :
         KeyHelpRows([](const LangText& t) { return QString::fromUtf8(t.english); }, false))
        keys += QStringLiteral("  %1  %2\n").arg(row.keys, -32).arg(row.text);
    return QStringLiteral(R"(
Environment:
  KOV_CARD=DIR                 The recorder's card folder, as --card.
  KOV_MAP_TILES=FILE|TEMPLATE  Map tiles, as --map-tiles.
  KOV_MAP_URL=URL              Address of the map page, as --map-url.
  KOV_HWDEC=auto|vaapi|no      Hardware decoding, as --hwdec.
  KOV_VAAPI_DEVICE=PATH        The render node VA-API decodes on.
  KOV_VERBOSE=1                As --verbose.
  KOV_LIBRARY=FILE|URI         The library of records (an SQLite file or a
                               postgresql:// address; default: library.sqlite
                               in the data folder).
  KOV_LIBRARY_BUSY_TIMEOUT=S   How long to wait for a library another program
                               is writing before saying it is busy (60 s).
  KOV_DATA_DIR=DIR             The user's data folder in place of
                               $XDG_DATA_HOME/kov-manager.
  KOV_CASCADE_DIR=DIR          OpenCV's cascade files for the privacy blur
                               (default: /usr/share/opencv4).
  KOV_EVENT_THRESHOLD_MG=N, KOV_EVENT_MIN_MS=N, KOV_EVENT_IMPACT_MG=N
                               Driving events: the G-sensor threshold, the
                               shortest event and the impact level.
  KOV_VIRTUAL_AUDIO=1          Sound goes to a virtual device that keeps time
                               without a sound card.
  KOV_VOLUMES=FILE             A JSON list of volumes in place of the system's
                               (for tests).
  KOV_HWDEC_TEST=stand-in|stand-in-fails-at=N
                               A software stand-in for the VA-API device (for
                               tests).
  XDG_CONFIG_HOME, XDG_DATA_HOME
                               Where the user's settings and data folders are
                               (default: ~/.config, ~/.local/share).
)") + keys + QStringLiteral(R"(
Files:
  kov_lang.ini                 The language file: beside the program, else
                               ~/.config/kov-manager/kov_lang.ini, else
                               /usr/share/kov-manager/kov_lang.ini.
  ~/.config/kov-manager/kov-manager.conf
                               The user's settings (the folder used last).
  ~/.local/share/kov-manager/  The data folder (KOV_DATA_DIR, else
                               $XDG_DATA_HOME/kov-manager): bookmarks/HASH.json
                               (a record's bookmarks), privacy/HASH.json (its
                               reviewed blur tracks), library.sqlite (the
                               library of records); HASH is the record's
                               SHA-256.
  /usr/share/kov-manager/      The map page (map.html, map/; map/leaflet is
                               libjs-leaflet) and the sample language file.
  .NAME.kovtmp-PID-XXXXXX      Temporary files beside what is written (stills,
                               backups, clips), moved over NAME when complete;
                               leftovers of a program that ended are removed.
)");
}

}  // namespace

QString StartHelpText() {
    Options o;
    QString text = o.parser.helpText();
    // The parser names the running program, which it only knows through an application object.
    const qsizetype eol = text.indexOf(QLatin1Char('\n'));
    text = QString::fromUtf8(kUsage) + (eol < 0 ? QString() : text.mid(eol));
    return text + help_epilogue();
}

StartParse ParseStartOptions(const QStringList& arguments) {
    Options o;
    if (!o.parser.parse(arguments)) return fail(2, o.parser.errorText());
    QCommandLineParser& p = o.parser;
    if (p.isSet(o.help)) {
        StartParse r;
        r.out = StartHelpText();
        return r;
    }
    if (p.isSet(o.version)) {
        StartParse r;
        r.out = QStringLiteral("kov-manager %1\n").arg(QString::fromUtf8(kProgramVersion));
        return r;
    }

    StartOptions s;
    const QString hwdec_text = p.isSet(o.hwdec) ? p.value(o.hwdec) : qEnvironmentVariable("KOV_HWDEC");
    if (!hwdec_text.isEmpty() || p.isSet(o.hwdec)) {
        s.hwdec = ParseHwDecodeMode(hwdec_text.toStdString());
        if (!s.hwdec)
            return fail(2, QStringLiteral("%1: auto, vaapi or no (got %2)")
                               .arg(p.isSet(o.hwdec) ? QStringLiteral("--hwdec") : QStringLiteral("KOV_HWDEC"),
                                    hwdec_text));
    }

    StartParse result;
    QStringList folders;
    const QStringList given = p.positionalArguments();
    for (const QString& arg : given) {
        const QFileInfo info(arg);
        if (info.isDir()) {
            folders << QDir::cleanPath(info.absoluteFilePath());
        } else if (info.isFile()) {
            s.records << QDir::cleanPath(info.absoluteFilePath());
        } else if (given.size() == 1) {
            // Kept all the same: the list is simply empty until another folder is chosen.
            result.err += QStringLiteral("kov-manager: %1: not a folder\n").arg(arg);
            folders << QDir::cleanPath(info.absoluteFilePath());
        } else {
            result.err += QStringLiteral("kov-manager: %1: no such record file or folder\n").arg(arg);
        }
    }
    if (folders.size() > 1)
        return fail(2, QStringLiteral("one record folder at most (got %1)\n%2")
                           .arg(folders.size()).arg(QString::fromUtf8(kUsage)));
    if (!folders.isEmpty() && !s.records.isEmpty())
        return fail(2, QStringLiteral("a record folder or record files, not both\n%1").arg(QString::fromUtf8(kUsage)));
    if (!folders.isEmpty()) s.folder = folders.front();

    if (p.isSet(o.speed)) {
        static const std::pair<const char*, int> kMarks[] = {{"-4", 0}, {"-2", 10}, {"1", 20}, {"2", 30}, {"4", 40}};
        s.speed_mark = -1;
        for (const auto& [code, mark] : kMarks)
            if (p.value(o.speed) == QLatin1String(code)) s.speed_mark = mark;
        if (s.speed_mark < 0)
            return fail(2, QStringLiteral("--speed: one of 4, 2, 1, -2, -4 (got %1)").arg(p.value(o.speed)));
    }
    if (p.isSet(o.quit_after)) {
        bool ok = false;
        s.quit_seconds = p.value(o.quit_after).toDouble(&ok);
        if (!ok || s.quit_seconds < 0 || s.quit_seconds > 86400)
            return fail(2, QStringLiteral("--quit-after: seconds from 0 to 86400 (got %1)").arg(p.value(o.quit_after)));
    }
    if (p.isSet(o.play) && p.isSet(o.play_all))
        return fail(2, QStringLiteral("--play and --play-all: one or the other"));
    if (p.isSet(o.play) && !s.records.isEmpty())
        return fail(2, QStringLiteral("--play and record files: one or the other"));
    s.play_all = p.isSet(o.play_all);
    if (p.isSet(o.play)) {
        const QFileInfo info(p.value(o.play));
        if (!info.isFile()) return fail(1, QStringLiteral("%1: not a record file").arg(p.value(o.play)));
        s.records << info.absoluteFilePath();
    }
    // Record files list their folder (the first one's) unless a folder was given.
    if (s.folder.isEmpty() && !s.records.isEmpty()) s.folder = QFileInfo(s.records.front()).absolutePath();

    if (p.isSet(o.map_url)) s.map_url = p.value(o.map_url);
    if (p.isSet(o.map_tiles)) s.map_tiles = p.value(o.map_tiles);
    if (p.isSet(o.card)) s.card = p.value(o.card);
    if (p.isSet(o.play_log)) s.play_log = p.value(o.play_log);
    result.options = std::move(s);
    return result;
}

}  // namespace kov
