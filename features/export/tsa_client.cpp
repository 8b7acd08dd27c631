#include "features/export/tsa_client.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace kov {

bool PostTimeStampQuery(const QString& url, const std::string& query, int timeout_ms,
                        const std::atomic<bool>* stop, std::string* reply, QString* error) {
    const QUrl u(url, QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    if (!u.isValid() || u.host().isEmpty() || (scheme != u"http" && scheme != u"https")) {
        if (error) *error = url + QStringLiteral(": not an http or https address of a time-stamp authority");
        return false;
    }
    QNetworkAccessManager net;
    QNetworkRequest request(u);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/timestamp-query"));
    request.setRawHeader("Accept", "application/timestamp-reply");
    request.setTransferTimeout(timeout_ms);
    std::unique_ptr<QNetworkReply> answer(
        net.post(request, QByteArray(query.data(), qsizetype(query.size()))));
    QEventLoop loop;
    QObject::connect(answer.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    bool stopped = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (stop && stop->load()) {
            stopped = true;
            answer->abort();
        }
    });
    poll.start(100);
    if (!answer->isFinished()) loop.exec();
    poll.stop();
    if (stopped) {
        if (error) *error = QString();
        return false;
    }
    const int status = answer->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (answer->error() != QNetworkReply::NoError) {
        const QString why = answer->error() == QNetworkReply::OperationCanceledError ||
                                    answer->error() == QNetworkReply::TimeoutError
                                ? QStringLiteral("no answer within %1 s").arg(timeout_ms / 1000.0)
                                : answer->errorString();
        if (error) *error = url + QStringLiteral(": the time-stamp authority: ") + why;
        return false;
    }
    if (status != 200) {
        if (error) *error = url + QStringLiteral(": the time-stamp authority answered HTTP %1").arg(status);
        return false;
    }
    const QByteArray body = answer->readAll();
    reply->assign(body.constData(), size_t(body.size()));
    return true;
}

}  // namespace kov
