#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include "KConnectionShare.h"
#include "KGroup.h"
#include "KGroupList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KUserAccepted.h"
#include "KUserAcceptedList.h"
#include "KUserAcceptedSet.h"
#include "KUserAddress.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "KUserShare.h"
#include "LinkAcceptor.h"
#include "SignalLog.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KCnxVpn.h"
#include "net/KUserConnection.h"
#include "net/KUserConnectionList.h"

using testsupport::xmlElement;

namespace {
const QString CID_A = QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5A1");
const QString CID_B = QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5B2");
const QString CID_C = QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5C3");

// A contact with two computers, member of group 4.
QString contactRecord()
{
    return QStringLiteral("<accepteduser id='12' name='bob' gender='M' statustext='hey'><group>4</group>"
                          "<connection connectionId='%1' version='3.08.022'/>"
                          "<connection connectionId='%2' version='3.08.022' platform='android'/></accepteduser>")
        .arg(CID_A, CID_B);
}
} // namespace

// An accepted contact: its profile messages, its computers' connections and who hears of them.
class tst_KUserAccepted : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { App->network->deleteSessionModel(); }

    void profileMessages_data();
    void profileMessages();
    void connectionsReachListSetsAndGroups();
    void removingConnectedContactDisconnectsFirst();
    void shareRootIsReplaced();
    void contactListForRelay();
    void sessionStateDrivesKeepAliveAndDisconnects();
    void profileChangesAndKeepAliveReachConnectedComputers();
    void statusAndComputersFollowWhoIsThere();
    void statusFollowsAComputerInAForgottenOnesMemory();

private:
    KUserAccepted* _bob = nullptr;
};

void tst_KUserAccepted::init()
{
    App->network->createSessionModel();
    App->network->groups()->createGroupFromXml(xmlElement(QStringLiteral("<group id='4' name='Friends'/>")), true);
    _bob = qobject_cast<KUserAccepted*>(App->network->users()->createUserFromXml(xmlElement(contactRecord()), true));
    QVERIFY(_bob);
}

void tst_KUserAccepted::profileMessages_data()
{
    QTest::addColumn<quint16>("type");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QStringList>("signals_");
    QTest::addColumn<QString>("logLine");
    auto int32 = [](qint32 v) { return (KCnxMsgOut() << v).toByteArray(); };
    QTest::newRow("status changes") << quint16(0x0104) << int32(2) << true << QStringList{"bob:modified"} << "";
    QTest::newRow("same status") << quint16(0x0104) << int32(0) << true << QStringList{} << "";
    QTest::newRow("status text changes")
        << quint16(0x0111) << (KCnxMsgOut() << QStringLiteral("away now")).toByteArray() << true
        << QStringList{"bob:modified", "bob:statusTextModified"} << "";
    QTest::newRow("same status text") << quint16(0x0111) << (KCnxMsgOut() << QStringLiteral("hey")).toByteArray()
                                      << true << QStringList{} << "";
    QTest::newRow("gender with default picture")
        << quint16(0x0108) << int32(1) << true
        << QStringList{"bob:modified", "bob:genderChanged", "bob:avatarDataChanged"} << "";
    QTest::newRow("avatar version") << quint16(0x0112) << int32(3) << true
                                    << QStringList{"bob:avatarVersionChanged", "bob:modified", "bob:avatarDataChanged"} << "";
    QTest::newRow("short body reads zero") << quint16(0x0104) << QByteArray() << true << QStringList{} << "";
    QTest::newRow("blog is taken") << quint16(0x0113) << QByteArray("x") << true << QStringList{} << "";
    QTest::newRow("family 0x0800 dropped") << quint16(0x0801) << QByteArray() << true << QStringList{} << "";
    QTest::newRow("identification is no profile message")
        << quint16(0x0101) << QByteArray() << false << QStringList{}
        << "KUserAccepted::msgEvent(), unknown network message: 101";
    QTest::newRow("unknown family") << quint16(0x0301) << QByteArray() << false << QStringList{}
                                    << "CNX_RCVD_ERR unknown message mask: 300 / 301";
    QTest::newRow("relay type") << quint16(0xF00B) << QByteArray() << false << QStringList{}
                                << "CNX_RCVD_ERR unknown message mask: F000 / F00B";
}

