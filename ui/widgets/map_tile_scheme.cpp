/*
 * Answers the map page's tile requests out of an MBTiles file. The scheme is registered with the
 * engine first; after that one handler per profile takes the requests, reads the tile's numbers
 * from the address and replies with the stored bytes or fails the job. SetFile decides which file
 * is read, and while there is none a GET ends in UrlNotFound.
 */
#include "ui/widgets/map_tile_scheme.h"

#include <QBuffer>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "ui/widgets/mbtiles_file.h"

namespace kov {

void RegisterMapTileScheme() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    QWebEngineUrlScheme scheme(kMapTileScheme);
    // Host syntax gives an address a host and a path but no port or user, which is the form
    // requestStarted takes apart.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Local: a page from a file may show its tiles; nothing of the network reaches it.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                    QWebEngineUrlScheme::LocalAccessAllowed | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

MapTileSchemeHandler::MapTileSchemeHandler(QObject* parent)
    : QWebEngineUrlSchemeHandler(parent) {}

MapTileSchemeHandler::~MapTileSchemeHandler() = default;

bool MapTileSchemeHandler::SetFile(const QString& path, QString* error) {
    m_file.reset();
    if (path.isEmpty()) return true;
    auto file = std::make_unique<MbTilesFile>();
    if (!file->Open(path, error)) return false;
    // Only a file whose Open succeeded gets here, so requestStarted need only test the pointer.
    m_file = std::move(file);
    return true;
}

void MapTileSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const QUrl url = job->requestUrl();
    if (job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    // /Z/X/Y, the last one optionally with an extension.
    const QStringList parts = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    int zxy[3] = {-1, -1, -1};
    bool ok = url.host() == QLatin1String("mbtiles") && parts.size() == 3;
    for (int i = 0; ok && i < 3; ++i) {
        QString part = parts[i];
        if (i == 2) part = part.section(QLatin1Char('.'), 0, 0);
        // "/3/5/2.png" gives 3, 5 and 2. The first part that is no number clears ok, which ends
        // the loop.
        zxy[i] = part.toInt(&ok);
    }
    QByteArray data, mime;
    if (!ok || !m_file || !m_file->Tile(zxy[0], zxy[1], zxy[2], &data, &mime)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto* buffer = new QBuffer(job);  // lives as long as the job reads it
    buffer->setData(data);
    buffer->open(QIODevice::ReadOnly);
    job->reply(mime, buffer);
}

MapTileSchemeHandler* MapTileSchemeHandler::ForProfile(QWebEngineProfile* profile) {
    const QByteArray scheme(kMapTileScheme);
    if (auto* existing = qobject_cast<MapTileSchemeHandler*>(
            const_cast<QWebEngineUrlSchemeHandler*>(profile->urlSchemeHandler(scheme))))
        return existing;
    // The profile does not own the handlers installed in it, so being its child is what frees this
    // one.
    auto* handler = new MapTileSchemeHandler(profile);
    profile->installUrlSchemeHandler(scheme, handler);
    return handler;
}

}  // namespace kov
