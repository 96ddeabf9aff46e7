#include "KConnectionShare.h"

#include "net/KUserConnection.h"

KConnectionShare::KConnectionShare(KUserConnection* connection)
    : KConnectionShareAbstract(connection->connectionId(), false)
    , _connection(connection)
{
    connect(connection, &KUserConnection::disconnected, this, &KConnectionShare::OnReset);
}

KConnectionShare::~KConnectionShare()
{
    OnReset();
    if (KSharedItem* owner = father())
        owner->removeChild(this);
}

bool KConnectionShare::msgEvent(qint16, KCnxMsgIn*)
{
    return true;
}

void KConnectionShare::OnReset()
{
    deleteChildren();
    setChildrenVersion(0);
    changeState(~0u, false);
}

QIcon KConnectionShare::icon() const
{
    return _connection ? QIcon(_connection->iconName()) : QIcon();
}

bool KConnectionShare::canBrowse() const
{
    return true;
}

QString KConnectionShare::displayName() const
{
    return _connection ? _connection->name() : name();
}

KUserAccepted* KConnectionShare::user() const
{
    return _connection ? _connection->user() : nullptr;
}

KUserConnection* KConnectionShare::connection() const
{
    return _connection;
}
