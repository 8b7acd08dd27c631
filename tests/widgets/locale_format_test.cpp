/*
 * Follows date and time pictures from Qt's format letters to Windows ones, through formatting and
 * widening, to the finished text. The first two tests use fixed tables and an explicit US locale.
 * The last one replaces the system locale through a process-wide override, so it must clear that
 * override when done.
 */
#include "platform/qt/locale_format.h"

#include <gtest/gtest.h>

#include "tests/support/fixtures.h"

namespace kov {
namespace {

CalendarTime at(int y, int mo, int d, int h, int mi, int s) {
    return test::calendar_time(y, mo, d, h, mi, s);
}

TEST(LocalePictures, WindowsPicturesFromQtFormats) {
    struct Case { const char* qt; const char* windows; };
    // The hour letter depends on the rest of the format: h stays h only beside an AM/PM mark, and
    // B counts as one. Fractions and zones go together with the point or brackets around them.
    const Case cases[] = {
        {"M/d/yy", "M/d/yy"},
        {"h:mm:ss AP t", "h:mm:ss tt"},       // 12-hour: Qt's h stays h; the zone goes
        {"HH:mm:ss t", "HH:mm:ss"},
        {"h:mm:ss", "H:mm:ss"},               // Qt's h without AM/PM is the 24-hour hour
        {"hh:mm:ss.zzz", "HH:mm:ss"},
        {"AP h:mm", "tt h:mm"},
        {"Bh:mm:ss [t]", "tth:mm:ss"},
        {"dddd, d. MMMM yyyy", "dddd, d. MMMM yyyy"},
        {"d 'de' MMMM", "d 'de' MMMM"},
        {"yyyy'\xeb\x85\x84' M'\xec\x9b\x94'", "yyyy'\xeb\x85\x84' M'\xec\x9b\x94'"},
        {"h 'o''clock' AP", "h 'o''clock' tt"},
        {"d. M. yyyy G", "d. M. yyyy 'G'"},   // a letter Qt shows as text stays text
    };
    for (const Case& c : cases)
        EXPECT_EQ(windows_picture_from_qt(QString::fromUtf8(c.qt)).toStdString(), c.windows) << c.qt;
}

TEST(LocalePictures, FormattingWithWindowsPictures) {
    const LocalePictures us = locale_pictures(QLocale(QLocale::English, QLocale::UnitedStates));
    // Single-digit fields show whether padding is applied, and the hour 0 separates h (12) from H
    // (0).
    const CalendarTime t = at(2009, 3, 7, 0, 5, 9);  // a Saturday, just after midnight
    struct Case { const char* picture; const char* date; const char* time; };
    // Each picture goes through both formatters, and each leaves the other's letters as text. In
    // the last row a doubled quote gives one quote character both inside and outside quoted text,
    // so the d in ''d'' is still a field.
    const Case cases[] = {
        {"d dd ddd dddd", "7 07 Sat Saturday", "d dd ddd dddd"},
        {"M MM MMM MMMM", "3 03 Mar March", "M MM MMM MMMM"},
        {"y yy yyyy yyyyyyyy", "9 09 2009 2009", "y yy yyyy yyyyyyyy"},
        {"h hh H HH", "h hh H HH", "12 12 0 00"},
        {"m mm s ss t tt", "m mm s ss t tt", "5 05 9 09 A AM"},
        {"'dd' ''d'' 'It''s' hh", "dd '7' It's hh", "dd 'd' It's 12"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_date(c.picture, t, us).toStdString(), c.date) << c.picture;
        EXPECT_EQ(format_time(c.picture, t, us).toStdString(), c.time) << c.picture;
    }
    // 13 becomes 01, while noon stays 12 and is already PM.
    EXPECT_EQ(format_time("hh:mm:ss tt", at(2009, 1, 1, 13, 0, 0), us), "01:00:00 PM");
    EXPECT_EQ(format_time("hh:mm:ss tt", at(2009, 1, 1, 12, 0, 0), us), "12:00:00 PM");
    // Out of range: numbers as they are, names empty.
    EXPECT_EQ(format_date("ddd M/d/yyyy MMM", at(2000, 0, 0, 0, 0, 0), us), " 0/0/2000 ");
}

TEST(LocalePictures, WideningsAndTheSystemsLocale) {
    EXPECT_EQ(widen_date_picture("M/d/yy"), "M/d/yyyy");
    EXPECT_EQ(widen_date_picture("dd.MM.yyyy"), "dd.MM.yyyyyyyy");  // still a four-digit year
    // A lone h is doubled, but a capital H keeps its width, as "H:m:s" below shows.
    EXPECT_EQ(widen_time_picture("h:mm:ss tt"), "hh:mm:ss tt");
    EXPECT_EQ(widen_time_picture("HH:mm:ss"), "HH:mm:ss");
    // Lone minutes and seconds get two digits; quoted text is left alone.
    EXPECT_EQ(widen_time_picture(QString::fromUtf8("tt hì më¶ sì´")),
              QString::fromUtf8("tt hhì mmë¶ ssì´"));
    EXPECT_EQ(widen_time_picture("H:m:s 'ms'"), "H:mm:ss 'ms'");
    EXPECT_EQ(date_with_day_picture("M/d/yy"), "M/d/yyyy ddd");

    // Fixes the locale, so the results do not depend on the machine.
    set_system_locale_override(QLocale(QLocale::Korean, QLocale::SouthKorea));
    const LocalePictures ko = system_locale_pictures();
    EXPECT_EQ(ko.time.left(3), "tt ");
    const CalendarTime t = at(2010, 1, 2, 15, 4, 5);
    EXPECT_EQ(format_date(date_with_day_picture(ko.short_date), t, ko),
              QString::fromUtf8("2010. 1. 2. \xed\x86\xa0"));  // 토 (Saturday)
    // Hour 15 is 03 on the 12-hour clock. Comparing with ko.pm avoids spelling out the locale's
    // own word.
    EXPECT_TRUE(format_time(widen_time_picture(ko.time), t, ko).startsWith(ko.pm + " 03"));

    set_system_locale_override(QLocale(QLocale::German, QLocale::Germany));
    const LocalePictures de = system_locale_pictures();
    // Widening gives a four-digit year whether the locale's short date has yy or yyyy.
    EXPECT_EQ(format_date(widen_date_picture(de.short_date), t, de), "02.01.2010");
    EXPECT_EQ(format_time(widen_time_picture(de.time), t, de), "15:04:05");
    // The checks above are EXPECTs, so this runs even when one of them fails.
    clear_system_locale_override();
}

}  // namespace
}  // namespace kov
