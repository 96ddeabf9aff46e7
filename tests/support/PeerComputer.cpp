/*
 * Joins two KCnxVpn sockets in one process: attach() connects one to this server and hands it to
 * the given computer, while incomingConnection() sets up the accepted end with the same key and
 * collects what it receives. takeSent() cuts that collection at a marker message. attach() must
 * have succeeded before messages are sent or reading is stopped, since it provides both ends.
 */
#include "PeerComputer.h"

#include <QTest>

#include "KConnectionShare.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KUserAccepted.h"
#include "KUserList.h"
#include "TestSupport.h"

#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KCnxVpn.h"
#include "net/KUserConnection.h"
#include "net/messageTypes.h"

namespace {
const QString KEY = QStringLiteral("00112233445566778899aabbccddeeff");
} // namespace

namespace testsupport {
KUserAccepted* createContact(int id, const QString& name, const QString& connectionId, const QString& version)
{
    // The three texts go in with one arg() call, so a "%3" inside a name is not taken for a place
    // to fill.
    const QString record = QStringLiteral("<accepteduser id='%1' name='%2'><connection connectionId='%3'"
                                          " version='%4'/></accepteduser>")
                               .arg(id)
                               .arg(name, connectionId, version);
    return qobject_cast<KUserAccepted*>(App->network->users()->createUserFromXml(xmlElement(record), true));
}

KUserConnection* computerOf(KUserAccepted* contact)
{
    return contact->connections()->connections().value(0);
}

bool PeerComputer::attach(KUserConnection* computer)
{
    if (!listen(QHostAddress::LocalHost))
        return false;
    _link = new KCnxVpn(KEY);
    _link->connectToHost(QHostAddress::LocalHost, serverPort());
    // The two ends come up in separate events, so both are checked; the wait runs the event loop
    // that calls incomingConnection().
    if (!QTest::qWaitFor([this] { return _link && _link->state() == QAbstractSocket::ConnectedState && _accepted; }))
        return false;
    _computer = computer;
    // The folder list a newly linked computer is asked for after half a second would land among
    // the messages a test reads, depending on how fast it ran.
    KConnectionShare::requestDelayMs = KConnectionShare::retryDelayMs = 3600000;
    computer->direct()->accept(_link);
    return computer->isConnected();
}

bool PeerComputer::takeSent(QList<std::shared_ptr<KCnxMsgIn>>& sent)
{
    // Behind everything: priority messages are written ahead of the normal queue. What was queued
    // after the marker may arrive in the same read, so the marker is looked for anywhere.
    KCnxMsgOut* marker = _computer->newOut();
    *marker << NETWORKMSG_STILLALIVE;
    _computer->sendMsg(marker, false);
    qsizetype markerAt = -1;
    const auto markerArrived = [this, &markerAt] {
        for (qsizetype i = 0; i < _received.size(); ++i) {
            // Reading moves a message's position, so the type is read from a copy and the kept
            // message stays at its type word.
            KCnxMsgIn message(*_received.at(i));
            quint16 type = 0;
            message >> type;
            if (type == NETWORKMSG_STILLALIVE) {
                markerAt = i;
                return true;
            }
        }
        return false;
    };
    if (!QTest::qWaitFor(markerArrived))
        return false;
    // With the marker at index 2, messages 0 and 1 are handed over, 0 to 2 are removed, and a
    // message at 3 stays for the next call.
    sent = _received.mid(0, markerAt);
    _received.remove(0, markerAt + 1);
    return true;
}

bool PeerComputer::waitForSent()
{
    return QTest::qWaitFor([this] { return !_received.isEmpty(); });
}

void PeerComputer::send(KCnxMsgOut* message)
{
    _accepted->sendMsg(message, true);
}

void PeerComputer::stopReading()
{
    QObject::disconnect(_accepted, &QTcpSocket::readyRead, _accepted, &KCnxVpn::OnReadBytes);
    // Once one byte waits in Qt's buffer it takes no more from the system, whose small buffers
    // then fill up.
    _accepted->setReadBufferSize(1);
    _accepted->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    _link->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 4096);
}

void PeerComputer::readAgain()
{
    _accepted->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 1 << 20);
    if (_link)
        _link->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 1 << 20);
    // Zero means no limit in Qt.
    _accepted->setReadBufferSize(0);
    QObject::connect(_accepted, &QTcpSocket::readyRead, _accepted, &KCnxVpn::OnReadBytes);
    // Bytes that already wait may bring no new readyRead, so the first read is made by hand.
    _accepted->OnReadBytes();
}

PeerComputer::~PeerComputer()
{
    // The pointer is null if the link has already been deleted. The accepted end is a child of
    // this object and goes with it.
    delete _link;
}

void PeerComputer::incomingConnection(qintptr descriptor)
{
    auto* accepted = new KCnxVpn(this);
    accepted->setSocketDescriptor(descriptor);
    accepted->SetupConnection(KEY);
    connect(accepted, &KCnxVpn::MsgReadyRead, this, [this, accepted] {
        // One signal may stand for several messages, so the queue is emptied each time.
        while (accepted->pendingMsgCount() > 0)
            _received << std::shared_ptr<KCnxMsgIn>(accepted->nextPendingMsg());
    });
    _accepted = accepted;
}
} // namespace testsupport
