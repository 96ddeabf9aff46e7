// The news feed: reading the JSON array, the pictures and links of its HTML, and fetching it from
// an HTTPS server with redirects, failures and pictures; the news page that shows it.
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "HttpsTestServer.h"
#include "KNewsFeed.h"
#include "OpenedUrls.h"
#include "TestCertificates.h"
#include "TestMain.h"
#include "net/ServiceEndpoint.h"
#include "views/WNews.h"

namespace {
const QString BASE = QStringLiteral("https://example.org/advertising/software-website/");
// Two entries, of which the second leaves out "open". parse_data() uses it for the defaults, while
// load() and the page test count two items from it.
const QByteArray FEED = R"([{"title":"One","content":"<p>first</p>","open":true},{"title":"Two","content":"x"}])";

// Builds a complete raw 302 answer. The location goes in unchanged, so a caller may pass a bare
// path or a full address. The zero length and the closed connection tell the client that no body
// follows.
QByteArray redirect(const QByteArray& location)
{
    return "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}
} // namespace

class tst_KNewsFeed : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void parse_data();
    void parse();
    void picturesBecomeLocalFiles();
    void load_data();
    void load();
    void newsPageRecoversFromAFailure();
    void newsPageFoldsItsItems();
    void newsLinksGoThroughTheAllowList_data();
    void newsLinksGoThroughTheAllowList();

private:
    // Needs the server made by init(). An empty path gives the bare origin, to which load()
    // appends the path of its data row.
    QUrl url(const char* path) const { return QUrl(QStringLiteral("https://%1%2").arg(m_server->hostPort(), QLatin1String(path))); }

    // Declared before the server, so it is destroyed after it and the certificate files outlast
    // the server using them.
    testsupport::TestCertificates m_certs;
    std::unique_ptr<testsupport::HttpsTestServer> m_server;
};

void tst_KNewsFeed::initTestCase()
{
    QVERIFY2(m_certs.isValid(), qPrintable(m_certs.error()));
    // Set once for the whole run, since the certificates stay the same, whereas init() has to set
    // the host variable again for each server.
    qputenv(net::DEV_CA_FILE_ENV, m_certs.caFile().toUtf8());
}

void tst_KNewsFeed::init()
{
    // QTest calls init() before each test function and each data row, so canned replies and
    // recorded requests do not leak from one row into the next. The request counts in load() and
    // picturesBecomeLocalFiles() depend on that.
    m_server = std::make_unique<testsupport::HttpsTestServer>(m_certs.certFile(), m_certs.keyFile());
    QVERIFY2(m_server->listen(), qPrintable(m_server->errorString()));
    // A new server may listen on another port, so the variable has to be written after listen(),
    // once the port is known, and before a test creates a WNews, which starts loading in its
    // constructor.
    qputenv(net::SERVICE_HOST_ENV, m_server->hostPort().toUtf8());
}

void tst_KNewsFeed::parse_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("contents");
    QTest::addColumn<QList<bool>>("open");
    QTest::addColumn<QList<bool>>("label");
    QTest::newRow("open and label default to false")
        << FEED << true << QStringList {"One", "Two"} << QStringList {"<p>first</p>", "x"} << QList<bool> {true, false}
        << QList<bool> {false, false};
    QTest::newRow("label item")
        << QByteArray(R"([{"title":"L","content":"","label":true,"open":true}])") << true << QStringList {"L"}
        << QStringList {""} << QList<bool> {true} << QList<bool> {true};
    // Five of the six elements are dropped, yet the answer as a whole still counts as good: a
    // broken element costs itself, not the feed.
    QTest::newRow("elements without title or content, or not objects, are skipped")
        << QByteArray(R"([{"title":"no content"},{"content":"no title"},3,"text",[],{"title":"ok","content":"c"}])")
        << true << QStringList {"ok"} << QStringList {"c"} << QList<bool> {false} << QList<bool> {false};
    // The base is put in front of the link as plain text, not resolved as a URL would be: "/x"
    // ends up behind the base's own slash, giving two slashes in a row. Both quote styles are
    // covered, and each is kept.
    QTest::newRow("relative links point into the client pages")
        << QByteArray(R"([{"title":"t","content":"<a href='faq.html'>a</a> <a href=\"/x\">b</a>"}])") << true
        << QStringList {"t"} << QStringList {"<a href='" + BASE + "faq.html'>a</a> <a href=\"" + BASE + "/x\">b</a>"}
        << QList<bool> {false} << QList<bool> {false};
    // "help.html" is as relative as the "faq.html" of the row above, but it stays as it is because
    // it begins with h.
    QTest::newRow("absolute, own-scheme and h or q links are left alone")
        << QByteArray(R"([{"title":"t","content":"<a href='https://a.b/'>a</a><a href='quillmesh://bob'>b</a><a href='help.html'>c</a>"}])")
        << true << QStringList {"t"}
        << QStringList {"<a href='https://a.b/'>a</a><a href='quillmesh://bob'>b</a><a href='help.html'>c</a>"}
        << QList<bool> {false} << QList<bool> {false};
    // Valid JSON of the wrong kind fails just like text that is no JSON, in the next row.
    QTest::newRow("an object is no array") << QByteArray(R"({"title":"t","content":"c"})") << false << QStringList {}
                                           << QStringList {} << QList<bool> {} << QList<bool> {};
    QTest::newRow("not JSON at all") << QByteArray("<html>") << false << QStringList {} << QStringList {}
                                     << QList<bool> {} << QList<bool> {};
}

