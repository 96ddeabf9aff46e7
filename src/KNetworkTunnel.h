#pragma once
// The session's one connection to a relay server of the service. Over it this client identifies
// itself with its session, keeps the link alive, tells the relay which contacts to watch, learns
// which contact computers are online, and exchanges messages with the computers it does not
// reach directly. After each loss of the link it moves on to the next server of the list and
// tries again after a delay drawn once per session.
#include <QList>
#include <QSet>
#include <QTimer>
#include <map>

#include "net/KCnxVpn.h"
#include "net/connectionId.h"

class KCnxMsgIn;
class KNetwork;
class KUserConnection;
class KUserMe;
class QDomElement;
class TunnelAddress;

class KNetworkTunnel : public KCnxVpn {
    Q_OBJECT
public:
    static constexpr int KEEP_ALIVE_MS = 30000;
    static constexpr int IDENTIFY_TIMEOUT_MS = 60000;
    static constexpr int INACTIVITY_TIMEOUT_MS = 60000000;
    static constexpr int RETRY_MIN_MS = 1000;
    static constexpr int RETRY_MAX_MS = 6000;

    KNetworkTunnel();
    ~KNetworkTunnel() override;

    // The servers of the sign-in answer's "tunnels" element, in document order.
    void ReadTunnelsFromXml(const QDomElement& element);
    // Starts with the relay the service assigned to this computer.
    void SetConnectionInfos(KUserMe* me);
    void SelectPreferredTunnel();

    bool IsIdentified() const { return _identified; }
    QList<TunnelAddress*> tunnels() const { return _tunnels; }
    TunnelAddress* currentTunnel() const { return _address; }
    quint32 preferredTunnelId() const { return _preferredTunnelId; }
    const QTimer& retryTimer() const { return _retryTimer; }
    const QTimer& keepAliveTimer() const { return _stillAliveTimer; }
    const QTimer& connectionTimeout() const { return _connectionTimeout; }

    // Relay control messages go as they are; peer messages are refused unless addressed.
    void sendMsg(const KCnxMsgOut* message, bool priority) override;
    // Asks the relay to link this computer to that one; false when the relay socket is down.
    bool LinkToHost(quint32 userId, ulid::ULID connectionId);
    // The computer of that accepted contact with that connection id, or null.
    KUserConnection* connectionById(quint32 userId, ulid::ULID connectionId) const;
    // The next queued message that may be written now (a computer at its transit limit waits),
    // taken out of its queue; null when none may.
    const KCnxMsgOut* GetNextMessage();
    // The payload bytes queued for one computer: each computer is held to the bounds of a link.
    qint64 queuedBytesFor(quint32 userId, ulid::ULID connectionId) const;
    // True, and the computer told it may send more, when nothing for it is queued any more.
    bool CheckMsgStockID(KUserConnection* computer);
    // A computer's transit count went back to 0: messages held back for it are written as soon
    // as their turn comes, not when the next send happens to wake the writer.
    void writeHeldBack();

signals:
    void identifiedChanged(bool identified);
    void tunnelChanged(TunnelAddress* address);

public slots:
    void start();
    void stop();
    void OnTimeoutRetry();
    void OnConnectionTimeout();
    void OnStateChanged(QAbstractSocket::SocketState state) override;
    void OnDisconnected() override;
    void OnMsgReadyToRead();
    void OnNewContact(unsigned int id);
    void OnDeleteContact(unsigned int id);
    void OnTimeoutStillAlive();

protected:
    void enqueueMsgToRead(QByteArray& payload) override;
    QByteArray dequeueMsgToWrite() override;
    void decipherPayloads(std::span<const KBlowFish::Stretch> payloads) override;
    void encipherPayloads(std::span<const KBlowFish::Stretch> payloads) override;
    // The relay paces each computer by its writes and bounds what piles up toward a computer: the
    // writes of many computers to one stay small.
    bool writeBatchMayGrow() const override { return false; }

private:
    KNetwork* network() const;
    QString serverText() const;
    void sendIdentification();
    void sendContactOperation(quint32 operation, unsigned int id);
    void advanceTunnel();
    void watchContacts(bool on);
    void dropLink();

    QByteArray wrapForComputer(const KCnxMsgOut& message);
    bool isHeldBack(const KCnxMsgOut& message) const;
    // A queued message leaves its computer's count.
    void uncount(const KCnxMsgOut& message);
    // A computer that lets too much pile up: what waits for it goes, and so does its relayed link.
    void dropComputer(quint32 userId, ulid::ULID connectionId);
    void dropQueuedFor(quint32 userId, ulid::ULID connectionId);

    // A message of a contact whose links are held for what she sent unasked (KListingBudget), left
    // enciphered: it is dropped, and so is her computer's relayed link, which the relay link, read for
    // every contact, cannot hold back.
    void dropHeld(const QByteArray& payload);
    void handleMessage(qint16 type, KCnxMsgIn* message);
    void onComputerAnnounced(quint16 type, KCnxMsgIn* message);
    void routeToComputer(quint16 type, KCnxMsgIn* message);
    void onIdentificationOk(KCnxMsgIn* message);
    void onNeedGetListComputers(KCnxMsgIn* message);
    void onStateChanged(KCnxMsgIn* message);
    void onControlTraffic(KCnxMsgIn* message);
    void queueUserRefresh(qint32 userId);

    QList<TunnelAddress*> _tunnels;
    TunnelAddress* _address = nullptr;
    quint32 _preferredTunnelId = 0;
    bool _identified = false;
    QTimer _retryTimer;
    QTimer _stillAliveTimer;
    QTimer _connectionTimeout;
    QList<KCnxMsgIn*> _received;
    // The payloads read and not handed on yet that were left enciphered for that reason.
    QSet<const char*> _heldPayloads;
    // By user and computer: a computer id is no secret, and any contact may take another's as hers.
    std::map<std::pair<quint32, ulid::ULID>, qint64> _queuedFor;
    // Keying the cipher costs as much as enciphering about 4 KiB: a relayed stream keeps the
    // tables of the last key used each way instead of keying once per message.
    QString _sendKey;
    KBlowFish _sendCipher;
    QString _receiveKey;
    KBlowFish _receiveCipher;
};
