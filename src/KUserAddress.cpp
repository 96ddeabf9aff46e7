/*
 * Holds the ways to reach one device and decides between them: the private address on a shared
 * network, the public one otherwise, or the relay. The setters parse text into the fields and swap
 * the addresses of a relayed device into a fixed arrangement, which isRelayed() and
 * GetDirectIpIfPossible() then rely on. Two file-level values are shared by all instances: a
 * pointer to the signed-in user's address, and a counter that callers compare to notice changes.
 */
#include "KUserAddress.h"

#include <QDomElement>
#include <QNetworkInterface>

#include "net/KCnxMsgIn.h"

namespace {
// Not owned: whoever registers it must reset it to null before that address dies, as isLocal()
// dereferences it.
const KUserAddress* s_ownAddress = nullptr;
quint64 s_addressChanges = 0;

QHostAddress parsedAddress(const QString& text)
{
    QHostAddress address;
    // Unreadable text gives the same null address as empty text, so later isNull() tests cover
    // both.
    if (!text.isEmpty() && !address.setAddress(text))
        address.clear();
    return address;
}

unsigned short parsedPort(const QString& text)
{
    bool ok = false;
    const unsigned short port = text.toUShort(&ok);
    // Text that is no number, or one above 65535, gives port 0, the same as an unset port.
    return ok ? port : 0;
}

bool sameNetwork24(const QHostAddress& a, const QHostAddress& b)
{
    bool aIsIPv4 = false;
    bool bIsIPv4 = false;
    const quint32 aValue = a.toIPv4Address(&aIsIPv4);
    const quint32 bValue = b.toIPv4Address(&bIsIPv4);
    // Dropping the low 8 bits leaves the first three bytes to compare: hosts 7 and 200 of
    // 192.168.1 match, while 192.168.1 and 192.168.2 differ. Addresses that are not IPv4 never
    // match.
    return aIsIPv4 && bIsIPv4 && (aValue >> 8) == (bValue >> 8);
}

bool isPrivateIPv4(const QHostAddress& address)
{
    if (address.protocol() != QAbstractSocket::IPv4Protocol || address == QHostAddress(QHostAddress::LocalHost))
        return false;
    const quint32 value = address.toIPv4Address();
    const quint32 first = value >> 24;
    const quint32 second = (value >> 16) & 0xFF;
    // For 172 the second byte decides: 172.20 is private since 20 lies within 16 to 31, 172.32 is
    // not.
    return (first == 192 && second == 168) || first == 10 || (first == 172 && second >= 16 && second <= 31);
}
} // namespace

KUserAddress::KUserAddress(unsigned int version)
    : _version(version)
{
}

KUserAddress::~KUserAddress() = default;

quint64 KUserAddress::changes()
{
    return s_addressChanges;
}

void KUserAddress::noteChange()
{
    ++s_addressChanges;
}

void KUserAddress::clear()
{
    // Counts the change for the textual setters too, as they go through clear(). The version is
    // left as it was.
    noteChange();
    _relayId = 0;
    _relayIp.clear();
    _publicIp.clear();
    _contactIp.clear();
    _privateIp.clear();
    _port = 0;
    _key.clear();
}

void KUserAddress::set(int relayId, const QString& relayIp, const QString& publicIp, const QString& privateIp,
                       unsigned short port, const QString& key, const QString& contactIp)
{
    clear();
    _relayId = relayId;
    _relayIp = parsedAddress(relayIp);
    _publicIp = parsedAddress(publicIp);
    _contactIp = parsedAddress(contactIp);
    _privateIp = parsedAddress(privateIp);
    // Needs the relay, public and contact addresses parsed already, since it compares all three.
    normalise();
    _port = port;
    _key = key;
}

void KUserAddress::set(const KUserAddress& other)
{
    *this = other;
    noteChange();
}

