#include "features/export/overlay_burner.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "ui/widgets/video_overlay.h"

namespace kov {

namespace {

// BT.601 video range, as the window's colour conversion reads the pictures; premultiplied
// colour (r, g, b already times alpha); each gives the component times alpha.
inline int luma_premultiplied(int a, int r, int g, int b) {
    return 16 * a + (66 * r + 129 * g + 25 * b) * 255 / 256;
}
inline int cb_premultiplied(int a, int r, int g, int b) {
    return 128 * a + (-38 * r - 74 * g + 112 * b) * 255 / 256;
}
inline int cr_premultiplied(int a, int r, int g, int b) {
    return 128 * a + (112 * r - 94 * g - 18 * b) * 255 / 256;
}
inline uint8_t clamp_byte(int v) { return uint8_t(std::clamp(v, 0, 255)); }

}  // namespace

namespace {
constexpr int kLayoutWidth = 640;  // the overlay's texts are placed for this width
}  // namespace

COverlayBurner::COverlayBurner(bool fit_width) : m_font(OverlayFont()), m_fit_width(fit_width) {
    // The second text row starts at 22; one line and the outline below it.
    const int h = 22 + QFontMetrics(m_font).height() + 2;
    m_strip_height = (h + 1) & ~1;
}

void COverlayBurner::Burn(uint8_t* const planes[3], const int strides[3], int width, int height,
                          const FrameInfo& frame) {
    if (width <= 0 || height <= 0) return;
    const double scale = m_fit_width ? double(width) / kLayoutWidth : 1.0;
    const int sh = std::min((int(std::ceil(m_strip_height * scale)) + 1) & ~1, height & ~1);
    if (sh <= 0) return;
    if (m_strip.width() != width || m_strip.height() != sh)
        m_strip = QImage(width, sh, QImage::Format_ARGB32_Premultiplied);
    m_strip.fill(Qt::transparent);

    // The texts change once a second: formatting them is the costly part.
    if (!m_have_texts || !(frame.date_time == m_text_time) || frame.time_offset != m_text_offset ||
        frame.extra_hour != m_text_extra_hour) {
        FormatOverlayTexts(frame, &m_date_text, &m_time_text);
        m_text_time = frame.date_time;
        m_text_offset = frame.time_offset;
        m_text_extra_hour = frame.extra_hour;
        m_have_texts = true;
    }
    {
        QPainter p(&m_strip);
        p.scale(scale, scale);
        DrawOverlayTexts(p, m_font, frame, m_date_text, m_time_text, nullptr);
    }

    uint8_t* Y = planes[0];
    uint8_t* U = planes[1];
    uint8_t* V = planes[2];
    for (int y = 0; y < sh; y += 2) {
        const QRgb* row0 = reinterpret_cast<const QRgb*>(m_strip.constScanLine(y));
        const QRgb* row1 = reinterpret_cast<const QRgb*>(m_strip.constScanLine(y + 1));
        uint8_t* y0 = Y + size_t(y) * strides[0];
        uint8_t* y1 = y0 + strides[0];
        uint8_t* u = U + size_t(y / 2) * strides[1];
        uint8_t* v = V + size_t(y / 2) * strides[2];
        for (int x = 0; x + 1 < width; x += 2) {
            const QRgb px[4] = {row0[x], row0[x + 1], row1[x], row1[x + 1]};
            if (!(px[0] | px[1] | px[2] | px[3])) continue;  // nothing drawn here
            uint8_t* ys[4] = {y0 + x, y0 + x + 1, y1 + x, y1 + x + 1};
            int sum_a = 0, sum_cb = 0, sum_cr = 0;
            for (int k = 0; k < 4; ++k) {
                const int a = qAlpha(px[k]), r = qRed(px[k]), g = qGreen(px[k]), b = qBlue(px[k]);
                if (a == 0) continue;
                *ys[k] = clamp_byte((*ys[k] * (255 - a) + luma_premultiplied(a, r, g, b)) / 255);
                sum_a += a;
                sum_cb += cb_premultiplied(a, r, g, b);
                sum_cr += cr_premultiplied(a, r, g, b);
            }
            // Chroma covers the four pixels: their mean coverage and colour.
            const int ma = sum_a / 4;
            u[x / 2] = clamp_byte((u[x / 2] * (255 - ma) + sum_cb / 4) / 255);
            v[x / 2] = clamp_byte((v[x / 2] * (255 - ma) + sum_cr / 4) / 255);
        }
    }
}

}  // namespace kov
