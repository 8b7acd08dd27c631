// kov-manager's command line, read without any application object (so --help and --version work
// without a display): what to list and play at start, or the exit status and text to end with.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "engine/hw_decoder.h"

namespace kov {

struct StartOptions {
    // The record folder to list (absolute, cleaned); empty: none given, the start folder is
    // chosen (start_folder.h).
    QString folder;
    // Record files given as arguments (absolute; several play as a drop of them does), or the
    // one file of --play.
    QStringList records;
    bool play_all = false;            // --play-all
    int speed_mark = 20;              // --speed as a speed slider mark (0 .. 40)
    double quit_seconds = -1;         // --quit-after; negative: never
    QString play_log;                 // --play-log FILE
    QString map_url, map_tiles, card;  // --map-url, --map-tiles, --card (empty: not given)
    std::optional<HwDecodeMode> hwdec;  // --hwdec, else KOV_HWDEC; unset: neither
};

struct StartParse {
    // Set when the program goes on; else it ends at once with `exit_code`.
    std::optional<StartOptions> options;
    int exit_code = 0;
    QString out;  // for stdout (--help, --version)
    QString err;  // for stderr: the reason to end, or warnings when it goes on
};

// `arguments` as main gets them, the program's name first.
StartParse ParseStartOptions(const QStringList& arguments);

// The help text of --help (also the source of the manual page).
QString StartHelpText();

}  // namespace kov
