#include "ui/widgets/video_overlay.h"

#include <QFontMetrics>

#include <cmath>
#include <cstdint>

#include "platform/qt/locale_format.h"
#include "ui/controls/gdi_font.h"
#include "ui/widgets/speed_figures.h"

namespace kov {

namespace {

// Nine black passes shifted by -1 to 1 pixel form the outline and the white pass must come last.
// The y given is the top of the text, while drawText wants the baseline, hence the ascent.
void DrawOutlinedText(QPainter& p, int x, int y, const QString& text) {
    const int baseline = y + QFontMetrics(p.font()).ascent();
    p.setPen(Qt::black);
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) p.drawText(x + dx, baseline + dy, text);
    p.setPen(Qt::white);
    p.drawText(x, baseline, text);
}

}  // namespace

void OverlayTextCache::Draw(QPainter& p, const QFont& font, int x, int y, const QString& text) {
    // Images are keyed by text alone, so those of another font must go.
    if (font != font_) {
        images_.clear();
        bytes_ = 0;
        font_ = font;
    }
    auto it = images_.find(text);
    if (it == images_.end()) {
        const QFontMetrics fm(font);
        QImage image(fm.horizontalAdvance(text) + 3 * kMargin, fm.height() + 2 * kMargin,
                     QImage::Format_ARGB32_Premultiplied);
        // The whole cache is emptied before the insert, so the new image is kept even when it
        // alone exceeds the limit.
        if (bytes_ + image.sizeInBytes() > kMaxBytes) {
            images_.clear();
            bytes_ = 0;
        }
        bytes_ += image.sizeInBytes();
        image.fill(Qt::transparent);
        QPainter ip(&image);
        ip.setFont(font);
        DrawOutlinedText(ip, kMargin, kMargin, text);
        // Ended before the insert, because copying an image that is still being painted on makes a
        // deep copy.
        ip.end();
        it = images_.insert(text, image);
    }
    p.drawImage(x - kMargin, y - kMargin, *it);
}

QFont OverlayFont() { return MakeFont(LogFont{QStringLiteral("MS Sans Serif"), 14, FW_BOLD}); }

void FormatOverlayTexts(const FrameInfo& frame, QString* date_text, QString* time_text) {
    const LocalePictures pictures = system_locale_pictures();
    CalendarTime t = frame.date_time;
    int64_t minutes = frame.time_offset;
    // The extra hour is a flag: an offset of -30 with any nonzero flag moves the time by +30
    // minutes.
    if (frame.extra_hour != 0) minutes += 60;
    if (minutes != 0) t = AddMinutesToCalendarTime(t, minutes);
    *date_text = format_date(date_with_day_picture(pictures.short_date), t, pictures);
    *time_text = format_time(widen_time_picture(pictures.time), t, pictures);
}

void DrawOverlayTexts(QPainter& p, const QFont& font, const FrameInfo& frame,
                      const QString& date_text, const QString& time_text, double* g_values,
                      OverlayTextCache* cache) {
    p.save();
    p.setFont(font);
    auto DrawOutlined = [&](QPainter& painter, int x, int y, const QString& text) {
        if (cache)
            cache->Draw(painter, font, x, y, text);
        else
            DrawOutlinedText(painter, x, y, text);
    };
    DrawOutlined(p, 5, 6, date_text);
    DrawOutlined(p, 5, 22, time_text);
    DrawOutlined(p, 320, 6, QStringLiteral("1/1000G "));
    const int raw[3] = {frame.gsensor_x, frame.gsensor_y, frame.gsensor_z};
    const int label_x[3] = {382, 450, 520};
    const int value_x[3] = {400, 470, 540};
    const char* names[3] = {"X=", "Y=", "Z="};
    for (int i = 0; i < 3; ++i) {
        const double g = OverlayGValue(raw[i]);
        if (g_values) g_values[i] = g;
        DrawOutlined(p, label_x[i], 6, QString::fromLatin1(names[i]));
        DrawOutlined(p, value_x[i] + GValueAlignOffset(g), 6, OverlayGValueText(raw[i]));
    }
    const QString speed = OverlaySpeedText(frame.speed);
    if (!speed.isEmpty()) DrawOutlined(p, 477, 22, speed);
    p.restore();
}

int GValueAlignOffset(double v) {
    if (v < 0) {
        const double a = std::fabs(v);
        if (a >= 1000) return 0;
        if (a >= 100) return 7;
        if (a >= 10) return 14;
        return 21;
    }
    if (v >= 1000) return 4;
    if (v >= 100) return 11;
    if (v >= 10) return 18;
    return 25;
}

double OverlayGValue(int raw) { return static_cast<int8_t>(static_cast<uint8_t>(raw)) * 16.0; }

QString OverlayGValueText(int raw) { return QString::asprintf("%1.1f ", OverlayGValue(raw)); }

QString OverlaySpeedText(double knots) {
    if (!(knots > 1.0)) return QString();
    return SpeedKmhText(knots) + QStringLiteral("km/h ") + SpeedMphText(knots) +
           QStringLiteral("m/h");
}

}  // namespace kov
