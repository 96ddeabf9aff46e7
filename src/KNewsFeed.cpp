/*
 * Loads the news in two stages: first the feed itself, then the pictures its items refer to.
 * load() starts the request, httpFinished() parses the answer and starts one download per listed
 * picture, and pictureFinished() counts them down until the items can be announced. The reply
 * pointer and the pending count together tell whether a load is running.
 */
#include "KNewsFeed.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>

#include "KTranslator.h"
#include "net/ServiceEndpoint.h"
#include "utils/FileDownloader.h"
#include "utils/log.h"

namespace {
const QString PAGES_MARKER = QStringLiteral("/advertising/software-website/");
constexpr qint64 MAX_FEED_BYTES = 4 * 1024 * 1024;
} // namespace

KNewsFeed::KNewsFeed(QObject* parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
{
}

// Keeps the news address up to and including the marker, so one ending in "software-website/x/y"
// gives a base ending in "software-website/".
QString KNewsFeed::linkBase()
{
    const QString url = KTranslator::url(QStringLiteral("news"));
    return url.left(url.indexOf(PAGES_MARKER) + PAGES_MARKER.size());
}

void KNewsFeed::load(const QUrl& url)
{
    // There is a single reply pointer, item list and counter, so a second load in parallel would
    // mix its results with the first.
    if (isLoading())
        return;
    QNetworkRequest request(url);
    request.setSslConfiguration(net::serviceSslConfiguration());
    // Redirects are followed a few times at most, and never from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(MAX_REDIRECTS);
    m_reply = m_manager->get(request);
    connect(m_reply, &QNetworkReply::finished, this, &KNewsFeed::httpFinished);
}

void KNewsFeed::httpFinished()
{
    // Clearing the member first ends the loading state, so a slot connected to failed() can
    // already start another load.
    QNetworkReply* reply = std::exchange(m_reply, nullptr);
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        emit failed(reply->errorString());
        return;
    }
    // The rewritten items name files in this folder. QTemporaryDir removes it with the feed
    // object, so the pictures last no longer than the feed.
    if (!m_folder.isValid()) {
        emit failed(QStringLiteral("no temporary folder for the pictures"));
        return;
    }
    // A longer answer is cut at the limit, and an array that loses its end no longer parses, so it
    // is reported through failed().
    const QByteArray answer = reply->read(MAX_FEED_BYTES);
    PictureList pictures;
    bool ok = false;
    m_items = parse(answer, m_folder.path(), linkBase(), &pictures, &ok);
    if (!ok) {
        emit failed(QStringLiteral("the feed is not a JSON array"));
        return;
    }
    // Set to the full count before the first downloader exists, so that one ending early cannot
    // bring it to zero while others are still to be started.
    m_pending = int(pictures.size());
    if (m_pending == 0) {
        emit itemsReady(m_items);
        return;
    }
    for (const auto& [address, file] : std::as_const(pictures)) {
        auto* downloader = new FileDownloader(address, file, this);
        // A picture that could not be fetched counts as done: its item shows without it.
        connect(downloader, &FileDownloader::downloaded, this, &KNewsFeed::pictureFinished);
        connect(downloader, &FileDownloader::failed, this, &KNewsFeed::pictureFinished);
    }
}

void KNewsFeed::pictureFinished()
{
    if (QObject* downloader = sender())
        downloader->deleteLater();
    if (--m_pending > 0)
        return;
    emit itemsReady(m_items);
}

// Both pointers must be valid: ok is written on every call, and pictures receives each https
// picture. Entries that are not objects, or lack a title or content, are skipped without failing
// the feed.
QList<NewsItem> KNewsFeed::parse(const QByteArray& answer, const QString& pictureFolder, const QString& linkBase,
                                 PictureList* pictures, bool* ok)
{
    static const QRegularExpression picture(QStringLiteral("img[^>]+src=[\"'](http[^\"']+)[\"']"));
    // The second group takes just the first character of the link, which is enough to choose its
    // treatment. An empty link does not match.
    static const QRegularExpression href(QStringLiteral("href=([\"'])([^\"'])"));
    QList<NewsItem> items;
    const QJsonDocument document = QJsonDocument::fromJson(answer);
    *ok = document.isArray();
    if (!*ok)
        return items;
    const QString ownScheme = QStringLiteral("quillmesh");
    for (const QJsonValue& value : document.array()) {
        const QJsonObject object = value.toObject();
        if (!value.isObject() || !object.contains(QLatin1String("title")) || !object.contains(QLatin1String("content")))
            continue;
        NewsItem item;
        item.content = object.value(QLatin1String("content")).toString();
        QStringList addresses;
        for (auto it = picture.globalMatch(item.content); it.hasNext();)
            addresses << it.next().captured(1);
        for (const QString& address : std::as_const(addresses)) {
            // Pictures come over https only; any other address is left for the label, which loads
            // nothing from the network.
            const QUrl url(address, QUrl::StrictMode);
            if (url.scheme() != QLatin1String("https") || !url.isValid())
                continue;
            // Slashes become underscores and colons go, so the address gives one flat file name
            // without subfolders: "host/a/b.png" turns into "host_a_b.png".
            QString local = address;
            local.replace(u'/', u'_').remove(u':');
            const QString file = pictureFolder + u'/' + local;
            item.content.replace(address, file);
            pictures->append({url, file});
        }
        // Relative links point into the service's client pages.
        QString rewritten;
        qsizetype from = 0;
        for (auto it = href.globalMatch(item.content); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const QChar first = match.captured(2).at(0);
            rewritten += item.content.mid(from, match.capturedStart(2) - from);
            // The first letter alone decides: links starting with "h" or "q" stay as they are,
            // others get the base. For <a href="faq"> the first 9 characters are copied, then the
            // base, and the next copy starts at "faq".
            if (first != u'h' && first != ownScheme.at(0))
                rewritten += linkBase;
            from = match.capturedStart(2);
        }
        // Adds what follows the last link; without any link this is the whole content.
        item.content = rewritten + item.content.mid(from);
        item.title = object.value(QLatin1String("title")).toString();
        item.open = object.value(QLatin1String("open")).toBool(false);
        item.label = object.value(QLatin1String("label")).toBool(false);
        items.append(item);
    }
    return items;
}
