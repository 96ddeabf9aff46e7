// The stand-in's HTTPS front in this process, with short limits: connections that do not finish
// their handshake or their request in time, or that would hold too much, go; the server keeps
// accepting whatever clients do; and an answer is never cut for taking long to read.
#include <QDomDocument>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <vector>

#include "CertificateAuthority.h"
#include "HttpsServer.h"
#include "Store.h"

using standin::HttpsServer;

namespace {
const QString PASSWORD = QStringLiteral("alice-Pass.9");
constexpr int KEPT_MESSAGES = 400;
constexpr int MESSAGE_LENGTH = 20000;
// What a sign-in answer carries of them (the id of each counts too).
constexpr int ANSWERED_MESSAGES = int(standin::Store::MAX_KEPT_CHAT_CHARACTERS / (MESSAGE_LENGTH + 26));

QByteArray post(const QByteArray& command, const QByteArray& body)
{
    return "POST /commands/cmd_" + command + ".php HTTP/1.1\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\n\r\n" + body;
}

QByteArray signInRequest()
{
    return post("opennetwork", "p=" + PASSWORD.toUtf8() + "&u=alice&connectionId=01ARZ3NDEKTSV4RRFFQ69G5FAV");
}
} // namespace

class tst_HttpsServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void unfinishedConnectionsGo_data();
    void unfinishedConnectionsGo();
    void idlestGoesBeyondTheLimits_data();
    void idlestGoesBeyondTheLimits();
    void connectionsClosedInTheirHandshake();
    void slowReaderGetsTheWholeAnswer();

private:
    std::unique_ptr<HttpsServer> server(const HttpsServer::Limits& limits);
    std::unique_ptr<QSslSocket> tlsClient(quint16 port);
    // Sends the request and reads the whole answer.
    QByteArray exchange(quint16 port, const QByteArray& request);
    // What the server sends until it closes the connection, "<cut>" after it when it does not.
    static QByteArray readToEnd(QSslSocket& socket);

    QTemporaryDir _dir;
    standin::Store _store;
    standin::CertificateFiles _files;
};

void tst_HttpsServer::initTestCase()
{
    QString error;
    QVERIFY2(standin::ensureCertificates(_dir.path(), &_files, &error), qPrintable(error));
    QVERIFY(_store.open(_dir.filePath(QStringLiteral("store.sqlite"))));
    standin::Account alice;
    alice.name = QStringLiteral("alice");
    const std::optional<qint64> id = _store.addAccount(alice, PASSWORD);
    QVERIFY(id);
    // Kept messages make the sign-in answer (6 MB: each quote mark is six characters in it)
    // larger than what the system's buffers between the two ends hold, so that the server still
    // has much of it to write when its request deadline passes.
    standin::ChatMessage message;
    message.senderId = *id;
    message.messageId = QStringLiteral("01ARZ3NDEKTSV4RRFFQ69G5FB0");
    message.text = QString(MESSAGE_LENGTH, u'"');
    message.created = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < KEPT_MESSAGES; ++i)
        QVERIFY(_store.addChatMessage(*id, message));
}

std::unique_ptr<HttpsServer> tst_HttpsServer::server(const HttpsServer::Limits& limits)
{
    auto result = std::make_unique<HttpsServer>(_store, standin::serverConfiguration(_files), limits);
    return result->listen(0) ? std::move(result) : nullptr;
}

std::unique_ptr<QSslSocket> tst_HttpsServer::tlsClient(quint16 port)
{
    auto socket = std::make_unique<QSslSocket>();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(QSslCertificate::fromPath(_files.caCertificate));
    socket->setSslConfiguration(configuration);
    socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    return socket;
}

QByteArray tst_HttpsServer::exchange(quint16 port, const QByteArray& request)
{
    const std::unique_ptr<QSslSocket> socket = tlsClient(port);
    if (!QTest::qWaitFor([&socket] { return socket->isEncrypted(); }, 10000))
        return QByteArray();
    socket->write(request);
    return readToEnd(*socket);
}

QByteArray tst_HttpsServer::readToEnd(QSslSocket& socket)
{
    QByteArray answer;
    const bool ended = QTest::qWaitFor(
        [&] {
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState && socket.bytesAvailable() == 0;
        },
        60000);
    return ended ? answer : answer + "<cut>";
}

// Each client stops somewhere; the server drops it in time and holds nothing of it.
void tst_HttpsServer::unfinishedConnectionsGo_data()
{
    QTest::addColumn<bool>("handshake");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<bool>("trickle"); // one more byte at a time, often enough never to be idle
    QTest::newRow("no handshake") << false << QByteArray() << false;
    QTest::newRow("handshake begun, never ended") << false << QByteArray::fromHex("160301") << false;
    QTest::newRow("handshake, then nothing") << true << QByteArray() << false;
    QTest::newRow("request that stops midway") << true << QByteArray("POST /commands/cmd_opennetwork.php HTTP/1.1\r\n")
                                               << false;
    QTest::newRow("request that trickles past its deadline") << true << QByteArray("POST /") << true;
}

