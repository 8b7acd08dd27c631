/*
 * Paints bookmark flags on a transparent child laid exactly over its host. Both start at the same
 * corner, so a column from the callback is used as an x without conversion. The event filter keeps
 * the sizes equal, and an empty picture list hides the child.
 */
#include "ui/widgets/bookmark_marks.h"

#include <QEvent>
#include <QPainter>

namespace kov {

CBookmarkMarks::CBookmarkMarks(QWidget* host, ColumnOf column_of)
    : QWidget(host), m_host(host), m_column_of(std::move(column_of)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(host->rect());
    host->installEventFilter(this);
    hide();
}

void CBookmarkMarks::SetPictures(std::vector<std::int64_t> pictures) {
    m_pictures = std::move(pictures);
    setVisible(!m_pictures.empty());
    raise();
    update();
}

// Computed afresh on each call, so a changed scale in the callback shows at the next paint.
std::vector<int> CBookmarkMarks::Columns() const {
    std::vector<int> columns;
    columns.reserve(m_pictures.size());
    for (std::int64_t p : m_pictures) columns.push_back(m_column_of(p));
    return columns;
}

bool CBookmarkMarks::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_host && e->type() == QEvent::Resize) setGeometry(m_host->rect());
    return QWidget::eventFilter(watched, e);
}

void CBookmarkMarks::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor colour = Colour();
    // A thin line down the host and a flag at its top, clear of the in/out marks' corner flags.
    const int flag = std::max(3, std::min(6, height() / 4));
    for (int x : Columns()) {
        p.fillRect(x, 0, 1, height(), colour);
        p.fillRect(x, 0, flag + 1, flag, colour);
    }
}

}  // namespace kov
