#pragma once
// A caption engraved in the skin (a dark shadow one pixel below the text), drawn by the window
// so that it can be in the user's language.
#include <QColor>
#include <QFont>
#include <QWidget>

namespace kov {

class CEngravedCaption : public QWidget {
    Q_OBJECT
public:
    CEngravedCaption(QWidget* parent, const QRect& rect, const QString& text, int pixel_size,
                     double letter_spacing, const QColor& colour, Qt::Alignment alignment);
    QString text() const { return m_text; }
    // The width the text needs in its font.
    int TextWidth() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString m_text;
    QFont m_font;
    QColor m_colour;
    Qt::Alignment m_alignment;
};

}  // namespace kov
