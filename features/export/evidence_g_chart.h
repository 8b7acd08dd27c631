#pragma once
// The G-sensor chart of an evidence report's item page: the three axes around a picture, from
// -2 g to +2 g, the event's span shaded and the picture marked.
#include <QPainter>
#include <QRectF>

#include <vector>

#include "features/export/evidence_report.h"

namespace kov {

// `before`: the record recorded just before `trip` (null: none), whose last seconds stand for
// the chart's time before the item when the item lies in `trip`'s first seconds.
void DrawGChart(QPainter& p, const QRectF& r, const TripRecord& trip, const EvidenceItem& item,
                const TripRecord* before = nullptr);

// Whether `before` ends where `trip` begins: its last picture at most two picture intervals
// (or a second) before `trip`'s first, by their recorder times.
bool FollowsOn(const TripRecord& before, const TripRecord& trip);

// The G samples the chart draws, `span` pictures either side of `picture`: index 0 of the
// result is picture - span. Pictures before `trip`'s first come from `before` when it follows
// on, else they are missing (false in `known`).
std::vector<GSample> ChartSamples(const TripRecord& trip, const TripRecord* before, long picture,
                                  long span, std::vector<bool>* known);

}  // namespace kov
