// Where the program's own files are. Beside the program (a build tree, or a copy of the program
// on a card or in a backup) comes first; an installed program finds them in its share folder
// (<prefix>/share/kov-manager, found from the program's own place, so a moved prefix works).
#pragma once

#include <QString>
#include <QStringList>

namespace kov {

// The folder of the program file.
QString ProgramDir();
// <prefix>/share/kov-manager for a program in <prefix>/bin.
QString ProgramDataDir();
// $XDG_CONFIG_HOME/kov-manager (normally ~/.config/kov-manager).
QString UserConfigDir();

// The first of dirs holding `relative` (a file or folder), or an empty string.
QString FindIn(const QStringList& dirs, const QString& relative);

// `relative` beside the program, else in the share folder. When it is in neither, the path
// beside the program (which does not exist).
QString ProgramFile(const QString& relative);

}  // namespace kov
