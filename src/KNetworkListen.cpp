/*
 * Turns each accepted descriptor into a KCnxVpn socket that KNetworkServer collects.
 */
#include "KNetworkListen.h"

#include "net/KCnxVpn.h"

void KNetworkListen::incomingConnection(qintptr socketDescriptor)
{
    auto* socket = new KCnxVpn(this);
    socket->setSocketDescriptor(socketDescriptor, QAbstractSocket::ConnectedState, QIODevice::ReadWrite);
    // Without this, nextPendingConnection() would never return the socket.
    addPendingConnection(socket);
}
