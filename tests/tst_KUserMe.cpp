/*
 * Checks the object of the signed-in user in three respects: which address it accepts from its own
 * record, which bytes its identification messages hold for receivers of different versions, and
 * how long a chosen status lasts. init() stores a connection id in the settings and enters account
 * 3, and ownRecord() builds the matching XML, so a test decides by the id it passes whether the
 * record speaks about this installation. The expected message is put together by small helpers
 * rather than by the message class, so that a mistake in the class can't appear on both sides of
 * the comparison.
 */
#include <QScopeGuard>
#include <QSettings>
#include <QTest>
#include <memory>

#include "KMain.h"
#include "KNetwork.h"
#include "KUserAddress.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "TestMain.h"
#include "config.h"
#include "net/KCnxMsgOut.h"
#include "TestSupport.h"

using testsupport::xmlElement;

namespace {
// Little-endian fields of the peer codec, written out by hand.
QByteArray le(quint64 value, int size)
{
    // Starts with the lowest byte: le(0x0102, 2) gives 02 01 and le(3, 4) gives 03 00 00 00. Bits
    // beyond the given size are cut off.
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
    return bytes;
}

QByteArray text(const QString& value)
{
    // The length in front counts bytes, not characters, and each character takes two bytes. "hi"
    // becomes 04 00 00 00 68 00 69 00, and an empty text is four zero bytes.
    QByteArray units;
    for (QChar c : value)
        units += le(c.unicode(), 2);
    return le(quint64(units.size()), 4) + units;
}

QByteArray ulidBytes(proto::ULID id)
{
    // Sixteen bytes with the highest first, the opposite order of the numbers in le().
    QByteArray bytes;
    for (int i = 15; i >= 0; --i)
        bytes.append(char((id >> (8 * i)) & 0xFF));
    return bytes;
}
} // namespace

namespace {
const QString CONNECTION_ID = QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5Z6");

QString ownRecord(const QString& connectionId, const QString& publicIp, const QString& extra = QString())
{
    // The number of a placeholder decides, not its position: extra lands among the attributes of
    // the me element, as with right='admin', and not in the address.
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
        // The account number equals the id in ownRecord() and is the first part of the key
        // "3/Status" used below.
        App->network->enterAccount(3);
        App->network->createSessionModel();
    }
    void cleanup() { App->network->deleteSessionModel(); }

    void ownRecordSetsAddressOnce_data();
    void ownRecordSetsAddressOnce();
    void anotherInstallationsRecordChangesNothing();
    void identificationFollowsReceiverVersion_data();
    void identificationFollowsReceiverVersion();
    void statusChosenByHandSurvivesIdleness();
};

void tst_KUserMe::ownRecordSetsAddressOnce_data()
{
    QTest::addColumn<QString>("laterPublicIp");
    // In both rows the first address has to remain: the later record either repeats it or brings
    // another one, which is not taken over.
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
    // The id is stored as a number; turning it back into text has to give the 26 characters of the
    // record.
    QCOMPARE(proto::marshallULID(me->connectionId()), CONNECTION_ID);
    QCOMPARE(me->address()->_publicIp, QHostAddress(QStringLiteral("203.0.113.9")));
    QCOMPARE(me->address()->_port, quint16(3728));

    me->updateFromXml(xmlElement(ownRecord(CONNECTION_ID, laterPublicIp)), true);
    // The later record has no right attribute, so this also shows that a missing one does not take
    // the admin right away.
    QVERIFY(me->isAdmin());
    QCOMPARE(me->address()->_publicIp, QHostAddress(QStringLiteral("203.0.113.9")));
}