void tst_KUserAccepted::profileMessages()
{
    QFETCH(quint16, type);
    QFETCH(QByteArray, body);
    QFETCH(bool, taken);
    QFETCH(QStringList, signals_);
    QFETCH(QString, logLine);
    testsupport::SignalLog log;
    log.watch(_bob, QStringLiteral("bob"));
    if (!logLine.isEmpty())
        QTest::ignoreMessage(logLine.startsWith(u'C') ? QtInfoMsg : QtDebugMsg, qPrintable(logLine));
    KCnxMsgIn message(body);
    QCOMPARE(_bob->msgEvent(qint16(type), &message, nullptr), taken);
    QStringList emitted = log.take();
    emitted.removeAll(QStringLiteral("bob:emit_modified"));
    QCOMPARE(emitted, signals_);
}

// A contact enters the connected set before UserConnected, its group's connected set follows,
// and leaving the connected state undoes both, each change announced once through the group list.
void tst_KUserAccepted::connectionsReachListSetsAndGroups()
{
    KUserAcceptedList* list = App->network->users()->acceptedList();
    KGroup* group = App->network->groups()->groupFromId(4);
    QVERIFY(group->users().contains(_bob));
    QCOMPARE(_bob->connections()->connections().size(), 2);
    QCOMPARE(_bob->stateString().left(11), QStringLiteral("Unconnected"));
    bool inSetWhenAnnounced = false;
    connect(list, &KUserAcceptedList::UserConnected, this,
            [&] { inSetWhenAnnounced = list->connectedUsers()->contains(_bob); });
    QSignalSpy connectedSpy(list, &KUserAcceptedList::UserConnected);
    QSignalSpy disconnectedSpy(list, &KUserAcceptedList::UserDisconnected);
    QSignalSpy groupModified(App->network->groups(), &KGroupList::groupModified);

    KUserConnection* phone = _bob->connections()->connections().at(1);
    testsupport::LinkAcceptor acceptor{QString()};
    phone->direct()->connect(QStringLiteral("127.0.0.1"), acceptor.serverPort(), QString(), 12, phone->connectionId(),
                             phone->version());
    QCOMPARE(_bob->stateString(), QStringLiteral("Connecting..."));
    phone->direct()->abort();
    phone->direct()->accept(new KCnxVpn(nullptr));
    QCOMPARE(connectedSpy.size(), 1);
    QVERIFY(inSetWhenAnnounced);
    QVERIFY(group->connectedUsers()->contains(_bob));
    QCOMPARE(groupModified.size(), 1);
    QCOMPARE(_bob->stateString(), QStringLiteral("Connected (Available)"));
    _bob->connections()->connections().at(0)->direct()->accept(new KCnxVpn(nullptr));
    QCOMPARE(connectedSpy.size(), 1);

    _bob->connections()->disconnect();
    QCOMPARE(disconnectedSpy.size(), 1);
    QVERIFY(!list->connectedUsers()->contains(_bob));
    QVERIFY(!group->connectedUsers()->contains(_bob));
    QCOMPARE(groupModified.size(), 2);
    QCOMPARE(KUserConnection::connectionName(phone->connectionId(), QString(), phone->platform()),
             QStringLiteral("Phone %1").arg(proto::shortId(phone->connectionId())));
}

void tst_KUserAccepted::removingConnectedContactDisconnectsFirst()
{
    _bob->connections()->connections().at(0)->direct()->accept(new KCnxVpn(nullptr));
    testsupport::SignalLog log;
    KUserAcceptedList* list = App->network->users()->acceptedList();
    log.watch(list, QStringLiteral("list"));
    App->network->users()->deleteUser(_bob);
    const QStringList emitted = log.take();
    QCOMPARE(emitted.indexOf(QStringLiteral("list:UserDisconnected")), 0);
    QVERIFY(emitted.contains(QStringLiteral("list:userAboutToBeDeleted")));
    QVERIFY(list->connectedUsers()->users().isEmpty());
}

// The contact's share root is made and installed with it; another one put in its place is held
// from then on, and the former root is neither deleted nor detached.
void tst_KUserAccepted::shareRootIsReplaced()
{
    QPointer<KUserShare> first = _bob->userShare();
    QVERIFY(first);
    QCOMPARE(first->user(), _bob);
    QCOMPARE(first->childCount(), 2);
    auto* second = new KUserShare(_bob);
    _bob->setShare(second);
    QCOMPARE(_bob->userShare(), second);
    QVERIFY(first);
    QCOMPARE(first->childCount(), 2);
    // Back as it was, so that the contact deletes its own root; the other goes here.
    _bob->setShare(first);
    delete second;
    QCOMPARE(_bob->userShare(), first.data());
}

