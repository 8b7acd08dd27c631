#include "ui/widgets/google_map.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineSettings>

#include <cmath>

#include "platform/qt/program_paths.h"

namespace kov {

namespace {

QMutex g_url_lock;
QString g_page_url;   // from the command line; wins over the environment
QString g_tiles_url;

// A single-precision number as script text: the float's value, shortest form, C locale.
QString script_number(double value) {
    const double v = static_cast<float>(value);
    if (std::isnan(v)) return QStringLiteral("NaN");
    if (std::isinf(v)) return v < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

}  // namespace

void SetMapPageUrl(const QString& url) {
    QMutexLocker lock(&g_url_lock);
    g_page_url = url;
}

void SetMapTilesUrl(const QString& url_template) {
    QMutexLocker lock(&g_url_lock);
    g_tiles_url = url_template;
}

QUrl MapPageUrl() {
    QString page, tiles;
    {
        QMutexLocker lock(&g_url_lock);
        page = g_page_url;
        tiles = g_tiles_url;
    }
    if (page.isEmpty()) page = qEnvironmentVariable("KOV_MAP_URL");
    if (tiles.isEmpty()) tiles = qEnvironmentVariable("KOV_MAP_TILES");
    QUrl url = page.isEmpty()
                   ? QUrl::fromLocalFile(ProgramFile(QStringLiteral("map.html")))
                   : QUrl::fromUserInput(page, QDir::currentPath(), QUrl::AssumeLocalFile);
    if (!tiles.isEmpty()) {
        QUrlQuery query(url);
        query.addQueryItem(QStringLiteral("tiles"), tiles);
        url.setQuery(query);
    }
    return url;
}

GoogleMap::GoogleMap(QWidget* parent) : QWebEngineView(parent) {
    setObjectName(QString::number(kMapPageId));
    settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    // Tiles of a configured tile server reach our local page.
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    setContextMenuPolicy(Qt::NoContextMenu);
    connect(this, &QWebEngineView::loadStarted, this, [this] { m_loaded = false; });
    connect(this, &QWebEngineView::loadFinished, this, [this](bool ok) { m_loaded = ok; });
}

void GoogleMap::OnInitialUpdate() { OnInitialUpdate(MapPageUrl()); }

void GoogleMap::OnInitialUpdate(const QUrl& url) {
    // Said once on stderr: the panel itself would only stay blank.
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile()))
        qWarning("kov-manager: map page not found: %s", qPrintable(url.toLocalFile()));
    load(url);
}

QString GoogleMap::AnimateScript(double latitude, double longitude) {
    return QStringLiteral("(function(lon,lat){if(typeof window.animate==='function')"
                          "window.animate(lon,lat);})(%1,%2);")
        .arg(script_number(longitude), script_number(latitude));
}

void GoogleMap::Animate(double latitude, double longitude) {
    if (!m_loaded) return;  // positions before the page is there are lost
    page()->runJavaScript(AnimateScript(latitude, longitude));
}

}  // namespace kov
