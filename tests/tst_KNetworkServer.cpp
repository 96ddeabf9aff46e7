#include <QFile>
#include <QScopeGuard>
#include <QSet>
#include <QTcpServer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include "KMain.h"
#include "KNetwork.h"
#include "KAdminServer.h"
#include "KNetworkServer.h"
#include "KUserAccepted.h"
#include "PeerComputer.h"
#include "SessionSupport.h"
#include "net/KUserConnection.h"
#include "TestMain.h"
#include "TestSupport.h"

namespace {
// A control client: the two zero bytes that select the line protocol, then whatever follows.
std::unique_ptr<QTcpSocket> control(const QByteArray& first)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, App->network->networkServer()->serverPort());
    if (!socket->waitForConnected(5000))
        return nullptr;
    socket->write(QByteArray(2, '\0') + first);
    return socket;
}

// The connections the server holds, sorted or not, that it has not let go.
qsizetype waiting(KNetworkServer* server)
{
    return server->listener().findChildren<QTcpSocket*>().size();
}

// The started server, with the contact's connection waiting there as the first, silent.
KNetworkServer* startWithContactWaiting(QTcpSocket& contact)
{
    KNetworkServer* server = App->network->networkServer();
    server->Start();
    contact.connectToHost(QHostAddress::LocalHost, server->serverPort());
    const bool waits = contact.waitForConnected(5000) && QTest::qWaitFor([server] { return waiting(server) == 1; });
    return waits ? server : nullptr;
}

QByteArray readAnswer(QTcpSocket& socket, int size)
{
    QByteArray answer;
    const bool complete = QTest::qWaitFor([&] {
        answer += socket.readAll();
        return answer.size() >= size;
    });
    return complete ? answer : answer + "<incomplete>";
}
} // namespace

// The listening server: its token and port, and the control lines on its port.
class tst_KNetworkServer : public QObject {
    Q_OBJECT
private slots:
    void listensOnConfiguredPort();
    void startDrawsNewToken();
    void controlLines_data();
    void controlLines();
    void lineSortedOnSecondByte();
    void tokenOfSortingTime();
    void endClosesConnection();
    void setServerPortMovesListener();
    void freePortsLieOutsideTheSystemsRange();
    void connectionsThatAreClosed_data();
    void connectionsThatAreClosed();
    void oldestOfTooManyGoes_data();
    void oldestOfTooManyGoes();
    void strangersPushOutTheirOwn_data();
    void strangersPushOutTheirOwn();
    void contactsKeepTheirPlaceUnderChurn();
    void cleanup();
};

void tst_KNetworkServer::listensOnConfiguredPort()
{
    KNetworkServer* server = App->network->networkServer();
    QVERIFY(server);
    QVERIFY(App->network->DirectToMeIsPossible());
    QCOMPARE(server->serverPort(), App->network->getServerPort());
    QVERIFY(server->token().isEmpty());
}

void tst_KNetworkServer::startDrawsNewToken()
{
    KNetworkServer* server = App->network->networkServer();
    QElapsedTimer timer;
    timer.start();
    server->Start();
    const QString first = server->token();
    server->Start();
    // A listener that listens already is not waited for.
    QVERIFY(timer.elapsed() < KNetworkServer::START_WAIT_MS);
    QCOMPARE(first.size(), 32);
    QCOMPARE(first, first.toLower());
    QVERIFY(server->token() != first);
}

void tst_KNetworkServer::controlLines_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("right token") << QByteArray("TEST_CONNECTION %1\n") << QByteArray("OK");
    QTest::newRow("token in other case") << QByteArray("TEST_CONNECTION %U\n") << QByteArray("ERROR");
    QTest::newRow("carriage return and blanks") << QByteArray("  TEST_CONNECTION %1 \r\n") << QByteArray("OK");
    QTest::newRow("no token") << QByteArray("TEST_CONNECTION\n") << QByteArray("ERROR");
    QTest::newRow("other command") << QByteArray("HELLO %1\n") << QByteArray("ERROR");
    QTest::newRow("two lines, two answers") << QByteArray("TEST_CONNECTION %1\nTEST_CONNECTION x\n")
                                            << QByteArray("OKERROR");
}

