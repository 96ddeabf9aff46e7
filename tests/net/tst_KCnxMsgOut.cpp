/*
 * Pins down the exact bytes KCnxMsgOut produces and what it reports about itself. A message is
 * built by streaming a type and fields into it with <<; a helper turns the result into spaced hex,
 * and data rows pair that with hand-written bytes. Further cases check the type and length read
 * back from a message, the receiver given to the constructor, the names of types, and the refusal
 * of a byte array too big for one frame.
 */
#include <QDateTime>
#include <QSize>
#include <QTest>
#include <QTimeZone>

#include "net/KCnxMsgOut.h"

namespace {
// Stands in for a share path: the builder only asks it for its two text forms.
struct Path {
    QString toLocalPath() const { return QStringLiteral("L"); }
    QString toDistantPath() const { return QStringLiteral("D"); }
};

// Shifting before each OR leaves byte 0 at the top and 0x0f at the bottom, so the 16 bytes all
// differ and a swapped order shows.
ulid::ULID countingId()
{
    ulid::ULID id = 0;
    for (int byte = 0; byte < 16; ++byte)
        id = (id << 8) | byte;
    return id;
}

QByteArray bytes(const KCnxMsgOut& message)
{
    return message.toByteArray().toHex(' ');
}
} // namespace

class tst_KCnxMsgOut : public QObject {
    Q_OBJECT
private slots:
    void fieldBytes_data();
    void fieldBytes();
    void typeWord();
    void receiver();
    void messageName_data();
    void messageName();
    void refusesOversize_data();
    void refusesOversize();
};

void tst_KCnxMsgOut::fieldBytes_data()
{
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QByteArray>("expected");
    const QDate jan1st2000(2000, 1, 1);
    // Serialises the message at once, so the temporary built in each row need not outlive the
    // call.
    auto row = [](const char* name, const KCnxMsgOut& message, const char* hex) {
        QTest::newRow(name) << bytes(message) << QByteArray(hex);
    };
    row("type only", KCnxMsgOut() << NETWORKMSG_STILLALIVE, "07 01");
    row("32-bit", KCnxMsgOut() << qint32(0x01020304), "04 03 02 01");
    row("8, 16 and 64-bit", KCnxMsgOut() << qint8(-1) << quint16(0xABCD) << qint64(-2),
        "ff cd ab fe ff ff ff ff ff ff ff");
    row("128-bit id", KCnxMsgOut() << countingId(), "00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f");
    // The 32-bit prefix counts bytes, not characters: two UTF-16 units give 4. Byte arrays below
    // have a 16-bit count instead.
    row("text", KCnxMsgOut() << QStringLiteral("ab"), "04 00 00 00 61 00 62 00");
    row("text beyond Latin-1", KCnxMsgOut() << QStringLiteral("\u20ac"), "02 00 00 00 ac 20");
    row("empty text", KCnxMsgOut() << QStringLiteral(""), "00 00 00 00");
    row("null text", KCnxMsgOut() << QString(), "00 00 00 00");
    row("booleans", KCnxMsgOut() << true << false, "01 00 00 00 00 00 00 00");
    row("byte array", KCnxMsgOut() << QByteArray("\x01\x02", 2), "02 00 01 02");
    row("empty byte array", KCnxMsgOut() << QByteArray(), "00 00");
    row("UTC date-time", KCnxMsgOut() << QDateTime(jan1st2000, QTime(0, 0), Qt::UTC), "59 68 25 00 00 00 00 00 02");
    // Day, milliseconds since midnight, then one byte for the kind of time. 0x256859 is Julian day
    // 2451545, and 01:02:03.004 is 3723004 ms, 0x38cefc. The time goes out as the clock shows it;
    // the 3600 s offset is not in the bytes.
    row("offset date-time", KCnxMsgOut() << QDateTime(jan1st2000, QTime(1, 2, 3, 4), Qt::OffsetFromUTC, 3600),
        "59 68 25 00 fc ce 38 00 03");
    row("local date-time", KCnxMsgOut() << QDateTime(jan1st2000, QTime(0, 0, 1), Qt::LocalTime),
        "59 68 25 00 e8 03 00 00 ff");
    // An invalid QTime reports -1 for each part, so the time becomes -3600000 - 60000 - 1000 - 1 =
    // -3661001, which is 0xffc82337.
    row("null date-time", KCnxMsgOut() << QDateTime(), "00 00 00 00 37 23 c8 ff ff");
    row("size", KCnxMsgOut() << QSize(3, 4), "03 00 00 00 04 00 00 00");
    row("list of three", KCnxMsgOut() << QList<int> { 1, -1, 2 }, "01 00 00 00 ff ff ff ff 02 00 00 00");
    // The receiver's version picks the form: 4c is the local path's "L", 44 the distant path's
    // "D".
    row("path for 3.08.022", KCnxMsgOut(1, 0, 0x030816, false) << Path(), "02 00 00 00 4c 00");
    row("path for 3.07.000", KCnxMsgOut(1, 0, 0x030700, false) << Path(), "02 00 00 00 44 00");
    row("path without receiver", KCnxMsgOut() << Path(), "02 00 00 00 44 00");
}

