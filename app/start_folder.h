// The folder the record list shows when the program is started without one.
#pragma once

#include <QString>

namespace kov {

struct StartFolderInputs {
    QString program_dir;       // the program's own folder
    bool program_dir_is_own = false;  // a build tree or a card: its files or records are beside it
    QString card;              // the recorder's card, empty when none is in
    QString last_folder;       // the folder used last (the user's settings), empty when none
    QString videos;            // the user's Videos folder, empty when there is none
    QString home;
};

// The program's own folder when it runs from a build tree or a card; else the card when one is
// in; else the folder used last while it still exists; else Videos; else home. Never the
// folder of an installed program.
QString ChooseStartFolder(const StartFolderInputs& in);

// The inputs as this system gives them (the card through device_drive, the settings file).
StartFolderInputs CurrentStartFolderInputs();

// The folder used last, kept in ~/.config/kov-manager/kov-manager.conf.
QString LastRecordFolder();
void RememberRecordFolder(const QString& folder);

}  // namespace kov