void tst_KNetworkServer::controlLines()
{
    QFETCH(QByteArray, lines);
    QFETCH(QByteArray, answer);
    App->network->networkServer()->Start();
    const QByteArray token = App->network->networkServer()->token().toLatin1();
    lines.replace("%1", token).replace("%U", token.toUpper());
    auto socket = control(lines);
    QVERIFY(socket);
    QCOMPARE(readAnswer(*socket, int(answer.size())), answer);
    QTest::qWait(20);
    QCOMPARE(socket->readAll(), QByteArray());
    QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
}

// One byte is not enough to sort a connection: it waits, open, for the second.
void tst_KNetworkServer::lineSortedOnSecondByte()
{
    App->network->networkServer()->Start();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, App->network->networkServer()->serverPort());
    QVERIFY(socket.waitForConnected(5000));
    socket.write(QByteArray(1, '\0'));
    QTest::qWait(50);
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
    socket.write(QByteArray(1, '\0') + "TEST_CONNECTION " + App->network->networkServer()->token().toLatin1() + '\n');
    QCOMPARE(readAnswer(socket, 2), QByteArray("OK"));
}

void tst_KNetworkServer::tokenOfSortingTime()
{
    KNetworkServer* server = App->network->networkServer();
    server->Start();
    const QByteArray old = server->token().toLatin1();
    auto socket = control(QByteArray());
    QVERIFY(socket);
    QTest::qWait(50);
    server->Start();
    socket->write("TEST_CONNECTION " + old + "\nTEST_CONNECTION " + server->token().toLatin1() + '\n');
    QCOMPARE(readAnswer(*socket, 7), QByteArray("OKERROR"));
}

void tst_KNetworkServer::endClosesConnection()
{
    auto socket = control(" END \n");
    QVERIFY(socket);
    QTRY_COMPARE(socket->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(socket->readAll(), QByteArray());
}

// Moved while listening; while not listening only stored, and the next start listens there.
void tst_KNetworkServer::setServerPortMovesListener()
{
    KNetworkServer* server = App->network->networkServer();
    const quint16 port = testsupport::freePort();
    App->network->SetServerPort(port);
    QCOMPARE(App->network->getServerPort(), port);
    QVERIFY(server->isListening());
    QCOMPARE(server->serverPort(), port);

    server->listener().close();
    const quint16 next = testsupport::freePort();
    server->SetServerPort(next);
    QVERIFY(!server->isListening());
    const QString token = server->token();
    server->Start();
    QVERIFY(server->isListening());
    QCOMPARE(server->serverPort(), next);
    QVERIFY(server->token() != token);
}

// The ports handed to the tests' programs: none is one the system may give a connection of its own
// choosing before the program listens there, and none is handed out twice.
void tst_KNetworkServer::freePortsLieOutsideTheSystemsRange()
{
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    QVERIFY(range.open(QIODevice::ReadOnly));
    const QList<QByteArray> bounds = range.readAll().simplified().split(' ');
    const int low = bounds.value(0).toInt();
    const int high = bounds.value(1).toInt();
    QVERIFY(low > 0 && high >= low);
    QSet<quint16> given;
    for (int i = 0; i < 20; ++i) {
        const quint16 port = testsupport::freePort();
        QVERIFY2(port < low || port > high, qPrintable(QString::number(port)));
        QVERIFY(!given.contains(port));
        given.insert(port);
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::Any, port));
    }
}

void tst_KNetworkServer::cleanup()
{
    App->network->networkServer()->setIdleTimeout(KAdminServer::IDLE_TIMEOUT_MS);
}

