// Looking at the skin: the composed window and a contact sheet, from the written JPG files.
#pragma once

#include "resources/skin_generator/skin_paint.h"

#include <QString>

namespace kov::skin {

// `start`: the controls as the window starts (playback keys and position slider disabled).
bool WriteComposed(const QString& dir, const QString& png, ButtonState state, bool start);
bool WriteSheet(const QString& dir, const QString& png);

}  // namespace kov::skin
