#pragma once
// A short message over the bottom of the picture that goes by itself after a few seconds and
// asks nothing: what was written, a record skipped, what to do first. The text is shortened to
// the bar's width in the middle; the whole text (and any details) is the bar's tooltip.
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace kov {

class CNoticeBar : public QLabel {
    Q_OBJECT
public:
    explicit CNoticeBar(QWidget* parent = nullptr);

    // Shows `text` for `ms` milliseconds (a newer notice replaces it at once).
    void Notify(const QString& text, const QString& details = QString(), int ms = 5000);
    // The whole text of the notice shown last, and every notice since the window opened.
    const QString& FullText() const { return m_full; }
    const QStringList& History() const { return m_history; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void Elide();

    QString m_full;
    QStringList m_history;
    QTimer m_timer;
};

}  // namespace kov
