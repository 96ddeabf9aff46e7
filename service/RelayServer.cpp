#include "RelayServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace standin {
using namespace relay;

namespace {
// Relay id and relay address are the first two words of an address record.
constexpr int RELAY_FIELDS_BYTES = 8;
}

RelayServer::RelayServer(Store& store, QObject* parent)
    : QObject(parent)
    , _store(store)
{
    connect(&_server, &QTcpServer::newConnection, this, &RelayServer::acceptConnections);
}

RelayServer::~RelayServer()
{
    for (const auto& computer : std::as_const(_computers))
        computer->socket->disconnect(this);
}

bool RelayServer::listen(const QHostAddress& host, quint16 port)
{
    return _server.listen(host, port);
}

RelayEndpoint RelayServer::endpoint() const
{
    return RelayEndpoint {RELAY_ID, RELAY_VERSION, _server.serverAddress(), _server.serverPort()};
}

void RelayServer::acceptConnections()
{
    while (QTcpSocket* socket = _server.nextPendingConnection()) {
        auto computer = std::make_shared<Computer>();
        computer->serial = _nextSerial++;
        computer->socket = socket;
        // Relayed traffic is mostly small frames each awaited by the other side: coalescing
        // them would hold every answer until the previous segment was acknowledged.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        _computers.insert(socket, computer);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrames(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { drained(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { dropComputer(socket); });
        const QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(IDENTIFY_DEADLINE_MS, this, [this, guard] {
            const auto computer = guard ? _computers.value(guard) : nullptr;
            if (computer && !computer->identified)
                refuse(*computer, "no identification in time");
        });
    }
}

void RelayServer::readFrames(QTcpSocket* socket)
{
    const auto computer = _computers.value(socket);
    if (!computer)
        return;
    const QByteArray bytes = socket->readAll();
    if (computer->refused)
        return;
    computer->frames.feed(bytes);
    while (_computers.contains(socket) && !computer->refused) {
        const std::optional<QByteArray> payload = computer->frames.next();
        if (!payload)
            break;
        handlePayload(socket, *payload);
    }
    if (computer->frames.broken() && !computer->refused)
        refuse(*computer, "broken frame");
    flushWrites();
}

void RelayServer::handlePayload(QTcpSocket* socket, const QByteArray& payload)
{
    // Held here: a handler may drop the computer (a refusal closes its socket).
    const auto computer = _computers.value(socket);
    if (!computer || computer->refused)
        return;
    Reader reader(payload);
    const quint16 type = reader.u16();
    if (!computer->identified) {
        if (type == IDENTIFICATION)
            identify(*computer, reader);
        else
            refuse(*computer, "message before identification");
        return;
    }
    switch (type) {
    case STILLALIVE:
        send(*computer, Writer(STILLALIVE));
        break;
    case CONTACTS:
        updateContacts(*computer, reader);
        break;
    case CONNECTTO:
        connectTo(*computer, reader);
        break;
    case MESSAGETO:
    case DATATO:
        forward(*computer, reader, type);
        break;
    default:
        qInfo("relay: message %#06x of user %lld ignored", type, computer->userId);
        break;
    }
}

void RelayServer::dropComputer(QTcpSocket* socket)
{
    const auto computer = _computers.take(socket);
    if (!computer)
        return;
    socket->disconnect(this);
    socket->deleteLater();
    _unflushed.remove(socket);
    if (computer->identified) {
        qInfo("relay: user %lld computer %s left", computer->userId, qPrintable(connectionIdText(computer->connectionId)));
        announcePresence(*computer, PRESENCE_OFFLINE);
    }
}

