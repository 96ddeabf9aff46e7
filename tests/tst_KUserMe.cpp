#include <QSettings>
#include <QTest>

#include "KMain.h"
#include "KNetwork.h"
#include "KUserAddress.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "TestMain.h"
#include "TestSupport.h"

using testsupport::xmlElement;

namespace {
const QString CONNECTION_ID = QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5Z6");

QString ownRecord(const QString& connectionId, const QString& publicIp, const QString& extra = QString())
{
    return QStringLiteral("<me id='3' name='Alice' %3><address connectionId='%1' deviceName='desk' publicip='%2'"
                          " privateip='192.168.1.3' port='3728' key='00aa'/></me>")
        .arg(connectionId, publicIp, extra);
}
} // namespace

// The signed-in user's own record: this installation's connection id and this computer's address.
class tst_KUserMe : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        App->GetSettings()->setValue(QStringLiteral("alice_connectionId"), CONNECTION_ID);
        App->network->createSessionModel();
    }
    void cleanup() { App->network->deleteSessionModel(); }

    void ownRecordSetsAddressOnce_data();
    void ownRecordSetsAddressOnce();
    void anotherInstallationsRecordChangesNothing();
};

void tst_KUserMe::ownRecordSetsAddressOnce_data()
{
    QTest::addColumn<QString>("laterPublicIp");
    QTest::newRow("same address again") << "203.0.113.9";
    QTest::newRow("another address is refused") << "203.0.113.10";
}

void tst_KUserMe::ownRecordSetsAddressOnce()
{
    QFETCH(QString, laterPublicIp);
    App->network->users()->createUserFromXml(xmlElement(ownRecord(CONNECTION_ID, QStringLiteral("203.0.113.9"),
                                                 QStringLiteral("right='admin'"))),
        true);
    KUserMe* me = KUserMe::me();
    QVERIFY(me);
    QVERIFY(me->isAdmin());
    QVERIFY(me->isAvatarEditable());
    QCOMPARE(me->deviceName(), QStringLiteral("desk"));
    QCOMPARE(proto::marshallULID(me->connectionId()), CONNECTION_ID);
    QCOMPARE(me->address()->_publicIp, QHostAddress(QStringLiteral("203.0.113.9")));
    QCOMPARE(me->address()->_port, quint16(3728));

    me->updateFromXml(xmlElement(ownRecord(CONNECTION_ID, laterPublicIp)), true);
    QVERIFY(me->isAdmin());
    QCOMPARE(me->address()->_publicIp, QHostAddress(QStringLiteral("203.0.113.9")));
}

void tst_KUserMe::anotherInstallationsRecordChangesNothing()
{
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("current address not found"));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^ASSERT: false"));
    App->network->users()->createUserFromXml(
        xmlElement(ownRecord(QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5ZZ"), QStringLiteral("203.0.113.9"))), true);
    KUserMe* me = KUserMe::me();
    QVERIFY(me->address()->isNull());
    QCOMPARE(me->connectionId(), proto::ULID(0));
    QCOMPARE(me->name(), QStringLiteral("Alice"));
}

QUILLMESH_TEST_MAIN(tst_KUserMe)
#include "tst_KUserMe.moc"
