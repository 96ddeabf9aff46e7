#include <QDateTime>
#include <QRandomGenerator>
#include <QTest>

#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KThumbnail.h"
#include "KThumbnails.h"
#include "KUserAccepted.h"
#include "KUserList.h"
#include "PeerComputer.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "TestTrafficItem.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"

// Random, mutated and truncated bodies of the transfer, search and thumbnail messages, fed
// through a contact as its computer would deliver them: every reader stays inside the payload
// (AddressSanitizer watches), every message is taken, and the items named keep a valid state.
class tst_fuzz_KNetworkTraffic : public QObject {
    Q_OBJECT
private slots:
    void randomBodies();
};

namespace {
constexpr int kRounds = 6000;

// A well-formed body of the family, with ids that sometimes name the registered item.
QByteArray validMessage(quint16 type, int itemId, QRandomGenerator& random)
{
    const QString path = QStringLiteral("\\\\bob\\01HZX5K7Q8R9S0T1V2W3X4Y5A1\\f\\") + QString::number(random.bounded(9));
    KCnxMsgOut out;
    out << type << qint32(random.bounded(2) ? itemId : qint32(random.generate())) << qint32(random.generate()) << path
        << qint64(random.generate64()) << QDateTime::currentDateTimeUtc() << path << QByteArray(int(random.bounded(64)), 'p')
        << QString(int(random.bounded(20)), QChar(u'w'));
    return out.toByteArray();
}
} // namespace

void tst_fuzz_KNetworkTraffic::randomBodies()
{
    App->network->createSessionModel();
    auto* bob = testsupport::createContact(12, QStringLiteral("bob"), QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5A1"));
    QVERIFY(bob);
    KUserConnection* computer = testsupport::computerOf(bob);
    KNetworkTraffic* traffic = App->network->networkTraffic();
    auto* item = new testsupport::TestTrafficItem(TRAFFICTYPE_SOURCE, computer, traffic);
    traffic->addTrafficItem(item);
    auto* thumbnail = new KThumbnail(THUMBNAILBORDER_FRAMED, KSharePath(QStringLiteral("\\\\bob\\f\\0"), computer), QString());
    const QList<int> states{TRAFFICSTATE_COMPLETED, TRAFFICSTATE_STANDBY, TRAFFICSTATE_ABORTED, TRAFFICSTATE_QUEUED,
                            TRAFFICSTATE_REMOTEQUEUED, TRAFFICSTATE_REQUEST, TRAFFICSTATE_DOWNLOAD};

    QRandomGenerator random = testsupport::fuzzRandom(0x0406);
    for (int round = 0, rounds = testsupport::fuzzRounds(kRounds); round < rounds; ++round) {
        const quint16 family = quint16((4 + random.bounded(3)) << 8);
        const auto type = quint16(family + random.bounded(0x12));
        KCnxMsgIn message(testsupport::mutatedMessage(validMessage(type, item->id(), random), random));
        message.setConnection(computer);
        quint16 readType = 0;
        message >> readType;
        QVERIFY(bob->msgEvent(qint16(type), &message, computer));
        QVERIFY(states.contains(item->state()));
        if (round % 50 == 0)
            item->setState(states.at(random.bounded(states.size())), TRAFFICERROR_NONE);
    }
    QCOMPARE(traffic->busySources(nullptr), item->isBusy() ? 1 : 0);
    QCOMPARE(traffic->queuedItems().size(), item->state() == TRAFFICSTATE_QUEUED ? 1 : 0);
    item->setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
    delete thumbnail;
    App->network->deleteSessionModel();
}

QUILLMESH_TEST_MAIN(tst_fuzz_KNetworkTraffic)
#include "tst_fuzz_KNetworkTraffic.moc"
