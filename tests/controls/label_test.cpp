/*
 * Checks that the label keeps its font description and its Qt font in step, paints its background
 * in either mode, and shows text literally. The setters return the label, so calls can be chained.
 */
#include "ui/controls/label.h"

#include <gtest/gtest.h>

#include <QFontInfo>

#include "control_test_util.h"

namespace kov {
namespace {

TEST(Label, FontDescriptionKeepsTheCharacterHeightNegated) {
    CLabel label(nullptr, 867);
    EXPECT_EQ(label.GetLogFont().height, -11) << "the default GUI font";
    label.SetFontName("Arial").SetFontSize(12).SetFontBold(true);
    EXPECT_EQ(label.GetLogFont().face, "Arial");
    // The negative sign marks a character height, as in a Windows font description, while the Qt
    // font takes the same 12 as a positive pixel size.
    EXPECT_EQ(label.GetLogFont().height, -12);
    EXPECT_EQ(label.GetLogFont().weight, FW_BOLD);
    EXPECT_EQ(label.font().pixelSize(), 12);
    EXPECT_TRUE(label.font().bold());
    // QFontInfo reports the font really used after matching, not the family that was asked for.
    EXPECT_EQ(QFontInfo(label.font()).family(), "Liberation Sans") << "Arial's metric twin";
    label.SetFontBold(false);
    EXPECT_FALSE(label.font().bold());
}

TEST(Label, TransparentShowsTheParentOpaqueFillsItsColour) {
    QWidget parent;
    parent.resize(100, 40);
    parent.setAutoFillBackground(true);
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, QColor(255, 0, 0));
    parent.setPalette(pal);
    auto* label = new CLabel(&parent, 1);
    label->setGeometry(0, 0, 100, 40);
    label->SetTextColor(Qt::white).SetBkColor(QColor(25, 25, 25)).SetText("X : ");
    const QImage opaque = parent.grab().toImage();
    // This point is far from the short text at the top left, so it shows only the background.
    EXPECT_EQ(QColor(opaque.pixel(90, 30)), QColor(25, 25, 25));
    label->SetTransparent(true);
    const QImage clear = parent.grab().toImage();
    EXPECT_EQ(QColor(clear.pixel(90, 30)), QColor(255, 0, 0));
    // The text is still drawn, in its colour.
    bool white = false;
    for (int y = 0; y < 14 && !white; ++y)
        for (int x = 0; x < 20 && !white; ++x) white = QColor(clear.pixel(x, y)).green() > 200;
    EXPECT_TRUE(white);
}

TEST(Label, TextsAreNeverMarkup) {
    QWidget parent;
    parent.resize(200, 20);
    auto* label = new CLabel(&parent, 1);
    label->setGeometry(0, 0, 200, 20);
    // Qt's automatic format detection would take this string for rich text and show only the word
    // "link".
    label->SetText("<a href='http://x'>link</a>");
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), "<a href='http://x'>link</a>");
    EXPECT_EQ(label->textInteractionFlags(), Qt::NoTextInteraction);
}

}  // namespace
}  // namespace kov
