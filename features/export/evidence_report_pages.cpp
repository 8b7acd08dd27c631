#include "features/export/evidence_report_pages.h"

#include <QFontMetricsF>
#include <QRegularExpression>

#include <algorithm>
#include <numeric>

namespace kov {

namespace {

constexpr double kCellPadding = 6;

}  // namespace

QFont ReportFont(double points, bool bold, bool mono) {
    // Hangul from Nanum (fonts-nanum), which DejaVu lacks: the PDF embeds what it draws with.
    QFont f;
    f.setFamilies(mono ? QStringList{QStringLiteral("DejaVu Sans Mono"), QStringLiteral("NanumGothicCoding")}
                       : QStringList{QStringLiteral("DejaVu Sans"), QStringLiteral("NanumGothic")});
    f.setPointSizeF(points);
    f.setBold(bold);
    // No ligatures: "ff" or "fi" in a hash or a file name must copy and search as typed (Qt
    // shapes without them once the letters are spaced at all).
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.05);
    return f;
}

ReportPages::ReportPages(QPdfWriter& writer, QPainter& painter) : w_(writer), p_(painter) {
    area_ = QRectF(QPointF(0, 0), QSizeF(w_.width(), w_.height()));
    y_ = area_.top();
}

void ReportPages::NewPage() {
    w_.newPage();
    y_ = area_.top();
}

void ReportPages::Room(double h) {
    if (y_ + h > area_.bottom() && y_ > area_.top()) NewPage();
}

double ReportPages::Text(const QString& text, const QFont& font, double indent) {
    p_.setFont(font);
    const QRectF box(area_.left() + indent, y_, area_.width() - indent, 1e6);
    const QRectF used = p_.boundingRect(box, Qt::TextWordWrap, text);
    Room(used.height());
    const QRectF at(area_.left() + indent, y_, area_.width() - indent, used.height());
    p_.drawText(at, Qt::TextWordWrap, text);
    y_ += used.height();
    return used.height();
}

void ReportPages::Heading(const QString& text) {
    Room(Height(ReportFont(12, true)) * 4);
    Skip(Height(ReportFont(10)) * 0.6);
    Text(text, ReportFont(12, true));
    Skip(Height(ReportFont(10)) * 0.2);
}

std::vector<double> ReportPages::FitColumns(const QStringList& header,
                                            const std::vector<QStringList>& rows,
                                            const std::vector<double>& fractions,
                                            const QFont& font, const QFont& bold) const {
    const size_t n = fractions.size();
    std::vector<double> width(n), need(n, 0);
    for (size_t c = 0; c < n; ++c) width[c] = area_.width() * fractions[c];
    const QFontMetricsF body(font, &w_), head(bold, &w_);
    static const QRegularExpression kSpace(QStringLiteral("\\s+"));
    auto widest_word = [&](const QString& cell, const QFontMetricsF& m) {
        double w = 0;
        for (const QString& word : cell.split(kSpace, Qt::SkipEmptyParts))
            w = std::max(w, m.horizontalAdvance(word));
        return w + kCellPadding + 1;
    };
    for (size_t c = 0; c < n && c < size_t(header.size()); ++c)
        need[c] = widest_word(header[int(c)], head);
    for (const QStringList& r : rows)
        for (size_t c = 0; c < n && c < size_t(r.size()); ++c)
            need[c] = std::max(need[c], widest_word(r[int(c)], body));
    // What the narrow columns lack is taken from the others' room to spare, in proportion.
    double lack = 0, spare = 0;
    for (size_t c = 0; c < n; ++c) {
        if (need[c] > width[c]) lack += need[c] - width[c];
        else spare += width[c] - need[c];
    }
    if (lack <= 0 || spare <= 0) return width;
    const double give = std::min(lack, spare);
    for (size_t c = 0; c < n; ++c) {
        if (need[c] > width[c]) width[c] += (need[c] - width[c]) * give / lack;
        else width[c] -= (width[c] - need[c]) * give / spare;
    }
    return width;
}

double ReportPages::RowHeight(const QStringList& cells, const QFont& f) {
    p_.setFont(f);
    double h = 0;
    for (int c = 0; c < cells.size() && size_t(c) < columns_.size(); ++c) {
        const QRectF box(0, 0, columns_[size_t(c)] - kCellPadding, 1e6);
        h = std::max(h, p_.boundingRect(box, flags_, cells[c]).height());
    }
    return h + 4;
}

void ReportPages::DrawRow(const QStringList& cells, const QFont& f, double h, bool head) {
    p_.setFont(f);
    if (head) p_.fillRect(QRectF(area_.left(), y_, area_.width(), h), QColor(228, 232, 240));
    double x = area_.left();
    for (int c = 0; c < cells.size() && size_t(c) < columns_.size(); ++c) {
        const double w = columns_[size_t(c)];
        p_.drawText(QRectF(x + kCellPadding / 2, y_ + 2, w - kCellPadding, h), flags_, cells[c]);
        x += w;
    }
    p_.setPen(QPen(QColor(190, 190, 190), 1));
    p_.drawLine(QPointF(area_.left(), y_ + h), QPointF(area_.right(), y_ + h));
    p_.setPen(Qt::black);
    y_ += h;
}

void ReportPages::Table(const QStringList& header, const std::vector<QStringList>& rows,
                        const std::vector<double>& widths, const QFont& font) {
    const QFont bold = [&] {
        QFont b = font;
        b.setBold(true);
        return b;
    }();
    columns_ = FitColumns(header, rows, widths, font, bold);
    // Words longer than even the fitted columns are broken rather than run past the table.
    flags_ = Qt::TextWordWrap;
    const QFontMetricsF body(font, &w_);
    for (const QStringList& r : rows)
        for (int c = 0; c < r.size() && size_t(c) < columns_.size(); ++c)
            if (!r[c].contains(u' ') && body.horizontalAdvance(r[c]) > columns_[size_t(c)] - kCellPadding)
                flags_ = Qt::TextWrapAnywhere;
    auto draw = [&](const QStringList& cells, const QFont& f, bool head) {
        const double h = RowHeight(cells, f);
        if (y_ + h > area_.bottom()) {
            NewPage();
            if (!head) DrawRow(header, bold, RowHeight(header, bold), true);
        }
        DrawRow(cells, f, h, head);
    };
    draw(header, bold, true);
    for (const QStringList& r : rows) draw(r, font, false);
    Skip(4);
}

double ReportPages::Height(const QFont& f) const { return QFontMetricsF(f, &w_).height(); }

}  // namespace kov
