#pragma once
// Long paths in messages: shortened in the middle (the folder's start and the file name stay),
// the whole path kept for a tooltip or the message box's details.
#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

namespace kov {

// `path` itself when it has at most `max_chars` characters, else its first and last
// characters around "…" (the end gets the larger share: the file name matters most).
QString ElidePathMiddle(const QString& path, int max_chars = 72);

// `text` with every one of `paths` in it shortened by ElidePathMiddle.
QString ElidePathsIn(QString text, const QStringList& paths, int max_chars = 72);

// A plain-text message box whose text names `paths` shortened; when one was shortened, the
// whole paths are in the box's details. `default_button` is the one Enter presses.
int ShowPathMessage(QWidget* owner, QMessageBox::Icon icon, const QString& caption,
                    const QString& text, const QStringList& paths,
                    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                    QMessageBox::StandardButton default_button = QMessageBox::NoButton);

}  // namespace kov
