/*
 * Tests the 128-bit connection ids and the version numbers that decide how they are exchanged. Ids
 * are checked as 26-character text, in their short form, as bytes in a message and as newly
 * created values; versions are checked as numbers, as text and for what they say a peer can do.
 * Most tests take their cases from a data function of the same name. The client's own version is a
 * setting shared by the whole process, so the test that changes it puts it back.
 */
#include <QDateTime>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>

#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/connectionId.h"

using ulid::ULID;

namespace {
const ULID kMax = ~ULID(0);

ULID fromParts(quint64 high, quint64 low)
{
    // The cast has to come first, since shifting a 64-bit value by 64 is undefined.
    return (ULID(high) << 64) | low;
}
} // namespace

// QTest needs this to keep ULID values in data columns.
Q_DECLARE_METATYPE(ULID)

class tst_connectionId : public QObject {
    Q_OBJECT
private slots:
    void text_data();
    void text();
    void textRoundTrip();
    void notAnId_data();
    void notAnId();
    void shortId_data();
    void shortId();
    void placeholderOnTheWire();
    void readConnectionId_data();
    void readConnectionId();
    void multiConnections_data();
    void multiConnections();
    void oldAlpha();
    void versionText_data();
    void versionText();
    void versionFromText_data();
    void versionFromText();
    void createdIds();
};

void tst_connectionId::text_data()
{
    QTest::addColumn<ULID>("id");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << ULID(0) << QString(26, QLatin1Char('0'));
    // 26 characters of 5 bits would hold 130 bits, two more than an id has, so the first character
    // carries 3 bits and goes no higher than 7.
    QTest::newRow("largest") << kMax << QStringLiteral("7") + QString(25, QLatin1Char('Z'));
    QTest::newRow("top three bits") << (ULID(7) << 125) << QStringLiteral("7") + QString(25, QLatin1Char('0'));
    QTest::newRow("lowest five bits") << ULID(31) << QString(25, QLatin1Char('0')) + QStringLiteral("Z");
    // 0x12345 splits into the 5-bit groups 2, 8, 26 and 5. With I, L, O and U left out of the
    // alphabet, 26 is written as T.
    QTest::newRow("alphabet skips I L O U") << ULID(0x12345) << QStringLiteral("000000000000000000000028T5");
}

void tst_connectionId::text()
{
    QFETCH(ULID, id);
    QFETCH(QString, text);
    QCOMPARE(proto::marshallULID(id), text);
    QVERIFY(proto::unmarshallULID(text) == id);
    char buffer[27];
    // MarshalTo() writes 26 characters and no terminating zero; this mark shows whether it went
    // past them.
    buffer[26] = '#';
    ulid::MarshalTo(id, buffer);
    QCOMPARE(QString::fromLatin1(buffer, 26), text);
    QCOMPARE(buffer[26], '#');
}

void tst_connectionId::textRoundTrip()
{
    // The fixed seed gives the same ids on each run, so a failure can be repeated.
    QRandomGenerator random(4120);
    for (int i = 0; i < 1000; ++i) {
        const ULID id = fromParts(random.generate64(), random.generate64());
        QVERIFY(proto::unmarshallULID(proto::marshallULID(id)) == id);
    }
}

void tst_connectionId::notAnId_data()
{
    QTest::addColumn<QString>("text");
    const QString valid = QStringLiteral("01HZX3D5Q7ABCDEFGHJKMNPQRS");
    QTest::newRow("25 characters") << valid.left(25);
    QTest::newRow("27 characters") << valid + QLatin1Char('0');
    QTest::newRow("lower case") << valid.toLower();
    QTest::newRow("letter I") << QString(valid).replace(0, 1, QLatin1Char('I'));
    QTest::newRow("letter U") << QString(valid).replace(25, 1, QLatin1Char('U'));
    QTest::newRow("sign") << QString(valid).replace(5, 1, QLatin1Char('-'));
    QTest::newRow("outside ASCII") << QString(valid).replace(5, 1, QChar(0x00C9));
    // The first character has room for 3 bits, and 8 needs a fourth.
    QTest::newRow("more than 128 bits") << QStringLiteral("8") + valid.mid(1);
}