void RelayServer::send(Computer& to, const Writer& message)
{
    const QByteArray bytes = frame(message.payload());
    if (bytes.isEmpty() || to.refused || to.socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (to.socket->bytesToWrite() + bytes.size() > MAX_OUTPUT_BYTES) {
        // It does not read what it is sent. Dropped on the next pass: the caller may be walking
        // the computers.
        qInfo("relay: user %lld computer %s dropped: it does not read", to.userId,
            qPrintable(connectionIdText(to.connectionId)));
        to.refused = true;
        QTimer::singleShot(0, to.socket, &QTcpSocket::abort);
        return;
    }
    to.socket->write(bytes);
    _unflushed.insert(to.socket);
}

// What the frames of one read made the relay write leaves now, not on a later pass of the event
// loop. A flush can report bytes written (more to send) or a broken link (a computer dropped), so
// the sockets are taken one at a time and only those still known are flushed.
void RelayServer::flushWrites()
{
    while (!_unflushed.isEmpty()) {
        QTcpSocket* socket = *_unflushed.cbegin();
        _unflushed.erase(_unflushed.cbegin());
        if (_computers.contains(socket))
            socket->flush();
    }
}

void RelayServer::recordChanged(qint64 userId, qint64 aboutUserId)
{
    for (const auto& computer : std::as_const(_computers)) {
        if (computer->identified && computer->userId == userId)
            send(*computer, Writer(NEEDGETLISTCOMPUTERS).i32(qint32(aboutUserId)));
    }
}

// The session id is a secret: only the reason is logged. The computer is told to give up
// (the client signs out on it) and the link is closed.
void RelayServer::refuse(Computer& computer, const char* why)
{
    qInfo("relay: computer of user %lld refused: %s", computer.userId, why);
    if (!computer.identified)
        send(computer, Writer(ABORTRELAY));
    computer.refused = true;
    computer.socket->disconnectFromHost();
}

void RelayServer::identify(Computer& computer, Reader& reader)
{
    const qint32 userId = reader.i32();
    const QString sid = QString::fromLatin1(reader.bytes());
    const quint32 version = reader.u32();
    reader.i32();
    const ConnectionId connectionId = reader.id();
    QByteArray address = reader.addressRecord();
    reader.u32(); // build number
    computer.userId = userId;
    const std::optional<Session> session = _store.session(sid);
    if (!reader.ok() || !session || session->userId != userId
        || session->connectionId != connectionIdText(connectionId)) {
        refuse(computer, "identification does not match a live session");
        return;
    }
    computer.version = version;
    computer.connectionId = connectionId;
    // Others reach this computer through this relay: its record names it.
    address.replace(0, RELAY_FIELDS_BYTES,
        Writer(0).u32(RELAY_ID).u32(_server.serverAddress().toIPv4Address()).payload().mid(2));
    computer.address = address;
    if (Computer* earlier = find(userId, connectionId)) {
        // The same device came back on a new link: the old one is stale.
        earlier->identified = false;
        earlier->refused = true;
        earlier->socket->disconnectFromHost();
    }
    computer.identified = true;
    if (const std::optional<Device> device = _store.device(userId, session->connectionId)) {
        computer.channel = device->channel;
        computer.platform = device->platform;
    }
    qInfo("relay: user %lld computer %s identified", computer.userId, qPrintable(connectionIdText(connectionId)));
    send(computer, Writer(IDENTIFICATIONOK).i32(qint32(RELAY_VERSION)));
    reportPresenceOf(computer, computer.userId);
    announcePresence(computer, PRESENCE_ONLINE);
}
} // namespace standin

