/*
 * Lays out and paints a one-page report on a picture, and puts failures into words.
 * PrintPageWithDialog gets a printer from the user and hands it to PrintPage, which comes back to
 * PrintPageOnPrinter for the drawing. That routine works from the printer's resolution: margins
 * first, then the picture box, then rows of text spaced by the font's height. The result travels
 * in a PrintOutcome, which ShowPrintFailure can display.
 */
#include "ui/widgets/print_page.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "text/text_table.h"
#include "ui/controls/gdi_font.h"
#include "ui/widgets/speed_figures.h"

namespace kov {

// The product is taken in 64 bits so it cannot overflow. Adding 42, half of 84, to the magnitude
// rounds to nearest with halves away from zero, and the sign is put back last: 10 at 600 dpi is
// 6042 / 84 = 71.
int PrintUnits(int n, int dpi) {
    const int64_t p = int64_t(n) * dpi;
    const int64_t r = (std::llabs(p) + 42) / 84;
    return int(p < 0 ? -r : r);
}

QString PrintDateLine(const PrintPageContent& c) {
    // asprintf reads %s as UTF-8, hence the conversions; the temporary arrays live until the
    // statement ends.
    return GetLangText(lang::PRINT_RECORDING_DATE) +
           QString::asprintf(" : %s %s", c.date_text.toUtf8().constData(),
                             c.time_text.toUtf8().constData());
}

QString PrintGSensorLine(const PrintPageContent& c) {
    return GetLangText(lang::PRINT_G_SENSOR) +
           QString::asprintf(" : X=%1.1f   Y=%1.1f   Z=%1.1f", c.g[0], c.g[1], c.g[2]);
}

QString PrintSpeedLine(const PrintPageContent& c) {
    // The figure the overlay and the status panel show; printed at every speed, 0 included.
    return GetLangText(lang::PRINT_GPS_SPEED) + QStringLiteral(" : ") +
           SpeedKmhText(c.speed_knots) + QStringLiteral("km/h, ") + SpeedMphText(c.speed_knots) +
           QStringLiteral("m/h");
}

PrintOutcome PrintPageOnPrinter(QPrinter& printer, const PrintPageContent& content,
                                PrintPageLayout* layout_out) {
    PrintOutcome outcome;
    if (!printer.isValid()) {
        outcome.caption = QStringLiteral("dd");
        outcome.message = QStringLiteral("Cannot obtain Printer DC");
        outcome.exclamation = true;
        return outcome;
    }
    printer.setDocName(QString::fromLatin1(kPrintDocumentName));
    // Device units from the paper's corner, as the printer's own units; the drawing starts at
    // the printable area, whose offset the layout's margins give.
    printer.setFullPage(true);

    PrintPageLayout L;
    L.dpi_x = printer.logicalDpiX();
    L.dpi_y = printer.logicalDpiY();
    auto u = [&](int n) { return PrintUnits(n, L.dpi_y); };
    L.page_width = printer.paperRect(QPrinter::DevicePixel).toRect().width();
    // Leaves two and a half inches of the width free: a page 4960 wide at 600 dpi gives 4960 -
    // 1200 - 300 = 3460, and a height of 2595.
    L.picture_w = L.page_width - 2 * L.dpi_x - L.dpi_x / 2;
    L.picture_h = L.picture_w * 3 / 4;
    L.x0 = L.dpi_x + 50;

    const QFont font = MakeFont(LogFont{QStringLiteral("Arial"), -u(10), FW_NORMAL});

    QPainter p;
    if (!p.begin(&printer)) {
        outcome.caption = QStringLiteral("FAILED");
        outcome.message = QStringLiteral("Can't find Printer's driver");
        if (!printer.outputFileName().isEmpty())
            outcome.message += QStringLiteral("\n") + printer.outputFileName();
        return outcome;
    }
    const QRect paint = printer.pageLayout().paintRectPixels(printer.resolution());
    p.translate(paint.topLeft());
    p.setFont(font);
    // Measured against the printer, so row heights come out in its units, not the screen's.
    const QFontMetrics fm(font, &printer);
    L.cy = fm.height();
    const int ascent = fm.ascent();
    // drawText takes the baseline; adding the ascent lets y mean the top of a row.
    auto text = [&](int y, const QString& s) { p.drawText(L.x0, y + ascent, s); };

    // The whole picture in the page's 4:3 box, in its own shape and centred (a 5:4 picture
    // stretched to 4:3 would print people and plates wider than they are).
    L.picture_x = L.dpi_x;
    L.picture_y = L.dpi_y + u(120);
    QSize shape = content.picture.size();
    // A null picture has no shape to scale, so it is given the whole box and the text is still
    // laid out.
    if (shape.isEmpty()) shape = QSize(4, 3);
    // A 1280 x 1024 picture in a 3460 x 2595 box becomes 3243 x 2595 and starts 108 units in from
    // the box's left edge.
    shape.scale(L.picture_w, L.picture_h, Qt::KeepAspectRatio);
    L.image_w = shape.width();
    L.image_h = shape.height();
    L.image_x = L.picture_x + (L.picture_w - L.image_w) / 2;
    L.image_y = L.picture_y + (L.picture_h - L.image_h) / 2;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(L.image_x, L.image_y, L.image_w, L.image_h), content.picture);

