#include "KNetworkServer.h"

#include <QCryptographicHash>
#include <QHash>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include "KAdminServer.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KUserAccepted.h"
#include "KUserAcceptedList.h"
#include "KUserAddress.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxVpn.h"
#include "net/KUserConnection.h"
#include "net/KUserConnectionList.h"
#include "utils/assert_log.h"
#include "utils/log.h"

namespace {
// The sockets the server gives up on are children of the listener: released once closed.
void drop(KCnxVpn* socket, const char* reason)
{
    if (reason)
        qInfo() << reason;
    socket->abort();
    socket->deleteLater();
}

// Where a connection comes from, as one party: an IPv4 address (also mapped into IPv6), or the
// network of 64 bits of an IPv6 address, which one host or home holds as a whole.
QByteArray sourceOf(const QHostAddress& address)
{
    bool ipv4 = false;
    const quint32 v4 = address.toIPv4Address(&ipv4);
    if (ipv4)
        return QByteArray(reinterpret_cast<const char*>(&v4), sizeof v4);
    const Q_IPV6ADDR v6 = address.toIPv6Address();
    return QByteArray(reinterpret_cast<const char*>(v6.c), 8);
}
} // namespace

KNetworkServer::KNetworkServer(KNetwork* network, quint16 port)
    : QObject(network)
    , _port(port)
{
    _listener.setMaxPendingConnections(ACCEPTED_PER_PASS);
    connect(&_listener, &QTcpServer::newConnection, this, &KNetworkServer::onNewConnection, Qt::QueuedConnection);
    _sortDeadline.setSingleShot(true);
    connect(&_sortDeadline, &QTimer::timeout, this, &KNetworkServer::dropExpired);
    _clock.start();
    listen();
}

KNetworkServer::~KNetworkServer()
{
    Stop();
    // Connections still open are deleted with the listener, after the members declared after it:
    // their disconnection must not come back into a server that is going.
    for (QObject* child : _listener.children())
        child->disconnect(this);
    for (QObject* child : children())
        child->disconnect(this);
}

// The port is taken at once, and a failure said once the event loop runs: a second start of the
// program finds the port held by the first one, hands its request over and quits before that.
void KNetworkServer::listen()
{
    if (!_listener.listen(QHostAddress::Any, _port))
        QMetaObject::invokeMethod(this, &KNetworkServer::warnIfNotListening, Qt::QueuedConnection);
}

void KNetworkServer::warnIfNotListening()
{
    if (!_listener.isListening())
        qWarning().noquote().nospace() << "cannot listen on port " << _port << ": " << _listener.errorString() << " (error "
                                       << int(_listener.serverError()) << ')';
}

void KNetworkServer::Start()
{
    if (!_listener.isListening()) {
        listen();
        QThread::msleep(START_WAIT_MS);
    }
    if (!_listener.isListening()) {
        qInfo() << "tcpserver is not listening";
        return;
    }
    // Drawn from the system's source: nothing seeded at start-up can predict it.
    const QByteArray seed = QByteArray::number(QRandomGenerator::system()->generate());
    _token = QString::fromLatin1(QCryptographicHash::hash(seed, QCryptographicHash::Md5).toHex());
}

void KNetworkServer::SetServerPort(quint16 port)
{
    _port = port;
    if (!_listener.isListening())
        return;
    _listener.close();
    listen();
}

// A connection waits to be sorted for as long as a control connection may stay quiet. When too
// many wait, a new one takes the place of the oldest of its own source, or, when its source has
// few waiting, of the oldest of the stranger source that has the most; a contact's takes that of a
// contact only when no stranger's waits, and a stranger's that finds only contacts' goes itself.
// Each call takes all the listener holds: those the calls after it find none.
void KNetworkServer::onNewConnection()
{
    while (auto* socket = qobject_cast<KCnxVpn*>(_listener.nextPendingConnection())) {
        QByteArray source = sourceOf(socket->peerAddress());
        const bool contact = contactSources().contains(source);
        const qsizetype pushedOut = pushedOutFor(source, contact);
        if (pushedOut == REFUSED) {
            drop(socket, nullptr);
            continue;
        }
        if (pushedOut != NO_PUSH)
            dropWaiting(pushedOut);
        _unsorted.append({socket, std::move(source), _clock.elapsed() + _idleTimeoutMs, contact});
        connect(socket, &QAbstractSocket::disconnected, this, &KNetworkServer::onSocketDisconnected);
        connect(socket, &QIODevice::readyRead, this, &KNetworkServer::onSocketReadyRead);
    }
    armSortDeadline();
}

qsizetype KNetworkServer::pushedOutFor(const QByteArray& source, bool contact) const
{
    QHash<QByteArray, int> counts;
    for (const Waiting& waiting : _unsorted)
        ++counts[waiting.source];
    QByteArray from;
    if (counts.value(source) >= MAX_UNSORTED_PER_SOURCE) {
        from = source;
    } else if (_unsorted.size() >= MAX_UNSORTED) {
        // Strangers' first, and contacts' only for a contact's. The first of equals is the one
        // whose oldest came first.
        for (const bool contacts : {false, true}) {
            if (contacts && !contact)
                return REFUSED;
            int most = 0;
            for (const Waiting& waiting : _unsorted) {
                if (waiting.contact == contacts && counts.value(waiting.source) > most) {
                    most = counts.value(waiting.source);
                    from = waiting.source;
                }
            }
            if (most > 0)
                break;
        }
    } else {
        return NO_PUSH;
    }
    for (qsizetype i = 0; i < _unsorted.size(); ++i) {
        if (_unsorted.at(i).source == from)
            return i;
    }
    return NO_PUSH;
}

