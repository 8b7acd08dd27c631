/*
 * Shows plain text in its own colours and in a font built from a LogFont. The font setters change
 * one field of m_lf and go through ReconstructFont, while the colours are read directly in
 * paintEvent. Each setter returns the label, so calls can be chained.
 */
#include "ui/controls/label.h"

#include <QApplication>
#include <QPainter>

#include "ui/controls/dlg_item.h"

namespace kov {

CLabel::CLabel(QWidget* parent, int id) : QLabel(parent) {
    // Id 0 means no id, which is also what GetDlgCtrlID returns for a widget without one.
    if (id != 0) SetDlgCtrlID(this, id);
    // Texts may come from the language file: never markup, never links.
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setOpenExternalLinks(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(true);
    // The palette is read once, so a later palette change does not alter these colours.
    const QPalette pal = QApplication::palette();
    m_crText = pal.color(QPalette::Active, QPalette::WindowText);
    m_crBk = pal.color(QPalette::Active, QPalette::Button);
    m_lf = DefaultGuiLogFont();
    ReconstructFont();
}

CLabel::~CLabel() = default;

CLabel& CLabel::SetTextColor(const QColor& color) {
    m_crText = color;
    repaint();
    return *this;
}

CLabel& CLabel::SetBkColor(const QColor& color) {
    m_crBk = color;
    return *this;
}

CLabel& CLabel::SetTransparent(bool transparent) {
    m_bTransparent = transparent;
    repaint();
    return *this;
}

CLabel& CLabel::SetFontName(const QString& face) {
    m_lf.face = face;
    ReconstructFont();
    return *this;
}

CLabel& CLabel::SetFontSize(int height) {
    // SetFontSize(12) stores -12, which MakeFont turns into 12 pixels; a stored +12 would count as
    // a cell height and give 10.
    m_lf.height = -height;
    ReconstructFont();
    return *this;
}

CLabel& CLabel::SetFontBold(bool bold) {
    m_lf.weight = bold ? FW_BOLD : FW_NORMAL;
    ReconstructFont();
    return *this;
}

CLabel& CLabel::SetText(const QString& text) {
    setText(text);
    repaint();
    return *this;
}

void CLabel::ReconstructFont() {
    setFont(MakeFont(m_lf));
    repaint();
}

void CLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!m_bTransparent) p.fillRect(rect(), m_crBk);
    p.setFont(font());
    p.setPen(m_crText);
    p.setBackgroundMode(Qt::TransparentMode);
    // Plain text, left and top aligned, broken at word boundaries like a static control.
    p.drawText(contentsRect(), static_cast<int>(alignment()) | Qt::TextWordWrap, text());
}

}  // namespace kov
