// Font descriptions as the skin gives them (face, character height in pixels, weight) and
// their Qt fonts. "Arial" is served by a metric-compatible face, "MS Sans Serif" by a sans face.
#pragma once

#include <QFont>
#include <QString>

namespace kov {

inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;

// The part of a LOGFONT the controls use. A negative height is a character (em) height in
// pixels, a positive one a cell height; 0 takes the face's default size.
struct LogFont {
    QString face;
    int height = 0;
    int weight = FW_NORMAL;
};

// The system's default GUI font: "MS Sans Serif", character height 11 pixels, normal weight.
LogFont DefaultGuiLogFont();

// The Qt font for a description.
QFont MakeFont(const LogFont& lf);

}  // namespace kov
