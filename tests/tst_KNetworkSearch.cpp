#include <QTest>

#include "KMain.h"
#include "KNetwork.h"
#include "KUserAccepted.h"
#include "KUserList.h"
#include "PeerComputer.h"
#include "TestMain.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"

// The search messages of a contact's computer, through the contact to the search hub, with the
// answers read at the other end of a real link.
class tst_KNetworkSearch : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { App->network->deleteSessionModel(); }

    void messages_data();
    void messages();
    void searchArrivesOverTheLink();

private:
    KUserAccepted* _bob = nullptr;
};

void tst_KNetworkSearch::init()
{
    App->network->createSessionModel();
    _bob = testsupport::createContact(12, QStringLiteral("bob"), QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5A1"));
    QVERIFY(_bob);
}

void tst_KNetworkSearch::messages_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("answer");
    const QString pattern = QStringLiteral("*two*words*");
    auto hex = [](const QByteArray& bytes) { return bytes.toHex(' '); };
    // I share nothing: a contact's search ends at once with its end mark and no result.
    QTest::newRow("search in my shares")
        << (KCnxMsgOut() << SEARCHMSG_SEARCHOBJECTS << qint32(7) << pattern).toByteArray()
        << hex((KCnxMsgOut() << SEARCHMSG_NOOBJECTFOUND << qint32(7)).toByteArray());
    QTest::newRow("search with a truncated pattern")
        << (KCnxMsgOut() << SEARCHMSG_SEARCHOBJECTS << qint32(8) << pattern).toByteArray().left(10)
        << hex((KCnxMsgOut() << SEARCHMSG_NOOBJECTFOUND << qint32(8)).toByteArray());
    QTest::newRow("result of a search I do not run")
        << (KCnxMsgOut() << SEARCHMSG_OBJECTFOUND << qint32(3) << qint32(55) << QStringLiteral("\\\\bob\\f\\a.txt"))
               .toByteArray()
        << QByteArray();
    QTest::newRow("end of a search I do not run")
        << (KCnxMsgOut() << SEARCHMSG_NOOBJECTFOUND << qint32(3)).toByteArray() << QByteArray();
    QTest::newRow("family value") << (KCnxMsgOut() << SEARCHMSG_MASK << qint32(3)).toByteArray() << QByteArray();
    QTest::newRow("unknown type") << (KCnxMsgOut() << quint16(0x0504) << qint32(3)).toByteArray() << QByteArray();
}

void tst_KNetworkSearch::messages()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, answer);
    KUserConnection* computer = testsupport::computerOf(_bob);
    testsupport::PeerComputer peer;
    QVERIFY(peer.attach(computer));
    KCnxMsgIn received(message);
    received.setConnection(computer);
    quint16 type = 0;
    received >> type;
    QVERIFY(_bob->msgEvent(qint16(type), &received, computer));
    QList<std::shared_ptr<KCnxMsgIn>> sent;
    QVERIFY(peer.takeSent(sent));
    QCOMPARE(sent.size(), answer.isEmpty() ? 0 : 1);
    if (answer.isEmpty())
        return;
    // The enciphered frame pads the payload; the answer is its first six bytes.
    quint16 answerType = 0;
    qint32 searchId = 0;
    *sent.first() >> answerType >> searchId;
    QCOMPARE((KCnxMsgOut() << answerType << searchId).toByteArray().toHex(' '), answer);
}

// The whole way: the search is written on bob's link, routed by his computer, and its end mark
// comes back on the same link.
void tst_KNetworkSearch::searchArrivesOverTheLink()
{
    testsupport::PeerComputer peer;
    QVERIFY(peer.attach(testsupport::computerOf(_bob)));
    auto* search = new KCnxMsgOut;
    *search << SEARCHMSG_SEARCHOBJECTS << qint32(31) << QStringLiteral("*cat*");
    peer.send(search);
    QVERIFY(peer.waitForSent());
    QList<std::shared_ptr<KCnxMsgIn>> sent;
    QVERIFY(peer.takeSent(sent));
    QCOMPARE(sent.size(), 1);
    quint16 type = 0;
    qint32 searchId = 0;
    *sent.first() >> type >> searchId;
    QCOMPARE(type, quint16(SEARCHMSG_NOOBJECTFOUND));
    QCOMPARE(searchId, 31);
}

QUILLMESH_TEST_MAIN(tst_KNetworkSearch)
#include "tst_KNetworkSearch.moc"
