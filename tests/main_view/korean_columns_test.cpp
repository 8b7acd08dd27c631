// The record list's columns fit their texts in English and in Korean (the language file's
// Korean section, the Korean locale's long time with its padded minutes), and the window's own
// captions come from the language file.
#include <QFontMetrics>
#include <QStyle>

#include "app/main_view/main_view_layout.h"
#include "platform/qt/locale_format.h"
#include "tests/main_view/view_fixture.h"
#include "ui/controls/label.h"

namespace kov {
namespace {

using test::qs;

class KoreanColumnsTest : public test::ViewTest {
protected:
    void TearDown() override {
        clear_system_locale_override();
        SetLangName(QStringLiteral("English"));
    }
};

TEST_F(KoreanColumnsTest, ColumnsFitTheirTextsInEitherLanguage) {
    const std::string file = std::string(KOV_BIN_DIR) + "/kov_lang.ini";
    if (!test::file_exists(file)) GTEST_SKIP() << "no kov_lang.ini in " << KOV_BIN_DIR;
    record(1, 2);  // 08:32:00
    for (const char* name : {"EVTs_261218_090205.doz", "EVTp_261218_235959.doz"})
        test::write_text_file(dir_.file(name), "x");
    struct Case {
        const char* language;
        QLocale locale;
        QString time_of_first;  // the 09:02:05 sensor record, listed first
    } cases[] = {
        {"English", QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("09:02:05 AM")},
        {"Korean", QLocale(QLocale::Korean, QLocale::SouthKorea),
         QString::fromUtf8("\xec\x98\xa4\xec\xa0\x84 09\xec\x8b\x9c 02\xeb\xb6\x84 05\xec\xb4\x88")},
    };
    for (const Case& c : cases) {
        set_system_locale_override(c.locale);
        SetLangFile(qs(file));
        SetLangName(QString::fromLatin1(c.language));
        auto view = make_view();
        CRecordFileList* list = view->FileList();
        ASSERT_EQ(list->rowCount(), 3) << c.language;
        EXPECT_EQ(list->rowText(0, 1), c.time_of_first) << c.language;
        // The record playing is drawn bold: the widest face counts.
        QFont bold = list->font();
        bold.setBold(true);
        const QFontMetrics fm(bold);
        const int check = list->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list);
        int total = 0;
        for (int col = 0; col < 3; ++col) {
            for (int r = 0; r < list->rowCount(); ++r) {
                const int text = fm.horizontalAdvance(list->rowText(r, col)) + (col == 0 ? check : 0);
                EXPECT_GE(list->columnWidth(col), text)
                    << c.language << " column " << col << ": " << list->rowText(r, col).toStdString();
            }
            total += list->columnWidth(col);
            // Widened columns take their titles along (English keeps the skin's places).
            const CLabel* title = view->Label(col == 0 ? idc::kDateTitle : col == 1 ? idc::kTimeTitle : idc::kKindTitle);
            if (QString::fromLatin1(c.language) == QLatin1String("Korean")) {
                EXPECT_EQ(title->x(), list->x() + list->columnViewportPosition(col)) << col;
                EXPECT_EQ(title->width(), list->columnWidth(col)) << col;
            }
        }
        EXPECT_LE(total, list->viewport()->width()) << c.language << ": no sideways scrolling";
        if (QString::fromLatin1(c.language) == QLatin1String("Korean")) {
            EXPECT_NE(view->Label(idc::kDateTitle)->text(), "Date");
            view->OnMessage(WM_VIDEO_POSITION, quintptr(qintptr(375000)), qintptr(1270000));
            view->OnTimer(kSecondTimerId);
            EXPECT_FALSE(view->Label(idc::kLatitude)->text().startsWith("Latitude"))
                << view->Label(idc::kLatitude)->text().toStdString();
            EXPECT_TRUE(view->Label(idc::kLatitude)->text().endsWith("37.5000"));
        }
        view.reset();
        clear_system_locale_override();
    }
}

}  // namespace
}  // namespace kov
