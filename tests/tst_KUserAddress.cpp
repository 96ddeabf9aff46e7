/*
 * Checks how a KUserAddress is filled, normalised, sent over the wire, compared and turned into an
 * address to connect to. Values enter through set(), setFromXml() or a wire read, and the checks
 * then look at the fields. All three ways swap contact and public address when the public address
 * equals the relay's, but only the wire read also fills a missing contact from the public address.
 * The version stays the same through set(), setFromXml() and clear(). The own address is set
 * through a static function, so it has to be taken back after use.
 */
#include <QDomDocument>
#include <QTest>

#include "KUserAddress.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"

namespace {
// An unset address becomes an empty string, so a data row can ask for "not set" with an empty
// column.
QString text(const QHostAddress& address)
{
    return address.isNull() ? QString() : address.toString();
}

QByteArray recordBytes(const KUserAddress& address)
{
    KCnxMsgOut out;
    out << address;
    return out.toByteArray();
}

// A wire record with the given numbers, no port and the key bytes AB.
QByteArray record(quint32 relay, quint32 publicIp, quint32 contact)
{
    KCnxMsgOut out;
    // The casts fix the width of each field, and the order is part of the format: relay id, relay,
    // public, contact and private address, port, key. Zero stands for an address that is not set.
    out << qint32(3) << relay << publicIp << contact << quint32(0) << quint16(0) << QByteArray("\xAB", 1);
    return out.toByteArray();
}
} // namespace

class tst_KUserAddress : public QObject {
    Q_OBJECT
private slots:
    void setNormalises_data();
    void setNormalises();
    void fromXml_data();
    void fromXml();
    void writesWireRecord();
    void readsWireRecord_data();
    void readsWireRecord();
    void readKeepsAddressAtEnd();
    void readTakesVersion();
    void directAddress_data();
    void directAddress();
    void directAddressNeedsPublic();
    void tunnelAddress();
    void isEqual_data();
    void isEqual();
    void privateIp_data();
    void privateIp();
    void isNullIgnoresVersion();
};

void tst_KUserAddress::setNormalises_data()
{
    QTest::addColumn<QString>("relay");
    QTest::addColumn<QString>("publicIp");
    QTest::addColumn<QString>("contact");
    QTest::addColumn<QString>("wantPublic");
    QTest::addColumn<QString>("wantContact");
    QTest::addColumn<bool>("relayed");
    QTest::newRow("public is relay") << "198.51.100.1" << "198.51.100.1" << "203.0.113.9" << "203.0.113.9"
                                     << "198.51.100.1" << true;
    // Relay and public address are both unset and so count as equal too: the contact moves to
    // public and leaves contact empty, yet without a relay the address is not relayed.
    QTest::newRow("contact only") << "" << "" << "203.0.113.9" << "203.0.113.9" << "" << false;
    QTest::newRow("plain") << "198.51.100.1" << "203.0.113.9" << "203.0.113.9" << "203.0.113.9" << "203.0.113.9"
                           << false;
    QTest::newRow("no address text") << "198.51.100.1" << "not-an-address" << "203.0.113.9" << ""
                                     << "203.0.113.9" << false;
}

void tst_KUserAddress::setNormalises()
{
    QFETCH(QString, relay);
    QFETCH(QString, publicIp);
    QFETCH(QString, contact);
    QFETCH(QString, wantPublic);
    QFETCH(QString, wantContact);
    QFETCH(bool, relayed);
    KUserAddress address(0x030816);
    address.set(4, relay, publicIp, QStringLiteral("192.168.1.7"), 3728, QStringLiteral("ab01"), contact);
    QCOMPARE(text(address._publicIp), wantPublic);
    QCOMPARE(text(address._contactIp), wantContact);
    QCOMPARE(address.isRelayed(), relayed);
    QCOMPARE(address._relayId, 4);
    QCOMPARE(address._port, 3728);
    QCOMPARE(address._key, QStringLiteral("ab01"));
    QCOMPARE(address._version, 0x030816u);
}

