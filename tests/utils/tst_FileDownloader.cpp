#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>

#include "utils/FileDownloader.h"

namespace {
const QByteArray PREVIOUS = "previous content";

// A small HTTPS server on loopback whose certificate is issued by a test authority that only
// QUILLMESH_DEV_CA_FILE makes the client trust.
class HttpsServer : public QObject {
public:
    int requests = 0;

    bool start(const QString& dir)
    {
        QFile keyFile(dir + "/server.key");
        if (!keyFile.open(QIODevice::ReadOnly))
            return false;
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setLocalCertificate(QSslCertificate::fromPath(dir + "/server.crt").value(0));
        ssl.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem));
        ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
        server.setSslConfiguration(ssl);
        connect(&server, &QSslServer::pendingConnectionAvailable, this, &HttpsServer::accept);
        return server.listen(QHostAddress::LocalHost, 0);
    }

    QString url(const QString& path) const
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(server.serverPort()).arg(path);
    }

private:
    QSslServer server;

    void accept()
    {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void serve(QTcpSocket* socket)
    {
        QByteArray request = socket->property("request").toByteArray() + socket->readAll();
        socket->setProperty("request", request);
        if (!request.contains("\r\n\r\n"))
            return;
        ++requests;
        const QByteArray path = request.split(' ').value(1);
        socket->write(answer(path));
        socket->disconnectFromHost();
    }

    QByteArray answer(const QByteArray& path) const
    {
        auto reply = [](const QByteArray& status, const QByteArray& body, const QByteArray& extra = {}) {
            return "HTTP/1.1 " + status + "\r\nConnection: close\r\n" + extra
                   + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        };
        if (path == "/ten")
            return reply("200 OK", "0123456789");
        if (path == "/redirect")
            return reply("302 Found", "", "Location: /ten\r\n");
        if (path == "/to-http")
            return reply("302 Found", "", "Location: " + url("/ten").replace("https:", "http:").toLatin1() + "\r\n");
        if (path == "/short")
            return "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 20\r\n\r\n0123456789";
        if (path == "/error")
            return reply("500 Internal Server Error", "error page");
        return reply("404 Not Found", "not found page");
    }
};

bool openssl(const QString& dir, const QStringList& args)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("openssl"), args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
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
    QTemporaryDir certs;
    HttpsServer server;
    quint16 closedPort = 0;
};

void tst_FileDownloader::initTestCase()
{
    const QString dir = certs.path();
    QVERIFY(openssl(dir, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.crt",
                          "-days", "2", "-subj", "/CN=Downloader Test CA", "-addext", "basicConstraints=critical,CA:TRUE",
                          "-addext", "keyUsage=critical,keyCertSign,cRLSign"}));
    QVERIFY(openssl(dir, {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
                          "-subj", "/CN=localhost"}));
    QFile ext(dir + "/server.ext");
    QVERIFY(ext.open(QIODevice::WriteOnly));
    ext.write("subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=critical,CA:FALSE\n"
              "keyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n");
    ext.close();
    QVERIFY(openssl(dir, {"x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key", "-CAcreateserial",
                          "-out", "server.crt", "-days", "2", "-sha256", "-extfile", "server.ext"}));
    QVERIFY(server.start(dir));

    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    closedPort = probe.serverPort();
}

void tst_FileDownloader::download_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("requests");

    QTest::newRow("200 with 10 bytes") << server.url("/ten") << true << true << QByteArray("0123456789") << 1;
    QTest::newRow("redirect on https") << server.url("/redirect") << true << true << QByteArray("0123456789") << 2;
    QTest::newRow("404 keeps the file") << server.url("/missing") << true << false << PREVIOUS << 1;
    QTest::newRow("500 keeps the file") << server.url("/error") << true << false << PREVIOUS << 1;
    QTest::newRow("truncated body") << server.url("/short") << true << false << PREVIOUS << 1;
    QTest::newRow("redirect to http") << server.url("/to-http") << true << false << PREVIOUS << 1;
    QTest::newRow("untrusted certificate") << server.url("/ten") << false << false << PREVIOUS << 0;
    QTest::newRow("http refused") << server.url("/ten").replace("https:", "http:") << true << false << PREVIOUS << 0;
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
        qputenv("QUILLMESH_DEV_CA_FILE", QFile::encodeName(certs.filePath("ca.crt")));
    else
        qunsetenv("QUILLMESH_DEV_CA_FILE");
    QTemporaryDir target;
    const QString path = target.filePath("picture.png");
    QFile previous(path);
    QVERIFY(previous.open(QIODevice::WriteOnly));
    previous.write(PREVIOUS);
    previous.close();
    server.requests = 0;

    FileDownloader downloader{QUrl(url), path, nullptr};
    QSignalSpy downloaded(&downloader, &FileDownloader::downloaded);
    QSignalSpy failed(&downloader, &FileDownloader::failed);
    QTRY_VERIFY_WITH_TIMEOUT(downloaded.count() + failed.count() > 0, 15000);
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
    QCOMPARE(server.requests, requests);
}

void tst_FileDownloader::refusesUnwritableTarget()
{
    qputenv("QUILLMESH_DEV_CA_FILE", QFile::encodeName(certs.filePath("ca.crt")));
    QTemporaryDir target;
    const QString path = target.filePath("no/such/folder/picture.png");
    FileDownloader downloader{QUrl(server.url("/ten")), path, nullptr};
    QSignalSpy downloaded(&downloader, &FileDownloader::downloaded);
    QSignalSpy failed(&downloader, &FileDownloader::failed);
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 15000);
    QCOMPARE(downloaded.count(), 0);
    QVERIFY(!QFile::exists(path));
}

QTEST_GUILESS_MAIN(tst_FileDownloader)
#include "tst_FileDownloader.moc"
