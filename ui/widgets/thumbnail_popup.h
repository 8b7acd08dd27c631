#pragma once
// A small picture of a moment with its time under it, standing above a point of its parent
// (the position slider's hover): no frame, no focus, it never takes the mouse.
#include <QImage>
#include <QString>
#include <QWidget>

namespace kov {

class CThumbnailPopup : public QWidget {
public:
    explicit CThumbnailPopup(QWidget* parent);

    // Shows `picture` (may be null: the time alone while it is decoded) and `time`, centred on
    // `bottom_centre` of the parent, kept inside the parent.
    void ShowAt(const QPoint& bottom_centre, const QImage& picture, const QString& time);

    const QImage& Picture() const { return m_picture; }
    const QString& Time() const { return m_time; }

    static constexpr int kWidth = 128;  // the picture's width; its height keeps the aspect

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
    QString m_time;
};

}  // namespace kov
