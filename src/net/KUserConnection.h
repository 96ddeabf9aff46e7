#pragma once
// One computer (device) of a contact, or one of the signed-in user's other devices. It owns a
// direct link (the relay link joins it with the relay connection), chooses which link to try and
// which to keep, follows the presence the relay reports, starts the identification when a link
// reaches `negotiating`, sums the two link states into one and routes what the links receive.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "KUserAddress.h"
#include "net/Connection.h"
#include "net/DirectConnection.h"
#include "net/TunnelConnection.h"
#include "net/KCnxMsgOut.h"
#include "net/connectionId.h"

class KCnxMsgIn;
class KCnxVpn;
class KConnectionShare;
class KUserAccepted;
class QDomElement;

// The presence of one computer as the relay reports it.
enum class PresenceState : int {
    online = 0,
    offline = 1,
    // Online, but attached to another device of the signed-in user.
    onlineWithPrimary = 2,
};

class KUserConnection : public QObject, public net::MsgReciever {
    Q_OBJECT
public:
    // Direct attempts that may run at once in the whole program, and relay attempts.
    static constexpr int MAX_DIRECT_CONNECTING = 64;
    static constexpr int MAX_TUNNEL_CONNECTING = 8;
    // Answers that may wait for room on the link (see whenRoom).
    static constexpr int MAX_WAITING_OUTPUT = 1024;
    // How long a socket that claims a computer which is linked already may wait to be shown its
    // own (see claimDirect), and how long the keep-alive of the computer's direct link may then go
    // unanswered; tests shorten it.
    static int claimCheckMs;
    // Sockets that may wait so at once for one computer; a further one makes the oldest go.
    static constexpr int MAX_CLAIMS = 4;

    // What the sender of a direct identification tells of itself, taken in with the link.
    struct Profile {
        qint32 gender = 0;
        qint32 avatarVersion = 0;
        qint32 status = 0;
        QString statusText;

        void read(KCnxMsgIn* msg);
    };
    struct Introduction {
        QString deviceName;
        QString channel;
        QString platform;
        Profile profile;
        KUserAddress address {0};
    };

    KUserConnection(KUserAccepted* user, const KUserAddress& address, const QString& channel, const QString& platform,
                    quint32 tunnelId, ulid::ULID connectionId, const QString& deviceName);
    ~KUserConnection() override;

    static QString connectionName(ulid::ULID id, const QString& deviceName, const QString& platform);
    // The user's computer named by a "connection" element of the service, created when unknown.
    static KUserConnection* createFromXML(const QDomElement& element, KUserAccepted* user);
    // The computer that identified itself in the first message of a socket accepted from `peer`;
    // null when the sender is no known computer of an accepted contact, the socket does not come
    // from where that computer is known to be, or the message was not meant for this computer.
    // Nothing is changed: what the message says of the sender is given in `said`, for the link.
    static KUserConnection* createFromDirectIdentification(KCnxMsgIn* msg, const QHostAddress& peer,
                                                           Introduction* said = nullptr);
    // The computer the relay announced (RELAYMSG_ACCEPTED or RELAYMSG_CONNECTED, read after the
    // type); null when its user is no accepted contact.
    static KUserConnection* createFromTunnelIdentification(KCnxMsgIn* msg);

    KUserAccepted* user() const { return _user; }
    ulid::ULID connectionId() const { return _connectionId; }
    quint32 tunnelId() const { return _tunnelId; }
    const KUserAddress& address() const { return _address; }
    quint32 version() const { return _address._version; }
    QString channel() const { return _channel; }
    QString platform() const { return _platform; }
    QString deviceName() const { return _deviceName; }
    net::DirectConnection* direct() { return &_direct; }
    // The relay link; null until the relay connection provides one.
    net::Connection* tunnel() const { return _tunnel.get(); }
    net::TunnelConnection* tunnelLink() const;
    PresenceState presenceState() const { return _presence; }
    // The computer's node in its user's share tree (the tree owns it).
    KConnectionShare* connectionShare() const;

    QString name() const;
    QString iconName() const;
    void setAddress(const KUserAddress& address, const QString& channel, const QString& platform);
    void setTunnelId(quint32 tunnelId) { _tunnelId = tunnelId; }
    void setPresenceState(PresenceState presence);
    // True when a link from that address may be this computer's: it comes from one of the
    // computer's known addresses, or none is known.
    bool isReachedFrom(const QHostAddress& peer) const;

    bool tryConnect();
    bool directConnectFallbackTunnel();
    bool directConnect();
    bool tunnelConnect();

    net::ConnectionState computeState(net::ConnectionState direct, net::ConnectionState relay) const;
    net::ConnectionState state() const;
    bool isConnected() const { return state() == net::ConnectionState::connected; }
    // 1 direct, 2 relay, 0 none connected.
    int connectionMethod() const;
    bool isIncoming() const;
    bool connectionTryCount() const;

