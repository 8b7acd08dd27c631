#pragma once
// The blur review's layer over the main video window: the tracks' boxes at the shown picture,
// the selected one highlighted; dragging on the picture adds a box, dragging a box moves it and
// its corner resizes it; keys remove, step and find. It only shows and reports: what a change
// means for the tracks is its owner's business.
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>

#include "privacy/tracks.h"

namespace kov {

class CPrivacyOverlay : public QWidget {
    Q_OBJECT
public:
    explicit CPrivacyOverlay(QWidget* video_window);

    // The picture shown (record pixels width x height) and the tracks to draw at it (owned by
    // the caller, kept alive while shown).
    void SetPicture(int64_t picture, int width, int height);
    int64_t Picture() const { return m_picture; }
    void SetTracks(const privacy::TrackSet* tracks);
    void SetSelected(int id);
    int Selected() const { return m_selected; }
    void SetStatus(const QString& text);
    const QString& Status() const { return m_status; }

    // Record pixels <-> this widget's pixels.
    QRect ToWidget(const privacy::Box& box) const;
    privacy::Box ToRecord(const QRect& rect) const;

signals:
    void boxAdded(qint64 picture, QRect box);           // record pixels
    void boxChanged(int id, qint64 picture, QRect box);  // record pixels
    void removeRequested(int id);
    void trackStepRequested(int direction);    // Tab / Shift+Tab
    void pictureStepRequested(int direction);  // Left / Right
    void findRequested();
    void closeRequested();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool focusNextPrevChild(bool) override { return false; }  // Tab is ours

private:
    enum class Drag { None, New, Move, Resize };
    int TrackAt(const QPoint& p) const;
    const privacy::TrackSet* m_tracks = nullptr;
    int64_t m_picture = -1;
    int m_width = 0, m_height = 0;
    int m_selected = -1;
    QString m_status;
    Drag m_drag = Drag::None;
    QPoint m_from;
    QRect m_rect;  // the box being drawn, moved or resized (widget pixels)
};

}  // namespace kov
