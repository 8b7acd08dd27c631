#pragma once
// The speed as the window shows it everywhere (status panel, overlay, stills, print page): the
// GPS sentence's own value in knots, in km/h and mph to one decimal.
#include <QString>

namespace kov {

inline constexpr double kKmhPerKnot = 1.852;
inline constexpr double kMphPerKnot = 1.852 / 1.609344;

// The speed reports carry the knots in millionths: the whole figure, not whole knots.
inline constexpr int kSpeedReportScale = 1000000;

// 0 for a negative or impossible value.
double SpeedKnots(double knots);
// "%1.1f" of the speed in km/h and in mph.
QString SpeedKmhText(double knots);
QString SpeedMphText(double knots);

}  // namespace kov
