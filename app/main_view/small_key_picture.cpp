#include "app/main_view/small_key_picture.h"

#include <algorithm>

#include "trip/picture_planes.h"
#include "trip/record_pictures.h"

namespace kov {

int64_t KeyPictureAtOrBefore(const RecordPictures& pictures, int64_t index) {
    const TripRecord& trip = pictures.trip();
    int64_t key = std::clamp<int64_t>(index, 0, std::max<int64_t>(0, pictures.count() - 1));
    while (key > 0 && !trip.pictures[size_t(key)].key) --key;
    return key;
}

QImage SmallKeyPicture(RecordPictures& pictures, int64_t key, int width) {
    PicturePlanes planes;
    if (key < 0 || key >= pictures.count() || !pictures.key_picture(key, &planes) || planes.width <= 0) return {};
    const int h = std::max(1, static_cast<int>(int64_t(width) * planes.height / planes.width));
    QImage small(width, h, QImage::Format_RGB32);
    if (!scale_to_rgb32(planes, width, h, small.bits(), static_cast<int>(small.bytesPerLine()))) return {};
    return small;
}

}  // namespace kov
