/*
 * Tests the single-instance guard inside one process: a SingleappManager plays the primary, and
 * plain QLocalSocket clients send it the lines another start would send. Both ends live in the
 * same thread, so the guard handles a line only while the event loop runs, which is why results
 * are awaited with QTRY macros or qWait(). The tests share one socket name taken from the
 * environment and cannot run side by side on it. They cover who gets the name, how lines become
 * signals, and when a connection is closed.
 */
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <vector>

#include "utils/singleapp/SingleappManager.h"

using utils::SingleappManager;

class tst_SingleappManager : public QObject {
    Q_OBJECT
private slots:
    void primaryOwnsAUserOnlySocket();
    void staleNameIsTakenOver();
    void lines_data();
    void lines();
    void pingKeepsTheConnection();
    void slowPrimaryKeepsItsName();
    void quietConnectionIsClosed();
    void oldestOfTooManyConnectionsGoes();
};

void tst_SingleappManager::primaryOwnsAUserOnlySocket()
{
    SingleappManager guard;
    QVERIFY(!guard.isSecondary());
    // The name is a full path, placed directly in the user's runtime folder.
    QCOMPARE(QFileInfo(SingleappManager::socketName()).path(), qEnvironmentVariable("XDG_RUNTIME_DIR"));
    const QFileInfo socket(SingleappManager::socketName());
    QVERIFY(socket.exists());
    // The mask keeps just the group and other bits, and none may remain: owner read and write
    // passes, an added group read fails.
    QCOMPARE(socket.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
    // The guard is the primary itself, so there is no other instance to pass a request to and both
    // calls return false.
    QVERIFY(!guard.exitPrimary());
    QVERIFY(!guard.activatePrimary());
}

void tst_SingleappManager::staleNameIsTakenOver()
{
    // A plain file stands in for the leftovers of a dead primary: the name exists but nobody
    // listens on it.
    QFile leftOver(SingleappManager::socketName());
    QVERIFY(leftOver.open(QIODevice::WriteOnly));
    leftOver.close();
    SingleappManager guard;
    QVERIFY(!guard.isSecondary());
    // A successful connection shows that the guard really listens under the name and did not
    // merely report itself primary.
    QLocalSocket client;
    client.connectToServer(SingleappManager::socketName());
    QVERIFY(client.waitForConnected(2000));
}

void tst_SingleappManager::lines_data()
{
    QTest::addColumn<QByteArrayList>("chunks"); // written one after another, apart in time
    QTest::addColumn<QString>("signal");         // activate, exit, url or none
    QTest::addColumn<QString>("url");
    // 18 characters of prefix and 20000 more make a link of 20018, so "long link" arrives as
    // chunks of 9004 and 11019 bytes and has to be put together whole.
    const QByteArray longLink = "quillmesh://alice/" + QByteArray(20000, 'a');
    // MAX_LINE bytes without a line end are already too many. With "URL:" and the line end the
    // other row sends MAX_LINE + 5.
    const QByteArray tooLong(SingleappManager::MAX_LINE, 'a');
    QTest::newRow("activate") << QByteArrayList{"ACTIVATE\n"} << "activate" << "";
    QTest::newRow("blanks and carriage return") << QByteArrayList{"  ACTIVATE \r\n"} << "activate" << "";
    QTest::newRow("lower case") << QByteArrayList{"activate\n"} << "none" << "";
    QTest::newRow("exit") << QByteArrayList{"EXIT\n"} << "exit" << "";
    QTest::newRow("link") << QByteArrayList{"URL:quillmesh://alice\n"} << "url" << "quillmesh://alice";
    // An empty link still raises the signal, with an empty string, so a receiver has to cope with
    // that.
    QTest::newRow("empty link") << QByteArrayList{"URL:\n"} << "url" << "";
    QTest::newRow("lower-case prefix") << QByteArrayList{"url:quillmesh://alice\n"} << "none" << "";
    QTest::newRow("UTF-8 link") << QByteArrayList{"URL:quillmesh://zo\xc3\xa9\n"} << "url" << "quillmesh://zo\u00e9";
    QTest::newRow("line in two reads") << QByteArrayList{"URL:quillmesh://al", "ice:hi there\n"} << "url"
                                       << "quillmesh://alice:hi there";
    QTest::newRow("long link") << QByteArrayList{"URL:" + longLink.left(9000), longLink.mid(9000) + "\n"} << "url"
                               << QString::fromLatin1(longLink);
    // PING does not end the connection, so the request behind it in the same write must still be
    // handled.
    QTest::newRow("ping and a request in one write") << QByteArrayList{"PING\nACTIVATE\n"} << "activate" << "";
    QTest::newRow("too long, no end") << QByteArrayList{tooLong} << "none" << "";
    QTest::newRow("too long, with end") << QByteArrayList{"URL:" + tooLong + "\n"} << "none" << "";
}

void tst_SingleappManager::lines()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(QString, signal);
    QFETCH(QString, url);
    SingleappManager guard;
    QVERIFY(!guard.isSecondary());
    QSignalSpy activate(&guard, &SingleappManager::activateMsg);
    QSignalSpy exit(&guard, &SingleappManager::exitMsg);
    QSignalSpy follow(&guard, &SingleappManager::followUrlMsg);

    QLocalSocket client;
    client.connectToServer(SingleappManager::socketName());
    QVERIFY(client.waitForConnected(2000));
    for (const QByteArray& chunk : chunks) {
        client.write(chunk);
        QVERIFY(client.waitForBytesWritten(2000));
        // Lets the guard read this chunk before the next is written; otherwise both could arrive
        // in one read and the split would go untested.
        QTest::qWait(20);
    }
    // Every line but PING ends its connection, whether it was understood or not.
    QTRY_COMPARE(client.state(), QLocalSocket::UnconnectedState);
    // All three signals are counted in each row, so a line that raises the wrong one, or one too
    // many, fails as well.
    QCOMPARE(activate.size(), signal == "activate" ? 1 : 0);
    QCOMPARE(exit.size(), signal == "exit" ? 1 : 0);
    QCOMPARE(follow.size(), signal == "url" ? 1 : 0);
    if (signal == "url")
        QCOMPARE(follow.first().first().toString(), url);
}

