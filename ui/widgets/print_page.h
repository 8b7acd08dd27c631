#pragma once
// The printed report page of one picture: title, recording date and time, G-sensor values and
// speed above the picture, its size in pixels below it, then the date and time of printing.
// Laid out in the printer's own units: u(n) is n 1/84 inch measured vertically.
#include <QImage>
#include <QString>

class QPrinter;
class QWidget;

namespace kov {

struct PrintPageContent {
    QImage picture;     // the picture with its overlay, top line first
    int width = 0;      // the size line's figures: the frame's width and (kept) height
    int height = 0;
    QString title;
    QString date_text, time_text;  // the recording time, as the overlay shows it
    double g[3] = {0, 0, 0};       // milli-g
    double speed_knots = 0;
    QString print_date_text, print_time_text;
};

// Where the page routine put its items, in device units (for tests and kovtool).
struct PrintPageLayout {
    int dpi_x = 0, dpi_y = 0;
    int page_width = 0;  // the paper's full width
    int picture_x = 0, picture_y = 0, picture_w = 0, picture_h = 0;  // the 4:3 box
    int image_x = 0, image_y = 0, image_w = 0, image_h = 0;  // the picture in it, its own shape
    int x0 = 0, cy = 0;
    int title_y = 0, rule_y = 0, date_y = 0, g_y = 0, speed_y = 0, size_y = 0, end_rule_y = 0,
        print_time_y = 0;
};

struct PrintOutcome {
    bool printed = false;
    bool cancelled = false;  // the dialog was cancelled: nothing to say
    QString caption, message;  // why nothing was printed
    bool exclamation = false;  // the message box's icon
};

inline constexpr char kPrintRule[] =
    "_________________________________________________________________________________________";
inline constexpr char kPrintDocumentName[] = "Image: Printing";

// n units of 1/84 inch at `dpi`, rounded as MulDiv rounds.
int PrintUnits(int n, int dpi);

// The page's lines as printed.
QString PrintDateLine(const PrintPageContent& c);
QString PrintGSensorLine(const PrintPageContent& c);
QString PrintSpeedLine(const PrintPageContent& c);

// Prints the page on a printer that is set up already (no dialog). A PDF file goes through a
// checked temporary file beside it (print_to_file.cpp): the old file stays until a whole new
// one replaces it.
PrintOutcome PrintPage(QPrinter& printer, const PrintPageContent& content,
                       PrintPageLayout* layout = nullptr);
// The page drawn straight onto the printer's device, as PrintPage does for a real printer.
PrintOutcome PrintPageOnPrinter(QPrinter& printer, const PrintPageContent& content,
                                PrintPageLayout* layout = nullptr);
// Empty when `path` is a whole PDF file (its header, and its cross-reference table where its
// trailer says, each entry at its object); else what is wrong with it.
QString PdfFileProblem(const QString& path);
// Asks for the printer with the print dialog owned by `owner`, then prints; a user without a
// printer chooses a PDF file there.
PrintOutcome PrintPageWithDialog(QWidget* owner, const PrintPageContent& content);
// The message box for a print that failed.
void ShowPrintFailure(QWidget* owner, const PrintOutcome& outcome);

}  // namespace kov