void KUserAddress::setFromXml(const QDomElement& element, bool attributeLayout)
{
    if (attributeLayout) {
        bool ok = false;
        const int relayId = element.attribute(QStringLiteral("relayid")).toInt(&ok);
        set(ok ? relayId : 0, element.attribute(QStringLiteral("relayip")), element.attribute(QStringLiteral("publicip")),
            element.attribute(QStringLiteral("privateip")), parsedPort(element.attribute(QStringLiteral("port"), QStringLiteral("0"))),
            element.attribute(QStringLiteral("key")), element.attribute(QStringLiteral("contactIP")));
        return;
    }
    // The child-element layout carries no relay id, so 0 is stored, which isEqual() takes as
    // unknown when it is the other side.
    const auto child = [&element](const char* name) { return element.firstChildElement(QLatin1String(name)).text(); };
    set(0, child("relayip"), child("publicip"), child("privateip"), parsedPort(child("port")), child("key"),
        child("contactIP"));
}

void KUserAddress::read(KCnxMsgIn* message, unsigned int version)
{
    if (message->AtEnd())
        return;
    *message >> *this;
    _version = version;
}

bool KUserAddress::isNull() const
{
    return _relayId == 0 && _relayIp.isNull() && _publicIp.isNull() && _contactIp.isNull() && _privateIp.isNull()
        && _port == 0 && _key.isEmpty();
}

bool KUserAddress::isRelayed() const
{
    // Holds after normalise() has put the relay's address into the contact field; two null
    // addresses do not count as relayed.
    return !_contactIp.isNull() && _contactIp == _relayIp;
}

bool KUserAddress::isLocal() const
{
    // The same public address alone is not enough: the private ones must also share their first
    // three bytes. Without a registered own address nothing is local.
    return s_ownAddress && !_publicIp.isNull() && !_privateIp.isNull() && _publicIp == s_ownAddress->_publicIp
        && sameNetwork24(_privateIp, s_ownAddress->_privateIp);
}

bool KUserAddress::GetDirectIpIfPossible(QString& ip, unsigned short& port)
{
    // On false, ip and port keep whatever the caller had in them.
    if (_publicIp.isNull())
        return false;
    port = _port;
    ip = (isLocal() ? _privateIp : _publicIp).toString();
    return true;
}

void KUserAddress::GetTunnelIp(QString& ip, unsigned short& port, unsigned int& relayId)
{
    ip = _relayIp.toString();
    port = 0;
    relayId = static_cast<unsigned int>(_relayId);
}

// Not symmetric: an id of 0 in the other address, or a null contact address in this one, matches
// anything. Swapping the two sides can therefore change the answer.
bool KUserAddress::isEqual(const KUserAddress& other) const
{
    if (other._relayId != 0 && other._relayId != _relayId)
        return false;
    if (_relayIp != other._relayIp || _publicIp != other._publicIp)
        return false;
    if (!_contactIp.isNull() && _contactIp != other._contactIp)
        return false;
    return _privateIp == other._privateIp && _port == other._port && _key == other._key;
}

QString KUserAddress::chosenPrivateIp;

QString KUserAddress::myPrivateIp()
{
    if (!chosenPrivateIp.isEmpty())
        return chosenPrivateIp;
    return privateIpAmong(QNetworkInterface::allAddresses());
}

QString KUserAddress::privateIpAmong(const QList<QHostAddress>& addresses)
{
    for (const QHostAddress& address : addresses) {
        if (isPrivateIPv4(address))
            return address.toString();
    }
    return QString();
}

void KUserAddress::setOwnAddress(const KUserAddress* own)
{
    s_ownAddress = own;
}

void KUserAddress::normalise()
{
    // With relay R, public R and contact P, the result is public P and contact R. A second call
    // changes nothing, because the contact then equals the relay. If no contact was given, the
    // public address becomes null and no direct address is offered.
    if (_publicIp == _relayIp && _contactIp != _relayIp) {
        _publicIp = _contactIp;
        _contactIp = _relayIp;
    }
}
