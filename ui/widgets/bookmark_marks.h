// Bookmarks drawn over another widget (the position slider, the G-sensor chart): a transparent
// child as large as its host that paints a small flag at each bookmarked picture and lets the
// mouse through.
#pragma once

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

namespace kov {

class CBookmarkMarks : public QWidget {
    Q_OBJECT
public:
    // The host's pixel column of a picture.
    using ColumnOf = std::function<int(std::int64_t picture)>;
    CBookmarkMarks(QWidget* host, ColumnOf column_of);

    void SetPictures(std::vector<std::int64_t> pictures);
    const std::vector<std::int64_t>& Pictures() const { return m_pictures; }
    // Where the marks are drawn now, in the host's columns.
    std::vector<int> Columns() const;

    static QColor Colour() { return QColor(64, 170, 255); }

protected:
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* m_host;
    ColumnOf m_column_of;
    std::vector<std::int64_t> m_pictures;
};

}  // namespace kov