// Zero is the answer for text that is no id, and also for the valid text of 26 zeros, so a caller
// can't tell the two apart.
void tst_connectionId::notAnId()
{
    QFETCH(QString, text);
    QVERIFY(proto::unmarshallULID(text) == 0);
}

void tst_connectionId::shortId_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shortText");
    // The short id starts four characters before the last one that isn't zero. That is index 25
    // here, giving 5 characters; in the next row it is index 24, and the trailing zero makes it 6.
    QTest::newRow("typical") << "01HZX3D5Q7ABCDEFGHJKMNPQRS" << "NPQRS";
    QTest::newRow("ends in one zero") << "01HZX3D5Q7ABCDEFGHJKMNPQR0" << "MNPQR0";
    // Nothing but zeros follows index 4, and the first four characters are taken, as for the zero
    // id.
    QTest::newRow("zeros after index 4") << "01HZX000000000000000000000" << "01HZ";
    QTest::newRow("zero id") << QString(26, QLatin1Char('0')) << "0000";
    QTest::newRow("last non-zero at 15") << "0123456789ABCDEF0000000000" << "BCDEF0000000000";
    // The start is index 6 by the same count from index 10, but the result stops after 10
    // characters instead of running on for the remaining 20.
    QTest::newRow("last non-zero at 10") << "0123456789A000000000000000" << "6789A00000";
}

void tst_connectionId::shortId()
{
    QFETCH(QString, text);
    QFETCH(QString, shortText);
    QCOMPARE(proto::shortId(proto::unmarshallULID(text)), shortText);
}

void tst_connectionId::placeholderOnTheWire()
{
    KCnxMsgOut out;
    out << proto::fakeULID(1);
    // An id takes 16 bytes. A placeholder has its number in the first four, lowest byte first, and
    // zeros in the other twelve.
    QCOMPARE(out.toByteArray().toHex(), QByteArray("01000000") + QByteArray(24, '0'));
    KCnxMsgOut other;
    other << proto::fakeULID(0x11223344);
    QCOMPARE(other.toByteArray().left(4).toHex(), QByteArray("44332211"));
}

// The id is read only when both sides know connection ids: a peer writes none to a client that
// knows one computer per user (played by test peers), whatever its own version.
void tst_connectionId::readConnectionId_data()
{
    QTest::addColumn<uint>("ownVersion");
    QTest::addColumn<uint>("version");
    QTest::addColumn<ULID>("id");
    QTest::addColumn<qint32>("next");
    QTest::newRow("knows connection ids") << 0u << 0x030816u << fromParts(0x0102030405060708, 0x090A0B0C0D0E0F10) << 7;
    // No id is read, so 42 makes the placeholder and the stream does not move. The next number
    // then comes from the first four bytes of the id: 0x04030201 instead of 7.
    QTest::newRow("older peer") << 0u << 0x030700u << proto::fakeULID(42) << 0x04030201;
    QTest::newRow("playing an older client") << 0x030600u << 0x030816u << proto::fakeULID(42) << 0x04030201;
}

void tst_connectionId::readConnectionId()
{
    QFETCH(uint, ownVersion);
    QFETCH(uint, version);
    QFETCH(ULID, id);
    QFETCH(qint32, next);
    proto::setOwnVersion(ownVersion);
    // A failed check returns early, so a guard resets the own version; otherwise the old one would
    // stay in force for later tests.
    const auto restore = qScopeGuard([] { proto::setOwnVersion(0); });
    KCnxMsgOut out;
    out << fromParts(0x0102030405060708, 0x090A0B0C0D0E0F10) << qint32(7);
    KCnxMsgIn in(out.toByteArray());
    QVERIFY(proto::readConnectionId(in, 42, version) == id);
    qint32 after = 0;
    in >> after;
    // Reading on shows how much was consumed: 16 bytes when the id was read, none when the
    // placeholder was used.
    QCOMPARE(after, next);
}