void tst_SingleappManager::pingKeepsTheConnection()
{
    SingleappManager guard;
    QSignalSpy activate(&guard, &SingleappManager::activateMsg);
    QLocalSocket client;
    client.connectToServer(SingleappManager::socketName());
    QVERIFY(client.waitForConnected(2000));
    client.write("PING\n");
    QTRY_VERIFY(client.canReadLine());
    QCOMPARE(client.readLine(), QByteArray("PONG\n"));
    QCOMPARE(client.state(), QLocalSocket::ConnectedState);
    // Sent on the same connection, which shows that it is still served after a ping and closes
    // once a request has been handled.
    client.write("ACTIVATE\n");
    QTRY_COMPARE(activate.size(), 1);
    QTRY_COMPARE(client.state(), QLocalSocket::UnconnectedState);
}

// A process holds the name and takes connections but answers late: it is alive, so a new start
// hands its request over instead of taking the name.
void tst_SingleappManager::slowPrimaryKeepsItsName()
{
    // A bare server that accepts connections but has no code to read or answer them. The guard has
    // to conclude from this that the name is taken.
    QLocalServer busy;
    busy.setSocketOptions(QLocalServer::UserAccessOption);
    QVERIFY(busy.listen(SingleappManager::socketName()));
    SingleappManager guard;
    QVERIFY(guard.isSecondary());
    QVERIFY(busy.isListening());
    QLocalSocket another;
    another.connectToServer(SingleappManager::socketName());
    QVERIFY(another.waitForConnected(2000));
    QTRY_VERIFY(busy.hasPendingConnections());
}

void tst_SingleappManager::quietConnectionIsClosed()
{
    SingleappManager guard;
    // Set before the client connects, so that the short limit applies to its connection from the
    // start.
    guard.setIdleTimeout(100);
    QLocalSocket quiet;
    quiet.connectToServer(SingleappManager::socketName());
    QVERIFY(quiet.waitForConnected(2000));
    // An answered ping does not exempt a connection from the limit: it is closed once it falls
    // quiet.
    quiet.write("PING\n");
    QTRY_VERIFY(quiet.canReadLine());
    QTRY_COMPARE(quiet.state(), QLocalSocket::UnconnectedState);
    QTRY_COMPARE(guard.connectionCount(), 0);
}

void tst_SingleappManager::oldestOfTooManyConnectionsGoes()
{
    SingleappManager guard;
    QSignalSpy activate(&guard, &SingleappManager::activateMsg);
    std::vector<std::unique_ptr<QLocalSocket>> clients;
    // The bound is inclusive, so one client more than the limit connects and the last one forces a
    // connection out.
    for (int i = 0; i <= SingleappManager::MAX_CONNECTIONS; ++i) {
        clients.push_back(std::make_unique<QLocalSocket>());
        clients.back()->connectToServer(SingleappManager::socketName());
        QVERIFY(clients.back()->waitForConnected(2000));
        // Served in turn, so that the server has seen each before the next comes.
        clients.back()->write("PING\n");
        QTRY_VERIFY(clients.back()->canReadLine());
    }
    QTRY_COMPARE(clients.front()->state(), QLocalSocket::UnconnectedState);
    QCOMPARE(guard.connectionCount(), SingleappManager::MAX_CONNECTIONS);
    // The second oldest is still there, so just the first had to make room.
    QCOMPARE(clients.at(1)->state(), QLocalSocket::ConnectedState);
    // The newcomer is served normally and was not the one turned away.
    clients.back()->write("ACTIVATE\n");
    QTRY_COMPARE(activate.size(), 1);
}

// Needs no display, yet still provides the event loop that the sockets depend on.
QTEST_GUILESS_MAIN(tst_SingleappManager)
#include "tst_SingleappManager.moc"
