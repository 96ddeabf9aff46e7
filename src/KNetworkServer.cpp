#include "KNetworkServer.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include "KAdminServer.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KUserAddress.h"
#include "KUserMe.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxVpn.h"
#include "net/KUserConnection.h"
#include "utils/assert_log.h"
#include "utils/log.h"

namespace {
const QString SORT_DEADLINE = QStringLiteral("sortDeadline");

// The sockets the server gives up on are children of the listener: released once closed.
void drop(KCnxVpn* socket, const char* reason)
{
    if (reason)
        qInfo() << reason;
    socket->abort();
    socket->deleteLater();
}
} // namespace

KNetworkServer::KNetworkServer(KNetwork* network, quint16 port)
    : QObject(network)
    , _port(port)
{
    connect(&_listener, &QTcpServer::newConnection, this, &KNetworkServer::onNewConnection);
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

void KNetworkServer::listen()
{
    if (!_listener.listen(QHostAddress::Any, _port))
        qWarning() << "cannot listen on port" << _port << _listener.serverError() << _listener.errorString();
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

// A connection waits to be sorted for as long as a control connection may stay quiet; the
// oldest waiting goes when too many wait.
void KNetworkServer::onNewConnection()
{
    auto* socket = qobject_cast<KCnxVpn*>(_listener.nextPendingConnection());
    if (!socket)
        return;
    if (_unsorted.size() >= MAX_UNSORTED)
        drop(_unsorted.takeFirst(), nullptr);
    _unsorted.append(socket);
    auto* idle = new QTimer(socket);
    idle->setObjectName(SORT_DEADLINE);
    idle->setSingleShot(true);
    connect(idle, &QTimer::timeout, this, [this, socket] {
        _unsorted.removeOne(socket);
        drop(socket, nullptr);
    });
    idle->start(_idleTimeoutMs);
    connect(socket, &QAbstractSocket::disconnected, this, &KNetworkServer::onSocketDisconnected);
    connect(socket, &QIODevice::readyRead, this, &KNetworkServer::onSocketReadyRead);
}

void KNetworkServer::onSocketDisconnected()
{
    _unsorted.removeOne(static_cast<KCnxVpn*>(sender()));
    sender()->deleteLater();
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
    _unsorted.removeOne(socket);
    delete socket->findChild<QTimer*>(SORT_DEADLINE, Qt::FindDirectChildrenOnly);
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
    if (quint16(type) != NETWORKMSG_IDENTIFICATION)
        drop(socket, "Abort connection: wrong data (msgID does not match).");
    else if (!(computer = KUserConnection::createFromDirectIdentification(first, socket->peerAddress())))
        drop(socket, "Abort connection: wrong data (cannot create connection).");
    delete first;
    if (!computer)
        return;
    computer->setPresenceState(PresenceState::online);
    if (!computer->directAcceptRelay(socket))
        drop(socket, nullptr);
}