void tst_KNewsFeed::parse()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, ok);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, contents);
    QFETCH(QList<bool>, open);
    QFETCH(QList<bool>, label);
    KNewsFeed::PictureList pictures;
    // Starts as the opposite of the expected value, so a parse() that forgets to write its result
    // fails the comparison in good and bad rows alike.
    bool parsed = !ok;
    const QList<NewsItem> items = KNewsFeed::parse(answer, QStringLiteral("/tmp/pics"), BASE, &pictures, &parsed);
    QCOMPARE(parsed, ok);
    QStringList gotTitles;
    QStringList gotContents;
    QList<bool> gotOpen;
    QList<bool> gotLabel;
    for (const NewsItem& item : items) {
        gotTitles << item.title;
        gotContents << item.content;
        gotOpen << item.open;
        gotLabel << item.label;
    }
    QCOMPARE(gotTitles, titles);
    QCOMPARE(gotContents, contents);
    QCOMPARE(gotOpen, open);
    QCOMPARE(gotLabel, label);
    // No row holds an img tag, so a link must not be taken for a picture to fetch.
    QVERIFY(pictures.isEmpty());
}

// Every https picture, once per reference, is fetched into the page's folder; a plain http one is
// never fetched.
void tst_KNewsFeed::picturesBecomeLocalFiles()
{
    const QByteArray picture = url("/pic.png").toEncoded();
    m_server->setRawReply("/pic.png", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\nPNG!");
    // The same picture is named twice, once in single quotes and once in double quotes after
    // another attribute. The backslashes are needed because the double quotes sit inside a JSON
    // string. The third picture is plain http and has to stay in the text as it was.
    m_server->setReply("[{\"title\":\"a\",\"content\":\"<img src='" + picture + "'> <img alt=x src=\\\"" + picture
        + "\\\"> <img src='http://127.0.0.1:1/plain.png'>\"}]");
    KNewsFeed feed(nullptr);
    // Both spies exist before load() starts, so no signal can be missed.
    QSignalSpy ready(&feed, &KNewsFeed::itemsReady);
    QSignalSpy failed(&feed, &KNewsFeed::failed);
    feed.load(url("/feed"));
    QVERIFY(feed.isLoading());
    QVERIFY(ready.wait(20000));
    QCOMPARE(failed.count(), 0);
    const auto items = ready.at(0).at(0).value<QList<NewsItem>>();
    QCOMPARE(items.size(), 1);
    // The local name is the picture's address with slashes turned into underscores and colons
    // dropped: host:4433/pic.png ends as host4433_pic.png. Both references therefore point to one
    // file.
    const QString local = feed.pictureFolder() + u'/' + QString::fromLatin1(picture).replace(u'/', u'_').remove(u':');
    QCOMPARE(items.at(0).content.count(local), 2);
    QVERIFY(items.at(0).content.contains(QLatin1String("http://127.0.0.1:1/plain.png")));
    // The file is read as soon as the signal has arrived, so the feed must have the pictures on
    // disk by the time it reports its items.
    QFile file(local);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("PNG!"));
    // Two requests for one address: references are not merged before fetching.
    QCOMPARE(m_server->requestsUnder("/pic.png").size(), 2);
    QVERIFY(!feed.isLoading());
}

void tst_KNewsFeed::load_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("ok");
    QTest::newRow("plain") << QByteArray("/feed") << true;
    QTest::newRow("two redirects") << QByteArray("/moved") << true;
    QTest::newRow("endless redirects") << QByteArray("/loop") << false;
    QTest::newRow("redirect down to http") << QByteArray("/down") << false;
    QTest::newRow("not an array") << QByteArray("/object") << false;
    QTest::newRow("error status") << QByteArray("/missing") << false;
}

