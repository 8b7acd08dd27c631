// Controls repaint themselves at once when they change (a label's text, a slider's thumb). The
// view changes several of them for every picture; each immediate repaint is a flush of the whole
// window, which under a composited window costs as much as the picture itself. These helpers
// hold those repaints back so that the changed controls are painted together with the window's
// next frame.
#pragma once

#include <QString>
#include <QWidget>

#include <utility>

#include "ui/controls/label.h"

namespace kov {

// Runs `change` with the widget's immediate repaints held back; it is painted with the next frame.
template <class F>
void PaintLater(QWidget* widget, F&& change) {
    const bool enabled = widget->updatesEnabled();
    widget->setUpdatesEnabled(false);
    std::forward<F>(change)();
    widget->setUpdatesEnabled(enabled);  // schedules the paint
}

// A label's new text, painted with the next frame; nothing when the text is the same.
inline void SetLabelText(CLabel* label, const QString& text) {
    if (label->text() == text) return;
    PaintLater(label, [&] { label->SetText(text); });
}

// A label's new text colour, painted with the next frame; nothing when it is the same.
inline void SetLabelColour(CLabel* label, const QColor& colour) {
    if (label->TextColor() == colour) return;
    PaintLater(label, [&] { label->SetTextColor(colour); });
}

}  // namespace kov