// Gathered again only when an address changed: a stranger's churn asks for each of its connections.
const QSet<QByteArray>& KNetworkServer::contactSources()
{
    const quint64 changes = KUserAddress::changes();
    if (_contactSourcesAt == changes)
        return _contactSources;
    _contactSourcesAt = changes;
    _contactSources.clear();
    const KUserList* users = App->network ? App->network->users() : nullptr;
    if (!users)
        return _contactSources;
    QList<KUserAccepted*> accepted = users->acceptedList()->users();
    if (KUserMe* me = KUserMe::me())
        accepted.append(me);
    for (const KUserAccepted* user : std::as_const(accepted)) {
        for (const KUserConnection* computer : user->connections()->connections()) {
            const KUserAddress& address = computer->address();
            for (const QHostAddress& place : {address._publicIp, address._privateIp, address._contactIp}) {
                // A contact address that is the relay's is where the relay is, not the computer.
                if (!place.isNull() && place != address._relayIp)
                    _contactSources.insert(sourceOf(place));
            }
        }
    }
    return _contactSources;
}

// Not from within a signal of the socket: it goes at once, with what it holds.
void KNetworkServer::dropWaiting(qsizetype index)
{
    KCnxVpn* socket = _unsorted.takeAt(index).socket;
    socket->disconnect(this);
    delete socket;
}

void KNetworkServer::dropExpired()
{
    const qint64 now = _clock.elapsed();
    for (qsizetype i = _unsorted.size() - 1; i >= 0; --i) {
        if (_unsorted.at(i).deadlineMs <= now)
            dropWaiting(i);
    }
    armSortDeadline();
}

// Deadlines mostly come in order, but the time-out may have changed meanwhile.
void KNetworkServer::armSortDeadline()
{
    if (_unsorted.isEmpty()) {
        _sortDeadline.stop();
        return;
    }
    qint64 first = _unsorted.constFirst().deadlineMs;
    for (const Waiting& waiting : std::as_const(_unsorted))
        first = qMin(first, waiting.deadlineMs);
    _sortDeadline.start(int(qMax<qint64>(0, first - _clock.elapsed())));
}

void KNetworkServer::onSocketDisconnected()
{
    auto* socket = static_cast<KCnxVpn*>(sender());
    _unsorted.removeIf([socket](const Waiting& waiting) { return waiting.socket == socket; });
    socket->deleteLater();
}

void KNetworkServer::onSocketReadyRead()
{
    auto* socket = qobject_cast<KCnxVpn*>(sender());
    if (socket->bytesAvailable() < 2)
        return;
    char first[2];
    socket->peek(first, 2);
    const quint16 word = qFromLittleEndian<quint16>(first);
    // A peer's first frame may come in several segments: it is sorted once whole, within the
    // same deadline.
    if (word != 0 && word <= MAX_FIRST_FRAME && socket->bytesAvailable() < word)
        return;
    socket->disconnect(this);
    _unsorted.removeIf([socket](const Waiting& waiting) { return waiting.socket == socket; });
    if (word == 0) {
        serveControl(socket);
        return;
    }
    if (KNetwork::state() != NETWORK_OPENED) {
        socket->close();
        socket->deleteLater();
        return;
    }
    if (word > MAX_FIRST_FRAME) {
        qCInfo(utils::log::connection) << "Abort connection: Unknown data (> 0x2000)";
        drop(socket, nullptr);
        return;
    }
    acceptPeer(socket);
}

void KNetworkServer::serveControl(KCnxVpn* socket)
{
    _controls.removeAll(nullptr);
    if (_controls.size() >= MAX_CONTROL_CONNECTIONS)
        _controls.takeFirst()->close();
    auto* control = new KAdminServer(socket, _token, _idleTimeoutMs);
    // Owned by the server, so that connections still open when it goes go with it.
    control->setParent(this);
    _controls.append(control);
}

// Both directions of an accepted direct link use this computer's own key.
void KNetworkServer::acceptPeer(KCnxVpn* socket)
{
    qCDebug(utils::log::connection) << "accepting a new connection";
    const KUserMe* me = KUserMe::me();
    ASSERT_LOG(me != nullptr);
    if (!me) {
        drop(socket, nullptr);
        return;
    }
    socket->SetupConnection(me->address()->_key);
    KCnxMsgIn* first = socket->nextPendingMsg();
    if (!first) {
        drop(socket, "Abort connection: wrong data (no more messages).");
        return;
    }
    qint16 type = 0;
    *first >> type;
    KUserConnection* computer = nullptr;
    KUserConnection::Introduction said;
    if (quint16(type) != NETWORKMSG_IDENTIFICATION)
        drop(socket, "Abort connection: wrong data (msgID does not match).");
    else if (!(computer = KUserConnection::createFromDirectIdentification(first, socket->peerAddress(), &said)))
        drop(socket, "Abort connection: wrong data (cannot create connection).");
    delete first;
    // The computer sets itself online and takes the socket, at once or once sure it is its own.
    if (computer)
        computer->claimDirect(socket, std::move(said));
}