// Contacts 12, 7 and 40 in that order: type, operation 128, then the ids.
void tst_KUserAccepted::contactListForRelay()
{
    KUserList* users = App->network->users();
    for (int id : {7, 40})
        users->createUserFromXml(xmlElement(QStringLiteral("<accepteduser id='%1' name='u%1'/>").arg(id)), true);
    std::unique_ptr<KCnxMsgOut> message(users->acceptedList()->createContactList());
    QCOMPARE(message->toByteArray().toHex(' '), QByteArray("0b f0 80 00 00 00 0c 00 00 00 07 00 00 00 28 00 00 00"));
    QVERIFY(!message->hasReceiver());

    _bob->connections()->connections().at(0)->setPresenceState(PresenceState::online);
    users->acceptedList()->OnTunnelStateChanged(false);
    QCOMPARE(_bob->connections()->presenceState(), PresenceState::online);
    QCOMPARE(_bob->stateString(), QStringLiteral("Unreachable"));
    users->acceptedList()->OnTunnelStateChanged(true);
    QCOMPARE(_bob->connections()->presenceState(), PresenceState::offline);
}

// The keep-alive runs while opened and closing; closing disconnects only the connected contacts.
void tst_KUserAccepted::sessionStateDrivesKeepAliveAndDisconnects()
{
    KUserAcceptedList* list = App->network->users()->acceptedList();
    QCOMPARE(list->stillAliveTimer()->interval(), KUserAcceptedList::STILL_ALIVE_INTERVAL);
    App->network->setState(NETWORK_OPENED);
    QVERIFY(list->stillAliveTimer()->isActive());
    _bob->connections()->connections().at(0)->direct()->accept(new KCnxVpn(nullptr));
    QSignalSpy disconnectedSpy(list, &KUserAcceptedList::UserDisconnected);
    App->network->setState(NETWORK_CLOSING);
    QCOMPARE(disconnectedSpy.size(), 1);
    QVERIFY(list->stillAliveTimer()->isActive());
    // Opening never follows closing in a session: the list reports it and changes nothing.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^ASSERT: false"));
    App->network->setState(NETWORK_OPENING);
    QVERIFY(list->stillAliveTimer()->isActive());
    // No sign-in answer was read in this session, so closing tears nothing down: the list stays
    // and stops its timer.
    App->network->setState(NETWORK_CLOSED);
    QCOMPARE(App->network->users()->acceptedList(), list);
    QVERIFY(!list->stillAliveTimer()->isActive());
}

// Over a real direct link: the signed-in user's changes and the keep-alive reach the connected
// computer; a computer that is not connected gets nothing.
void tst_KUserAccepted::profileChangesAndKeepAliveReachConnectedComputers()
{
    // Every message the computer gets is compared: not the folder list it is asked for once linked.
    KConnectionShare::requestDelayMs = KConnectionShare::retryDelayMs = 3600000;
    const QString key = QStringLiteral("00112233445566778899aabbccddeeff");
    testsupport::LinkAcceptor acceptor(key);
    auto* link = new KCnxVpn(key);
    link->connectToHost(QHostAddress::LocalHost, acceptor.serverPort());
    QTRY_VERIFY(link->state() == QAbstractSocket::ConnectedState && acceptor.socket);
    App->GetSettings()->setValue(QStringLiteral("alice_connectionId"), CID_A);
    App->network->users()->createUserFromXml(
        xmlElement(QStringLiteral("<me id='3' name='alice'><address connectionId='%1' publicip='203.0.113.9'"
                                  " port='3728' key='00aa'/></me>")
                       .arg(CID_A)),
        true);
    KUserMe* me = KUserMe::me();
    QVERIFY(me);
    KUserConnection* computer = _bob->connections()->connections().at(0);
    computer->direct()->accept(link);

    me->setStatus(USERSTATUS_BUSY);
    me->setStatusText(QStringLiteral("out"));
    me->setStatusText(QStringLiteral("out"));
    me->setAvatarVersion(4);
    // The keep-alive waits until nothing else is queued on the link.
    QVERIFY(!computer->sendStillAlive());
    QList<quint16> expected{NETWORKMSG_STATUSCHANGED, NETWORKMSG_STATUSTEXTCHANGED, NETWORKMSG_AVATARCHANGED};
    QTRY_COMPARE(acceptor.types, expected);
    App->network->users()->acceptedList()->sendStillAlive();
    expected << NETWORKMSG_STILLALIVE;
    QTRY_COMPARE(acceptor.types, expected);
}