void tst_HttpsServer::unfinishedConnectionsGo()
{
    QFETCH(bool, handshake);
    QFETCH(QByteArray, sent);
    QFETCH(bool, trickle);
    HttpsServer::Limits limits;
    limits.handshakeMs = 300;
    limits.idleMs = 300;
    limits.requestMs = 1000;
    const std::unique_ptr<HttpsServer> https = server(limits);
    QVERIFY(https);
    std::unique_ptr<QTcpSocket> socket;
    if (handshake) {
        std::unique_ptr<QSslSocket> tls = tlsClient(https->port());
        QTRY_VERIFY(tls->isEncrypted());
        socket = std::move(tls);
    } else {
        socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, https->port());
        QVERIFY(socket->waitForConnected(5000));
    }
    socket->write(sent);
    QTimer more;
    more.setInterval(limits.idleMs / 4);
    connect(&more, &QTimer::timeout, socket.get(), [&socket] {
        if (socket->state() == QAbstractSocket::ConnectedState)
            socket->write("a");
    });
    if (trickle)
        more.start();
    QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QAbstractSocket::UnconnectedState, 10000);
    QTRY_COMPARE(https->unansweredCount(), 0);
}

// Past the cap on connections not answered yet, or on the bytes they hold, the one quiet
// longest goes; the others, and new ones, are served.
void tst_HttpsServer::idlestGoesBeyondTheLimits_data()
{
    QTest::addColumn<bool>("bytes");
    QTest::newRow("too many connections") << false;
    QTest::newRow("too many bytes held") << true;
}

void tst_HttpsServer::idlestGoesBeyondTheLimits()
{
    QFETCH(bool, bytes);
    HttpsServer::Limits limits;
    limits.maxUnanswered = 4;
    limits.maxBufferedBytes = 48 * 1024;
    const std::unique_ptr<HttpsServer> https = server(limits);
    QVERIFY(https);
    std::vector<std::unique_ptr<QSslSocket>> clients;
    for (int i = 0; i < (bytes ? 3 : limits.maxUnanswered); ++i) {
        clients.push_back(tlsClient(https->port()));
        QTRY_VERIFY(clients.back()->isEncrypted());
        // The head of a large request and part of its body, in turn, so that the first is the
        // quietest.
        if (bytes) {
            clients.back()->write(post("opennetwork", QByteArray(100000, 'a')).left(20000));
            QTRY_COMPARE(clients.back()->encryptedBytesToWrite() + clients.back()->bytesToWrite(), 0);
        }
    }
    QTRY_COMPARE(https->unansweredCount(), bytes ? 2 : limits.maxUnanswered);
    if (!bytes) {
        clients.push_back(tlsClient(https->port()));
        QTRY_VERIFY(clients.back()->isEncrypted());
    }
    QTRY_COMPARE(clients.front()->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(clients.at(1)->state(), QAbstractSocket::ConnectedState);
    QCOMPARE(https->unansweredCount(), bytes ? 2 : limits.maxUnanswered);
    QVERIFY(exchange(https->port(), post("getavatar", "accept=XML&type=USER&u=alice")).startsWith("HTTP/1.1 200 OK"));
}

// Qt's own TLS server counts connections in their handshake against its limit of pending ones
// and stops accepting once thirty of them went away early; this one keeps accepting.
void tst_HttpsServer::connectionsClosedInTheirHandshake()
{
    const std::unique_ptr<HttpsServer> https = server(HttpsServer::Limits {});
    QVERIFY(https);
    for (int i = 0; i < 40; ++i) {
        QTcpSocket early;
        early.connectToHost(QHostAddress::LocalHost, https->port());
        QVERIFY(early.waitForConnected(5000));
        if (i % 2)
            early.write(QByteArray::fromHex("16030100"));
        early.waitForBytesWritten(5000);
        early.abort();
    }
    QVERIFY(exchange(https->port(), post("getavatar", "accept=XML&type=USER&u=alice")).startsWith("HTTP/1.1 200 OK"));
    QTRY_COMPARE(https->unansweredCount(), 0);
}

// The request deadline bounds the request only: an answer that the client leaves unread until
// long after it still arrives whole.
void tst_HttpsServer::slowReaderGetsTheWholeAnswer()
{
    HttpsServer::Limits limits;
    // Room for the handshake and the request on a loaded machine; the idle limit is longer.
    limits.requestMs = 2000;
    const std::unique_ptr<HttpsServer> https = server(limits);
    QVERIFY(https);
    const std::unique_ptr<QSslSocket> reader = tlsClient(https->port());
    // No more taken in than read, as a slow reader does.
    reader->setReadBufferSize(16384);
    QTRY_VERIFY(reader->isEncrypted());
    reader->write(signInRequest());
    QTRY_VERIFY(reader->bytesAvailable() > 0);
    // Accepted after the reader's, a connection that never sends its request goes at its own
    // deadline, which comes after the reader's: by then the server has looked at the reader's
    // connection past its deadline, with most of the answer still to write.
    const std::unique_ptr<QSslSocket> silent = tlsClient(https->port());
    QTRY_VERIFY(silent->isEncrypted());
    QTRY_COMPARE_WITH_TIMEOUT(silent->state(), QAbstractSocket::UnconnectedState, 30000);
    QCOMPARE(reader->state(), QAbstractSocket::ConnectedState);
    reader->setReadBufferSize(0);
    const QByteArray answer = readToEnd(*reader);
    const qsizetype headEnd = answer.indexOf("\r\n\r\n");
    QVERIFY2(answer.startsWith("HTTP/1.1 200 OK") && headEnd > 0, answer.left(200).constData());
    QDomDocument document;
    QVERIFY(document.setContent(answer.mid(headEnd + 4)));
    QCOMPARE(document.documentElement().attribute(QStringLiteral("status")), QStringLiteral("OK"));
    QVERIFY(answer.size() > 6000000);
    QCOMPARE(document.documentElement().firstChildElement(QStringLiteral("chat")).childNodes().size(), ANSWERED_MESSAGES);
}

QTEST_GUILESS_MAIN(tst_HttpsServer)
#include "tst_HttpsServer.moc"
