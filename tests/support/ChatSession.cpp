/*
 * Builds the session by feeding XML records to the application's own network, group and user
 * objects, then hands out pointers to what they made. The order matters: the account is entered
 * first, the group exists before the contacts whose records name it, and the user's own record is
 * read before the network counts as opened. The tests then bring computers up either on an
 * unconnected socket or on a loopback link. All of it works on the global App.
 */
#include "ChatSession.h"

#include <QSettings>
#include <QTest>

#include "KConnectionShare.h"
#include "KGroup.h"
#include "KGroupList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KUserAccepted.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "TestSupport.h"
#include "net/KCnxMsgOut.h"
#include "net/KCnxVpn.h"
#include "net/DirectConnection.h"
#include "net/KUserConnection.h"

namespace testsupport {
namespace {
const QString LINK_KEY = QStringLiteral("00112233445566778899aabbccddeeff");

QString connection(const char* id)
{
    return QStringLiteral("<connection connectionId='%1' version='3.08.022'/>").arg(QLatin1String(id));
}

// Puts the inner XML into the record as it stands, so it must be well formed. The result is null
// if the record does not produce an accepted user.
KUserAccepted* contact(int id, const char* name, const QString& inside)
{
    const QString record = QStringLiteral("<accepteduser id='%1' name='%2' gender='M'>%3</accepteduser>")
                               .arg(id)
                               .arg(QLatin1String(name), inside);
    return qobject_cast<KUserAccepted*>(App->network->users()->createUserFromXml(xmlElement(record), true));
}
} // namespace

ChatSession::ChatSession()
{
    // A linked computer is asked for its folder list half a second after the link comes up; that
    // request would land among whatever a test reads off the link, depending on how fast it ran.
    // Tests of the request itself shorten the delays after the session is made.
    KConnectionShare::requestDelayMs = KConnectionShare::retryDelayMs = 3600000;
    KNetwork* network = App->network;
    network->enterAccount(3);
    network->createSessionModel();
    hub = network->networkChat();
    friends = network->groups()->createGroupFromXml(xmlElement(QStringLiteral("<group id='4' name='Friends'/>")), true);
    // The same id as in the address of the record below. The id ending in M2 appears there as a
    // further connection, which makes it alice's second device.
    App->GetSettings()->setValue(QStringLiteral("alice_connectionId"), QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5M1"));
    network->users()->createUserFromXml(
        xmlElement(QStringLiteral("<me id='3' name='alice'><address connectionId='01HZX5K7Q8R9S0T1V2W3X4Y5M1'"
                                  " publicip='203.0.113.9' port='3728' key='00aa'/>%1</me>")
                       .arg(connection("01HZX5K7Q8R9S0T1V2W3X4Y5M2"))),
        true);
    me = network->users()->me();
    network->setState(NETWORK_OPENED);
    bob = contact(12, "bob", QStringLiteral("<group>4</group>") + connection("01HZX5K7Q8R9S0T1V2W3X4Y5B1")
                      + connection("01HZX5K7Q8R9S0T1V2W3X4Y5B2"));
    carol = contact(15, "carol", QStringLiteral("<group>4</group>") + connection("01HZX5K7Q8R9S0T1V2W3X4Y5C1"));
    dave = contact(20, "dave", connection("01HZX5K7Q8R9S0T1V2W3X4Y5D1"));
}

// The network is closed before the links go. A link already deleted elsewhere reads as null here,
// and deleting null does nothing. The acceptors are members, so they outlive this body and with it
// the sockets connected to them.
ChatSession::~ChatSession()
{
    App->network->setState(NETWORK_CLOSED);
    for (const QPointer<KCnxVpn>& vpn : std::as_const(_links))
        delete vpn.data();
}

// The index must be in range: 0 or 1 for bob, 0 for carol and dave.
KUserConnection* ChatSession::computer(KUserAccepted* user, int index) const
{
    return user->connections()->connections().at(index);
}

void ChatSession::connect(KUserAccepted* user, int index) const
{
    computer(user, index)->direct()->accept(new KCnxVpn(nullptr));
}

void ChatSession::disconnect(KUserAccepted* user, int index) const
{
    computer(user, index)->direct()->abort();
}

// Both ends get the same key. The session keeps the acceptor, so the returned pointer is good as
// long as the session lives. After a time-out the two ends stay in the lists and are released with
// the session.
LinkAcceptor* ChatSession::link(KUserAccepted* user, int index)
{
    auto acceptor = std::make_shared<LinkAcceptor>(LINK_KEY);
    auto* vpn = new KCnxVpn(LINK_KEY);
    _acceptors.append(acceptor);
    _links.append(vpn);
    vpn->connectToHost(QHostAddress::LocalHost, acceptor->serverPort());
    // The near end can report the connection before the acceptor has taken its socket, so both are
    // awaited before the computer is given the link.
    if (!QTest::qWaitFor([&] { return vpn->state() == QAbstractSocket::ConnectedState && acceptor->socket; }))
        return nullptr;
    computer(user, index)->direct()->accept(vpn);
    return acceptor.get();
}

// Turns the sent bytes back into an incoming message. Reading the type here leaves the message at
// its first field, so a test must not read the type again.
Arrived arrive(const KCnxMsgOut& out, KUserConnection* from)
{
    Arrived arrived;
    arrived.message = std::make_unique<KCnxMsgIn>(out.toByteArray());
    arrived.message->setConnection(from);
    *arrived.message >> arrived.type;
    return arrived;
}
} // namespace testsupport
