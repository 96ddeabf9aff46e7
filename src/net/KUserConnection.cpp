#include "net/KUserConnection.h"

#include <QDomElement>

#include "KUserAccepted.h"
#include "net/KCnxMsgOut.h"
#include "net/KCnxVpn.h"
#include "net/KUserConnectionList.h"

KUserConnection::KUserConnection(KUserAccepted* user, ulid::ULID connectionId, std::uint32_t version, QObject* parent)
    : QObject(parent)
    , _user(user)
    , _connectionId(connectionId)
    , _version(version)
{
}

QString KUserConnection::connectionName(ulid::ULID id, const QString& deviceName, const QString& platform)
{
    if (!deviceName.isEmpty())
        return deviceName;
    if (platform.compare(QLatin1String("android"), Qt::CaseInsensitive) == 0)
        return tr("Phone %1").arg(proto::shortId(id));
    return tr("Computer %1").arg(proto::shortId(id));
}

KUserConnection* KUserConnection::createFromXML(const QDomElement& element, KUserAccepted* user)
{
    const ulid::ULID id = proto::unmarshallULID(element.attribute(QStringLiteral("connectionId")));
    KUserConnectionList* list = user->connections();
    if (KUserConnection* known = list->connection(id))
        return known;
    const std::uint32_t version = proto::unmarshallVersion(element.attribute(QStringLiteral("version")));
    auto* connection = new KUserConnection(user, id, version, list);
    connection->_platform = element.attribute(QStringLiteral("platform"));
    connection->_channel = element.attribute(QStringLiteral("channel"));
    connection->_deviceName = element.attribute(QStringLiteral("deviceName"));
    list->add(connection);
    return connection;
}

void KUserConnection::setState(int state)
{
    if (state == _state)
        return;
    _state = state;
    emit stateChanged(state);
}

void KUserConnection::setPresenceState(int presence)
{
    _presence = presence;
}

void KUserConnection::setDirectLink(KCnxVpn* link)
{
    _directLink = link;
    if (link)
        connect(link, &KCnxVpn::MsgReadyWrite, this, &KUserConnection::readyWrite);
}

bool KUserConnection::directLinkUp() const
{
    return _directLink && _directLink->state() == QAbstractSocket::ConnectedState;
}

KCnxMsgOut* KUserConnection::newOut() const
{
    return new KCnxMsgOut(std::uint32_t(_user->id()), _connectionId, _version, false);
}

void KUserConnection::sendMsg(const KCnxMsgOut* message, bool priority)
{
    if (!directLinkUp()) {
        delete message;
        return;
    }
    ++_msgInTransit;
    _directLink->sendMsg(message, priority);
}

void KUserConnection::sendStillAlive()
{
    if (!directLinkUp())
        return;
    auto* message = newOut();
    *message << NETWORKMSG_STILLALIVE;
    _directLink->sendMsg(message, true);
}

void KUserConnection::abortLinks()
{
    if (_directLink)
        _directLink->abort();
    setState(net::UNCONNECTED);
}

void KUserConnection::disconnectLinks()
{
    if (_directLink)
        _directLink->disconnectFromHost();
    setState(net::UNCONNECTED);
}
