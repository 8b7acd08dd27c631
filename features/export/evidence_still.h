#pragma once
// One picture of a record as the evidence report shows it: decoded from the key frame before
// it, the video window's overlay (date, time, G values, speed) burnt in, as an RGB image.
#include <QImage>

#include <string>

#include "trip/trip_reader.h"

namespace kov {

class COverlayBurner;
class FileIO;

// Null with `error` set when the picture cannot be decoded.
QImage EvidenceStill(FileIO& file, const TripRecord& trip, size_t picture, COverlayBurner& burner,
                     std::string* error);

}  // namespace kov