void tst_KUserAddress::fromXml_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<bool>("attributeLayout");
    QTest::addColumn<int>("relayId");
    QTest::addColumn<QString>("publicIp");
    QTest::addColumn<QString>("contact");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("key");
    QTest::newRow("attributes") << R"(<address relayid="12" relayip="127.0.0.2" publicip="127.0.0.1"
        privateip="192.168.1.7" contactIP="" port="3728" key="0a1b"/>)"
                                << true << 12 << "127.0.0.1" << "" << 3728 << "0a1b";
    QTest::newRow("attributes, public is relay")
        << R"(<address relayip="127.0.0.2" publicip="127.0.0.2" contactIP="127.0.0.1" port="1"/>)" << true << 0
        << "127.0.0.1" << "127.0.0.2" << 1 << "";
    // A number that cannot be parsed or does not fit becomes 0: 70000 is above the 65535 a 16-bit
    // port can hold, and it is not wrapped to 4464.
    QTest::newRow("attributes, bad numbers") << R"(<address relayid="x" port="70000"/>)" << true << 0 << "" << ""
                                             << 0 << "";
    QTest::newRow("attributes, negative port") << R"(<address port="-1"/>)" << true << 0 << "" << "" << 0 << "";
    // With child elements the relayid of 12 is not taken and the id stays 0. The first of two key
    // elements wins.
    QTest::newRow("children") << "<address><relayid>12</relayid><relayip>127.0.0.2</relayip>"
                                 "<publicip>127.0.0.1</publicip><privateip>10.0.0.4</privateip>"
                                 "<port>3728</port><key>ff00</key><key>11</key></address>"
                              << false << 0 << "127.0.0.1" << "" << 3728 << "ff00";
    QTest::newRow("children, attributes ignored") << R"(<address relayid="5" port="9"/>)" << false << 0 << "" << ""
                                                  << 0 << "";
}

void tst_KUserAddress::fromXml()
{
    QFETCH(QString, xml);
    QFETCH(bool, attributeLayout);
    QFETCH(int, relayId);
    QFETCH(QString, publicIp);
    QFETCH(QString, contact);
    QFETCH(int, port);
    QFETCH(QString, key);
    QDomDocument document;
    QVERIFY(document.setContent(xml));
    KUserAddress address(7);
    address.setFromXml(document.documentElement(), attributeLayout);
    QCOMPARE(address._relayId, relayId);
    QCOMPARE(text(address._publicIp), publicIp);
    QCOMPARE(text(address._contactIp), contact);
    QCOMPARE(int(address._port), port);
    QCOMPARE(address._key, key);
    QCOMPARE(address._version, 7u);
}

void tst_KUserAddress::writesWireRecord()
{
    KUserAddress address(0);
    address.set(-2, QStringLiteral("198.51.100.1"), QStringLiteral("203.0.113.9"), QStringLiteral("192.168.1.20"),
                 0x1234, QStringLiteral("A1:b2"), QStringLiteral("::1"));
    QCOMPARE(recordBytes(address).toHex(' '),
             QByteArray("fe ff ff ff 01 64 33 c6 09 71 00 cb 00 00 00 00 14 01 a8 c0 34 12 02 00 a1 b2"));

    // The round trip is not exact: the key comes back in lower case without its colon, and the
    // contact written as zero comes back as the public address.
    KCnxMsgIn in(recordBytes(address));
    KUserAddress back(0);
    in >> back;
    QCOMPARE(back._key, QStringLiteral("a1b2"));
    QCOMPARE(text(back._contactIp), QStringLiteral("203.0.113.9"));
    QVERIFY(in.AtEnd());
    QCOMPARE(in.status(), QDataStream::Ok);
}

void tst_KUserAddress::readsWireRecord_data()
{
    QTest::addColumn<quint32>("relay");
    QTest::addColumn<quint32>("publicIp");
    QTest::addColumn<quint32>("contact");
    QTest::addColumn<quint32>("wantPublic");
    QTest::addColumn<quint32>("wantContact");
    const quint32 A = 0xC6336401; // 198.51.100.1
    const quint32 B = 0xCB007109; // 203.0.113.9
    const quint32 P = 0x0A000001;
    QTest::newRow("public is relay") << A << A << B << B << A;
    QTest::newRow("no contact") << A << P << 0u << P << P;
    QTest::newRow("nothing") << 0u << 0u << 0u << 0u << 0u;
    // Swapping comes before filling: public takes the zero contact and contact takes A. Filled
    // first, the contact would be A and public would end up as A too.
    QTest::newRow("relay only") << A << A << 0u << 0u << A;
    QTest::newRow("all given") << A << P << B << P << B;
}