void tst_KNewsFeed::load()
{
    QFETCH(QByteArray, path);
    QFETCH(bool, ok);
    m_server->setReply(FEED);
    m_server->setRawReply("/moved", redirect("/moved2"));
    // The chain uses both forms of a location: /moved answers with a bare path, /moved2 with a
    // full address that leads to the feed.
    m_server->setRawReply("/moved2", redirect(url("/feed").toEncoded()));
    m_server->setRawReply("/loop", redirect("/loop"));
    // Same host and port as before, so what differs is the scheme. The feed must give up rather
    // than leave https.
    m_server->setRawReply("/down", redirect("http://" + m_server->hostPort().toLatin1() + "/feed"));
    m_server->setRawReply("/object", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
    m_server->setRawReply("/missing", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    KNewsFeed feed(nullptr);
    QSignalSpy ready(&feed, &KNewsFeed::itemsReady);
    QSignalSpy failed(&feed, &KNewsFeed::failed);
    feed.load(QUrl(url("").toString() + QString::fromLatin1(path)));
    // Waits for whichever signal comes first. Waiting for itemsReady alone would cost the full 20
    // seconds in every row that has to fail.
    QTRY_VERIFY_WITH_TIMEOUT(ready.count() + failed.count() > 0, 20000);
    QCOMPARE(ready.count(), ok ? 1 : 0);
    QVERIFY(!feed.isLoading());
    if (ok)
        QCOMPARE(ready.at(0).at(0).value<QList<NewsItem>>().size(), 2);
    // The first request plus one for each redirect followed. With a limit of 5 the server would
    // see 6 requests.
    if (path == "/loop")
        QCOMPARE(m_server->requestsUnder("/loop").size(), KNewsFeed::MAX_REDIRECTS + 1);
}

void tst_KNewsFeed::newsPageRecoversFromAFailure()
{
    // Has to be set before the page is built, because the constructor already starts loading.
    m_server->setReply("not a feed");
    WNews page(nullptr);
    QSignalSpy loaded(&page, &WNews::loaded);
    QVERIFY(page.isLoading());
    // The signal marks the end of a load, whether it worked or not.
    QVERIFY(loaded.wait(20000));
    QVERIFY(!page.isLoading());
    auto* error = page.findChild<QLabel*>(QStringLiteral("newsError"));
    QVERIFY(error);
    QVERIFY(error->text().contains(QLatin1String("Not available")));
    // A later reload tries again and replaces the error line by the items.
    m_server->setReply(FEED);
    page.reload();
    QVERIFY(page.isLoading());
    QVERIFY(loaded.wait(20000));
    // Retried, so the old error label may still be there for a moment after the signal, until the
    // event loop has run.
    QTRY_VERIFY(!page.findChild<QLabel*>(QStringLiteral("newsError")));
    QCOMPARE(page.findChildren<WNewsItemWidget*>().size(), 2);
}

void tst_KNewsFeed::newsPageFoldsItsItems()
{
    m_server->setReply(R"([{"title":"Folded","content":"c"},{"title":"Just a line","content":"","label":true}])");
    WNews page(nullptr);
    page.resize(500, 400);
    page.show();
    QSignalSpy loaded(&page, &WNews::loaded);
    QVERIFY(loaded.wait(20000));
    const auto widgets = page.findChildren<WNewsItemWidget*>();
    // The label entry gets no foldable widget; it is looked for below as a plain QLabel.
    QCOMPARE(widgets.size(), 1);
    WNewsItemWidget* item = widgets.first();
    // isHidden() tells the label's own state, whether or not its parents are on screen. An item
    // without "open" starts folded, and each click on its title turns that round.
    QVERIFY(item->contentLabel()->isHidden());
    QTest::mouseClick(item->titleButton(), Qt::LeftButton);
    QVERIFY(!item->contentLabel()->isHidden());
    QTest::mouseClick(item->titleButton(), Qt::LeftButton);
    QVERIFY(item->contentLabel()->isHidden());
    // With this off, QLabel reports a clicked link instead of opening it itself, which would
    // bypass openLink().
    QVERIFY(!item->contentLabel()->openExternalLinks());
    bool line = false;
    // Plain text matters here: markup in a label's title is shown as typed and not interpreted.
    for (QLabel* label : page.findChildren<QLabel*>())
        line = line || (label->text() == QLatin1String("Just a line") && label->textFormat() == Qt::PlainText);
    QVERIFY(line);
}

void tst_KNewsFeed::newsLinksGoThroughTheAllowList_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("opened");
    QTest::newRow("https") << "https://example.org/a" << "https://example.org/a";
    QTest::newRow("http") << "http://example.org/a" << "http://example.org/a";
    // An empty second column means that nothing may be opened.
    QTest::newRow("file") << "file:///etc/passwd" << "";
    QTest::newRow("another program") << "ssh://host" << "";
    QTest::newRow("javascript") << "javascript:alert(1)" << "";
}

void tst_KNewsFeed::newsLinksGoThroughTheAllowList()
{
    QFETCH(QString, link);
    QFETCH(QString, opened);
    m_server->setSilent(true);
    WNews page(nullptr);
    // Has to exist before openLink() is called, as it collects the addresses that get opened.
    OpenedUrls urls;
    page.openLink(QUrl(link));
    // A null and an empty QString compare equal, so an empty list matches the "" of the refused
    // rows.
    QCOMPARE(urls.urls.isEmpty() ? QString() : urls.urls.first().toString(), opened);
}

QUILLMESH_TEST_MAIN(tst_KNewsFeed)
#include "tst_KNewsFeed.moc"
