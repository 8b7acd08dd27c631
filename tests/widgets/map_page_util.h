#pragma once
// Helpers for the map page tests: loading a page, running a script and waiting for its answer,
// and laying out our page in a folder as it is beside the programs.
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include "ui/widgets/google_map.h"

namespace kov::test {

// Runs a script in the page and waits for its result.
inline QVariant eval(GoogleMap& map, const QString& script) {
    QVariant result;
    bool done = false;
    QEventLoop loop;
    map.page()->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    if (!done) loop.exec();
    EXPECT_TRUE(done) << "no answer to " << script.toStdString();
    return result;
}

inline bool load(GoogleMap& map, const QUrl& url) {
    QSignalSpy finished(&map, &QWebEngineView::loadFinished);
    map.OnInitialUpdate(url);
    if (!finished.wait(60000)) return false;
    return finished.takeFirst().at(0).toBool() && map.IsPageLoaded();
}

// The source tree (the build names it: __FILE__ may be relative to a build folder).
inline QString source_root() { return QStringLiteral(KOV_SOURCE_DIR); }

inline void copy_tree(const QString& from, const QString& to) {
    ASSERT_TRUE(QDir().mkpath(to));
    for (const QFileInfo& fi : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (fi.isDir()) copy_tree(fi.filePath(), to + "/" + fi.fileName());
        else ASSERT_TRUE(QFile::copy(fi.filePath(), to + "/" + fi.fileName())) << fi.filePath().toStdString();
    }
}

// Our page without its library in `dir` (map.html, map/): it draws its plain view.
inline QString plain_page_in(const QString& dir) {
    const QString res = source_root() + "/resources";
    EXPECT_TRUE(QFile::copy(res + "/map.html", dir + "/map.html"));
    copy_tree(res + "/map", dir + "/map");
    QDir(dir + "/map/leaflet").removeRecursively();
    return dir + "/map.html";
}

// Our page with its library, as the build lays it out beside the programs; empty when the
// library's link there does not resolve.
inline QString leaflet_page() {
    if (!QFile::exists(QStringLiteral(KOV_BIN_DIR) + "/map/leaflet/leaflet.js")) return QString();
    return QStringLiteral(KOV_BIN_DIR) + "/map.html";
}

}  // namespace kov::test
