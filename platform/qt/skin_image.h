// Skin pictures of the main window, stored as JPG resources by number (":/skin/<id>.jpg").
#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

namespace kov {

// Resource path of skin picture `id`.
QString SkinImagePath(int id);

// Decodes skin picture `id` with Qt's JPEG reader; a null image when there is no such picture.
QImage LoadSkinImage(int id);

// The same picture as a pixmap (needs a QGuiApplication); a null pixmap when absent.
QPixmap LoadSkinPixmap(int id);

}  // namespace kov
