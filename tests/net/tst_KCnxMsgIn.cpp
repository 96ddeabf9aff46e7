/*
 * Checks how KCnxMsgIn takes apart payloads that are whole, cut short or malformed. Whole ones are
 * written by KCnxMsgOut in everyField() and read back by Fields, whose reading order has to mirror
 * the writing order, since nothing in the payload names its fields. Others are spelled out in hex,
 * with numbers low byte first. Once a read has failed, the status keeps the failure and later
 * fields read as 0 or empty.
 */
#include <QDateTime>
#include <QSize>
#include <QTest>

#include "KUserAddress.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"

namespace {
// The two halves differ, so a reader that swapped them would be caught.
const ulid::ULID kId = (ulid::ULID(0x0123456789ABCDEFULL) << 64) | 0xFEDCBA9876543210ULL;

KUserAddress sampleAddress()
{
    KUserAddress address(0);
    address.set(3, QStringLiteral("198.51.100.1"), QStringLiteral("203.0.113.9"), QStringLiteral("10.0.0.2"), 3728,
                QStringLiteral("00ff"), QStringLiteral("203.0.113.9"));
    return address;
}

// One message with a field of every kind a reader takes apart.
QByteArray everyField()
{
    KCnxMsgOut out;
    out << SHARINGMSG_OBJECTLIST << qint32(-5) << QStringLiteral("name") << QByteArray("raw") << kId
        << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999), Qt::UTC) << QSize(640, 480) << sampleAddress()
        << quint64(0x1122334455667788ULL) << quint8(9);
    return out.toByteArray();
}

// The starting values are neither 0 nor empty, so a field the reader leaves untouched can't pass
// for one that was read as missing.
struct Fields {
    qint16 type = -1;
    qint32 number = -1;
    QString text = QStringLiteral("?");
    QByteArray bytes = "?";
    ulid::ULID id = 1;
    QDateTime date = QDateTime::currentDateTime();
    QSize size = QSize(1, 1);
    KUserAddress address = sampleAddress();
    quint64 wide = 1;
    quint8 narrow = 1;

    explicit Fields(KCnxMsgIn& in)
    {
        in >> type >> number >> text >> bytes >> id >> date >> size >> address >> wide >> narrow;
    }
};
} // namespace

class tst_KCnxMsgIn : public QObject {
    Q_OBJECT
private slots:
    void readsEveryField();
    void missingFieldsReadEmpty();
    void texts_data();
    void texts();
    void corruptTextStopsReading();
    void byteArrayLongerThanPayload();
    void dates_data();
    void dates();
    void copyReadsFromStart();
    void connectionIsChecked();
};

void tst_KCnxMsgIn::readsEveryField()
{
    // The message has no connection, and reading its fields asks for one, which logs this
    // assertion. In dates() a lone date is enough to cause it.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("ASSERT: _connection"));
    KCnxMsgIn in(everyField());
    const Fields f(in);
    QCOMPARE(f.type, qint16(SHARINGMSG_OBJECTLIST));
    QCOMPARE(f.number, -5);
    QCOMPARE(f.text, QStringLiteral("name"));
    QCOMPARE(f.bytes, QByteArray("raw"));
    QVERIFY(f.id == kId);
    QCOMPARE(f.date, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999), Qt::UTC));
    QCOMPARE(f.size, QSize(640, 480));
    QVERIFY(f.address.isEqual(sampleAddress()));
    QCOMPARE(f.wide, 0x1122334455667788ULL);
    QCOMPARE(f.narrow, quint8(9));
    QVERIFY(in.AtEnd());
    QCOMPARE(in.status(), QDataStream::Ok);
}

// Cut the message at every length: nothing is read past the cut, and every field that does
// not fit whole reads as 0 or empty, as does everything after it.
void tst_KCnxMsgIn::missingFieldsReadEmpty()
{
    const QByteArray whole = everyField();
    // Stops one short of the full size, as the uncut message would read without an error.
    for (int cut = 0; cut < whole.size(); ++cut) {
        KCnxMsgIn in(whole.left(cut));
        // An expectation is used up by one message, so each cut needs its own.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("ASSERT: _connection"));
        const Fields f(in);
        QCOMPARE(in.status(), QDataStream::ReadPastEnd);
        QVERIFY(in.AtEnd());
        QCOMPARE(f.narrow, quint8(0));
        // The last byte is the narrow field; with just that one missing, the wide field is still
        // complete.
        if (cut < whole.size() - 1)
            QCOMPARE(f.wide, quint64(0));
        if (cut < 2)
            QCOMPARE(f.type, qint16(0));
        if (cut < 6)
            QCOMPARE(f.number, 0);
        // The text ends at byte 18: 2 for the type, 4 for the number, 4 for the length and 8 for
        // four 16-bit letters. A shorter cut empties the text and all that follows it.
        if (cut < 18) {
            QVERIFY(f.text.isEmpty());
            QVERIFY(f.bytes.isEmpty());
            QVERIFY(f.id == 0);
            QVERIFY(f.date.isNull());
            QVERIFY(f.size.isNull());
            QVERIFY(f.address.isNull());
        }
    }
}

