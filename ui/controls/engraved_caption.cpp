/*
 * Draws a caption as two passes of the same text, a translucent black one and then the coloured
 * one over it. The constructor fixes font, place and colours and shows the widget at once.
 */
#include "ui/controls/engraved_caption.h"

#include <QFontMetrics>
#include <QPainter>

namespace kov {

CEngravedCaption::CEngravedCaption(QWidget* parent, const QRect& rect, const QString& text,
                                   int pixel_size, double letter_spacing, const QColor& colour,
                                   Qt::Alignment alignment)
    : QWidget(parent), m_text(text), m_colour(colour), m_alignment(alignment) {
    // The skin's caption face.
    m_font = QFont(QStringLiteral("DejaVu Sans"));
    m_font.setPixelSize(pixel_size);
    m_font.setBold(true);
    m_font.setLetterSpacing(QFont::AbsoluteSpacing, letter_spacing);
    m_font.setStyleStrategy(QFont::PreferAntialias);
    // Clicks go through to the widget beneath, and with no background of its own the picture there
    // stays visible around the letters.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(rect);
    show();
}

int CEngravedCaption::TextWidth() const { return QFontMetrics(m_font).horizontalAdvance(m_text); }

void CEngravedCaption::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(m_font);
    // The shadow must come first, or it would darken the caption.
    p.setPen(QColor(0, 0, 0, 150));
    p.drawText(rect().translated(0, 1), int(m_alignment), m_text);
    p.setPen(m_colour);
    p.drawText(rect(), int(m_alignment), m_text);
}

}  // namespace kov
