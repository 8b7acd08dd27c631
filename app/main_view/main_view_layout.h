// What the main window is made of: the dialog ids of its controls, where each stands on the
// 1024 x 768 skin, which pictures it draws, its font, colours and first text. The view builds
// itself from these tables; tests walk them.
#pragma once

#include <QRect>
#include <QRgb>

#include <array>

#include "text/text_table.h"

namespace kov {

// Dialog ids of the main form.
namespace idc {
// The ids are lookup keys: LoadRecord reaches its controls through Button(id) and Label(id), so
// two buttons or two labels must not share a number. The numbers say nothing about the order on
// screen.
inline constexpr int kBackStep = 818;
inline constexpr int kBackPlay = 814;
inline constexpr int kPause = 815;
inline constexpr int kPlay = 804;
inline constexpr int kPlayStep = 808;
inline constexpr int kFirst = 805;
inline constexpr int kLast = 806;
inline constexpr int kCapture = 791;
inline constexpr int kPrint = 795;
inline constexpr int kBackup = 793;
inline constexpr int kSetup = 794;
inline constexpr int kOpen = 820;
inline constexpr int kMinimize = 822;
inline constexpr int kAdd = 824;
inline constexpr int kExit = 807;

inline constexpr int kPositionSlider = 792;
inline constexpr int kSpeedSlider = 798;
inline constexpr int kVolumeSlider = 801;

inline constexpr int kFileList = 885;
inline constexpr int kCheckAll = 1130;

inline constexpr int kFileListTitle = 867;
inline constexpr int kDateTitle = 869;
inline constexpr int kTimeTitle = 870;
inline constexpr int kKindTitle = 872;
inline constexpr int kXCaption = 1135;
inline constexpr int kXValue = 850;
inline constexpr int kYCaption = 1136;
inline constexpr int kYValue = 851;
inline constexpr int kZCaption = 1137;
inline constexpr int kZValue = 852;
inline constexpr int kSpeedKmh = 809;
inline constexpr int kKmhUnit = 1138;
inline constexpr int kSpeedMph = 811;
inline constexpr int kMphUnit = 1139;
inline constexpr int kStatus = 813;
inline constexpr int kGpsIndicator = 1140;
inline constexpr int kElapsedTime = 853;
inline constexpr int kLatitude = 1131;
inline constexpr int kLongitude = 1132;
inline constexpr int kVersion = 873;

// Both windows share one id, so the id alone cannot tell them apart. The view goes by the index
// into m_pVideoWnd instead: 0 is the large picture, 1 the preview pane.
inline constexpr int kVideoWindow = 845;  // both video windows
inline constexpr int kMapPage = 844;
inline constexpr int kChart = 843;
}  // namespace idc

// The view's window timers.
inline constexpr int kFrameTimerId = 1024;   // 33 ms: position, chart cursor, elapsed time
// 1000 / 33 gives about 30 ticks a second, so work added to this timer runs some thirty times as
// often as work on the one-second timer.
inline constexpr int kFrameTimerMs = 33;
inline constexpr int kSecondTimerId = 1027;  // 1000 ms: latitude, longitude, map page
inline constexpr int kSecondTimerMs = 1000;

inline constexpr int kMainBackgroundId = 551;

// A skinned button: pictures in SetBitmaps order (normal, hover, disabled, pressed).
struct MainButton {
    int id;
    const char* caption;
    // QRect takes left, top, width and height: QRect(230, 720, 14, 17) covers x 230 to 243 and y
    // 720 to 736.
    QRect rect;
    // Rows are filled by position, and four plain ints swap without a compile error. The numbers
    // cannot be worked out from a base: BACK STEP uses 735 to 738, but BACK PLAY uses 728 beside
    // 732 to 734.
    int normal, hover, disabled, pressed;
    // The state at start only. LoadRecord later enables FIRST, SETUP and PAUSE and disables PLAY.
    bool enabled;
};

// LAST (806) is not among them: it exists, hidden and unplaced.
inline constexpr std::array<MainButton, 14> kMainButtons{{
    {idc::kBackStep, "Back Step", QRect(230, 720, 14, 17), 737, 738, 735, 736, false},
    {idc::kBackPlay, "BACK PLAY", QRect(262, 712, 33, 33), 734, 728, 732, 733, false},
    {idc::kPause, "PAUSE", QRect(312, 720, 13, 17), 717, 718, 715, 716, false},
    {idc::kPlay, "PLAY", QRect(344, 712, 33, 33), 713, 714, 711, 712, false},
    {idc::kPlayStep, "PLAY STEP", QRect(397, 720, 14, 17), 721, 722, 719, 720, false},
    {idc::kFirst, "FIRST", QRect(429, 720, 13, 17), 743, 744, 741, 742, false},
    {idc::kCapture, "CAPTURE", QRect(474, 712, 36, 33), 690, 691, 688, 689, true},
    {idc::kPrint, "PRINT", QRect(525, 712, 36, 33), 694, 695, 692, 693, true},
    {idc::kBackup, "BACKUP", QRect(577, 712, 36, 33), 682, 683, 680, 681, true},
    {idc::kSetup, "SETUP", QRect(620, 710, 50, 37), 686, 687, 684, 685, true},
    {idc::kOpen, "OPEN", QRect(795, 60, 18, 12), 747, 748, 745, 746, true},
    {idc::kMinimize, "MINIMIZE", QRect(951, 20, 19, 23), 755, 756, 753, 754, true},
    {idc::kAdd, "ADD", QRect(970, 58, 18, 16), 771, 772, 769, 770, true},
    {idc::kExit, "EXIT", QRect(981, 20, 19, 23), 702, 704, 698, 700, true},
}};

struct MainSlider {
    int id;
    QRect rect;
    int channel, active_channel, thumb, active_thumb;
};

// No value range is kept here. The position slider gets its range from LoadRecord, 0 to the
// record's picture count, so it changes with each record that loads.
inline constexpr std::array<MainSlider, 3> kMainSliders{{
    {idc::kPositionSlider, QRect(49, 684, 620, 10), 723, 724, 725, 726},
    {idc::kSpeedSlider, QRect(49, 716, 157, 10), 760, 761, 763, 762},
    {idc::kVolumeSlider, QRect(49, 737, 157, 10), 765, 766, 767, 768},
}};

// Speed slider: five marks (quarter .. fourfold), normal speed in the middle.
inline constexpr int kSpeedMin = 0;
// Five marks spread evenly over 0 to 40 lie 10 apart, at 0, 10, 20, 30 and 40, which puts normal
// speed on the third.
inline constexpr int kSpeedMax = 40;
inline constexpr int kSpeedNormal = 20;
// Volume slider: hundredths of a decibel.
inline constexpr int kVolumeMin = -3750;
inline constexpr int kVolumeMax = 0;
// Half of -3750, so the slider starts in the middle: -18.75 dB on a scale from -37.5 dB up to 0
// dB.
inline constexpr int kVolumeStart = -1875;

// A label. face null: the label's own default font. A text key null: `text` as it stands.
struct MainLabel {
    int id;
    QRect rect;
    const char* face;
    // Goes with face: the rows with a null face leave it 0, since they choose no font of their
    // own.
    int height;
    bool bold;
    // The colour at start. LoadRecord turns the GPS indicator from white to red when the record
    // has GPS.
    QRgb text_colour;
    bool transparent;
    // Matters only for an opaque label; the transparent rows leave it 0.
    QRgb back_colour;
    // Each row sets exactly one of lang and text. An empty text is not null: it gives a label that
    // starts blank. The pointer refers to a shared text entry that the row does not own.
    const LangText* lang;
    const char* text;
};

// qRgb sets alpha to 255, so these colours are opaque, while the plain 0 used as a back colour has
// alpha 0.
inline constexpr QRgb kWhite = qRgb(255, 255, 255);
// Background of the opaque labels in the readout row at y 669; kDeckGrey does the same for elapsed
// time, latitude and longitude.
inline constexpr QRgb kPanelGrey = qRgb(25, 25, 25);
inline constexpr QRgb kDeckGrey = qRgb(43, 43, 43);
inline constexpr QRgb kRed = qRgb(255, 27, 38);
inline constexpr QRgb kGreen = qRgb(0, 126, 0);
inline constexpr QRgb kStatusGreen = qRgb(55, 155, 55);
inline constexpr QRgb kLightGrey = qRgb(225, 225, 225);

// The size must follow the rows: one row too many fails to compile, but one too few leaves a
// zeroed entry with id 0. Some neighbours overlap. The X caption spans x 80 to 129 while its value
// starts at 98, so whichever opaque label is painted last covers part of the other.
inline constexpr std::array<MainLabel, 20> kMainLabels{{
    {idc::kFileListTitle, QRect(676, 56, 100, 20), "Arial", 12, true, kWhite, true, 0, &lang::FILE_LIST, nullptr},
    {idc::kDateTitle, QRect(675, 76, 107, 20), "Arial", 12, true, kWhite, true, 0, &lang::DATE, nullptr},
    {idc::kTimeTitle, QRect(787, 76, 95, 20), "Arial", 12, true, kWhite, true, 0, &lang::TIME, nullptr},
    {idc::kKindTitle, QRect(885, 76, 105, 20), "Arial", 12, true, kWhite, true, 0, &lang::DESCRIPTION, nullptr},
    {idc::kXCaption, QRect(80, 669, 50, 12), "Arial", 12, false, kWhite, false, kPanelGrey, nullptr, "X : "},
    {idc::kXValue, QRect(98, 669, 50, 12), nullptr, 0, false, kWhite, false, kPanelGrey, nullptr, ""},
    {idc::kYCaption, QRect(180, 669, 50, 12), "Arial", 12, false, kRed, false, kPanelGrey, nullptr, "Y : "},
    {idc::kYValue, QRect(198, 669, 50, 12), nullptr, 0, false, kRed, false, kPanelGrey, nullptr, ""},
    {idc::kZCaption, QRect(280, 669, 50, 12), "Arial", 12, false, kGreen, false, kPanelGrey, nullptr, "Z : "},
    {idc::kZValue, QRect(298, 669, 50, 12), nullptr, 0, false, kGreen, false, kPanelGrey, nullptr, ""},
    {idc::kSpeedKmh, QRect(370, 669, 45, 12), "Arial", 12, true, kWhite, false, kPanelGrey, nullptr, "0.0"},
    {idc::kKmhUnit, QRect(420, 669, 45, 12), "Arial", 12, false, kRed, false, kPanelGrey, &lang::KM_H, nullptr},
    {idc::kSpeedMph, QRect(450, 669, 45, 12), "Arial", 12, true, kWhite, false, kPanelGrey, nullptr, "0.0"},
    {idc::kMphUnit, QRect(500, 669, 45, 12), "Arial", 12, false, kRed, false, kPanelGrey, &lang::M_H, nullptr},
    {idc::kStatus, QRect(580, 669, 30, 12), "Arial", 12, true, kStatusGreen, false, kPanelGrey, nullptr, "0"},
    {idc::kGpsIndicator, QRect(615, 669, 60, 20), "_sans", 10, true, kWhite, true, 0, nullptr, ""},
    {idc::kElapsedTime, QRect(24, 699, 112, 10), "Arial", 11, false, kLightGrey, false, kDeckGrey, nullptr, ""},
    {idc::kLatitude, QRect(680, 753, 120, 20), "Arial", 11, false, kLightGrey, false, kDeckGrey, nullptr, ""},
    {idc::kLongitude, QRect(800, 753, 130, 20), "Arial", 11, false, kLightGrey, false, kDeckGrey, nullptr, ""},
    {idc::kVersion, QRect(930, 753, 91, 20), "Arial", 10, true, kWhite, true, 0, &lang::VERSION, nullptr},
}};

inline constexpr QRect kFileListRect(675, 99, 328, 144);
// Lies inside the date title's rectangle, at the left end of the list's heading row.
inline constexpr QRect kCheckAllRect(681, 80, 13, 13);
inline constexpr QRect kVideoRect(25, 60, 640, 480);
// Half the video's width and height. It shares its top left corner with the map, and LoadRecord
// shows one or the other there: with GPS the preview shrinks to 0 x 0, without it the map is
// hidden.
inline constexpr QRect kPreviewRect(679, 252, 320, 240);
inline constexpr int kMapWidth = 320;
inline constexpr int kMapHeight = 494;
inline constexpr QRect kMapRect(679, 252, kMapWidth, kMapHeight);
// Same left edge and width as the position slider, so a place on the chart stands straight above
// the same place on the slider. QRect::right() returns 668 here, one less than left plus width.
inline constexpr QRect kChartRect(49, 550, 620, 112);  // left 49, top 550, right 669, bottom 662
// Equal to the chart's width, which makes one unit one pixel.
inline constexpr int kChartRangeMax = 620;

// The position count before a record is loaded (one per pixel of the position slider).
inline constexpr int kDefaultPositionCount = 620;

}  // namespace kov