namespace standin {
using namespace relay;

// The whole list replaces the watched users; single ids add or remove one. Only mutual
// accepted contacts are watched, whatever ids the computer sends: the store is asked once per
// message, however many ids it carries.
void RelayServer::updateContacts(Computer& computer, Reader& reader)
{
    const quint32 operation = reader.u32();
    QList<qint64> added;
    if (operation == CONTACTS_ALL) {
        computer.watched.clear();
        while (reader.ok() && !reader.atEnd())
            added << reader.i32();
    } else if (operation == CONTACTS_ADD) {
        added << reader.u32();
    } else if (operation == CONTACTS_REMOVE) {
        const qint64 userId = reader.u32();
        computer.watched.remove(userId);
        unlinkUser(computer, userId);
        return;
    }
    if (!reader.ok())
        return;
    const QSet<qint64> contacts = _store.mutualContacts(computer.userId);
    for (qint64 userId : std::as_const(added)) {
        if (computer.watched.contains(userId) || !contacts.contains(userId))
            continue;
        computer.watched.insert(userId);
        reportPresenceOf(computer, userId);
    }
}

void RelayServer::connectTo(Computer& computer, Reader& reader)
{
    const qint64 userId = reader.u32();
    const ConnectionId connectionId = reader.id();
    Computer* target = reader.ok() && mayReach(computer.userId, userId) ? find(userId, connectionId) : nullptr;
    if (target == nullptr || target == &computer) {
        send(computer, Writer(ERROR).i32(qint32(userId)).id(connectionId));
        return;
    }
    computer.links.insert(target->serial);
    target->links.insert(computer.serial);
    send(*target, announcement(ACCEPTED, computer));
    send(computer, announcement(CONNECTED, *target));
}

// Neither computer reaches the other any more until one of them links them again.
void RelayServer::unlinkUser(Computer& computer, qint64 userId)
{
    for (const auto& other : std::as_const(_computers)) {
        if (other->userId == userId && computer.links.remove(other->serial))
            other->links.remove(computer.serial);
    }
}

void RelayServer::forward(Computer& computer, Reader& reader, quint16 type)
{
    const qint64 userId = reader.u32();
    const ConnectionId connectionId = reader.id();
    const QByteArray payload = reader.bytes();
    // Only along a link: the contacts were checked when it was made, not again for every frame.
    Computer* target = reader.ok() ? find(userId, connectionId) : nullptr;
    if (target == nullptr || !computer.links.contains(target->serial)) {
        send(computer, Writer(ERROR).i32(qint32(userId)).id(connectionId));
        return;
    }
    // Waiting first: the write may drain at once.
    target->drainWaiters.insert(computer.serial);
    const quint16 forwarded = type == DATATO ? DATAFROM : MESSAGEFROM;
    send(*target, Writer(forwarded).i32(qint32(computer.userId)).id(computer.connectionId).bytes(payload));
}

// Everything written to this computer has left: those who wrote to it may send more.
void RelayServer::drained(QTcpSocket* socket)
{
    const auto computer = _computers.value(socket);
    if (!computer || socket->bytesToWrite() > 0 || computer->drainWaiters.isEmpty())
        return;
    const QSet<quint64> waiters = std::exchange(computer->drainWaiters, {});
    for (quint64 serial : waiters) {
        if (Computer* sender = bySerial(serial))
            send(*sender, Writer(LISTTOSENDEMPTY).i32(qint32(computer->userId)).id(computer->connectionId));
    }
    flushWrites();
}

// Tells the computer's own other devices and every computer watching its user.
void RelayServer::announcePresence(const Computer& computer, qint32 state)
{
    const Writer report = Writer(STATECHANGED).i32(qint32(computer.userId)).i32(state).id(computer.connectionId);
    for (const auto& other : std::as_const(_computers)) {
        if (other.get() == &computer || !other->identified)
            continue;
        if (other->userId == computer.userId || other->watched.contains(computer.userId))
            send(*other, report);
    }
}

// The computers of one user that are online now, in one report; none online, no report.
void RelayServer::reportPresenceOf(Computer& watcher, qint64 userId)
{
    Writer report(STATECHANGED);
    report.i32(qint32(userId));
    bool any = false;
    for (const auto& other : std::as_const(_computers)) {
        if (other.get() != &watcher && other->identified && other->userId == userId) {
            report.i32(PRESENCE_ONLINE).id(other->connectionId);
            any = true;
        }
    }
    if (any)
        send(watcher, report);
}

// Release channel and platform follow only for versions that read them: an older computer's
// announcement ends with its address record.
Writer RelayServer::announcement(quint16 type, const Computer& computer) const
{
    Writer message(type);
    message.i32(qint32(computer.userId))
        .id(computer.connectionId)
        .i32(qint32(RELAY_ID))
        .i32(qint32(computer.version))
        .i32(0)
        .raw(computer.address);
    if (carriesConnectionIds(computer.version))
        message.text(computer.channel).text(computer.platform);
    return message;
}

// A user's own devices reach each other; other users only when each accepted the other.
bool RelayServer::mayReach(qint64 from, qint64 to)
{
    if (from == to)
        return true;
    const auto accepted = [this](qint64 owner, qint64 other) {
        const std::optional<Contact> contact = _store.contact(owner, other);
        return contact && contact->tag == QLatin1String("accepteduser");
    };
    return accepted(from, to) && accepted(to, from);
}

RelayServer::Computer* RelayServer::find(qint64 userId, const ConnectionId& connectionId)
{
    for (const auto& computer : std::as_const(_computers)) {
        if (computer->identified && !computer->refused && computer->userId == userId
            && computer->connectionId == connectionId)
            return computer.get();
    }
    return nullptr;
}

RelayServer::Computer* RelayServer::bySerial(quint64 serial)
{
    for (const auto& computer : std::as_const(_computers)) {
        if (computer->serial == serial)
            return computer.get();
    }
    return nullptr;
}
} // namespace standin