void tst_KCnxMsgIn::texts_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("isNull");
    QTest::addColumn<QString>("text");
    // A length of all ones marks a null text, which is kept apart from an empty one of length 0.
    QTest::newRow("null") << QByteArray::fromHex("ffffffff") << true << QString();
    QTest::newRow("empty") << QByteArray::fromHex("00000000") << false << "";
    // The length counts bytes, not letters: 4 bytes for two 16-bit letters.
    QTest::newRow("two letters") << QByteArray::fromHex("0400000061006200") << false << "ab";
    QTest::newRow("longer than payload") << QByteArray::fromHex("0600000061006200") << true << QString();
}

void tst_KCnxMsgIn::texts()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, isNull);
    QFETCH(QString, text);
    KCnxMsgIn in(payload);
    QString read = QStringLiteral("?");
    in.ReadString(read);
    // Compared separately, because a null and an empty QString are equal to QCOMPARE.
    QCOMPARE(read.isNull(), isNull);
    QCOMPARE(read, text);
}

void tst_KCnxMsgIn::corruptTextStopsReading()
{
    // A length of 3 can't hold whole 16-bit letters, so the text is corrupt. Bytes for a number
    // still follow, yet it reads as 0 because reading has stopped.
    KCnxMsgIn in(QByteArray::fromHex("03000000610062000700000005"));
    QString text = QStringLiteral("?");
    qint32 after = -1;
    in >> text >> after;
    QVERIFY(text.isNull());
    QCOMPARE(in.status(), QDataStream::ReadCorruptData);
    QCOMPARE(after, 0);
}

void tst_KCnxMsgIn::byteArrayLongerThanPayload()
{
    // The two-byte length says 9 but 7 bytes follow. The number after it reads as 0, not as the 4
    // that its bytes spell, so the failed array doesn't leave the reader to carry on in the
    // middle.
    KCnxMsgIn in(QByteArray::fromHex("0900 010203 04000000"));
    QByteArray bytes = "?";
    qint32 after = -1;
    in >> bytes >> after;
    QVERIFY(bytes.isEmpty());
    QCOMPARE(after, 0);
    QCOMPARE(in.status(), QDataStream::ReadPastEnd);
}

void tst_KCnxMsgIn::dates_data()
{
    QTest::addColumn<QDateTime>("written");
    QTest::addColumn<QDateTime>("read");
    const QDate day(2000, 1, 1);
    QTest::newRow("UTC") << QDateTime(day, QTime(0, 0), Qt::UTC) << QDateTime(day, QTime(0, 0), Qt::UTC);
    // The clock time is kept and the offset dropped: 10:30 at two hours behind UTC comes back as
    // 10:30 UTC, not 12:30.
    QTest::newRow("offset becomes UTC") << QDateTime(day, QTime(10, 30), Qt::OffsetFromUTC, -7200)
                                        << QDateTime(day, QTime(10, 30), Qt::UTC);
    QTest::newRow("local") << QDateTime(day, QTime(10, 30), Qt::LocalTime) << QDateTime(day, QTime(10, 30));
    QTest::newRow("null") << QDateTime() << QDateTime();
}

void tst_KCnxMsgIn::dates()
{
    QFETCH(QDateTime, written);
    QFETCH(QDateTime, read);
    KCnxMsgOut out;
    out << written;
    KCnxMsgIn in(out.toByteArray());
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("ASSERT: _connection"));
    QDateTime back = QDateTime::currentDateTime();
    in >> back;
    QCOMPARE(back.isNull(), read.isNull());
    QCOMPARE(back, read);
    // Equality of QDateTime compares moments, so the time specification needs its own check.
    QCOMPARE(back.timeSpec(), read.timeSpec());
}

void tst_KCnxMsgIn::copyReadsFromStart()
{
    KCnxMsgIn first(QByteArray::fromHex("0701 2a000000"));
    qint16 type = 0;
    first >> type;
    // The original has already read its type, but the copy starts again at byte 0: 07 01 gives
    // 0x0107, then 2a gives 42.
    KCnxMsgIn copy(first);
    qint16 copiedType = 0;
    qint32 value = 0;
    copy >> copiedType >> value;
    QCOMPARE(copiedType, qint16(0x0107));
    QCOMPARE(value, 42);
}

void tst_KCnxMsgIn::connectionIsChecked()
{
    KCnxMsgIn in;
    QVERIFY(in.AtEnd());
    // Asking for a connection that was not set logs an assertion and still returns null.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("ASSERT: _connection"));
    QVERIFY(in.connection() == nullptr);
}

QTEST_GUILESS_MAIN(tst_KCnxMsgIn)
#include "tst_KCnxMsgIn.moc"
