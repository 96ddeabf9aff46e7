// Random bytes on control connections of the listening port: the server never crashes or reads
// outside its buffers (AddressSanitizer watches), answers nothing but "OK" and "ERROR", and still
// answers a correct test afterwards.
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTest>

#include "KAdminServer.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkServer.h"
#include "TestMain.h"
#include "TestSupport.h"

class tst_fuzz_KAdminServer : public QObject {
    Q_OBJECT
private slots:
    void randomLines();
};

namespace {
// Joins 1 to 9 pieces, since the upper bound of bounded() is left out. Half of the draws take a
// word or separator from the list, so chunks often come near a real command, split or repeated in
// odd places.
QByteArray randomChunk(QRandomGenerator& random, const QByteArray& token)
{
    static const QByteArrayList pieces = {"TEST_CONNECTION", " ", "END", "\n", "\r", "\t", QByteArray(1, '\0'), "OK"};
    QByteArray chunk;
    for (int i = random.bounded(1, 10); i > 0; --i) {
        switch (random.bounded(4)) {
        // The product of the two draws runs from 1 to 1398 bytes and favours short runs.
        case 0: chunk += testsupport::randomBytes(random, random.bounded(1, 3) * random.bounded(1, 700)); break;
        // Takes a prefix of the token, from nothing up to the whole of it, so nearly correct
        // tokens are tried too.
        case 1: chunk += token.left(random.bounded(int(token.size()) + 1)); break;
        default: chunk += pieces.at(random.bounded(pieces.size()));
        }
    }
    return chunk;
}

bool onlyAnswers(QByteArray answers)
{
    // An empty result passes, so a server that stays silent is accepted as well as one that
    // answers several times.
    answers.replace("ERROR", "").replace("OK", "");
    return answers.isEmpty();
}
} // namespace

void tst_fuzz_KAdminServer::randomLines()
{
    KNetworkServer* server = App->network->networkServer();
    server->Start();
    const QByteArray token = server->token().toLatin1();
    QRandomGenerator random = testsupport::fuzzRandom(0x4106);
    for (int round = 0, rounds = testsupport::fuzzRounds(200); round < rounds; ++round) {
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, server->serverPort());
        QVERIFY(client.waitForConnected(5000));
        // The correct test at the end starts with the same two zero bytes, so the random chunks
        // stand where its command would.
        client.write(QByteArray(2, '\0'));
        // The server may hang up on bad input, which ends the round early without failing it.
        for (int i = random.bounded(1, 5); i > 0 && client.state() == QAbstractSocket::ConnectedState; --i) {
            client.write(randomChunk(random, token));
            client.waitForBytesWritten(2000);
            QCoreApplication::processEvents();
        }
        client.waitForReadyRead(10);
        QVERIFY(onlyAnswers(client.readAll()));
        client.abort();
    }
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server->serverPort());
    QVERIFY(client.waitForConnected(5000));
    client.write(QByteArray(2, '\0') + "TEST_CONNECTION " + token + '\n');
    // Waits for both bytes before reading, because readAll() on a half-arrived answer would return
    // only its first letter.
    QTRY_COMPARE(client.bytesAvailable(), 2);
    QCOMPARE(client.readAll(), QByteArray("OK"));
}

QUILLMESH_TEST_MAIN(tst_fuzz_KAdminServer)
#include "tst_fuzz_KAdminServer.moc"
