#include "features/privacy/privacy_overlay.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kov {

namespace {

constexpr int kCorner = 10;   // pixels of a box's lower right corner that resize it
constexpr int kSmallest = 6;  // a drag shorter than this is a click

QColor colour(privacy::TrackKind kind) {
    switch (kind) {
    case privacy::TrackKind::Face: return QColor(255, 210, 0);
    case privacy::TrackKind::Plate: return QColor(0, 200, 255);
    case privacy::TrackKind::Manual: return QColor(120, 255, 120);
    }
    // Reached only by a value outside the listed kinds.
    return Qt::white;
}

}  // namespace

CPrivacyOverlay::CPrivacyOverlay(QWidget* video_window) : QWidget(video_window) {
    setObjectName(QStringLiteral("privacyReview"));
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events arrive only while a button is held, which is all that dragging
    // needs.
    setMouseTracking(false);
    setGeometry(video_window->rect());
}

void CPrivacyOverlay::SetPicture(int64_t picture, int width, int height) {
    // Setting the same picture again costs no repaint.
    if (picture == m_picture && width == m_width && height == m_height) return;
    m_picture = picture;
    m_width = width;
    m_height = height;
    update();
}

// Only the pointer is kept, so the set must stay alive while it is in use here. Null is allowed:
// no track is drawn or hit. After changing the set in place, a repaint has to be requested, for
// instance by calling this again.
void CPrivacyOverlay::SetTracks(const privacy::TrackSet* tracks) {
    m_tracks = tracks;
    update();
}

void CPrivacyOverlay::SetSelected(int id) {
    m_selected = id;
    update();
}

void CPrivacyOverlay::SetStatus(const QString& text) {
    m_status = text;
    update();
}

// Each axis has its own scale. A 1920x1080 record in a 960x540 widget halves values: x 100, w 200
// becomes x 50, w 100. Before a picture size is known the result is an empty rectangle, which
// contains no point.
QRect CPrivacyOverlay::ToWidget(const privacy::Box& b) const {
    if (m_width <= 0 || m_height <= 0) return {};
    const double sx = double(width()) / m_width, sy = double(height()) / m_height;
    return QRect(int(std::lround(b.x * sx)), int(std::lround(b.y * sy)),
                 int(std::lround(b.w * sx)), int(std::lround(b.h * sy)));
}

// The inverse of ToWidget, limited to the picture because a drag may end outside the widget.
// Rounding makes the round trip inexact: when the widget is half the record's size, an x of 101
// comes back as 102.
privacy::Box CPrivacyOverlay::ToRecord(const QRect& r) const {
    if (width() <= 0 || height() <= 0) return {};
    const double sx = double(m_width) / width(), sy = double(m_height) / height();
    const privacy::Box b{int(std::lround(r.x() * sx)), int(std::lround(r.y() * sy)),
                         int(std::lround(r.width() * sx)), int(std::lround(r.height() * sy))};
    return privacy::clipped(b, m_width, m_height);
}

// Returns the id of the track whose box on the current picture holds the point, or -1. Among
// unselected tracks the first in list order wins.
int CPrivacyOverlay::TrackAt(const QPoint& p) const {
    if (!m_tracks) return -1;
    // The selected track first: boxes may overlap.
    if (const privacy::Track* t = m_tracks->find(m_selected))
        if (const privacy::TrackBox* b = t->at(m_picture); b && ToWidget(b->box).contains(p))
            return t->id;
    for (const privacy::Track& t : m_tracks->tracks)
        if (const privacy::TrackBox* b = t.at(m_picture); b && ToWidget(b->box).contains(p))
            return t.id;
    return -1;
}

void CPrivacyOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    if (m_tracks)
        for (const privacy::Track& t : m_tracks->tracks) {
            const privacy::TrackBox* b = t.at(m_picture);
            if (!b) continue;
            QRect r = ToWidget(b->box);
            if (t.id == m_selected && m_drag != Drag::None && m_drag != Drag::New) r = m_rect;
            const bool selected = t.id == m_selected;
            p.setPen(QPen(colour(t.kind), selected ? 3 : 2, selected ? Qt::SolidLine : Qt::DashLine));
            p.setBrush(QColor(0, 0, 0, selected ? 40 : 0));
            p.drawRect(r.adjusted(0, 0, -1, -1));
            if (selected) p.fillRect(QRect(r.bottomRight() - QPoint(kCorner, kCorner), QSize(kCorner, kCorner)), colour(t.kind));
            const QString label = QStringLiteral("%1 %2").arg(t.id).arg(QString::fromLatin1(privacy::kind_name(t.kind)));
            p.setPen(Qt::black);
            p.drawText(r.topLeft() + QPoint(3, 13), label);
            p.setPen(colour(t.kind));
            p.drawText(r.topLeft() + QPoint(2, 12), label);
        }
    if (m_drag == Drag::New) {
        p.setPen(QPen(colour(privacy::TrackKind::Manual), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(m_rect.adjusted(0, 0, -1, -1));
    }
    if (!m_status.isEmpty()) {
        QFont f = font();
        f.setPixelSize(12);
        p.setFont(f);
        // As tall as the text needs (the finders' notes can take a third line).
        const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
        const int needed = p.boundingRect(QRect(0, 0, width() - 12, height()), flags, m_status).height() + 6;
        const int h = std::min(height(), std::max(36, needed));
        const QRect band(0, height() - h, width(), h);
        p.fillRect(band, QColor(0, 0, 0, 170));
        p.setPen(Qt::white);
        p.drawText(band.adjusted(6, 2, -6, -2), flags, m_status);
    }
}

void CPrivacyOverlay::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    setFocus();
    m_from = e->position().toPoint();
    const int id = TrackAt(m_from);
    if (id >= 0) {
        SetSelected(id);
        // Neither lookup is checked for null because TrackAt has just found this id with a box on
        // this picture.
        const privacy::TrackBox* b = m_tracks->find(id)->at(m_picture);
        m_rect = ToWidget(b->box);
        // For a box at (100,100) of 50x40 the lower right pixel is (149,139) and the grip starts
        // at (139,129): a press at (145,135) resizes, one at (120,110) moves.
        const QRect corner(m_rect.bottomRight() - QPoint(kCorner, kCorner), QSize(kCorner + 2, kCorner + 2));
        m_drag = corner.contains(m_from) ? Drag::Resize : Drag::Move;
    } else {
        m_drag = Drag::New;
        m_rect = QRect(m_from, QSize(0, 0));
    }
}

void CPrivacyOverlay::mouseMoveEvent(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    // The distance is measured from the press, and the preview is rebuilt from the track's stored
    // box every time, so rounding errors do not add up over a drag.
    const QPoint d = at - m_from;
    switch (m_drag) {
    case Drag::None: return;
    case Drag::New: m_rect = QRect(m_from, at).normalized(); break;
    case Drag::Move: {
        // The track is looked up anew on each move; if it or its box on this picture is gone, the
        // preview stays where it was.
        const privacy::TrackBox* b = m_tracks ? m_tracks->find(m_selected) ? m_tracks->find(m_selected)->at(m_picture) : nullptr : nullptr;
        if (b) m_rect = ToWidget(b->box).translated(d);
        break;
    }
    case Drag::Resize: {
        const privacy::TrackBox* b = m_tracks ? m_tracks->find(m_selected) ? m_tracks->find(m_selected)->at(m_picture) : nullptr : nullptr;
        if (b) {
            const QRect o = ToWidget(b->box);
            // The top left corner stays fixed and each side keeps at least 6 pixels: a 50 wide box
            // dragged 60 to the left becomes 6 wide, not negative.
            m_rect = QRect(o.topLeft(), QSize(std::max(kSmallest, o.width() + d.x()), std::max(kSmallest, o.height() + d.y())));
        }
        break;
    }
    }
    update();
}

void CPrivacyOverlay::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || m_drag == Drag::None) return;
    const Drag drag = m_drag;
    // Cleared before the signals go out, so a repaint they cause draws the stored boxes and not
    // the preview.
    m_drag = Drag::None;
    // The horizontal and vertical distances are added: 3 right and 3 down makes 6 and counts as a
    // drag.
    const bool moved = (e->position().toPoint() - m_from).manhattanLength() >= kSmallest;
    update();
    if (!moved) return;  // a click only selects
    const privacy::Box b = ToRecord(m_rect);
    // This limit is in record pixels, unlike the one above: 6 widget pixels over a record shown at
    // double size are only 3, and the box is dropped.
    if (b.w < 4 || b.h < 4) return;
    const QRect box(b.x, b.y, b.w, b.h);
    if (drag == Drag::New) emit boxAdded(m_picture, box);
    else emit boxChanged(m_selected, m_picture, box);
}

void CPrivacyOverlay::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // With nothing selected the key is still consumed and does not reach the parent.
        if (m_selected >= 0) emit removeRequested(m_selected);
        return;
    case Qt::Key_Tab: emit trackStepRequested(+1); return;
    case Qt::Key_Backtab: emit trackStepRequested(-1); return;
    case Qt::Key_Left: emit pictureStepRequested(-1); return;
    case Qt::Key_Right: emit pictureStepRequested(+1); return;
    case Qt::Key_F: emit findRequested(); return;
    case Qt::Key_R:
    case Qt::Key_Escape: emit closeRequested(); return;
    // The base class ignores keys it has no use for, which lets them travel on to the parent
    // widget.
    default: QWidget::keyPressEvent(e);
    }
}

}  // namespace kov
