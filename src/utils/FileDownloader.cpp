/*
 * Downloads one URL to one file, from the constructor to a single closing signal. The constructor
 * either schedules a failure or starts the GET; the manager's finished signal then leads to
 * fileDownloaded(), which checks the reply, writes the body and emits downloaded(). Failures go
 * through fail(), which logs the reason and emits failed().
 */
#include "utils/FileDownloader.h"

#include <QMetaEnum>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>

#include "net/ServiceEndpoint.h"
#include "utils/log.h"
#include "utils/saveFile.h"

FileDownloader::FileDownloader(const QUrl& url, const QString& filePath, QObject* parent)
    : QObject(parent)
    , filePath(filePath)
{
    connect(&manager, &QNetworkAccessManager::finished, this, &FileDownloader::fileDownloaded);
    if (url.scheme() != QLatin1String("https")) {
        // Reported from the event loop, so that the caller has connected by then.
        QTimer::singleShot(0, this, [this, url] {
            fail(QStringLiteral("refused a URL that is not https: ") + url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo));
        });
        return;
    }
    QNetworkRequest request(url);
    request.setSslConfiguration(net::serviceSslConfiguration());
    manager.get(request);
}

FileDownloader::~FileDownloader() = default;

void FileDownloader::fileDownloaded(QNetworkReply* pReply)
{
    // Deleted from the event loop, not here: the reply is still read below, and its manager is
    // still emitting the signal.
    pReply->deleteLater();
    // Without an HTTP answer the attribute is invalid and converts to 0, which the range check
    // below rejects as well.
    const int status = pReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (pReply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        // The reply's own error text quotes the whole URL; the error's name and the status do not.
        const char* error = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(pReply->error());
        fail(QStringLiteral("%1, HTTP status %2").arg(QLatin1String(error)).arg(status));
        return;
    }
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly) || !utils::writeWhole(file, pReply->readAll())) {
        fail(file.errorString());
        return;
    }
    emit downloaded();
}

void FileDownloader::fail(const QString& reason)
{
    qCWarning(utils::log::debug).noquote() << "Download to" << filePath << "failed:" << reason;
    emit failed(reason);
}
