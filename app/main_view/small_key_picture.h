#pragma once
// A record's key picture made small in colour: the hover thumbnails' and the EVENTS view's.
#include <QImage>

#include <cstdint>

namespace kov {

class RecordPictures;

// The key picture at or before picture `index` of the open record (0 when none is before).
int64_t KeyPictureAtOrBefore(const RecordPictures& pictures, int64_t index);
// Key picture `key` decoded alone and scaled to `width` pixels wide, its height in proportion;
// null when it cannot be decoded.
QImage SmallKeyPicture(RecordPictures& pictures, int64_t key, int width);

}  // namespace kov
