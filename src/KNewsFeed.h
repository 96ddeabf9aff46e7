#pragma once
// The service's news feed: fetches the JSON array of news items, copies the pictures their HTML
// refers to into a temporary folder, and rewrites the HTML to use those copies and to make
// relative links absolute. Reports the items once every picture is in, or why there are none.
#include <QList>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;

struct NewsItem {
    QString title;
    QString content;
    bool open = false;
    bool label = false;
};

class KNewsFeed : public QObject {
    Q_OBJECT
public:
    // A feed that redirects further than this is given up.
    static constexpr int MAX_REDIRECTS = 5;
    using PictureList = QList<std::pair<QUrl, QString>>;

    explicit KNewsFeed(QObject* parent);

    bool isLoading() const { return m_reply != nullptr || m_pending > 0; }
    QString pictureFolder() const { return m_folder.path(); }

    // The items of a feed answer; false in `ok` when it is not a JSON array. Each https picture
    // address is replaced by a file of `pictureFolder` and listed in `pictures` (address, file);
    // relative links get `linkBase` in front.
    static QList<NewsItem> parse(const QByteArray& answer, const QString& pictureFolder, const QString& linkBase,
                                 PictureList* pictures, bool* ok);
    // The base of the service's client web pages, that relative links of the feed point into.
    static QString linkBase();

public slots:
    // Starts a load unless one runs.
    void load(const QUrl& url);

signals:
    void itemsReady(const QList<NewsItem>& items);
    // The reason is for the log only.
    void failed(const QString& reason);

private:
    void httpFinished();
    void pictureFinished();

    QNetworkAccessManager* m_manager;
    QNetworkReply* m_reply = nullptr;
    QTemporaryDir m_folder;
    QList<NewsItem> m_items;
    int m_pending = 0;
};