void tst_KUserAddress::readsWireRecord()
{
    QFETCH(quint32, relay);
    QFETCH(quint32, publicIp);
    QFETCH(quint32, contact);
    QFETCH(quint32, wantPublic);
    QFETCH(quint32, wantContact);
    KCnxMsgIn in(record(relay, publicIp, contact));
    KUserAddress address(1);
    // A leftover port must not survive the read; the record carries 0.
    address._port = 99;
    in >> address;
    QCOMPARE(address._publicIp.toIPv4Address(), wantPublic);
    QCOMPARE(address._contactIp.toIPv4Address(), wantContact);
    QCOMPARE(address._relayId, 3);
    QCOMPARE(address._port, 0); // cleared before reading
    QVERIFY(address._privateIp.isNull());
    QCOMPARE(address._key, QStringLiteral("ab"));
}

void tst_KUserAddress::readKeepsAddressAtEnd()
{
    KCnxMsgOut out;
    // The message holds nothing but its two-byte type, so the stream is at its end once the type
    // is read. read() then has to leave the address alone, and the version with it, which is
    // compared separately because isEqual() ignores it.
    out << quint16(NETWORKMSG_IDENTIFICATION);
    KCnxMsgIn in(out.toByteArray());
    qint16 type = 0;
    in >> type;
    KUserAddress address(0x030700);
    address.set(1, QStringLiteral("198.51.100.1"), QString(), QString(), 5, QStringLiteral("aa"), QString());
    const KUserAddress before = address;
    address.read(&in, 0x030816);
    QVERIFY(address.isEqual(before));
    QCOMPARE(address._version, 0x030700u);
}

void tst_KUserAddress::readTakesVersion()
{
    KCnxMsgIn in(record(0, 0x7F000001, 0));
    KUserAddress address(0x030700);
    address.read(&in, 0x030816);
    QCOMPARE(address._version, 0x030816u);
    QCOMPARE(text(address._publicIp), QStringLiteral("127.0.0.1"));
}

void tst_KUserAddress::directAddress_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("ownPrivate");
    QTest::addColumn<QString>("ownPublic");
    QTest::addColumn<QString>("want");
    QTest::newRow("same network") << true << "192.168.1.3" << "203.0.113.9" << "192.168.1.7";
    // The public addresses match, but the private ones differ in their third number, 2 against 1,
    // so the public address is used.
    QTest::newRow("other network") << true << "192.168.2.3" << "203.0.113.9" << "203.0.113.9";
    // Matching private ranges prove nothing when the public addresses differ, since many separate
    // networks use 192.168.1.x.
    QTest::newRow("other public") << true << "192.168.1.3" << "203.0.113.10" << "203.0.113.9";
    QTest::newRow("nobody signed in") << false << "192.168.1.3" << "203.0.113.9" << "203.0.113.9";
}

void tst_KUserAddress::directAddress()
{
    QFETCH(QString, ownPublic);
    QFETCH(QString, ownPrivate);
    QFETCH(bool, signedIn);
    QFETCH(QString, want);
    KUserAddress own(0);
    own.set(0, QString(), ownPublic, ownPrivate, 1, QString(), QString());
    KUserAddress::setOwnAddress(signedIn ? &own : nullptr);
    KUserAddress device(0);
    device.set(0, QString(), QStringLiteral("203.0.113.9"), QStringLiteral("192.168.1.7"), 3728, QString(), QString());
    QString ip;
    unsigned short port = 0;
    QVERIFY(device.GetDirectIpIfPossible(ip, port));
    // Taken back before the comparisons, because a failed QCOMPARE leaves the function at once and
    // the own address would carry over into later rows.
    KUserAddress::setOwnAddress(nullptr);
    QCOMPARE(ip, want);
    QCOMPARE(port, 3728);
}

void tst_KUserAddress::directAddressNeedsPublic()
{
    KUserAddress device(0);
    // Relay and private address are set but no public one. The call then fails and must leave both
    // output arguments as they were.
    device.set(0, QStringLiteral("198.51.100.1"), QString(), QStringLiteral("192.168.1.7"), 3728, QString(), QString());
    QString ip = QStringLiteral("untouched");
    unsigned short port = 42;
    QVERIFY(!device.GetDirectIpIfPossible(ip, port));
    QCOMPARE(ip, QStringLiteral("untouched"));
    QCOMPARE(port, 42);
}

