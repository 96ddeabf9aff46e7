// Random bytes on the single-instance socket: the primary never crashes, never hands on a line
// with a line break or beyond the cap, and still serves a well-formed request afterwards.
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include "utils/singleapp/SingleappManager.h"
#include "TestSupport.h"

using utils::SingleappManager;

class tst_fuzz_SingleappManager : public QObject {
    Q_OBJECT
private slots:
    void randomLines();
};

namespace {
QByteArray randomChunk(QRandomGenerator& random)
{
    static const QByteArrayList pieces = {"PING", "PONG", "ACTIVATE", "EXIT", "URL:", "quillmesh://", "\n", "\r", " ",
                                          "\0", "\xff\xfe", ":", "%", "\xc3\xa9"};
    QByteArray chunk;
    const int count = random.bounded(1, 12);
    for (int i = 0; i < count; ++i) {
        switch (random.bounded(4)) {
        case 0: chunk += QByteArray(random.bounded(1, 3) * random.bounded(1, 20000), char(random.bounded(256))); break;
        case 1: chunk += char(random.bounded(256)); break;
        default: chunk += pieces.at(random.bounded(pieces.size()));
        }
    }
    return chunk;
}
} // namespace

void tst_fuzz_SingleappManager::randomLines()
{
    QRandomGenerator random = testsupport::fuzzRandom(20261214);
    SingleappManager guard;
    QVERIFY(!guard.isSecondary());
    QSignalSpy follow(&guard, &SingleappManager::followUrlMsg);
    for (int round = 0, rounds = testsupport::fuzzRounds(300); round < rounds; ++round) {
        QLocalSocket client;
        client.connectToServer(SingleappManager::socketName());
        QVERIFY(client.waitForConnected(2000));
        const int chunks = random.bounded(1, 4);
        for (int i = 0; i < chunks; ++i) {
            client.write(randomChunk(random));
            client.waitForBytesWritten(2000);
            QTest::qWait(1);
        }
        client.abort();
    }
    QTest::qWait(50);
    for (const QList<QVariant>& args : follow) {
        const QString url = args.first().toString();
        QVERIFY(!url.contains(u'\n'));
        // Each byte of the line gives at most one character, whereas an invalid byte becomes
        // U+FFFD, three bytes in UTF-8: the bound holds for the characters.
        QVERIFY(url.size() < SingleappManager::MAX_LINE);
    }

    QSignalSpy activate(&guard, &SingleappManager::activateMsg);
    QLocalSocket client;
    client.connectToServer(SingleappManager::socketName());
    QVERIFY(client.waitForConnected(2000));
    client.write("ACTIVATE\n");
    QTRY_COMPARE(activate.size(), 1);
}

QTEST_GUILESS_MAIN(tst_fuzz_SingleappManager)
#include "tst_fuzz_SingleappManager.moc"
