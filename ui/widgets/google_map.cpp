/*
 * Shows a map page in a web view and drives it by running small scripts in it. The page address is
 * built from the command-line settings, then the environment, then the program's own map.html,
 * with the tile source added as query items. Scripts run only after a successful load; the route
 * is kept and sent again after each such load, while single positions are not. Calls from the page
 * come back through MapBridge on a web channel and leave as this widget's signals.
 */
#include "ui/widgets/google_map.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "text/text_table.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QUrlQuery>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <cmath>

#include "engine/gps_position.h"
#include "platform/qt/program_paths.h"
#include "ui/widgets/map_bridge.h"
#include "ui/widgets/map_tile_scheme.h"
#include "ui/widgets/mbtiles_file.h"

namespace kov {

namespace {

// Guards the two strings below. Readers copy a string under the lock and release it before
// touching the environment or the disk.
QMutex g_url_lock;
QString g_page_url;   // from the command line; wins over the environment
QString g_tiles;

// A single-precision number as script text: the float's value, shortest form, C locale.
QString script_number(double value) {
    // Rounding to float first shows in the text: 0.1 becomes 0.10000000149011612, while 37.5 stays
    // 37.5. NaN and infinities are spelled out because Qt's "nan" and "inf" are not JavaScript
    // names.
    const double v = static_cast<float>(value);
    if (std::isnan(v)) return QStringLiteral("NaN");
    if (std::isinf(v)) return v < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// A finite number as script text, shortest form that reads back exactly, C locale.
QString exact_number(double value) {
    // A non-finite value becomes 0, so the text is always a valid number.
    return QString::number(std::isfinite(value) ? value : 0.0, 'g', QLocale::FloatingPointShortest);
}

QString configured_tiles() {
    QString tiles;
    {
        QMutexLocker lock(&g_url_lock);
        tiles = g_tiles;
    }
    if (tiles.isEmpty()) tiles = qEnvironmentVariable("KOV_MAP_TILES");
    return tiles;
}

bool names_mbtiles(const QString& tiles) {
    if (tiles.isEmpty()) return false;
    // The suffix decides even when the file does not exist, so a wrong path reaches Open in
    // MapPageUrl and gets a warning.
    if (tiles.endsWith(QLatin1String(".mbtiles"), Qt::CaseInsensitive)) return true;
    // A template has {z}; an existing plain file is taken for an MBTiles file.
    return !tiles.contains(QLatin1String("://")) && QFileInfo(tiles).isFile();
}

// The page's channel script, from the web channel's own resources.
QString web_channel_script() {
    QFile f(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

void SetMapPageUrl(const QString& url) {
    QMutexLocker lock(&g_url_lock);
    g_page_url = url;
}

void SetMapTilesUrl(const QString& file_or_template) {
    QMutexLocker lock(&g_url_lock);
    g_tiles = file_or_template;
}

QString MapTilesFile() {
    const QString tiles = configured_tiles();
    // The absolute path gives OnInitialUpdate a stable value to compare with the handler's current
    // file.
    return names_mbtiles(tiles) ? QFileInfo(tiles).absoluteFilePath() : QString();
}

QUrl MapPageUrl() {
    QString page;
    {
        // The lock must be released before configured_tiles() takes it again: QMutex is not
        // recursive by default, so holding it would deadlock.
        QMutexLocker lock(&g_url_lock);
        page = g_page_url;
    }
    if (page.isEmpty()) page = qEnvironmentVariable("KOV_MAP_URL");
    const QString tiles = configured_tiles();
    QUrl url = page.isEmpty()
                   ? QUrl::fromLocalFile(ProgramFile(QStringLiteral("map.html")))
                   : QUrl::fromUserInput(page, QDir::currentPath(), QUrl::AssumeLocalFile);
    // Starts from the address's own query, so items already in a configured page address are kept.
    QUrlQuery query(url);
    if (names_mbtiles(tiles)) {
        MbTilesFile file;
        QString error;
        // Opened here for the zoom range and attribution. On failure no tiles item is added, so
        // OnInitialUpdate leaves the scheme handler alone too.
        if (file.Open(tiles, &error)) {
            query.addQueryItem(QStringLiteral("tiles"), QString::fromLatin1(kMapTileTemplate));
            query.addQueryItem(QStringLiteral("tilesMinZoom"), QString::number(file.MinZoom()));
            query.addQueryItem(QStringLiteral("tilesMaxZoom"), QString::number(file.MaxZoom()));
            if (!file.Attribution().isEmpty())
                query.addQueryItem(QStringLiteral("attribution"), file.Attribution());
        } else {
            qWarning("kov-manager: map tiles %s: %s; the map shows its grid only",
                     qPrintable(tiles), qPrintable(error));
        }
    } else if (!tiles.isEmpty()) {
        query.addQueryItem(QStringLiteral("tiles"), tiles);
    }
    if (!query.isEmpty()) url.setQuery(query);
    return url;
}

GoogleMap::GoogleMap(QWidget* parent) : QWebEngineView(parent) {
    setObjectName(QString::number(kMapPageId));
    settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    // Tiles of a configured tile server reach our local page.
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    setContextMenuPolicy(Qt::NoContextMenu);

    m_bridge = new MapBridge(this);
    connect(m_bridge, &MapBridge::seekRequested, this, &GoogleMap::seekRequested);
    connect(m_bridge, &MapBridge::placeMenuRequested, this, &GoogleMap::placeMenuRequested);
    auto* channel = new QWebChannel(this);
    channel->registerObject(QStringLiteral("kov"), m_bridge);
    page()->setWebChannel(channel);
    const QString channel_js = web_channel_script();
    // The script goes in at document creation, so the channel's classes exist before the page's
    // own scripts run. It needs the main world, because other worlds do not share their globals
    // with the page.
    if (!channel_js.isEmpty()) {
        QWebEngineScript script;
        script.setName(QStringLiteral("kov-web-channel"));
        script.setSourceCode(channel_js);
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::MainWorld);
        script.setRunsOnSubFrames(false);
        page()->scripts().insert(script);
    }

    // Cleared at the start of every load, so Animate and SetRoute do not run scripts in a page
    // that is being replaced.
    connect(this, &QWebEngineView::loadStarted, this, [this] { m_loaded = false; });
    connect(this, &QWebEngineView::loadFinished, this, &GoogleMap::OnLoadFinished);
}

GoogleMap::~GoogleMap() = default;

void GoogleMap::OnInitialUpdate() { OnInitialUpdate(MapPageUrl()); }

void GoogleMap::OnInitialUpdate(const QUrl& url) {
    // Said once on stderr: the panel itself would only stay blank.
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile()))
        qWarning("kov-manager: map page not found: %s", qPrintable(url.toLocalFile()));
    const QString tiles = QUrlQuery(url).queryItemValue(QStringLiteral("tiles"), QUrl::FullyDecoded);
    // The handler is set up only for a page address that uses our tile scheme, and before load(),
    // since the page may ask for tiles at once. A file that is already set is not set again.
    if (tiles.startsWith(QLatin1String(kMapTileScheme) + QLatin1Char(':'))) {
        const QString file = MapTilesFile();
        MapTileSchemeHandler* handler = MapTileSchemeHandler::ForProfile(page()->profile());
        if (!handler->File() || handler->File()->Path() != file) {
            QString error;
            if (!handler->SetFile(file, &error))
                qWarning("kov-manager: map tiles %s: %s", qPrintable(file), qPrintable(error));
        }
    }
    load(url);
}

void GoogleMap::OnLoadFinished(bool ok) {
    m_loaded = ok;
    if (ok) page()->runJavaScript(TextsScript());
    // Covers a route set before the page was ready, and a reload, which starts with an empty page.
    if (ok && !m_route.empty()) page()->runJavaScript(RouteScript(m_route));
}

QString GoogleMap::TextsScript() {
    // As JSON strings: a text of the language file is data, never script.
    auto js = [](const QString& text) {
        // The text is wrapped in an array because a QJsonDocument holds an array or object at its
        // top level. Cutting the first and last byte removes the brackets: ["km/h"] becomes
        // "km/h", still quoted and escaped.
        const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(array.mid(1, array.size() - 2));
    };
    // Both texts go into one arg() call, which replaces in a single pass; chained calls would also
    // replace a %2 inside the first text.
    return QStringLiteral("if(typeof window.setTexts==='function')window.setTexts(%1,%2);")
        .arg(js(GetLangText(lang::KM_H)), js(GetLangText(lang::MAP_FOLLOW)));
}

// The page function takes longitude first, the reverse of this method's parameters and of the
// points in RouteScript.
QString GoogleMap::AnimateScript(double latitude, double longitude) {
    return QStringLiteral("(function(lon,lat){if(typeof window.animate==='function')"
                          "window.animate(lon,lat);})(%1,%2);")
        .arg(script_number(longitude), script_number(latitude));
}

void GoogleMap::Animate(double latitude, double longitude) {
    if (!m_loaded) return;  // positions before the page is there are lost
    page()->runJavaScript(AnimateScript(latitude, longitude));
}

bool GoogleMap::IsMapPosition(double latitude, double longitude) {
    // 0/0 is what empty GPS fields give: a line to it would cross the globe.
    return is_position_fix(latitude, longitude, false);
}

// Each point becomes [latitude, longitude, speed, picture], or null without a valid position, so
// entries keep their index. Latitude 52.5, longitude 13.4, speed -3 and picture -7 give
// [52.5,13.4,0,-1]. An empty route gives setRoute([]).
QString GoogleMap::RouteScript(const std::vector<MapRoutePoint>& route) {
    QString points;
    points.reserve(static_cast<qsizetype>(route.size()) * 32);
    for (const MapRoutePoint& p : route) {
        if (!points.isEmpty()) points += QLatin1Char(',');
        if (!IsMapPosition(p.latitude, p.longitude)) {
            points += QLatin1String("null");
            continue;
        }
        const double speed = std::isfinite(p.speed_kmh) && p.speed_kmh > 0 ? p.speed_kmh : 0.0;
        points += QLatin1Char('[') + exact_number(p.latitude) + QLatin1Char(',') +
                  exact_number(p.longitude) + QLatin1Char(',') + exact_number(speed) +
                  QLatin1Char(',') + QString::number(p.picture < 0 ? -1 : p.picture) +
                  QLatin1Char(']');
    }
    return QStringLiteral("(function(r){if(typeof window.setRoute==='function')"
                          "window.setRoute(r);})([%1]);")
        .arg(points);
}

void GoogleMap::SetRoute(const std::vector<MapRoutePoint>& route, int picture_count) {
    m_route = route;
    m_bridge->SetPictureCount(picture_count < 0 ? 0 : picture_count);
    // Before the load is done the route only waits in m_route, and OnLoadFinished sends it. On a
    // loaded page an empty route is sent too, replacing the old one.
    if (m_loaded) page()->runJavaScript(RouteScript(m_route));
}

}  // namespace kov