void tst_connectionId::multiConnections_data()
{
    QTest::addColumn<uint>("version");
    QTest::addColumn<bool>("multi");
    // Support does not simply grow with the number: each second part has its own starting point.
    // 3.06 has it from 0x10 and 3.07 from 0x0A, so 0x030700 lacks it although the smaller 0x030610
    // has it. One "at least this version" comparison can't replace the function.
    const QList<QPair<uint, bool>> rows = {
        { 0x03060F, false }, { 0x030610, true }, { 0x0306FF, true }, { 0x030700, false }, { 0x030709, false },
        { 0x03070A, true }, { 0x030805, false }, { 0x030806, true }, { 0x030816, true }, { 0x0362FF, true },
        { 0x036300, false }, { 0x036306, false }, { 0x036307, true }, { 0x0308, false }, { 0, false },
    };
    for (const auto& [version, multi] : rows)
        QTest::addRow("%06x", version) << version << multi;
}

void tst_connectionId::multiConnections()
{
    QFETCH(uint, version);
    QFETCH(bool, multi);
    QCOMPARE(proto::hasMultiConnections(version), multi);
}

void tst_connectionId::oldAlpha()
{
    // The limit lies between 3.08.018 (0x12) and 3.08.019 (0x13).
    QVERIFY(proto::isOldAlpha(0x030812));
    QVERIFY(!proto::isOldAlpha(0x030813));
}

void tst_connectionId::versionText_data()
{
    QTest::addColumn<uint>("version");
    QTest::addColumn<QString>("text");
    QTest::newRow("current") << 0x030816u << "3.08.022";
    // A version of two bytes shows its low byte in hexadecimal, so 0x10 appears as 10, not 16, and
    // 000 is added as the third part. Three-byte versions such as 0x030816 are shown in decimal.
    QTest::newRow("two-byte form") << 0x0210u << "2.10.000";
    QTest::newRow("two-byte form, hexadecimal") << 0x021Au << "2.1a.000";
    QTest::newRow("large parts") << 0xFFFFFFu << "255.255.255";
}

void tst_connectionId::versionText()
{
    QFETCH(uint, version);
    QFETCH(QString, text);
    QCOMPARE(proto::marshallVersion(version), text);
}

void tst_connectionId::versionFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("version");
    QTest::newRow("current") << "3.08.022" << 0x030816u;
    QTest::newRow("two parts are hexadecimal") << "2.1A" << 0x021Au;
    QTest::newRow("two parts") << "3.8" << 0x0308u;
    // Three parts are read as decimal, so 10 becomes 0x0A. The text shown for 0x0210 therefore
    // does not lead back to 0x0210.
    QTest::newRow("displayed two-byte form") << "2.10.000" << 0x020A00u;
    // A wrong number of parts makes the whole version 0, while an unreadable part, as in the rows
    // below, zeroes that part alone.
    QTest::newRow("four parts") << "1.2.3.4" << 0u;
    QTest::newRow("empty") << "" << 0u;
    QTest::newRow("not a number counts 0") << "3.x.22" << 0x030016u;
    QTest::newRow("empty part counts 0") << "3..22" << 0x030016u;
    QTest::newRow("too large counts 0") << "3.8.99999999999" << 0x030800u;
}

void tst_connectionId::versionFromText()
{
    QFETCH(QString, text);
    QFETCH(uint, version);
    QCOMPARE(proto::unmarshallVersion(text), version);
}

void tst_connectionId::createdIds()
{
    const quint64 before = quint64(QDateTime::currentMSecsSinceEpoch());
    const ULID a = proto::createULID();
    const ULID b = proto::createULID();
    const quint64 after = quint64(QDateTime::currentMSecsSinceEpoch());
    // The bits above the lowest 80 hold the creation time in milliseconds since 1970, so it must
    // lie between the two clock readings.
    const quint64 time = quint64(a >> 80);
    QVERIFY(time >= before && time <= after);
    QVERIFY(quint64(b >> 80) >= time);
    QVERIFY(a != b);
    // Both ids may be made within the same millisecond, so the lower 80 bits have to differ by
    // themselves.
    QVERIFY((a & ((ULID(1) << 80) - 1)) != (b & ((ULID(1) << 80) - 1)));
}

QTEST_GUILESS_MAIN(tst_connectionId)
#include "tst_connectionId.moc"