    p.setPen(Qt::black);
    const QString rule = QString::fromLatin1(kPrintRule);
    L.title_y = L.dpi_y;
    text(L.title_y, content.title);
    L.rule_y = L.title_y + L.cy + u(1);
    text(L.rule_y, rule);
    L.date_y = L.rule_y + L.cy + u(10);
    text(L.date_y, PrintDateLine(content));
    L.g_y = L.date_y + L.cy + u(4);
    text(L.g_y, PrintGSensorLine(content));
    L.speed_y = L.g_y + L.cy + u(4);
    text(L.speed_y, PrintSpeedLine(content));
    // Measured from the box, not the scaled image, so the lower rows stay put whatever the
    // picture's shape.
    L.size_y = L.dpi_y + u(120) + L.picture_h;
    text(L.size_y, QString::asprintf("%d x %d PIXEL", content.width, content.height));
    L.end_rule_y = L.size_y + L.cy + u(200);
    text(L.end_rule_y, rule);
    L.print_time_y = L.end_rule_y + L.cy + u(6);
    text(L.print_time_y, QStringLiteral("%1  %2").arg(content.print_date_text,
                                                       content.print_time_text));
    // The job can still fail here, after all the drawing, so success is not reported before this.
    if (!p.end()) {
        outcome.caption = QStringLiteral("FAILED");
        outcome.message = QStringLiteral("Can't find Printer's driver");
        if (!printer.outputFileName().isEmpty())
            outcome.message += QStringLiteral("\n") + printer.outputFileName();
        return outcome;
    }
    if (!printer.outputFileName().isEmpty() && !QFileInfo::exists(printer.outputFileName())) {
        outcome.caption = QStringLiteral("FAILED");
        outcome.message = QStringLiteral("Cannot write %1").arg(printer.outputFileName());
        return outcome;
    }
    // Filled in only on success; a failed print leaves the caller's layout untouched.
    if (layout_out) *layout_out = L;
    outcome.printed = true;
    return outcome;
}

PrintOutcome PrintPageWithDialog(QWidget* owner, const PrintPageContent& content) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setCopyCount(1);
    QPrintDialog dialog(&printer, owner);
    dialog.setMinMax(1, 65535);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    if (dialog.exec() != QDialog::Accepted) {
        PrintOutcome outcome;
        // Caption and message stay empty on a cancel, so this flag is what tells it from a
        // failure.
        outcome.cancelled = true;
        return outcome;
    }
    return PrintPage(printer, content);
}

void ShowPrintFailure(QWidget* owner, const PrintOutcome& outcome) {
    QMessageBox box(outcome.exclamation ? QMessageBox::Warning : QMessageBox::NoIcon,
                    outcome.caption, outcome.message, QMessageBox::Ok, owner);
    // The message can hold a file name, which must not be read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace kov