void tst_KCnxMsgOut::fieldBytes()
{
    QFETCH(QByteArray, written);
    QFETCH(QByteArray, expected);
    QCOMPARE(written, expected);
}

void tst_KCnxMsgOut::typeWord()
{
    KCnxMsgOut message;
    QVERIFY(message.isEmpty());
    QCOMPARE(message.messageId(), 0);
    QCOMPARE(message.messageType(), QStringLiteral("ERROR_TYPE"));
    // One byte is still too short to hold the 16-bit type.
    message << quint8(1);
    QCOMPARE(message.messageType(), QStringLiteral("ERROR_TYPE"));

    KCnxMsgOut typed;
    typed << RELAYMSG_CTRLTRAFFIC << qint32(7);
    // Must come back unsigned: sign-extended, 0xF105 would be -3835.
    QCOMPARE(typed.messageId(), 0xF105);
    QCOMPARE(typed.messageType(), QStringLiteral("RELAYMSG_CTRLTRAFFIC"));
    QCOMPARE(typed.length(), 6);
}

void tst_KCnxMsgOut::receiver()
{
    const KCnxMsgOut none;
    QVERIFY(!none.hasReceiver());
    QVERIFY(!none.isUploadData());
    const KCnxMsgOut message(42, countingId(), 0x030816, true);
    QVERIFY(message.hasReceiver());
    QCOMPARE(message.toUserId(), 42u);
    QVERIFY(message.toConnectionId() == countingId());
    QCOMPARE(message.toVersion(), 0x030816u);
    QVERIFY(message.isUploadData());
}

void tst_KCnxMsgOut::messageName_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::newRow("identification") << 0x0101 << "NETWORKMSG_IDENTIFICATION";
    QTest::newRow("family base") << 0x0300 << "SHARINGMSG_MASK";
    QTest::newRow("gap in family 0x01") << 0x0110 << "UNKNOWN: 110";
    QTest::newRow("family 0x07 has no base") << 0x0700 << "UNKNOWN: 700";
    QTest::newRow("past the relay control range") << 0xF00D << "UNKNOWN: f00d";
    QTest::newRow("zero") << 0x0000 << "UNKNOWN: 0";
    QTest::newRow("last relay type") << 0xF105 << "RELAYMSG_CTRLTRAFFIC";
    QTest::newRow("cache") << 0x0902 << "CACHEMSG_RESSOURCEDATA";
}

void tst_KCnxMsgOut::messageName()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QCOMPARE(KCnxMsgOut::messageName(static_cast<unsigned short>(type)), name);
}

void tst_KCnxMsgOut::refusesOversize_data()
{
    QTest::addColumn<int>("arraySize");
    QTest::addColumn<bool>("oversize");
    QTest::addColumn<int>("length");
    // The type and the array's count take 2 bytes each, hence the 4.
    QTest::newRow("frame full") << KCnxMsgOut::MAX_PAYLOAD - 4 << false << KCnxMsgOut::MAX_PAYLOAD;
    // Length 4 shows that the count stays in the message although its bytes were refused.
    QTest::newRow("one byte over the frame") << KCnxMsgOut::MAX_PAYLOAD - 3 << true << 4;
    // 65536 would read as 0 in a 16-bit count, so not even the count is written.
    QTest::newRow("array count would wrap") << 65536 << true << 2;
}

void tst_KCnxMsgOut::refusesOversize()
{
    QFETCH(int, arraySize);
    QFETCH(bool, oversize);
    QFETCH(int, length);
    // The test fails if this message never comes. In the "frame full" row only the 70000-byte
    // append below is refused.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("DATABLOCK refused: .* does not fit in one frame"));
    KCnxMsgOut message;
    message << TRAFFICMSG_DATABLOCK << QByteArray(arraySize, 'x');
    QCOMPARE(message.isOversize(), oversize);
    QCOMPARE(message.length(), length);
    message << QByteArray(70000, 'y');
    QVERIFY(message.isOversize());
}

QTEST_GUILESS_MAIN(tst_KCnxMsgOut)
#include "tst_KCnxMsgOut.moc"
