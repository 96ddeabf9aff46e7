#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include "KMain.h"
#include "KNetwork.h"
#include "KUserAccepted.h"
#include "KUserAcceptedList.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "SessionSupport.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "net/KUserConnection.h"

using net::ConnectionState;
using testsupport::xmlElement;

namespace {
const QString CID_ME = QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5M0");

QString computerOf(const QString& cid)
{
    return QStringLiteral("<connection connectionId='%1' version='3.08.022'/>").arg(cid);
}
} // namespace

// Reconnecting the contacts' computers while the session is open.
class tst_KUserAcceptedList : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void reconnectTimerFollowsSession();
    void tryConnectAllOrder();

private:
    QStringList _attempts;
    QTcpServer _silent;
};

void tst_KUserAcceptedList::init()
{
    _silent.listen(QHostAddress::LocalHost);
    App->network->createSessionModel();
    QVERIFY(testsupport::createMe(CID_ME, QStringLiteral("00aa"), computerOf(QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5M1"))));
    const QList<QPair<int, QStringList>> contacts{
        {12, {QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5C1"), QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5C2")}},
        {7, {QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5D1")}}};
    for (const auto& [id, computers] : contacts) {
        QString record = QStringLiteral("<accepteduser id='%1' name='u%1'>").arg(id);
        for (const QString& cid : computers)
            record += computerOf(cid);
        App->network->users()->createUserFromXml(xmlElement(record + QStringLiteral("</accepteduser>")), true);
    }
    // Every computer is reachable at a port that accepts and never answers, and tells when it
    // starts an attempt.
    _attempts.clear();
    QList<KUserAccepted*> users = App->network->users()->acceptedList()->users();
    users << KUserMe::me();
    for (KUserAccepted* user : users) {
        for (KUserConnection* computer : user->connections()->connections()) {
            KUserAddress address(computer->version());
            address.set(0, QString(), QStringLiteral("127.0.0.1"), QString(), _silent.serverPort(), "00aa", QString());
            computer->setAddress(address, QString(), QString());
            connect(computer->direct(), &net::Connection::stateChanged, this, [this, computer](ConnectionState state) {
                if (state == ConnectionState::connecting)
                    _attempts << QStringLiteral("%1:%2").arg(computer->user()->id()).arg(computer->name().right(4));
            });
        }
    }
}

void tst_KUserAcceptedList::cleanup()
{
    App->network->setState(NETWORK_CLOSED);
    App->network->deleteSessionModel();
    _silent.close();
}

// Opened: an interval of 2000 ms and the low 9 bits of one draw, and an attempt at once;
// closing stops reconnecting but keeps the keep-alive; closed stops both.
void tst_KUserAcceptedList::reconnectTimerFollowsSession()
{
    KUserAcceptedList* list = App->network->users()->acceptedList();
    QVERIFY(!list->reconnectTimer()->isActive());
    App->network->setState(NETWORK_OPENED);
    QVERIFY(list->reconnectTimer()->isActive());
    QVERIFY(!list->reconnectTimer()->isSingleShot());
    const int interval = list->reconnectTimer()->interval();
    QVERIFY2(interval >= 2000 && interval <= 2511, qPrintable(QString::number(interval)));
    QCOMPARE(_attempts.size(), 4);
    App->network->setState(NETWORK_CLOSING);
    QVERIFY(!list->reconnectTimer()->isActive());
    QVERIFY(list->stillAliveTimer()->isActive());
    App->network->setState(NETWORK_CLOSED);
    QCOMPARE(App->network->users(), nullptr);
}

// Contacts in creation order with their computers in order, then the user's other devices;
// a tick while the links are still on their way starts nothing new.
void tst_KUserAcceptedList::tryConnectAllOrder()
{
    KUserAcceptedList* list = App->network->users()->acceptedList();
    list->tryConnectAll();
    const auto suffix = [](const char* cid) { return proto::shortId(proto::unmarshallULID(QLatin1String(cid))).right(4); };
    const QStringList expected{QStringLiteral("12:") + suffix("01HZX5K7Q8R9S0T1V2W3X4Y5C1"),
                               QStringLiteral("12:") + suffix("01HZX5K7Q8R9S0T1V2W3X4Y5C2"),
                               QStringLiteral("7:") + suffix("01HZX5K7Q8R9S0T1V2W3X4Y5D1"),
                               QStringLiteral("3:") + suffix("01HZX5K7Q8R9S0T1V2W3X4Y5M1")};
    QCOMPARE(_attempts, expected);
    list->tryConnectAll();
    QCOMPARE(_attempts.size(), 4);
}

QUILLMESH_TEST_MAIN(tst_KUserAcceptedList)
#include "tst_KUserAcceptedList.moc"
