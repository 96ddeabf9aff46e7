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
    // How long a socket that claims a computer whose direct link is up may wait while that link is
    // checked (see claimDirect): a few seconds, well inside the time a dial waits for its answer;
    // tests shorten it.
    static int claimCheckMs;
    // What a look at the direct link during that check tells, from what the system saw of its peer
    // when the keep-alive went and `elapsedMs` later.
    enum class LinkVerdict { alive, gone, undecided };
    static LinkVerdict judgeLink(const KCnxVpn::PeerActivity& before, const KCnxVpn::PeerActivity& now,
                                 qint64 elapsedMs);
    // Sockets that may wait so at once for one computer; a further one makes the oldest go.
    static constexpr int MAX_CLAIMS = 4;
    // Tests play a peer that does only what the protocol makes it do: on its own dial it reads
    // nothing before the answer to its identification (what comes earlier is logged unread), it
    // answers a request over the link the request came on, and it takes every dial at once.
    static bool strictPeer;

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
    // The user's computer named by a "connection" element of the service, created when unknown;
    // null when the user has no room for another (KUserConnectionList::makeRoom).
    static KUserConnection* createFromXML(const QDomElement& element, KUserAccepted* user);
    // The computer that identified itself in the first message of a socket accepted from `peer`;
    // null when the sender is no known computer of an accepted contact, the socket does not come
    // from where that computer is known to be, or the message was not meant for this computer.
    // Nothing is changed: what the message says of the sender is given in `said`, for the link.
    static KUserConnection* createFromDirectIdentification(KCnxMsgIn* msg, const QHostAddress& peer,
                                                           Introduction* said = nullptr);
    // The computer the relay announced (RELAYMSG_ACCEPTED or RELAYMSG_CONNECTED, read after the
    // type); null when its user is no accepted contact, or has no room for another computer.
    static KUserConnection* createFromTunnelIdentification(KCnxMsgIn* msg);

    KUserAccepted* user() const { return _user; }
    ulid::ULID connectionId() const { return _connectionId; }
    quint32 tunnelId() const { return _tunnelId; }
    // Where and how the computer is reached (relay, addresses, port, key), as the relay announced
    // it, and the protocol version it speaks, which every identification refreshes.
    const KUserAddress& address() const { return _address; }
    // The address record the computer gave of itself in its last identification, or else the
    // relay's: shown to the user, never used to reach the computer.
    const KUserAddress& toldAddress() const { return _told; }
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
    // The relay's (or the service's) record of the computer.
    void setAddress(const KUserAddress& address, const QString& channel, const QString& platform);
    void setTunnelId(quint32 tunnelId) { _tunnelId = tunnelId; }
    void setPresenceState(PresenceState presence);
    // True when a link from that address may be this computer's: it comes from one of the
    // addresses the relay knows the computer at (none while the relay has told none).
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
    // The payload bytes of the messages sent to this computer so far, and of those the bytes that
    // have left this client: the computer's system took them, or the relay passed them on. What
    // waits in a queue, a socket's buffers or the relay's list for the computer has not left.
    qint64 sentBytes() const { return _sentBytes; }
    qint64 takenBytes() const;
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
    // While the contact owes for what she sent unasked (KListingBudget).
    qint64 readHeldMs() const override;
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
    // takes the socket as its direct link. A computer without a direct link up (linked through the
    // relay, or not at all) takes it at once and answers it, as every computer expects. A direct
    // identification proves no identity, and anyone behind the computer's address can send it: so
    // a computer whose direct link is up first looks at that link without asking anything of its
    // peer, for at most claimCheckMs. A keep-alive goes on it: when the peer's system acknowledges
    // it, or answers every probe of the window its stalled program shut, the link is alive and the
    // socket goes; when the link fails (reset, closed) or nothing is acknowledged in that time (the
    // old link of a computer that restarted or moved), the link is dropped and the socket taken.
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
    bool keepsOwnDial() const;
    void tell(const KUserAddress& address);
    void take(KCnxVpn* socket, const Introduction& said);
    std::unique_ptr<Claim> takeClaim(Claim* claim);
    void grant(Claim* claim);
    void refuseClaim(Claim* claim, const char* why);
    void startLinkCheck();
    void checkClaims();
    bool route(qint16 type, KCnxMsgIn* msg, net::Connection& link);
    void watchLink(net::Connection* link);
    void onStateChanged(net::Connection* link, net::ConnectionState newState, net::ConnectionState oldState);
    void identify(net::Connection* link);
    void scheduleWaitingOutput();
    void produceWaitingOutput();
    net::ConnectionState tunnelState() const;
    // The link messages go by: the direct one when it is up, else the relay's; null when neither is.
    const net::Connection* connectedLink() const;
    void logAttempt(const char* what, const QString& host, quint16 port) const;

    KUserAccepted* _user;
    ulid::ULID _connectionId;
    quint32 _tunnelId;
    KUserAddress _address;
    KUserAddress _told;
    QString _channel;
    QString _platform;
    QString _deviceName;
    net::DirectConnection _direct;
    std::unique_ptr<net::Connection> _tunnel;
    PresenceState _presence = PresenceState::offline;
    QPointer<KConnectionShare> _share;
    std::deque<std::function<bool()>> _waitingOutput;
    bool _outputScheduled = false;
    // Sockets that claim this computer while its direct link is up, oldest first, and the check of
    // that link: the keep-alive sent on it, what the peer had done by then, and when.
    std::vector<std::unique_ptr<Claim>> _claims;
    QTimer _claimTimer;
    QElapsedTimer _claimClock;
    std::optional<KCnxVpn::PeerActivity> _keepAliveBase;
    // The link a message being handled came on (strictPeer), which its answers take.
    net::Connection* _answering = nullptr;
    qint64 _sentBytes = 0;
};
