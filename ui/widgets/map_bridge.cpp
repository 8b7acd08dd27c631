#include "ui/widgets/map_bridge.h"

#include <cmath>

namespace kov {

MapBridge::MapBridge(QObject* parent) : QObject(parent) {}

int MapBridge::CheckedPicture(const QJsonValue& picture) const {
    if (!picture.isDouble()) return -1;
    const double v = picture.toDouble();
    if (!std::isfinite(v) || v != std::floor(v) || v < 0 || v >= m_pictureCount) return -1;
    return static_cast<int>(v);
}

void MapBridge::seek(const QJsonValue& picture) {
    const int index = CheckedPicture(picture);
    if (index >= 0) emit seekRequested(index);
}

}  // namespace kov
