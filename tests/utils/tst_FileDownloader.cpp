/*
 * Runs FileDownloader against a local HTTPS server and checks what is left on disk and which
 * signal came. initTestCase() gives the server a reply for each path, and each row of download()
 * names a URL, whether the client trusts the server, and the expected file content and request
 * count. The target holds older content beforehand, so a failed download has to leave that content
 * untouched. The server and the environment variable for the test authority are shared by the
 * rows, so they are set or cleared for each one.
 */
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "HttpsTestServer.h"
#include "PeerSupport.h"
#include "TestCertificates.h"

#include "utils/FileDownloader.h"

namespace {
const QByteArray PREVIOUS = "previous content";

// The length comes from the body, so the reply is complete as it stands: a body of 10 bytes gives
// "Content-Length: 10". Each extra header has to bring its own line end.
QByteArray rawReply(const QByteArray& status, const QByteArray& body, const QByteArray& extraHeaders = {})
{
    return "HTTP/1.1 " + status + "\r\nConnection: close\r\n" + extraHeaders
           + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}
} // namespace

class tst_FileDownloader : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void download_data();
    void download();
    void refusesUnwritableTarget();

private:
    // The server's certificate comes from a test authority that only QUILLMESH_DEV_CA_FILE makes
    // the client trust.
    testsupport::TestCertificates certs;
    // Has to stay below certs: members are built in the order they are declared, and this one
    // reads the certificate files' names from it.
    testsupport::HttpsTestServer server{certs.certFile(), certs.keyFile()};
    quint16 closedPort = 0;

    QString url(const char* path) const { return QStringLiteral("https://%1%2").arg(server.hostPort(), QLatin1String(path)); }
};

void tst_FileDownloader::initTestCase()
{
    QVERIFY2(certs.isValid(), qPrintable(certs.error()));
    QVERIFY2(server.listen(), qPrintable(server.errorString()));
    server.setReply("0123456789");
    server.setRawReply("/redirect", rawReply("302 Found", "", "Location: /ten\r\n"));
    // The same host and port, but with http: the row expects one request, so the downloader must
    // not follow it.
    server.setRawReply("/to-http", rawReply("302 Found", "", "Location: http://" + server.hostPort().toLatin1() + "/ten\r\n"));
    // Written out by hand because rawReply() would give the true length: this one promises 20
    // bytes, sends 10 and closes.
    server.setRawReply("/short", "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 20\r\n\r\n0123456789");
    server.setRawReply("/missing", rawReply("404 Not Found", "not found page"));
    server.setRawReply("/error", rawReply("500 Internal Server Error", "error page"));
    closedPort = testsupport::freePort();
}

void tst_FileDownloader::download_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("content");
    // The requests that the server gets to see: 2 when a redirect is followed, 0 when the
    // connection fails or is refused before any request goes out.
    QTest::addColumn<int>("requests");

    QTest::newRow("200 with 10 bytes") << url("/ten") << true << true << QByteArray("0123456789") << 1;
    QTest::newRow("redirect on https") << url("/redirect") << true << true << QByteArray("0123456789") << 2;
    QTest::newRow("404 keeps the file") << url("/missing") << true << false << PREVIOUS << 1;
    QTest::newRow("500 keeps the file") << url("/error") << true << false << PREVIOUS << 1;
    QTest::newRow("truncated body") << url("/short") << true << false << PREVIOUS << 1;
    QTest::newRow("redirect to http") << url("/to-http") << true << false << PREVIOUS << 1;
    QTest::newRow("untrusted certificate") << url("/ten") << false << false << PREVIOUS << 0;
    QTest::newRow("http refused") << url("/ten").replace("https:", "http:") << true << false << PREVIOUS << 0;
    QTest::newRow("unreachable") << QStringLiteral("https://127.0.0.1:%1/ten").arg(closedPort) << true << false << PREVIOUS << 0;
}

void tst_FileDownloader::download()
{
    QFETCH(QString, url);
    QFETCH(bool, trusted);
    QFETCH(bool, ok);
    QFETCH(QByteArray, content);
    QFETCH(int, requests);

    if (trusted)
        qputenv("QUILLMESH_DEV_CA_FILE", QFile::encodeName(certs.caFile()));
    else
        qunsetenv("QUILLMESH_DEV_CA_FILE");
    QTemporaryDir target;
    const QString path = target.filePath("picture.png");
    QFile previous(path);
    QVERIFY(previous.open(QIODevice::WriteOnly));
    previous.write(PREVIOUS);
    previous.close();
    server.requests.clear();

    // Building the downloader is enough to start it. The spies can only be attached afterwards, so
    // its result must come later, through the event loop.
    FileDownloader downloader{QUrl(url), path, nullptr};
    QSignalSpy downloaded(&downloader, &FileDownloader::downloaded);
    QSignalSpy failed(&downloader, &FileDownloader::failed);
    QTRY_VERIFY_WITH_TIMEOUT(downloaded.count() + failed.count() > 0, 15000);
    // Leaves time for a second signal, which the exact counts below would then catch.
    QTest::qWait(50);

    QCOMPARE(downloaded.count(), ok ? 1 : 0);
    QCOMPARE(failed.count(), ok ? 0 : 1);
    if (!ok)
        QVERIFY(!failed.at(0).at(0).toString().isEmpty());
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), content);
    // Nothing but the target is left behind.
    QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"picture.png"});
    QCOMPARE(server.requests.size(), requests);
}

void tst_FileDownloader::refusesUnwritableTarget()
{
    // Set again here, so that the test does not depend on what the rows of download() left behind,
    // or on their having run at all.
    qputenv("QUILLMESH_DEV_CA_FILE", QFile::encodeName(certs.caFile()));
    QTemporaryDir target;
    // The folders of this path do not exist, and the downloader must report that rather than
    // create them.
    const QString path = target.filePath("no/such/folder/picture.png");
    FileDownloader downloader{QUrl(url("/ten")), path, nullptr};
    QSignalSpy downloaded(&downloader, &FileDownloader::downloaded);
    QSignalSpy failed(&downloader, &FileDownloader::failed);
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 15000);
    QCOMPARE(downloaded.count(), 0);
    QVERIFY(!QFile::exists(path));
}

QTEST_GUILESS_MAIN(tst_FileDownloader)
#include "tst_FileDownloader.moc"
