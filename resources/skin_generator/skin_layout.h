// Where the skinned controls of the main window stand and which pictures they draw. The
// background is painted around these rectangles, and every control picture is cut from the
// background at its own place, so buttons and slider tracks blend into the panels behind them.
#pragma once

#include <QRect>
#include <QSize>

#include <array>

namespace kov::skin {

inline constexpr int kBackgroundId = 551;
inline constexpr int kIdleId = 649;
inline constexpr QSize kWindowSize(1024, 768);
inline constexpr QSize kIdleSize(320, 240);

enum class Symbol {
    StepBack, BackPlay, Pause, Play, StepForward, First,
    Capture, Print, Backup, Setup, Open, Minimize, Add, Exit,
};

// How a button is framed: a bare symbol on the panel, a round transport key, a square key,
// or a small title-bar key.
enum class ButtonStyle { Glyph, Round, Key, TitleKey };

struct ButtonSkin {
    Symbol symbol;
    ButtonStyle style;
    QRect rect;
    int normal, hover, disabled, pressed;
};

inline constexpr std::array<ButtonSkin, 14> kButtons{{
    {Symbol::StepBack,    ButtonStyle::Glyph,    QRect(230, 720, 14, 17), 737, 738, 735, 736},
    {Symbol::BackPlay,    ButtonStyle::Round,    QRect(262, 712, 33, 33), 734, 728, 732, 733},
    {Symbol::Pause,       ButtonStyle::Glyph,    QRect(312, 720, 13, 17), 717, 718, 715, 716},
    {Symbol::Play,        ButtonStyle::Round,    QRect(344, 712, 33, 33), 713, 714, 711, 712},
    {Symbol::StepForward, ButtonStyle::Glyph,    QRect(397, 720, 14, 17), 721, 722, 719, 720},
    {Symbol::First,       ButtonStyle::Glyph,    QRect(429, 720, 13, 17), 743, 744, 741, 742},
    {Symbol::Capture,     ButtonStyle::Key,      QRect(474, 712, 36, 33), 690, 691, 688, 689},
    {Symbol::Print,       ButtonStyle::Key,      QRect(525, 712, 36, 33), 694, 695, 692, 693},
    {Symbol::Backup,      ButtonStyle::Key,      QRect(577, 712, 36, 33), 682, 683, 680, 681},
    {Symbol::Setup,       ButtonStyle::Key,      QRect(620, 710, 50, 37), 686, 687, 684, 685},
    {Symbol::Open,        ButtonStyle::Glyph,    QRect(795, 60, 18, 12),  747, 748, 745, 746},
    {Symbol::Minimize,    ButtonStyle::TitleKey, QRect(951, 20, 19, 23),  755, 756, 753, 754},
    {Symbol::Add,         ButtonStyle::Glyph,    QRect(970, 58, 18, 16),  771, 772, 769, 770},
    {Symbol::Exit,        ButtonStyle::TitleKey, QRect(981, 20, 19, 23),  702, 704, 698, 700},
}};

struct SliderSkin {
    QRect rect;  // the channel pictures have this size
    int channel, active_channel, thumb, active_thumb;
    int minimum, maximum;  // value range, used to place the marks
};

// Thumbs are as high as the channel: the slider draws them at the top of its track.
inline constexpr QSize kThumbSize(13, 10);

inline constexpr SliderSkin kPositionSlider{QRect(49, 684, 620, 10), 723, 724, 725, 726, 0, 620};
inline constexpr SliderSkin kSpeedSlider{QRect(49, 716, 157, 10), 760, 761, 763, 762, 0, 40};
inline constexpr SliderSkin kVolumeSlider{QRect(49, 737, 157, 10), 765, 766, 767, 768, -3750, 0};
inline constexpr std::array<SliderSkin, 3> kSliders{kPositionSlider, kSpeedSlider, kVolumeSlider};

// Centre pixel of the thumb for `value`, relative to the slider (no margins).
inline int SliderPixel(const SliderSkin& s, int value) {
    const int track = s.rect.width() - kThumbSize.width();
    return static_cast<int>(static_cast<double>(value - s.minimum) / (s.maximum - s.minimum) * track) +
           kThumbSize.width() / 2;
}

// Other places the background frames.
inline constexpr QRect kVideoRect(25, 60, 640, 480);
inline constexpr QRect kChartRect(49, 550, 620, 112);
inline constexpr QRect kListRect(675, 99, 328, 144);
inline constexpr QRect kPreviewRect(679, 252, 320, 240);
inline constexpr QRect kMapRect(679, 252, 320, 494);

// Flat colours some labels paint behind their text; the panels under them use the same.
inline constexpr int kStatusGrey = 25;   // G values, speeds, status number; also the chart
inline constexpr int kDeckGrey = 43;     // elapsed time, latitude, longitude
inline constexpr int kListGrey = 63;     // record file list

}  // namespace kov::skin
