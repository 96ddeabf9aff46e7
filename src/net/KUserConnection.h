#pragma once
// One computer (device) of a user: its connection id and description, the aggregated state of
// its links, its presence as the relay reports it, and the direct link that carries messages.
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>

#include "net/connectionId.h"

class KCnxMsgOut;
class KCnxVpn;
class KUserAccepted;
class QDomElement;

namespace net {
enum ConnectionState : int {
    UNCONNECTED = 0,
    CONNECTING = 1,
    NEGOCIATING = 2,
    CONNECTED = 3,
    DISCONNECTING = 4,
    UNREACHABLE = 5,
};
} // namespace net

class KUserConnection : public QObject {
    Q_OBJECT
public:
    enum PresenceState : int { PRESENCE_ONLINE = 0, PRESENCE_OFFLINE = 1, PRESENCE_OTHERDEVICE = 2 };

    KUserConnection(KUserAccepted* user, ulid::ULID connectionId, std::uint32_t version, QObject* parent);

    static QString connectionName(ulid::ULID id, const QString& deviceName, const QString& platform);
    // The user's computer named by a "connection" element, created when the user has none.
    static KUserConnection* createFromXML(const QDomElement& element, KUserAccepted* user);

    KUserAccepted* user() const { return _user; }
    ulid::ULID connectionId() const { return _connectionId; }
    std::uint32_t version() const { return _version; }
    QString deviceName() const { return _deviceName; }
    QString platform() const { return _platform; }
    QString channel() const { return _channel; }
    int state() const { return _state; }
    bool isConnected() const { return _state == net::CONNECTED; }
    int presenceState() const { return _presence; }
    int msgInTransit() const { return _msgInTransit; }

    // The link layer reports every change of the computer's aggregated link state here.
    void setState(int state);
    void setPresenceState(int presence);
    // The direct link once it is up; it stays the link's to delete.
    void setDirectLink(KCnxVpn* link);

    KCnxMsgOut* newOut() const;
    // Takes the message over: sent on the direct link when it is connected, dropped otherwise.
    void sendMsg(const KCnxMsgOut* message, bool priority);
    void sendStillAlive();
    void abortLinks();
    void disconnectLinks();
    void stallTraffic() { _msgInTransit = 0; }

signals:
    void stateChanged(int state);
    // The link has sent everything it was given and takes more.
    void readyWrite();

private:
    bool directLinkUp() const;

    KUserAccepted* _user;
    ulid::ULID _connectionId;
    std::uint32_t _version;
    QString _deviceName;
    QString _platform;
    QString _channel;
    int _state = net::UNCONNECTED;
    int _presence = PRESENCE_OFFLINE;
    int _msgInTransit = 0;
    QPointer<KCnxVpn> _directLink;
};
