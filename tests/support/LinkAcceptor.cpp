/*
 * Listens on loopback, sets up each incoming connection as a keyed link and records the messages
 * that arrive on it, whole and split into type and body.
 */
#include "LinkAcceptor.h"

#include "net/KCnxMsgIn.h"
#include "net/KCnxVpn.h"

namespace testsupport {
LinkAcceptor::LinkAcceptor(const QString& key)
    : _key(key)
{
    listen(QHostAddress::LocalHost);
}

void LinkAcceptor::incomingConnection(qintptr descriptor)
{
    // Not handed to the pending-connection list: a direct link deletes itself when it ends.
    auto* accepted = new KCnxVpn(this);
    accepted->setSocketDescriptor(descriptor);
    accepted->SetupConnection(_key);
    connect(accepted, &KCnxVpn::MsgReadyRead, this, [this, accepted] {
        while (accepted->pendingMsgCount() > 0) {
            KCnxMsgIn* message = accepted->nextPendingMsg();
            // Copied before anything is read from the message, which is deleted below.
            messages << QSharedPointer<KCnxMsgIn>::create(*message);
            qint16 type = 0;
            QByteArray body;
            *message >> type >> body;
            types << quint16(type);
            bodies << body;
            delete message;
        }
    });
    // A later connection takes this place; earlier links still add to the same lists.
    socket = accepted;
}
} // namespace testsupport
