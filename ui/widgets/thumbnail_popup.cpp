/*
 * Shows a scaled picture above a line of time text in a small popup that ShowAt sizes, places and
 * raises in one call. ShowAt stores the picture and text, and paintEvent lays them out again from
 * those stored values.
 */
#include "ui/widgets/thumbnail_popup.h"

#include <QPainter>

#include <algorithm>

namespace kov {
namespace {

constexpr int kBorder = 2;
constexpr int kTimeHeight = 14;
constexpr int kNoPictureHeight = 0;

}  // namespace

CThumbnailPopup::CThumbnailPopup(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void CThumbnailPopup::ShowAt(const QPoint& bottom_centre, const QImage& picture,
                             const QString& time) {
    m_picture = picture.isNull() ? QImage()
                                 : picture.scaledToWidth(kWidth, Qt::SmoothTransformation);
    m_time = time;
    const int picture_height = m_picture.isNull() ? kNoPictureHeight : m_picture.height();
    const int w = kWidth + 2 * kBorder;
    // A picture scaled to 128x72 gives 72 + 14 + 4 = 90 pixels; without a picture the height is
    // 18.
    const int h = picture_height + kTimeHeight + 2 * kBorder;
    int x = bottom_centre.x() - w / 2;
    int y = bottom_centre.y() - h;
    if (parentWidget()) {
        // The inner max keeps the upper bound from going below 0 in a parent narrower than the
        // popup, which std::clamp does not allow.
        x = std::clamp(x, 0, std::max(0, parentWidget()->width() - w));
        y = std::max(0, y);
    }
    setGeometry(x, y, w, h);
    raise();
    show();
    update();
}

void CThumbnailPopup::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(25, 25, 25));
    p.setPen(QColor(110, 110, 110));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    int y = kBorder;
    if (!m_picture.isNull()) {
        p.drawImage(QPoint(kBorder, y), m_picture);
        y += m_picture.height();
    }
    QFont f = font();
    f.setPixelSize(11);
    p.setFont(f);
    p.setPen(QColor(230, 230, 230));
    p.drawText(QRect(kBorder, y, kWidth, kTimeHeight), Qt::AlignCenter, m_time);
}

}  // namespace kov