// What a client may not do on the port: each ends its connection, and the socket is released.
void tst_KNetworkServer::connectionsThatAreClosed_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<bool>("quick");  // quiet connections are given a short time-out
    QTest::addColumn<bool>("reading"); // the client takes the answers off its socket
    const QByteArray control(2, '\0');
    QTest::newRow("line without end beyond the limit") << control + QByteArray(KAdminServer::MAX_LINE, 'a') << false
                                                       << true;
    QTest::newRow("long line with its end") << control + QByteArray(3000, 'a') + '\n' << false << true;
    // More answers than the sockets' buffers between the two ends can hold.
    QTest::newRow("answers left unread") << control + QByteArray("X\n").repeated(3 * 1024 * 1024) << false << false;
    QTest::newRow("quiet control connection") << control + "TEST_CONNECTION x\n" << true << true;
    QTest::newRow("nothing sent") << QByteArray() << true << true;
    QTest::newRow("one byte sent") << QByteArray(1, '\0') << true << true;
}

void tst_KNetworkServer::connectionsThatAreClosed()
{
    QFETCH(QByteArray, sent);
    QFETCH(bool, quick);
    QFETCH(bool, reading);
    KNetworkServer* server = App->network->networkServer();
    if (quick)
        server->setIdleTimeout(100);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server->serverPort());
    QVERIFY(socket.waitForConnected(5000));
    if (!reading)
        socket.setReadBufferSize(1);
    socket.write(sent);
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 30000);
    QTRY_VERIFY(server->listener().findChildren<QTcpSocket*>().isEmpty());
}

// Beyond the limit of connections waiting to be sorted from one address, or of control
// connections, the oldest goes and the newest is served.
void tst_KNetworkServer::oldestOfTooManyGoes_data()
{
    QTest::addColumn<bool>("control");
    QTest::addColumn<int>("limit");
    QTest::newRow("waiting to be sorted") << false << int(KNetworkServer::MAX_UNSORTED_PER_SOURCE);
    QTest::newRow("control connections") << true << int(KNetworkServer::MAX_CONTROL_CONNECTIONS);
}

void tst_KNetworkServer::oldestOfTooManyGoes()
{
    QFETCH(bool, control);
    QFETCH(int, limit);
    KNetworkServer* server = App->network->networkServer();
    server->Start();
    const QByteArray test = "TEST_CONNECTION " + server->token().toLatin1() + '\n';
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i <= limit; ++i) {
        sockets.push_back(std::make_unique<QTcpSocket>());
        sockets.back()->connectToHost(QHostAddress::LocalHost, server->serverPort());
        QVERIFY(sockets.back()->waitForConnected(5000));
        // Each is known to the server before the next comes.
        if (control) {
            sockets.back()->write(QByteArray(2, '\0') + test);
            QCOMPARE(readAnswer(*sockets.back(), 2), QByteArray("OK"));
        } else {
            QTRY_COMPARE(server->listener().findChildren<QTcpSocket*>().size(), qMin(i + 1, limit));
        }
    }
    QTRY_COMPARE(sockets.front()->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(sockets.at(1)->state(), QAbstractSocket::ConnectedState);
    sockets.back()->write(control ? test : QByteArray(2, '\0') + test);
    QCOMPARE(readAnswer(*sockets.back(), 2), QByteArray("OK"));
}

// Strangers who keep opening connections from addresses of their own, each sending the length of
// a first frame that never comes, push out only their own: a contact's connection from another
// address still waits for its first frame, and is served when it comes. When every place is taken
// the address with the most waiting gives up its oldest.
void tst_KNetworkServer::strangersPushOutTheirOwn_data()
{
    QTest::addColumn<int>("strangers");
    QTest::newRow("one stranger") << 1;
    QTest::newRow("strangers taking every place") << KNetworkServer::MAX_UNSORTED / KNetworkServer::MAX_UNSORTED_PER_SOURCE;
}

