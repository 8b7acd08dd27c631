/*
 * Turns knots into display text: 10 knots reads 18.5 in km/h and 11.5 in mph.
 */
#include "ui/widgets/speed_figures.h"

#include <cmath>

namespace kov {

// NaN and infinities fail isfinite and become 0 too.
double SpeedKnots(double knots) { return std::isfinite(knots) && knots > 0 ? knots : 0.0; }

QString SpeedKmhText(double knots) {
    return QString::asprintf("%1.1f", SpeedKnots(knots) * kKmhPerKnot);
}

QString SpeedMphText(double knots) {
    return QString::asprintf("%1.1f", SpeedKnots(knots) * kMphPerKnot);
}

}  // namespace kov
