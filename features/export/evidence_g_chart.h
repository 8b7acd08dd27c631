#pragma once
// The G-sensor chart of an evidence report's item page: the three axes around a picture, from
// -2 g to +2 g, the event's span shaded and the picture marked.
#include <QPainter>
#include <QRectF>

#include "features/export/evidence_report.h"

namespace kov {

void DrawGChart(QPainter& p, const QRectF& r, const TripRecord& trip, const EvidenceItem& item);

}  // namespace kov