void tst_KNetworkServer::strangersPushOutTheirOwn()
{
    QFETCH(int, strangers);
    QTcpSocket contact;
    KNetworkServer* server = startWithContactWaiting(contact);
    QVERIFY(server);
    std::vector<std::unique_ptr<QTcpSocket>> opened;
    for (int stranger = 0; stranger < strangers; ++stranger) {
        const QHostAddress from(QStringLiteral("127.0.1.%1").arg(stranger + 1));
        for (int i = 0; i < KNetworkServer::MAX_UNSORTED_PER_SOURCE + 2; ++i) {
            opened.push_back(std::make_unique<QTcpSocket>());
            QTcpSocket& socket = *opened.back();
            QVERIFY(socket.bind(from));
            socket.connectToHost(QHostAddress::LocalHost, server->serverPort());
            QVERIFY(socket.waitForConnected(5000));
            socket.write(QByteArray("\xff\x1f", 2));
            // Each is known to the server before the next comes.
            const qsizetype expected = 1 + stranger * KNetworkServer::MAX_UNSORTED_PER_SOURCE
                + qMin(i + 1, int(KNetworkServer::MAX_UNSORTED_PER_SOURCE));
            QTRY_COMPARE(waiting(server), qMin<qsizetype>(expected, KNetworkServer::MAX_UNSORTED));
        }
    }
    QTRY_COMPARE(opened.front()->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(opened.back()->state(), QAbstractSocket::ConnectedState);
    QCOMPARE(contact.state(), QAbstractSocket::ConnectedState);
    contact.write(QByteArray(2, '\0') + "TEST_CONNECTION " + server->token().toLatin1() + '\n');
    QCOMPARE(readAnswer(contact, 2), QByteArray("OK"));
}

// A stranger with as many addresses as there are places (127.64.0.x), one connection from each,
// then as many again: a connection from where a contact's computer is known to be (from the
// relay's record of it) keeps its place, only strangers push each other out, and the contact's
// first message is served when it comes.
void tst_KNetworkServer::contactsKeepTheirPlaceUnderChurn()
{
    App->network->createSessionModel();
    const auto session = qScopeGuard([] { App->network->deleteSessionModel(); });
    QVERIFY(testsupport::createMe(QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5Z9"), QStringLiteral("00aa")));
    KUserAccepted* carol = testsupport::createContact(13, QStringLiteral("carol"), QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5B2"));
    QVERIFY(carol);
    KUserAddress known(0);
    known.set(0, QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.1"), QString(), 3728, QStringLiteral("00bb"), QString());
    testsupport::computerOf(carol)->setAddress(known, QString(), QString());

    QTcpSocket contact;
    KNetworkServer* server = startWithContactWaiting(contact);
    QVERIFY(server);
    std::vector<std::unique_ptr<QTcpSocket>> strangers;
    // Those the server let go, the contact's included.
    const auto gone = [&] {
        return std::count_if(strangers.cbegin(), strangers.cend(),
                             [](const auto& socket) { return socket->state() == QAbstractSocket::UnconnectedState; })
            + (contact.state() == QAbstractSocket::UnconnectedState ? 1 : 0);
    };
    for (int i = 0; i < 2 * KNetworkServer::MAX_UNSORTED; ++i) {
        strangers.push_back(std::make_unique<QTcpSocket>());
        QTcpSocket& socket = *strangers.back();
        QVERIFY(socket.bind(QHostAddress(QStringLiteral("127.64.0.%1").arg(i % KNetworkServer::MAX_UNSORTED + 1))));
        socket.connectToHost(QHostAddress::LocalHost, server->serverPort());
        QVERIFY(socket.waitForConnected(5000));
        socket.write(QByteArray("\xff\x1f", 2));
        // Each is known to the server, and has made one go when every place was taken, before the
        // next comes.
        QTRY_COMPARE(qsizetype(waiting(server) + gone()), qsizetype(i + 2));
    }
    QCOMPARE(contact.state(), QAbstractSocket::ConnectedState);
    QCOMPARE(strangers.back()->state(), QAbstractSocket::ConnectedState);
    contact.write(QByteArray(2, '\0') + "TEST_CONNECTION " + server->token().toLatin1() + '\n');
    QCOMPARE(readAnswer(contact, 2), QByteArray("OK"));
}

QUILLMESH_TEST_MAIN(tst_KNetworkServer)
#include "tst_KNetworkServer.moc"