void tst_KUserMe::anotherInstallationsRecordChangesNothing()
{
    // Both messages have to be announced before the record is read. The connection id in it
    // differs from the stored one just in its last character, which is enough for the address to
    // be passed over, while the name is still read.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("current address not found"));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^ASSERT: false"));
    App->network->users()->createUserFromXml(
        xmlElement(ownRecord(QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5ZZ"), QStringLiteral("203.0.113.9"))), true);
    KUserMe* me = KUserMe::me();
    QVERIFY(me->address()->isNull());
    QCOMPARE(me->connectionId(), proto::ULID(0));
    QCOMPARE(me->name(), QStringLiteral("Alice"));
}

void tst_KUserMe::identificationFollowsReceiverVersion_data()
{
    // A version holds one byte for each part: 0x03080A is 3.08.010, as 0x0A is 10. That makes
    // 0x03060F and 0x030610 direct neighbours, and the rows with them mark the limit from which a
    // receiver gets the longer message.
    const quint32 thisBuild = proto::unmarshallVersion(config::VERSION);
    QTest::addColumn<quint32>("ownVersion");
    QTest::addColumn<quint32>("peerVersion");
    QTest::addColumn<bool>("acknowledgement");
    QTest::addColumn<QString>("fields"); // c: connection id, d: device name, p: channel and platform, r: receiver ids
    QTest::newRow("old peer, identification") << thisBuild << 0x030500u << false << "";
    QTest::newRow("old peer, acknowledgement") << thisBuild << 0x03060Fu << true << "";
    QTest::newRow("first multi version, identification") << thisBuild << 0x030610u << false << "cdpr";
    QTest::newRow("this build, acknowledgement") << thisBuild << thisBuild << true << "cdpr";
    // The sender's own version limits the fields as well: though the peer is this build, a sender
    // of 3.08.010 leaves out device name and receiver ids, and one of 3.06.000 leaves out all
    // four.
    QTest::newRow("as 3.08.010, identification") << 0x03080Au << thisBuild << false << "cp";
    QTest::newRow("as 3.08.010, acknowledgement") << 0x03080Au << thisBuild << true << "c";
    QTest::newRow("as 3.06.000, identification") << 0x030600u << thisBuild << false << "";
}

// Every field of both messages, in order, for a peer with and without connection ids, as this
// build writes them and as the older versions that test peers play write them.
void tst_KUserMe::identificationFollowsReceiverVersion()
{
    QFETCH(quint32, ownVersion);
    QFETCH(quint32, peerVersion);
    QFETCH(bool, acknowledgement);
    QFETCH(QString, fields);
    // The own version is global state. The guard resets it even when a failing comparison leaves
    // the function early, so that later rows and tests are not affected.
    proto::setOwnVersion(ownVersion);
    const auto restore = qScopeGuard([] { proto::setOwnVersion(0); });
    App->network->users()->createUserFromXml(
        xmlElement(ownRecord(CONNECTION_ID, QStringLiteral("203.0.113.9"), QStringLiteral("gender='F' statustext='hi'"))),
        true);
    KUserMe* me = KUserMe::me();
    me->setAvatarVersion(5);
    const proto::ULID receiverCid = proto::unmarshallULID(QStringLiteral("01J0000000000000000000000Z"));
    std::unique_ptr<KCnxMsgOut> message(acknowledgement ? me->createIdentificationOk(77, receiverCid, peerVersion)
                                                        : me->createIdentificationMessage(77, receiverCid, peerVersion));
    // The address is written with the program's own operator, so it is compared as one block; a
    // change to its inner format would not be noticed here.
    KCnxMsgOut address;
    address << *me->address();

    QByteArray expected = le(acknowledgement ? 0x0102 : 0x0101, 2);
    // The identification alone carries the sender's user id, 3 as in ownRecord().
    if (!acknowledgement)
        expected += le(3, 4);
    expected += le(0x300, 4) + le(ownVersion, 4);
    if (fields.contains(u'c'))
        expected += ulidBytes(proto::unmarshallULID(CONNECTION_ID));
    if (fields.contains(u'd'))
        expected += text(QStringLiteral("desk"));
    if (fields.contains(u'p'))
        expected += text(config::RELEASE_CHANNEL) + text(config::PLATEFORM);
    // The 5 is the avatar version set above, and "hi" comes from the statustext of the record.
    expected += le(1, 4) + le(5, 4) + le(0, 4) + text(QStringLiteral("hi")) + address.toByteArray();
    if (fields.contains(u'r'))
        expected += le(77, 4) + ulidBytes(receiverCid);
    // Compared as spaced hex text, so that a failure shows which byte differs.
    QCOMPARE(message->toByteArray().toHex(' '), expected.toHex(' '));
    // The message keeps the receiver's ids and version in every row, even where they are not part
    // of its bytes.
    QCOMPARE(message->toUserId(), 77u);
    QCOMPARE(message->toConnectionId(), receiverCid);
    QCOMPARE(message->toVersion(), peerVersion);
}

// A status chosen by hand is stored for the account and idleness does not lift it; an automatic
// change removes it.
void tst_KUserMe::statusChosenByHandSurvivesIdleness()
{
    App->network->users()->createUserFromXml(xmlElement(ownRecord(CONNECTION_ID, QStringLiteral("203.0.113.9"))), true);
    KUserMe* me = KUserMe::me();
    const QString key = QStringLiteral("3/Status");
    // The signal is sent by hand in place of real idleness: false makes the user away, true makes
    // it available again. Neither writes the setting.
    emit App->myStatusChanged(false);
    QCOMPARE(me->status(), USERSTATUS_AWAY);
    QVERIFY(!App->GetSettings()->contains(key));
    emit App->myStatusChanged(true);
    QCOMPARE(me->status(), USERSTATUS_AVAILABLE);

    me->forceStatus(USERSTATUS_AWAY);
    QCOMPARE(App->GetSettings()->value(key).toInt(), int(USERSTATUS_AWAY));
    // The same signal that lifted the automatic away status has no effect on the one chosen by
    // hand.
    emit App->myStatusChanged(true);
    QCOMPARE(me->status(), USERSTATUS_AWAY);

    me->forceStatus(USERSTATUS_BUSY);
    // Deleting the session deletes the user object too, so me must not be used from here on; the
    // new object is fetched by KUserMe::me() and has its status from the settings.
    App->network->deleteSessionModel();
    App->network->createSessionModel();
    App->network->users()->createUserFromXml(xmlElement(ownRecord(CONNECTION_ID, QStringLiteral("203.0.113.9"))), true);
    QCOMPARE(KUserMe::me()->status(), USERSTATUS_BUSY);
    emit App->myStatusChanged(false);
    emit App->myStatusChanged(true);
    QCOMPARE(KUserMe::me()->status(), USERSTATUS_BUSY);
    // The setting outlives the session. Left in place, it would give BUSY to the signed-in user of
    // later sessions of this account.
    App->GetSettings()->remove(key);
}

QUILLMESH_TEST_MAIN(tst_KUserMe)
#include "tst_KUserMe.moc"
