#include <QSignalSpy>
#include <QTest>

#include "KMain.h"
#include "KNetwork.h"
#include "KThumbnail.h"
#include "KThumbnails.h"
#include "KUserAccepted.h"
#include "KUserList.h"
#include "PeerComputer.h"
#include "TestMain.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"

namespace {
const QString KEY = QStringLiteral("\\\\bob\\01HZX5K7Q8R9S0T1V2W3X4Y5A1\\photos\\cat.jpg");
} // namespace

// The thumbnail messages of a contact's computer, through the contact to the thumbnail store,
// with the answers read at the other end of a real link.
class tst_KThumbnails : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void requestsAreRefused_data();
    void requestsAreRefused();
    void answers_data();
    void answers();

private:
    KUserAccepted* _bob = nullptr;
    KUserConnection* _computer = nullptr;
    KThumbnail* _thumbnail = nullptr;
};

void tst_KThumbnails::init()
{
    App->network->createSessionModel();
    _bob = testsupport::createContact(12, QStringLiteral("bob"), QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5A1"));
    QVERIFY(_bob);
    _computer = testsupport::computerOf(_bob);
    _thumbnail = new KThumbnail(App->network->thumbnails(), KEY, THUMBNAILBORDER_FRAMED);
    _thumbnail->setState(KThumbnail::STATE_REQUESTED);
}

void tst_KThumbnails::cleanup()
{
    delete _thumbnail;
    App->network->deleteSessionModel();
}

void tst_KThumbnails::requestsAreRefused_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("password");
    QTest::newRow("a node of my shares") << QStringLiteral("\\\\me\\01HZX5K7Q8R9S0T1V2W3X4Y5Z9\\photos\\cat.jpg")
                                         << QStringLiteral("secret");
    QTest::newRow("a path that does not parse") << QStringLiteral("//me/photos") << QString();
    QTest::newRow("an empty path") << QString() << QString();
}

// I share nothing, so every request is refused with the path exactly as it came.
void tst_KThumbnails::requestsAreRefused()
{
    QFETCH(QString, path);
    QFETCH(QString, password);
    testsupport::PeerComputer peer;
    QVERIFY(peer.attach(_computer));
    KCnxMsgIn received((KCnxMsgOut() << THUMBNAILSMSG_REQUESTTHUMBNAIL << path << password).toByteArray());
    quint16 type = 0;
    received >> type;
    QVERIFY(_bob->msgEvent(qint16(type), &received, _computer));
    QList<std::shared_ptr<KCnxMsgIn>> sent;
    QVERIFY(peer.takeSent(sent));
    QCOMPARE(sent.size(), 1);
    quint16 answerType = 0;
    QString answerPath;
    quint32 status = 0;
    *sent.first() >> answerType >> answerPath >> status;
    QCOMPARE(answerType, quint16(THUMBNAILSMSG_ERROR));
    QCOMPARE(answerPath, path);
    QCOMPARE(status, 1u);
}

void tst_KThumbnails::answers_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<int>("state");
    QTest::newRow("error for my key") << (KCnxMsgOut() << THUMBNAILSMSG_ERROR << KEY << quint32(1)).toByteArray()
                                      << int(KThumbnail::STATE_UNAVAILABLE);
    QTest::newRow("error for another letter case")
        << (KCnxMsgOut() << THUMBNAILSMSG_ERROR << KEY.toUpper() << quint32(1)).toByteArray()
        << int(KThumbnail::STATE_REQUESTED);
    QTest::newRow("error without its computer")
        << (KCnxMsgOut() << THUMBNAILSMSG_ERROR << QStringLiteral("\\\\bob\\photos\\cat.jpg") << quint32(1))
               .toByteArray()
        << int(KThumbnail::STATE_REQUESTED);
    QTest::newRow("picture with another status")
        << (KCnxMsgOut() << THUMBNAILSMSG_THUMBNAIL << KEY << qint32(2) << qint32(10) << qint32(10)).toByteArray()
        << int(KThumbnail::STATE_REQUESTED);
    QTest::newRow("unknown type") << (KCnxMsgOut() << quint16(0x0604) << KEY).toByteArray()
                                  << int(KThumbnail::STATE_REQUESTED);
}

// Answers to my requests change only the thumbnail they name, and are never answered.
void tst_KThumbnails::answers()
{
    QFETCH(QByteArray, message);
    QFETCH(int, state);
    testsupport::PeerComputer peer;
    QVERIFY(peer.attach(_computer));
    QSignalSpy changed(_thumbnail, &KThumbnail::stateChanged);
    KCnxMsgIn received(message);
    quint16 type = 0;
    received >> type;
    QVERIFY(_bob->msgEvent(qint16(type), &received, _computer));
    QCOMPARE(_thumbnail->state(), state);
    QCOMPARE(changed.size(), state == KThumbnail::STATE_REQUESTED ? 0 : 1);
    QList<std::shared_ptr<KCnxMsgIn>> sent;
    QVERIFY(peer.takeSent(sent));
    QVERIFY(sent.isEmpty());
}

QUILLMESH_TEST_MAIN(tst_KThumbnails)
#include "tst_KThumbnails.moc"
