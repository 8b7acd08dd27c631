// Dialog templates are laid out in dialog units: a quarter of the dialog font's average character
// width across, an eighth of its height down. For "MS Shell Dlg" 8 at 96 dpi the base units are
// 6 x 13 pixels, so every dialog of the program shares these numbers.
#pragma once

#include <QRect>
#include <QSize>

namespace kov {

inline constexpr int kDialogBaseUnitX = 6;
inline constexpr int kDialogBaseUnitY = 13;

// Rounds half away from zero, as the integer scaling of dialog templates does.
inline constexpr int MulDivRound(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : -((-product + half) / denominator));
}

inline constexpr int DluToPixelsX(int dlu) { return MulDivRound(dlu, kDialogBaseUnitX, 4); }
inline constexpr int DluToPixelsY(int dlu) { return MulDivRound(dlu, kDialogBaseUnitY, 8); }

// A control's rectangle from its template position and size in dialog units.
inline QRect MapDialogRect(int x, int y, int width, int height) {
    return QRect(DluToPixelsX(x), DluToPixelsY(y), DluToPixelsX(width), DluToPixelsY(height));
}

inline QSize MapDialogSize(int width, int height) {
    return QSize(DluToPixelsX(width), DluToPixelsY(height));
}

}  // namespace kov
