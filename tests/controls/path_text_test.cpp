// Long paths in messages: shortened in the middle, the file name kept, the whole path in the
// message box's details.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include "ui/controls/path_text.h"

namespace kov {
namespace {

TEST(PathText, LongPathsAreShortenedInTheMiddle) {
    // The name alone has 239 + 4 = 243 characters, more than either limit below, so shortening has
    // to cut into the name and cannot just drop folders.
    const QString name = QString(243 - 4, u'n') + QStringLiteral(".doz");
    const QString long_path = QStringLiteral("/media/user/CARD/records/") + name;
    // The lengths 72 and 73 stand on both sides of the limit: a path that just fits is returned
    // unchanged.
    struct Case {
        QString path;
        int max;
        bool shortened;
    } cases[] = {{QStringLiteral("/tmp/a.doz"), 72, false},
                 {QString(72, u'x'), 72, false},
                 {QString(73, u'x'), 72, true},
                 {long_path, 72, true},
                 {long_path, 40, true}};
    for (const Case& c : cases) {
        const QString e = ElidePathMiddle(c.path, c.max);
        if (!c.shortened) {
            EXPECT_EQ(e, c.path);
            continue;
        }
        // The limit includes the ellipsis, so 72 means 71 characters of the path plus one sign.
        EXPECT_EQ(e.size(), c.max) << c.path.size();
        EXPECT_TRUE(e.contains(QChar(0x2026)));
        EXPECT_TRUE(c.path.startsWith(e.left(e.indexOf(QChar(0x2026)))));
        EXPECT_TRUE(c.path.endsWith(e.mid(e.indexOf(QChar(0x2026)) + 1)));
    }
    EXPECT_TRUE(ElidePathMiddle(long_path).endsWith(QStringLiteral("nnnn.doz")));
    EXPECT_TRUE(ElidePathMiddle(long_path).startsWith(QStringLiteral("/media/user/")));
}

TEST(PathText, TheMessageBoxKeepsTheWholePathInItsDetails) {
    const QString long_path = QStringLiteral("/media/user/CARD/") + QString(200, u'r') +
                              QStringLiteral(".doz");
    QString text, details;
    // Queued before the call below, which blocks in the modal box; the timer fires in the box's
    // own event loop. The texts are copied out before done() closes the box and lets the call
    // return.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        text = box->text();
        details = box->detailedText();
        box->done(QMessageBox::Ok);
    });
    ShowPathMessage(nullptr, QMessageBox::Warning, QStringLiteral("KOV Manager"),
                    QStringLiteral("Cannot read\n") + long_path, {long_path});
    // The text holds only the shortened path, so the details are the one place with the whole of
    // it.
    EXPECT_FALSE(text.contains(long_path));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Cannot read\n/media/user/")));
    EXPECT_EQ(details, long_path);
}

}  // namespace
}  // namespace kov
