/*
 * Turns the map page's untyped script calls into signals that carry checked numbers; a call that
 * fails its check is dropped without an answer to the page.
 */
#include "ui/widgets/map_bridge.h"

#include <cmath>

namespace kov {

MapBridge::MapBridge(QObject* parent) : QObject(parent) {}

int MapBridge::CheckedPicture(const QJsonValue& picture) const {
    if (!picture.isDouble()) return -1;
    const double v = picture.toDouble();
    // The upper bound also keeps the cast below within int. While the count is 0, no number
    // passes.
    if (!std::isfinite(v) || v != std::floor(v) || v < 0 || v >= m_pictureCount) return -1;
    return static_cast<int>(v);
}

void MapBridge::seek(const QJsonValue& picture) {
    const int index = CheckedPicture(picture);
    if (index >= 0) emit seekRequested(index);
}

void MapBridge::placeMenu(const QJsonValue& latitude, const QJsonValue& longitude) {
    if (!latitude.isDouble() || !longitude.isDouble()) return;
    const double lat = latitude.toDouble(), lon = longitude.toDouble();
    if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90 || std::fabs(lon) > 180)
        return;
    emit placeMenuRequested(lat, lon);
}

}  // namespace kov
