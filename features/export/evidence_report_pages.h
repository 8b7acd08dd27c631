#pragma once
// The page cursor of the evidence report: text and tables down A4 pages, going on to a new page
// when they reach the end. A table's columns are widened to hold their longest unbreakable word
// (a record's name, a hash) at the cost of the columns that have room to spare.
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QRectF>
#include <QStringList>

#include <vector>

namespace kov {

QFont ReportFont(double points, bool bold = false, bool mono = false);

class ReportPages {
public:
    ReportPages(QPdfWriter& writer, QPainter& painter);
    QPainter& painter() { return p_; }
    const QRectF& area() const { return area_; }
    double y() const { return y_; }
    void Skip(double h) { y_ += h; }
    double Left() const { return area_.bottom() - y_; }
    void NewPage();
    // Goes on to a new page unless `h` fits below.
    void Room(double h);
    // Wrapped text across the page; returns its height.
    double Text(const QString& text, const QFont& font, double indent = 0);
    void Heading(const QString& text);
    // A table with a header row; columns as fractions of the width (fitted, see above).
    void Table(const QStringList& header, const std::vector<QStringList>& rows,
               const std::vector<double>& widths, const QFont& font);

    // The column widths (absolute) that hold every cell's longest word, from the fractions.
    std::vector<double> FitColumns(const QStringList& header, const std::vector<QStringList>& rows,
                                   const std::vector<double>& fractions, const QFont& font,
                                   const QFont& bold) const;

private:
    double RowHeight(const QStringList& cells, const QFont& f);
    void DrawRow(const QStringList& cells, const QFont& f, double h, bool head);
    double Height(const QFont& f) const;

    QPdfWriter& w_;
    QPainter& p_;
    QRectF area_;
    double y_ = 0;
    std::vector<double> columns_;  // the table's, absolute
    int flags_ = Qt::TextWordWrap;
};

struct EvidenceCustody;

// The report's "Acquisition" page: the custody record (evidence_report_acquisition.cpp).
void WriteAcquisitionPage(ReportPages& pages, const EvidenceCustody& custody);

}  // namespace kov
