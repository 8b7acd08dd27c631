#include "ui/widgets/google_map.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSignalSpy>
#include <QTimer>
#include <QUrlQuery>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include "tests/support/fixtures.h"
#include "tests/widgets/map_page_util.h"

namespace kov {
namespace {

using test::eval;
using test::load;

// Keeps the arguments of each animate() call in order of arrival and counts uncaught script
// errors, so a test can check both the values and that nothing threw.
const char* const kRecordingPage = R"(<!DOCTYPE html><html><body><script>
window.calls = [];
window.errors = 0;
window.addEventListener('error', function () { window.errors++; });
function animate(lon, lat) { window.calls.push([lon, lat]); }
</script></body></html>)";

// Has no animate(), so an unguarded call to it would be a ReferenceError.
const char* const kPageWithoutAnimate = R"(<!DOCTYPE html><html><body><script>
window.errors = 0;
window.addEventListener('error', function () { window.errors++; });
</script></body></html>)";

void write(const QString& path, const QByteArray& bytes) {
    // The file is closed, and so flushed, when f goes out of scope; the page can be loaded as soon
    // as this returns. A failed ASSERT leaves only this function, not the calling test.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

TEST(MapScript, NumbersOnlyInTheCLocale) {
    // German writes 37.5 as "37,5", and that comma would split one script argument into two.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // AnimateScript takes latitude first, but the script gets longitude first.
    EXPECT_TRUE(GoogleMap::AnimateScript(37.5, 127.0).endsWith("(127,37.5);"))
        << GoogleMap::AnimateScript(37.5, 127.0).toStdString();
    // Single precision: the float nearest the value, written so that it reads back exactly.
    const QString s = GoogleMap::AnimateScript(-33.868820, 151.209290);
    // A comma right before 151 would mean that the longitude had been written second.
    EXPECT_FALSE(s.contains(','  + QString("151")));
    // Cuts the arguments out of the call: "(127,37.5);" becomes "127,37.5" once the final two
    // characters are dropped.
    const QString args = s.mid(s.lastIndexOf('(') + 1).chopped(2);
    const QStringList parts = args.split(',');
    ASSERT_EQ(parts.size(), 2) << s.toStdString();
    EXPECT_EQ(parts[0].toDouble(), double(151.209290f));
    EXPECT_EQ(parts[1].toDouble(), double(-33.868820f));
    // 1e40 is beyond the largest float (about 3.4e38), so it becomes infinite; Infinity and NaN
    // are spelled as JavaScript knows them.
    EXPECT_TRUE(GoogleMap::AnimateScript(std::nan(""), 1e40).contains("(Infinity,NaN)"));
    QLocale::setDefault(QLocale::c());
}

TEST(MapPageAddress, SettingThenEnvironmentThenBesideTheProgram) {
    // Start from nothing set, so that the environment of whoever runs the tests cannot decide the
    // result.
    qunsetenv("KOV_MAP_URL");
    qunsetenv("KOV_MAP_TILES");
    SetMapPageUrl(QString());
    SetMapTilesUrl(QString());
    EXPECT_EQ(MapPageUrl(), QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + "/map.html"));
    qputenv("KOV_MAP_URL", "http://maps.example.org/map.html");
    EXPECT_EQ(MapPageUrl(), QUrl("http://maps.example.org/map.html"));
    // KOV_MAP_URL is still set here, which shows that the setting wins over it. A plain path comes
    // back as a file URL.
    SetMapPageUrl("/srv/kov/map.html");
    SetMapTilesUrl("https://tiles.example.org/{z}/{x}/{y}.png");
    const QUrl url = MapPageUrl();
    EXPECT_EQ(url.toLocalFile(), "/srv/kov/map.html");
    // The template travels as a query item; full decoding brings back braces that may be
    // percent-encoded in the URL.
    EXPECT_EQ(QUrlQuery(url).queryItemValue("tiles", QUrl::FullyDecoded),
              "https://tiles.example.org/{z}/{x}/{y}.png");
    SetMapPageUrl(QString());
    SetMapTilesUrl(QString());
    qunsetenv("KOV_MAP_URL");
}

