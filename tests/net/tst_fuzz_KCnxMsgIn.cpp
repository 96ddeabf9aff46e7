/*
 * Builds a well-formed message in each round, damages it in one of four ways, and reads it back
 * through KCnxMsgIn as fields drawn without regard to what was written. One random generator is
 * passed through building, damaging and reading, so adding or removing a draw in one of them
 * shifts the ones after it. A second pass then reads from a copy of the used reader, under the
 * same bounds. Qt's message handler is replaced for the whole run and put back at the end.
 */
#include <QDateTime>
#include <QRandomGenerator>
#include <QSize>
#include <QTest>

#include "KUserAddress.h"
#include "TestSupport.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"

// Random, mutated and truncated payloads read field by field, in random field orders: the
// reader must never crash or read outside the payload (AddressSanitizer watches), and what it
// returns must be bounded by the payload.
class tst_fuzz_KCnxMsgIn : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void randomPayloads();

private:
    QtMessageHandler _previousHandler = nullptr;
};

namespace {
constexpr int kRounds = 4000;

// A well-formed message with every field kind, as the start of a mutation.
QByteArray validPayload(QRandomGenerator& random)
{
    KUserAddress address(0);
    address.set(int(random.generate()), QStringLiteral("198.51.100.1"), QStringLiteral("203.0.113.9"),
                QStringLiteral("10.0.0.2"), quint16(random.generate()), QStringLiteral("0a1b2c"), QString());
    KCnxMsgOut out;
    out << NETWORKMSG_IDENTIFICATION << qint32(random.generate()) << QString(int(random.bounded(20)), QChar(u'q'))
        << QByteArray(int(random.bounded(40)), 'b') << (ulid::ULID(random.generate64()) << 64)
        << QDateTime::currentDateTimeUtc() << QSize(3, 4) << address << quint64(random.generate64());
    return out.toByteArray();
}

QByteArray mutated(QByteArray payload, QRandomGenerator& random)
{
    switch (random.bounded(4)) {
    case 0: // truncated
        // The bound is one past the size, so the cut can leave nothing at all or the whole
        // payload.
        return payload.left(int(random.bounded(payload.size() + 1)));
    case 1: // a few bytes flipped, counts included
        for (int i = int(random.bounded(1, 6)); i > 0 && !payload.isEmpty(); --i)
            payload[int(random.bounded(payload.size()))] = char(random.generate());
        return payload;
    case 2: { // a count made huge
        // The size check keeps the bound positive, and the offset leaves room for four bytes, so
        // the length stays the same: with 8 bytes the offset is 0 to 3 and at most bytes 3 to 6
        // are replaced.
        if (payload.size() >= 8)
            payload.replace(int(random.bounded(payload.size() - 4)), 4, QByteArray::fromHex("fffffffe"));
        return payload;
    }
    default: { // pure noise
        QByteArray noise(int(random.bounded(300)), Qt::Uninitialized);
        for (char& byte : noise)
            byte = char(random.generate());
        return noise;
    }
    }
}

void readRandomFields(KCnxMsgIn& in, qsizetype payloadSize, QRandomGenerator& random)
{
    for (int field = 0; field < 12; ++field) {
        switch (random.bounded(9)) {
        case 0: {
            qint8 v;
            in >> v;
            break;
        }
        case 1: {
            quint16 v;
            in >> v;
            break;
        }
        case 2: {
            qint64 v;
            in >> v;
            break;
        }
        case 3: {
            QString text;
            in >> text;
            // Each QChar takes two bytes, so a payload of 10 bytes can give at most 5 characters.
            QVERIFY(text.size() * 2 <= payloadSize);
            break;
        }
        case 4: {
            QByteArray bytes;
            in >> bytes;
            QVERIFY(bytes.size() <= payloadSize);
            break;
        }
        case 5: {
            ulid::ULID id;
            in >> id;
            break;
        }
        case 6: {
            QDateTime dateTime;
            in >> dateTime;
            break;
        }
        case 7: {
            QSize size;
            in >> size;
            break;
        }
        default: {
            KUserAddress address(1);
            address.read(&in, 2);
            QVERIFY(address._key.size() <= 2 * payloadSize);
            break;
        }
        }
        // A QDataStream keeps its first error until it is reset, so a further read must give zero.
        // Starting from -1 shows that the reader stored the zero itself.
        if (in.status() != QDataStream::Ok) {
            qint32 after = -1;
            in >> after;
            QCOMPARE(after, 0);
        }
    }
}
} // namespace

void tst_fuzz_KCnxMsgIn::initTestCase()
{
    // Dates read without a connection log an assertion each time: keep the output readable.
    _previousHandler = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

void tst_fuzz_KCnxMsgIn::cleanupTestCase()
{
    qInstallMessageHandler(_previousHandler);
}

void tst_fuzz_KCnxMsgIn::randomPayloads()
{
    QRandomGenerator random = testsupport::fuzzRandom(0x4116);
    for (int round = 0, rounds = testsupport::fuzzRounds(kRounds); round < rounds; ++round) {
        const QByteArray payload = mutated(validPayload(random), random);
        KCnxMsgIn in(payload);
        readRandomFields(in, payload.size(), random);
        // A failed QVERIFY or QCOMPARE in the helper returns only from the helper. Without this
        // check the rounds would go on, and the payload that failed would not be printed.
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("payload %1").arg(QString::fromLatin1(payload.toHex()))));
        // Copied after the first pass, so the source may be partly read or already in error.
        KCnxMsgIn copy(in);
        readRandomFields(copy, payload.size(), random);
    }
}

QTEST_GUILESS_MAIN(tst_fuzz_KCnxMsgIn)
#include "tst_fuzz_KCnxMsgIn.moc"
