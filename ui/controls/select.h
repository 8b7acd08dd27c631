// Scoped drawing state: each helper sets one attribute of a painter and puts the previous value
// back when it goes out of scope.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>

namespace kov {

// Saves the whole painter state and restores it on destruction.
class CSelect {
public:
    explicit CSelect(QPainter& p) : m_p(p) { m_p.save(); }
    ~CSelect() { m_p.restore(); }
    CSelect(const CSelect&) = delete;
    CSelect& operator=(const CSelect&) = delete;

protected:
    QPainter& m_p;
};

class CSelFont : public CSelect {
public:
    CSelFont(QPainter& p, const QFont& font) : CSelect(p) { m_p.setFont(font); }
};

class CSelBkMode : public CSelect {
public:
    CSelBkMode(QPainter& p, Qt::BGMode mode) : CSelect(p) { m_p.setBackgroundMode(mode); }
};

// Text is drawn with the pen, so the text colour is the pen's colour.
class CSelTextColor : public CSelect {
public:
    CSelTextColor(QPainter& p, const QColor& color) : CSelect(p) { m_p.setPen(color); }
};

}  // namespace kov