void tst_KUserAddress::tunnelAddress()
{
    KUserAddress device(0);
    device.set(9, QStringLiteral("198.51.100.1"), QString(), QString(), 3728, QString(), QString());
    QString ip;
    unsigned short port = 42;
    unsigned int relayId = 0;
    device.GetTunnelIp(ip, port, relayId);
    QCOMPARE(ip, QStringLiteral("198.51.100.1"));
    // The device's own port 3728 is not handed out for the tunnel: the caller's 42 is overwritten
    // with 0.
    QCOMPARE(port, 0);
    QCOMPARE(relayId, 9u);
    device.clear();
    device.GetTunnelIp(ip, port, relayId);
    QCOMPARE(ip, QString());
}

void tst_KUserAddress::isEqual_data()
{
    QTest::addColumn<int>("otherRelayId");
    QTest::addColumn<QString>("thisContact");
    QTest::addColumn<QString>("otherContact");
    QTest::addColumn<QString>("otherKey");
    QTest::addColumn<bool>("equal");
    QTest::newRow("same") << 5 << "203.0.113.9" << "203.0.113.9" << "ab" << true;
    QTest::newRow("other relay id 0 matches") << 0 << "203.0.113.9" << "203.0.113.9" << "ab" << true;
    QTest::newRow("other relay id") << 6 << "203.0.113.9" << "203.0.113.9" << "ab" << false;
    // The unset contact is on the side isEqual() is called on; there it matches whatever contact
    // the argument has in this row.
    QTest::newRow("unset contact here matches") << 5 << "" << "203.0.113.8" << "ab" << true;
    QTest::newRow("contact differs") << 5 << "203.0.113.9" << "203.0.113.8" << "ab" << false;
    // Keys are compared as text, so letter case counts. A key read from the wire comes out in
    // lower case.
    QTest::newRow("key letter case") << 5 << "203.0.113.9" << "203.0.113.9" << "AB" << false;
}

void tst_KUserAddress::isEqual()
{
    QFETCH(int, otherRelayId);
    QFETCH(QString, otherKey);
    QFETCH(QString, thisContact);
    QFETCH(QString, otherContact);
    QFETCH(bool, equal);
    // The versions differ in every row, including those expected to be equal, so the version takes
    // no part in the comparison.
    KUserAddress mine(1);
    KUserAddress other(2);
    mine.set(5, QStringLiteral("198.51.100.1"), QStringLiteral("203.0.113.1"), QStringLiteral("10.0.0.2"), 80,
             QStringLiteral("ab"), QString());
    other.set(otherRelayId, QStringLiteral("198.51.100.1"), QStringLiteral("203.0.113.1"),
              QStringLiteral("10.0.0.2"), 80, otherKey, QString());
    mine._contactIp = QHostAddress(thisContact);
    other._contactIp = QHostAddress(otherContact);
    QCOMPARE(mine.isEqual(other), equal);
}

void tst_KUserAddress::privateIp_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("want");
    QTest::newRow("172.16/12 after loopback") << QStringList { "127.0.0.1", "172.32.0.5", "172.20.1.2" }
                                              << "172.20.1.2";
    QTest::newRow("first private wins") << QStringList { "::1", "10.1.2.3", "192.168.0.2" } << "10.1.2.3";
    QTest::newRow("public only") << QStringList { "203.0.113.9", "172.15.0.1", "fe80::1" } << "";
}

void tst_KUserAddress::privateIp()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, want);
    QList<QHostAddress> addresses;
    for (const QString& address : texts)
        addresses << QHostAddress(address);
    QCOMPARE(KUserAddress::privateIpAmong(addresses), want);
    // The result depends on the machine running the test, so only its form is checked; it may be
    // empty.
    const QString mine = KUserAddress::myPrivateIp();
    QVERIFY(mine.isEmpty() || QHostAddress(mine).protocol() == QAbstractSocket::IPv4Protocol);
}

void tst_KUserAddress::isNullIgnoresVersion()
{
    KUserAddress address(0x030816);
    QVERIFY(address.isNull());
    // A port alone is enough to make the address non-null.
    address._port = 1;
    QVERIFY(!address.isNull());
    address.clear();
    QVERIFY(address.isNull());
    QCOMPARE(address._version, 0x030816u);
}

QTEST_GUILESS_MAIN(tst_KUserAddress)
#include "tst_KUserAddress.moc"
