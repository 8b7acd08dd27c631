/*
 * Shortens long paths inside message texts and shows such texts in a message box.
 */
#include "ui/controls/path_text.h"

#include <algorithm>

namespace kov {

QString ElidePathMiddle(const QString& path, int max_chars) {
    // With fewer than 8 characters hardly any of the path would be left.
    max_chars = std::max(max_chars, 8);
    if (path.size() <= max_chars) return path;
    const int keep = max_chars - 1;  // one character for the ellipsis
    // For a limit of 72, keep is 71, head 23 and tail 48, which with the ellipsis makes 72 again.
    const int head = keep / 3;
    const int tail = keep - head;
    return path.left(head) + QChar(0x2026) + path.right(tail);
}

QString ElidePathsIn(QString text, const QStringList& paths, int max_chars) {
    for (const QString& p : paths)
        if (!p.isEmpty() && p.size() > max_chars) text.replace(p, ElidePathMiddle(p, max_chars));
    return text;
}

int ShowPathMessage(QWidget* owner, QMessageBox::Icon icon, const QString& caption,
                    const QString& text, const QStringList& paths,
                    QMessageBox::StandardButtons buttons,
                    QMessageBox::StandardButton default_button) {
    const QString shown = ElidePathsIn(text, paths);
    QMessageBox box(icon, caption, shown, buttons, owner);
    box.setTextFormat(Qt::PlainText);
    // Differing texts mean a path was shortened, so the details list all the given paths, one per
    // line.
    if (shown != text) box.setDetailedText(paths.join(u'\n'));
    if (default_button != QMessageBox::NoButton) box.setDefaultButton(default_button);
    return box.exec();
}

}  // namespace kov
