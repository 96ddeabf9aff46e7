#pragma once
// Fetches one https URL and writes its body to one file. The file is written only from a complete,
// successful answer, and in one piece (a temporary file renamed into place): a failure leaves
// whatever was at the path untouched and is reported by failed(), never by downloaded().
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkReply;

class FileDownloader : public QObject {
    Q_OBJECT
public:
    // Starts the GET at once; a URL that is not https fails without a request.
    FileDownloader(const QUrl& url, const QString& filePath, QObject* parent);
    ~FileDownloader() override;

signals:
    void downloaded();
    // The reason is for the log: it never holds the URL's query.
    void failed(const QString& reason);

public slots:
    void fileDownloaded(QNetworkReply* pReply);

private:
    void fail(const QString& reason);

    QNetworkAccessManager manager;
    QString filePath;
};
