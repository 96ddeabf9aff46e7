#pragma once
// How one device of a user is reached: relay server, addresses, listening port, key and peer
// protocol version. A plain value; its owner reads the fields directly.
#include <QHostAddress>
#include <QList>
#include <QString>

class KCnxMsgIn;
class QDomElement;

class KUserAddress {
public:
    explicit KUserAddress(unsigned int version);
    KUserAddress(const KUserAddress&) = default;
    KUserAddress& operator=(const KUserAddress&) = default;
    virtual ~KUserAddress();

    void clear();
    void set(int relayId, const QString& relayIp, const QString& publicIp, const QString& privateIp,
             unsigned short port, const QString& key, const QString& contactIp);
    void set(const KUserAddress& other);
    void setFromXml(const QDomElement& element, bool attributeLayout);
    // Leaves the address untouched, version included, when the message has nothing left.
    void read(KCnxMsgIn* message, unsigned int version);

    bool isNull() const;
    bool isRelayed() const;
    bool isLocal() const;
    bool GetDirectIpIfPossible(QString& ip, unsigned short& port);
    void GetTunnelIp(QString& ip, unsigned short& port, unsigned int& relayId);
    bool isEqual(const KUserAddress& other) const;

    // The private address this computer gives at sign-in: the chosen one when set, else the
    // first private one among its interfaces. A test peer chooses one to stand on loopback for a
    // computer of some network.
    static QString myPrivateIp();
    static QString chosenPrivateIp;
    // The first private IPv4 address (192.168/16, 10/8, 172.16/12) of the list, as text.
    static QString privateIpAmong(const QList<QHostAddress>& addresses);

    // The signed-in user's own address, against which isLocal() compares; null while nobody
    // is signed in. The signed-in user registers its address here and clears it on exit.
    static void setOwnAddress(const KUserAddress* own);

    // Rises whenever an address is set or cleared, or a computer is made with one: what was
    // gathered of where computers are known to be is gathered again once it has risen.
    static quint64 changes();
    static void noteChange();

    int _relayId = 0;
    QHostAddress _relayIp;
    QHostAddress _publicIp;
    QHostAddress _contactIp;
    QHostAddress _privateIp;
    unsigned short _port = 0;
    QString _key;
    unsigned int _version = 0;

private:
    friend class KCnxMsgIn;
    // A device whose public address is its relay's is reached at the relay: the public
    // address it gave as contact is its real public one.
    void normalise();
};