// A contact's status is what his connected computers told last: when the computer that told it
// signs out, the status told by one still there comes back. His share root counts every computer
// of his, linked or not.
void tst_KUserAccepted::statusAndComputersFollowWhoIsThere()
{
    KUserConnection* desk = _bob->connections()->connections().at(0);
    KUserConnection* phone = _bob->connections()->connections().at(1);
    const QString name = _bob->displayName();
    KUserShare* share = _bob->userShare();
    QCOMPARE(share->nameString(), name + QStringLiteral(" (2)"));
    desk->direct()->accept(new KCnxVpn(nullptr));
    phone->direct()->accept(new KCnxVpn(nullptr));
    QCOMPARE(share->nameString(), name + QStringLiteral(" (2)"));
    const auto tell = [this](KUserConnection* computer, EUserStatus status) {
        KCnxMsgIn message((KCnxMsgOut() << qint32(status)).toByteArray());
        return _bob->msgEvent(qint16(0x0104), &message, computer);
    };
    QVERIFY(tell(desk, USERSTATUS_AWAY));
    QVERIFY(tell(phone, USERSTATUS_AVAILABLE));
    QCOMPARE(_bob->status(), USERSTATUS_AVAILABLE);

    phone->disconnect();
    QCOMPARE(_bob->status(), USERSTATUS_AWAY);
    QCOMPARE(_bob->stateString(), QStringLiteral("Connected (Away)"));
    QCOMPARE(share->nameString(), name + QStringLiteral(" (2)"));

    // The phone back and busy, then the desk gone: the phone's word stands.
    phone->direct()->accept(new KCnxVpn(nullptr));
    QVERIFY(tell(phone, USERSTATUS_BUSY));
    desk->disconnect();
    QCOMPARE(_bob->status(), USERSTATUS_BUSY);
    QCOMPARE(share->nameString(), name + QStringLiteral(" (2)"));
}

// A computer that is forgotten leaves its memory, which a new computer of the contact may take:
// the new one is watched for itself, and when it leaves, the status told by one still there
// comes back. The new computer is built in the forgotten one's place, as the allocator may do.
void tst_KUserAccepted::statusFollowsAComputerInAForgottenOnesMemory()
{
    KUserConnectionList* computers = _bob->connections();
    KUserConnection* desk = computers->connections().at(0);
    KUserConnection* phone = computers->connections().at(1);
    const auto tell = [this](KUserConnection* computer, EUserStatus status) {
        KCnxMsgIn message((KCnxMsgOut() << qint32(status)).toByteArray());
        return _bob->msgEvent(qint16(0x0104), &message, computer);
    };
    desk->direct()->accept(new KCnxVpn(nullptr));
    phone->direct()->accept(new KCnxVpn(nullptr));
    QVERIFY(tell(desk, USERSTATUS_AWAY));
    QVERIFY(tell(phone, USERSTATUS_BUSY));
    phone->disconnect();
    QCOMPARE(_bob->status(), USERSTATUS_AWAY);

    // The service no longer names the phone: it is forgotten.
    computers->followRecord({proto::unmarshallULID(CID_A)});
    QCOMPARE(computers->connections(), QList<KUserConnection*>{desk});
    void* memory = phone;
    phone->~KUserConnection();
    auto* tablet = new (memory)
        KUserConnection(_bob, KUserAddress(0), QString(), QString(), 0, proto::unmarshallULID(CID_C), QString());
    QCOMPARE(computers->connections(), (QList<KUserConnection*>{desk, tablet}));

    tablet->direct()->accept(new KCnxVpn(nullptr));
    QVERIFY(tell(tablet, USERSTATUS_AVAILABLE));
    QCOMPARE(_bob->status(), USERSTATUS_AVAILABLE);
    tablet->disconnect();
    QCOMPARE(_bob->status(), USERSTATUS_AWAY);
}

QUILLMESH_TEST_MAIN(tst_KUserAccepted)
#include "tst_KUserAccepted.moc"
