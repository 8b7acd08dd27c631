// A text label with its own text and background colours and font; transparent labels let the
// skin show through. Texts are always plain text: nothing is read as markup or links.
#pragma once

#include <QColor>
#include <QLabel>

#include "ui/controls/gdi_font.h"

namespace kov {

class CLabel : public QLabel {
    Q_OBJECT
public:
    explicit CLabel(QWidget* parent = nullptr, int id = 0);
    ~CLabel() override;

    // Each of these repaints the label at once, except SetBkColor (seen at the next paint).
    CLabel& SetTextColor(const QColor& color);
    CLabel& SetBkColor(const QColor& color);
    CLabel& SetTransparent(bool transparent);
    CLabel& SetFontName(const QString& face);
    // Character height in pixels; the description keeps it negated (-height), as a character
    // height rather than a cell height.
    CLabel& SetFontSize(int height);
    CLabel& SetFontBold(bool bold);
    CLabel& SetText(const QString& text);

    const LogFont& GetLogFont() const { return m_lf; }
    QColor TextColor() const { return m_crText; }
    QColor BkColor() const { return m_crBk; }
    bool IsTransparent() const { return m_bTransparent; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void ReconstructFont();

    QColor m_crText;
    QColor m_crBk;
    LogFont m_lf;
    bool m_bTransparent = false;
};

}  // namespace kov