class MapPageTest : public ::testing::Test {
protected:
    QString file(const char* name) const { return QString::fromStdString(dir_.file(name)); }
    test::TempDir dir_;
};

TEST_F(MapPageTest, AnimateReachesThePageAsLongitudeThenLatitude) {
    write(file("map.html"), kRecordingPage);
    GoogleMap map;
    map.resize(320, 494);
    map.hide();  // the main view keeps it hidden until a position arrives
    map.Animate(1, 2);  // no page yet: lost
    ASSERT_TRUE(load(map, QUrl::fromLocalFile(file("map.html"))));
    map.Animate(37.5, 127.0);
    map.Animate(-33.86882, 151.20929);
    const QVariantList calls = eval(map, "window.calls").toList();
    // Two calls, not three: the one made before loading was not queued for later.
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].toList()[0].toDouble(), 127.0);
    EXPECT_EQ(calls[0].toList()[1].toDouble(), 37.5);
    EXPECT_EQ(calls[1].toList()[0].toDouble(), double(151.20929f));
    EXPECT_EQ(calls[1].toList()[1].toDouble(), double(-33.86882f));
    EXPECT_EQ(eval(map, "window.errors").toInt(), 0);
}

TEST_F(MapPageTest, APageWithoutAnimateIsLeftAlone) {
    write(file("map.html"), kPageWithoutAnimate);
    GoogleMap map;
    ASSERT_TRUE(load(map, QUrl::fromLocalFile(file("map.html"))));
    map.Animate(37.5, 127.0);
    EXPECT_EQ(eval(map, "window.errors").toInt(), 0);
    EXPECT_EQ(eval(map, "typeof window.animate").toString(), "undefined");
}

// Our page lays out as it does beside the programs: map.html, map/, map/leaflet/.
void check_our_page(const QString& page, const QString& renderer) {
    GoogleMap map;
    map.resize(320, 494);
    map.show();
    ASSERT_TRUE(load(map, QUrl::fromLocalFile(page)));
    EXPECT_EQ(eval(map, "window.kovMapState().renderer").toString(), renderer);
    map.Animate(37.5665, 126.9780);
    map.Animate(37.5670, 126.9790);
    map.Animate(37.5680, 126.9800);
    map.Animate(91.0, 10.0);  // not a position: ignored
    const QVariantMap state = eval(map, "window.kovMapState()").toMap();
    EXPECT_EQ(state.value("points").toInt(), 3);
    // The three positions lie about a hundred metres apart or less, so they join into one piece of
    // route.
    EXPECT_EQ(state.value("segments").toInt(), 1);
    const QVariantList current = state.value("current").toList();
    ASSERT_EQ(current.size(), 2);
    // The state lists latitude first, the reverse of the order animate() takes.
    EXPECT_EQ(current[0].toDouble(), double(37.5680f));
    EXPECT_EQ(current[1].toDouble(), double(126.9800f));
    // The view follows the position.
    EXPECT_NEAR(state.value("view").toMap().value("lat").toDouble(), 37.568, 0.01);
    // A far jump (another record) starts a new piece of route.
    map.Animate(35.1796, 129.0756);
    EXPECT_EQ(eval(map, "window.kovMapState().segments").toInt(), 2);
}

TEST_F(MapPageTest, OurPageWithoutItsLibraryDrawsAPlainView) {
    check_our_page(test::plain_page_in(QString::fromStdString(dir_.path())), "plain");
}

TEST_F(MapPageTest, OurPageWithItsLibraryBesideThePrograms) {
    const QString bin = QStringLiteral(KOV_BIN_DIR);
    ASSERT_TRUE(QFile::exists(bin + "/map/leaflet/leaflet.js"));
    ASSERT_TRUE(QFile::exists(bin + "/map/leaflet/leaflet.css"));
    check_our_page(bin + "/map.html", "leaflet");
}

}  // namespace
}  // namespace kov
