// The window's keys with what each does: one table for the keys window (F1) and the program's
// --help (and so its manual page).
#pragma once

#include <QString>

#include <functional>
#include <vector>

#include "text/text_table.h"

namespace kov {

struct KeyHelpRow {
    QString keys;  // "Space", "Left / Right", "F11, double click"
    QString text;  // what they do
};

// `text_of` gives a text in the wanted language: GetLangText for the window, the built-in English
// for --help. `native` names the keys as the desktop does; otherwise in Qt's portable names,
// which need no application object.
std::vector<KeyHelpRow> KeyHelpRows(const std::function<QString(const LangText&)>& text_of,
                                    bool native);

}  // namespace kov
