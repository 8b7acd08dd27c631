#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "platform/qt/locale_format.h"
#include "tests/output/test_picture.h"
#include "tests/support/fixtures.h"
#include "tests/support/qt_events.h"
#include "ui/widgets/print_page.h"
#include "ui/widgets/video_wnd.h"

namespace kov {
namespace {

using test::qs;

// A PDF printer as a user without a printer would choose it: 600 dpi, US Letter, no margins.
void pdf_printer(QPrinter& printer, const std::string& path, int dpi = 600) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(qs(path));
    printer.setResolution(dpi);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0)));
}

struct Word {
    double x, y;  // top-left, in device units at 600 dpi
    std::string text;
};

// pdftotext's word boxes, in points, turned into 600-dpi units.
std::vector<Word> words_of(const std::string& pdf) {
    const test::RunResult r = test::run_program({"/usr/bin/pdftotext", "-bbox", pdf, "-"});
    std::vector<Word> words;
    static const QRegularExpression re(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    auto it = re.globalMatch(qs(r.out));
    while (it.hasNext()) {
        const auto m = it.next();
        words.push_back({m.captured(1).toDouble() * 600 / 72, m.captured(2).toDouble() * 600 / 72,
                         m.captured(3).toStdString()});
    }
    return words;
}

// The words starting at the first word that is `first`, up to the end of its line.
std::string line_from(const std::vector<Word>& words, const std::string& first, double* x,
                      double* y) {
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i].text != first) continue;
        *x = words[i].x;
        *y = words[i].y;
        std::string line = words[i].text;
        for (size_t j = i + 1; j < words.size() && std::abs(words[j].y - words[i].y) < 5; ++j)
            line += " " + words[j].text;
        return line;
    }
    return {};
}

class PrintPageTest : public test::VideoWindowTest {};

TEST_F(PrintPageTest, WorkedExampleAt600Dpi) {
    const test::QuarterPicture pic(640, 480);
    pic.render(wnd);
    QPrinter printer(QPrinter::HighResolution);
    const std::string pdf = dir.file("page.pdf");
    pdf_printer(printer, pdf);
    PrintPageLayout L;
    const PrintOutcome outcome = wnd.PrintFrameTo(printer, &L);
    ASSERT_TRUE(outcome.printed) << outcome.message.toStdString();

    EXPECT_EQ(L.dpi_x, 600);
    EXPECT_EQ(L.dpi_y, 600);
    EXPECT_EQ(L.page_width, 5100);
    EXPECT_EQ(L.picture_w, 3600);
    EXPECT_EQ(L.picture_h, 2700);
    EXPECT_EQ(L.picture_x, 600);
    EXPECT_EQ(L.picture_y, 600 + 857);
    EXPECT_EQ(L.x0, 650);
    EXPECT_EQ(PrintUnits(10, 600), 71);
    EXPECT_EQ(L.title_y, 600);
    EXPECT_EQ(L.rule_y, L.title_y + L.cy + 7);
    EXPECT_EQ(L.date_y, L.rule_y + L.cy + 71);
    EXPECT_EQ(L.g_y, L.date_y + L.cy + 29);
    EXPECT_EQ(L.speed_y, L.g_y + L.cy + 29);
    EXPECT_EQ(L.size_y, 600 + 857 + 2700);
    EXPECT_EQ(L.end_rule_y, L.size_y + L.cy + 1429);
    EXPECT_EQ(L.print_time_y, L.end_rule_y + L.cy + 43);

    // What an independent reader finds on the page, and where.
    const auto words = words_of(pdf);
    ASSERT_FALSE(words.empty());
    struct Line {
        std::string first, text;
        int y;
    };
    const std::vector<Line> lines = {
        {"Derozod", "Derozod Edado Zezizir", L.title_y},
        {"Recording", "Recording Date : 12/18/2026 Fri 08:30:05 AM", L.date_y},
        {"G-Sensor", "G-Sensor : X=-16.0 Y=80.0 Z=992.0", L.g_y},
        // 0.5 knot is printed as the sentence's own figure, not as 0 whole knots.
        {"GPS", "GPS Speed : 0.9km/h, 0.6m/h", L.speed_y},
        {"640", "640 x 480 PIXEL", L.size_y},
    };
    for (const Line& l : lines) {
        double x = 0, y = 0;
        const std::string found = line_from(words, l.first, &x, &y);
        EXPECT_EQ(found, l.text);
        // Within a few device units of the layout (font boxes differ a little from cells).
        if (l.first == "Derozod" || l.first == "640") {
            EXPECT_NEAR(x, 650, 3) << l.first;
        }
        EXPECT_NEAR(y, l.y, 12) << l.first;
    }
    int rules = 0;
    for (const Word& w : words) rules += w.text == kPrintRule;
    EXPECT_EQ(rules, 2);
    const test::RunResult info = test::run_program({"/usr/bin/pdfinfo", pdf});
    EXPECT_NE(info.out.find("Image: Printing"), std::string::npos);
}

