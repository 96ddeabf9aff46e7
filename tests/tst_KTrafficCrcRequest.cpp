/*
 * Checks how CRC requests for one shared file are merged and answered, with two contacts'
 * computers played by peer objects. Before each test, init builds the session, the contacts, a
 * file on disk and the share that exposes it, and computes the expected CRC straight from that
 * file; cleanup takes the session down again. The tests put their questions through
 * createCrcRequest, then let the event loop run inside the QTRY macros until messages reach the
 * peers, where a helper decodes them.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "KMain.h"
#include "KNetwork.h"
#include "KSharedFile.h"
#include "KSharedFolderMe.h"
#include "KTrafficCrcRequest.h"
#include "KUserAccepted.h"
#include "KUserList.h"
#include "PeerComputer.h"
#include "SessionSupport.h"
#include "ShareSupport.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "net/KCnxMsgIn.h"
#include "net/KUserConnection.h"

using testsupport::computerOf;

namespace {
// The id must equal the one init passes to createMe, and "films" the name of the shared folder, or
// the path leads to no file of mine.
const QString BIG = QStringLiteral("\\\\alice\\01HZX5K7Q8R9S0T1V2W3X4Y5Z9\\films\\big.bin");

// The item ids of the CRC answers, and their CRCs.
QList<QPair<qint32, quint32>> answers(testsupport::PeerComputer& peer)
{
    QList<std::shared_ptr<KCnxMsgIn>> sent;
    peer.takeSent(sent);
    QList<QPair<qint32, quint32>> found;
    for (const auto& message : sent) {
        quint16 type = 0;
        qint32 id = 0;
        quint32 crc = 0;
        *message >> type >> id >> crc;
        if (type == TRAFFICMSG_FILECRC)
            found.append({id, crc});
    }
    return found;
}
} // namespace

// The CRC of a file of mine, asked by contacts while it is being computed: one request gathers
// them all and answers each asker once per item id, skipping those that left.
class tst_KTrafficCrcRequest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyAskerAnsweredOnce();
    void askerThatLeftIsSkipped();

private:
    // One directory serves every test of the class; init opens big.bin with WriteOnly, which
    // truncates it, and writes the same bytes again.
    QTemporaryDir _disk;
    KUserAccepted* _bob = nullptr;
    KUserAccepted* _carol = nullptr;
    quint32 _crc = 0;
};

void tst_KTrafficCrcRequest::init()
{
    App->network->enterAccount(3);
    App->network->createSessionModel();
    testsupport::createMe(QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5Z9"), QStringLiteral("00aa"));
    _bob = testsupport::createContact(12, QStringLiteral("bob"), QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5A1"));
    _carol = testsupport::createContact(13, QStringLiteral("carol"), QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5B2"));
    QFile file(_disk.filePath(QStringLiteral("big.bin")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray bytes(700 * 1024, Qt::Uninitialized);
    // The i / 3 term keeps the bytes from repeating every 256: with it the pattern repeats every
    // 768. Byte 100 is 1700 + 33 = 1733, cut to 197.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 17 + i / 3);
    file.write(bytes);
    // Closing flushes what QFile still buffers; the CRC on the next line reads the file by its
    // name and needs all of it on disk.
    file.close();
    _crc = KSharedFile::createCrcFromFile(file.fileName());
    QVERIFY(testsupport::shareFolder(testsupport::folderSettings(QStringLiteral("films"), _disk.path(), 3,
                                                                 QStringLiteral("<forallgroups>1</forallgroups>"))));
}

void tst_KTrafficCrcRequest::cleanup()
{
    App->network->deleteSessionModel();
    // Account 3 is the one init entered and shared the folder under; its settings go, so that the
    // next test starts without them.
    App->GetSettings()->remove(QStringLiteral("3"));
}

void tst_KTrafficCrcRequest::everyAskerAnsweredOnce()
{
    testsupport::PeerComputer bobsPeer;
    testsupport::PeerComputer carolsPeer;
    QVERIFY(bobsPeer.attach(computerOf(_bob)) && carolsPeer.attach(computerOf(_carol)));
    KTrafficCrcRequest* request = KTrafficCrcRequest::createCrcRequest(BIG, computerOf(_bob), 5);
    QVERIFY(request);
    QCOMPARE(KTrafficCrcRequest::createCrcRequest(BIG, computerOf(_carol), 8), request);
    QCOMPARE(KTrafficCrcRequest::createCrcRequest(BIG, computerOf(_bob), 5), request);
    QCOMPARE(KTrafficCrcRequest::createCrcRequest(BIG, computerOf(_bob), 6), request);
    // Four calls, three requesters: bob with 5, carol with 8, bob with 6. Bob's second 5 repeats
    // both computer and id and adds nothing, while his 6 counts separately.
    QCOMPARE(request->requesterCount(), 3);
    QList<QPair<qint32, quint32>> toBob;
    // The macro evaluates its condition again and again, and each evaluation empties the peer; +=
    // keeps an answer that came in an earlier round.
    QTRY_VERIFY((toBob += answers(bobsPeer)).size() >= 2);
    QCOMPARE(toBob, (QList<QPair<qint32, quint32>>{{5, _crc}, {6, _crc}}));
    // Read once, without waiting: carol's answer must be here by the time bob's second one is.
    QCOMPARE(answers(carolsPeer), (QList<QPair<qint32, quint32>>{{8, _crc}}));
    QTRY_VERIFY(KTrafficCrcRequest::pending().isEmpty());
    // Known now: the next question is answered at once.
    KTrafficCrcRequest::createCrcRequest(BIG, computerOf(_carol), 9);
    QCOMPARE(answers(carolsPeer), (QList<QPair<qint32, quint32>>{{9, _crc}}));
}

void tst_KTrafficCrcRequest::askerThatLeftIsSkipped()
{
    testsupport::PeerComputer carolsPeer;
    QVERIFY(carolsPeer.attach(computerOf(_carol)));
    // Held by pointer, unlike carol's, because destroying it in mid-test is how bob leaves.
    auto bobsPeer = std::make_unique<testsupport::PeerComputer>();
    QVERIFY(bobsPeer->attach(computerOf(_bob)));
    KTrafficCrcRequest* request = KTrafficCrcRequest::createCrcRequest(BIG, computerOf(_bob), 5);
    QVERIFY(request);
    KTrafficCrcRequest::createCrcRequest(BIG, computerOf(_carol), 8);
    bobsPeer.reset();
    // The link's end is noticed only while events are processed, so the test waits for it before
    // looking at carol's answers.
    QTRY_VERIFY(!computerOf(_bob)->isConnected());
    QList<QPair<qint32, quint32>> toCarol;
    QTRY_VERIFY(!(toCarol += answers(carolsPeer)).isEmpty());
    QCOMPARE(toCarol, (QList<QPair<qint32, quint32>>{{8, _crc}}));
    // A path that names the folder itself, not a file in it, yields no request.
    QCOMPARE(KTrafficCrcRequest::createCrcRequest(QStringLiteral("\\\\alice\\01HZX5K7Q8R9S0T1V2W3X4Y5Z9\\films"),
                                                  computerOf(_carol), 10),
             nullptr);
}

QUILLMESH_TEST_MAIN(tst_KTrafficCrcRequest)
#include "tst_KTrafficCrcRequest.moc"