    KCnxMsgOut* newOut() const;
    // Takes the message over: sent on the connected link, the direct one first, else dropped.
    void sendMsg(const KCnxMsgOut* msg, bool priority);
    // What waits unsent on the link messages go by, and whether there is room for large answers
    // (below the backlog of KCnxVpn).
    qint64 queuedBytes() const;
    bool hasRoom() const;
    // A large answer to this computer, made once the link has room: at once when nothing waits
    // before it and the link has room, else in order when the link drains. The step returns true
    // once it has sent everything, false when the link filled up first: it goes on at the next
    // drain. Steps wait only while the link is up. A computer that asks for more than
    // MAX_WAITING_OUTPUT answers while it does not read loses its link.
    void whenRoom(std::function<bool()> step);
    bool sendStillAlive();
    void abordConnection();
    void disconnect();
    void resetTransitingMessageCount();

    bool onMessage(qint16 type, KCnxMsgIn* msg, net::Connection& link) override;
    template <class... Values>
    void sendMessage(quint16 type, const Values&... values)
    {
        KCnxMsgOut* msg = newOut();
        *msg << EMessageType(type);
        (*msg << ... << values);
        sendMsg(msg, true);
    }

    // The accepting side of a direct link, for a socket whose identification named this computer:
    // the computer has the socket from now on, and takes in what the identification said when it
    // takes the socket as its direct link. A computer without a link up takes it at once. A direct
    // identification proves no identity, and anyone behind the computer's address can send it: so
    // a computer that is linked takes the socket only once it is shown its own. A question is
    // asked on the socket, which the computer that dialled answers over the link it has (not the
    // dial, which carries nothing before its answer): an answer that comes over the computer's
    // relay link, or its direct link, gives it the socket. So does the loss of every link it has: a
    // direct link whose keep-alive stays unacknowledged for claimCheckMs (the old link of a
    // computer that restarted) is dropped, and a relay link goes when the relay reports the
    // computer gone. Otherwise the socket goes after claimCheckMs, or as soon as the direct link
    // acknowledges its keep-alive while the computer has no relay link to answer over.
    void claimDirect(KCnxVpn* socket, Introduction said);
    // Sockets waiting so.
    int claimCount() const { return int(_claims.size()); }
    // Takes the socket as the direct link and answers the identification; false when the socket
    // crosses this computer's own dial, which is kept: the caller drops the socket.
    bool directAcceptRelay(KCnxVpn* socket);
    // The calling side: the answer to its identification arrived on the link.
    void directConnectedRelay(net::Connection& link, KCnxMsgIn* msg);
    bool directReadIdentification(KCnxMsgIn* msg);
    // That computer linked to this one through the relay: the relay link is up.
    void tunnelAcceptRelay();
    // The relay reached the computer this one asked for: the relay link negotiates.
    void tunnelConnectedRelay();
    // A relay message for this computer, handed to its relay link.
    bool onTunnelMessage(qint16 type, KCnxMsgIn* msg);

signals:
    void connected();
    void disconnected();
    void stateChanged(net::ConnectionState newState);
    void readyWrite();
    void trafficStalled(quint8 nTrafficMode);

private:
    struct Claim;
    void applyProfile(const Profile& profile);
    bool isLinked() const;
    bool keepsOwnDial() const;
    void take(KCnxVpn* socket, const Introduction& said);
    std::unique_ptr<Claim> takeClaim(Claim* claim);
    void grant(Claim* claim);
    void refuseClaim(Claim* claim, const char* why);
    bool answersClaim(qint16 type, KCnxMsgIn* msg, const net::Connection& link);
    void startLinkChecks();
    void checkClaims();
    void checkKeepAlive();
    void watchLink(net::Connection* link);
    void onStateChanged(net::Connection* link, net::ConnectionState newState, net::ConnectionState oldState);
    void identify(net::Connection* link);
    void scheduleWaitingOutput();
    void produceWaitingOutput();
    net::ConnectionState tunnelState() const;
    void logAttempt(const char* what, const QString& host, quint16 port) const;

    KUserAccepted* _user;
    ulid::ULID _connectionId;
    quint32 _tunnelId;
    KUserAddress _address;
    QString _channel;
    QString _platform;
    QString _deviceName;
    net::DirectConnection _direct;
    std::unique_ptr<net::Connection> _tunnel;
    PresenceState _presence = PresenceState::offline;
    QPointer<KConnectionShare> _share;
    std::deque<std::function<bool()>> _waitingOutput;
    bool _outputScheduled = false;
    // Sockets that claim this computer while it is linked, oldest first, and their checks.
    std::vector<std::unique_ptr<Claim>> _claims;
    QTimer _claimTimer;
    QElapsedTimer _claimClock;
    // The direct link's keep-alive sent for them: what the peer had done by then, and when.
    std::optional<KCnxVpn::PeerActivity> _keepAliveBase;
    qint64 _keepAliveSentMs = -1;
    bool _keepAliveAnswered = false;
};