// A 1280 x 1024 (5:4) picture keeps its shape in the 4:3 box, centred across.
TEST_F(PrintPageTest, WholeLargePictureInTheFourToThreeBox) {
    const test::QuarterPicture pic(1280, 1024);
    pic.render(wnd);
    QPrinter printer(QPrinter::HighResolution);
    const std::string pdf = dir.file("large.pdf");
    pdf_printer(printer, pdf);
    PrintPageLayout L;
    ASSERT_TRUE(wnd.PrintFrameTo(printer, &L).printed);
    EXPECT_EQ(L.picture_w, 3600);
    EXPECT_EQ(L.picture_h, 2700);
    EXPECT_EQ(L.image_h, 2700);
    EXPECT_EQ(L.image_w, 3375);
    EXPECT_EQ(L.image_x, L.picture_x + (3600 - 3375) / 2);
    EXPECT_EQ(L.image_y, L.picture_y);
    double x = 0, y = 0;
    EXPECT_EQ(line_from(words_of(pdf), "1280", &x, &y), "1280 x 1024 PIXEL");

    // Rendered at 60 dpi: one pixel is ten device units. The picture's bright bottom-right
    // quarter fills the bottom-right of the box; a crop to its top-left 720 x 480 would not.
    ASSERT_EQ(test::run_program({"/usr/bin/pdftoppm", "-r", "60", "-png", "-singlefile", pdf,
                                 dir.file("large")})
                  .exit_code,
              0);
    const QImage page(qs(dir.file("large.png")));
    ASSERT_FALSE(page.isNull());
    auto at = [&](double fx, double fy) {
        return qGray(page.pixel(int((L.picture_x + fx * L.picture_w) / 10),
                                int((L.picture_y + fy * L.picture_h) / 10)));
    };
    EXPECT_GT(at(0.9, 0.9), 180);
    EXPECT_GT(at(0.6, 0.6), 180);
    EXPECT_LT(at(0.4, 0.6), 80);
    EXPECT_LT(at(0.9, 0.4), 80);
    EXPECT_LT(at(0.2, 0.9), 80);
    // The box's strips left and right of the picture stay paper-white; a stretched picture
    // would cover them with its dark left half.
    EXPECT_GT(at(0.01, 0.5), 240);
    EXPECT_GT(at(0.99, 0.5), 240);
    // As many dots per picture pixel across as down.
    EXPECT_EQ(L.image_w * 1024, L.image_h * 1280);
}

TEST_F(PrintPageTest, FailuresAndNothingToPrint) {
    QPrinter printer(QPrinter::HighResolution);
    pdf_printer(printer, dir.file("none.pdf"));
    // No picture: nothing is printed and nothing is said.
    PrintOutcome o = wnd.PrintFrameTo(printer);
    EXPECT_FALSE(o.printed);
    EXPECT_TRUE(o.message.isEmpty());
    const test::QuarterPicture pic(640, 480);
    pic.render(wnd, 1);  // a preview picture
    o = wnd.PrintFrameTo(printer);
    EXPECT_FALSE(o.printed);
    EXPECT_TRUE(o.message.isEmpty());
    EXPECT_FALSE(test::file_exists(dir.file("none.pdf")));

    // A print file that cannot be written: the file's name and the system's reason.
    pic.render(wnd, 0);
    QPrinter bad(QPrinter::HighResolution);
    pdf_printer(bad, dir.file("no/such/folder/page.pdf"));
    o = wnd.PrintFrameTo(bad);
    EXPECT_FALSE(o.printed);
    EXPECT_FALSE(o.cancelled);
    EXPECT_EQ(o.caption, "FAILED");
    EXPECT_EQ(o.message, "Cannot write " + qs(dir.file("no/such/folder/page.pdf")) +
                             "\nNo such file or directory");
}

TEST(PrintUnits, RoundsAsMulDiv) {
    struct Case {
        int n, dpi, expected;
    };
    for (const Case c : {Case{10, 600, 71}, Case{120, 600, 857}, Case{1, 600, 7}, Case{4, 600, 29},
                         Case{200, 600, 1429}, Case{6, 600, 43}, Case{10, 300, 36},
                         Case{1, 84, 1}, Case{1, 42, 1}, Case{-10, 600, -71}})
        EXPECT_EQ(PrintUnits(c.n, c.dpi), c.expected) << c.n << " " << c.dpi;
}

}  // namespace
}  // namespace kov
