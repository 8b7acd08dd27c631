#include "platform/qt/skin_image.h"

#include <QImageReader>

namespace kov {

QString SkinImagePath(int id) {
    return QStringLiteral(":/skin/%1.jpg").arg(id);
}

QImage LoadSkinImage(int id) {
    // The format is fixed so that a picture with a wrong suffix or content fails rather than
    // being guessed; pixels and size come out as stored.
    QImageReader reader(SkinImagePath(id), "jpg");
    reader.setAutoTransform(false);
    QImage image = reader.read();
    return image;
}

QPixmap LoadSkinPixmap(int id) {
    const QImage image = LoadSkinImage(id);
    if (image.isNull()) return QPixmap();
    return QPixmap::fromImage(image);
}

}  // namespace kov
