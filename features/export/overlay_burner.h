#pragma once
// Burns the video window's overlay into decoded 4:2:0 pictures for the clip export: the texts
// are drawn on a transparent strip as wide as the picture and blended into the planes, so
// that only the pixels under the texts change.
#include <QFont>
#include <QImage>
#include <QString>

#include <cstdint>

#include "engine/engine_types.h"

namespace kov {

class COverlayBurner {
public:
    // Drawn as the video window draws it over a 640-pixel-wide picture; `fit_width` scales it
    // to the picture's width instead (stills for print, where a 1280-pixel picture would
    // otherwise carry half-size texts).
    explicit COverlayBurner(bool fit_width = false);

    // Draws on the picture in place (any thread, one picture at a time per burner).
    void Burn(uint8_t* const planes[3], const int strides[3], int width, int height,
              const FrameInfo& frame);

    // The strip of the last picture, as drawn before blending (tests).
    const QImage& Strip() const { return m_strip; }

private:
    QFont m_font;
    int m_strip_height = 0;  // at 640 pixels wide
    bool m_fit_width = false;
    QImage m_strip;
    CalendarTime m_text_time{};
    int m_text_offset = 0, m_text_extra_hour = 0;
    bool m_have_texts = false;
    QString m_date_text, m_time_text;
};

}  // namespace kov
