/*
 * Pins the binary format in which the scan cache keeps the date each name was first seen. An
 * entry's key is the name together with a directory flag. Some tests convert between map and bytes
 * in memory, and roundTrip() goes through real files with write() and read(). Existing cache files
 * depend on this layout, so a change that breaks byteLayout() also changes how they are read.
 */
#include <QDataStream>
#include <QTemporaryDir>
#include <QTest>

#include "KScanCache.h"
#include "TestMain.h"

// The scan cache file: its byte layout, and what a damaged file gives.
class tst_KScanCache : public QObject {
    Q_OBJECT
private slots:
    void byteLayout();
    void roundTrip();
    void damagedFiles_data();
    void damagedFiles();
    void timeSpecs_data();
    void timeSpecs();
    void filePaths();
};

// One file "abc", first seen on 1 January 2024 at 12:30 UTC.
void tst_KScanCache::byteLayout()
{
    KScanCache::Map map;
    map.insert({QStringLiteral("abc"), false}, {true, QDateTime(QDate(2024, 1, 1), QTime(12, 30), Qt::UTC)});
    // In order: the count 1; the name's length of 6 bytes; "abc" as big-endian UTF-16; two zero
    // flag bytes; the Julian day 2460311; 45000000 milliseconds, which is 12:30; and 2 for UTC. An
    // entry thus takes 15 bytes plus its name.
    const QByteArray expected = QByteArray::fromHex("00000001" "00000006" "006100620063" "00" "00" "00258A97" "02AEA540" "02");
    QCOMPARE(KScanCache::toBytes(map).toHex(), expected.toHex());
    const KScanCache::Map back = KScanCache::fromBytes(expected);
    QCOMPARE(back.size(), 1);
    QCOMPARE(back.firstKey(), KScanCache::Key(QStringLiteral("abc"), false));
    QCOMPARE(back.first().added, QDateTime(QDate(2024, 1, 1), QTime(12, 30), Qt::UTC));
    // The entry went in with this flag set and comes back with it clear: it is not kept in the
    // file.
    QVERIFY(!back.first().seen);
}

// Names differing in case, and a file and a directory of one name, are separate entries, in
// code-unit order with files first.
void tst_KScanCache::roundTrip()
{
    // The 10 milliseconds check that times are not cut to whole seconds.
    const QDateTime date(QDate(2023, 5, 6), QTime(7, 8, 9, 10), Qt::UTC);
    KScanCache::Map map;
    // Inserted out of order on purpose. The last name holds a character that needs two UTF-16
    // units, so its length in bytes is not twice its number of characters.
    for (const auto& key : {KScanCache::Key("b", true), KScanCache::Key("B", false), KScanCache::Key("b", false),
                            KScanCache::Key(QStringLiteral("é\U0001F600"), false)})
        map.insert(key, {false, date.addDays(map.size())});
    QTemporaryDir dir;
    // None of these folders exists yet; write() has to create them.
    const QString cache = dir.filePath(QStringLiteral("dbs/F/sub"));
    QVERIFY(KScanCache::write(cache, map));
    QVERIFY(QFile::exists(cache + QStringLiteral("/sub.dat")));
    const KScanCache::Map back = KScanCache::read(cache);
    QCOMPARE(back.keys(), (QList<KScanCache::Key>{{"B", false}, {"b", false}, {"b", true}, {QStringLiteral("é\U0001F600"), false}}));
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        QCOMPARE(back.value(it.key()).added, it.value().added);
    // A missing file reads as an empty map, the same as a damaged one.
    QVERIFY(KScanCache::read(dir.filePath(QStringLiteral("missing"))).isEmpty());
}

void tst_KScanCache::damagedFiles_data()
{
    KScanCache::Map two;
    two.insert({QStringLiteral("a"), false}, {false, QDateTime(QDate(2024, 1, 1), QTime(1, 0), Qt::UTC)});
    two.insert({QStringLiteral("b"), true}, {false, QDateTime(QDate(2024, 1, 2), QTime(1, 0), Qt::UTC)});
    const QByteArray whole = KScanCache::toBytes(two);
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("entries");
    QTest::newRow("empty") << QByteArray() << 0;
    // The first entry is still complete here, but it is not rescued.
    QTest::newRow("last entry cut short") << whole.chopped(1) << 0;
    QTest::newRow("count larger than the entries") << QByteArray::fromHex("00000003") + whole.mid(4) << 0;
    // The count decides where reading ends, so extra bytes do no harm.
    QTest::newRow("bytes after the entries") << whole + QByteArray("trailing") << 2;
    QTest::newRow("name length beyond the file") << QByteArray::fromHex("00000001" "7FFFFFF0" "0061") << 0;
    // The 11 bytes after the three-byte name are exactly what the rest of an entry takes. The data
    // is therefore long enough, and it is the odd length that must be refused.
    QTest::newRow("odd name length") << QByteArray::fromHex("00000001" "00000003" "006100") + whole.mid(14, 11) << 0;
}

// A damaged file gives no entry at all, so that every name is new and the file is written whole.
void tst_KScanCache::damagedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, entries);
    QCOMPARE(KScanCache::fromBytes(bytes).size(), entries);
}

void tst_KScanCache::timeSpecs_data()
{
    QTest::addColumn<qint8>("spec");
    QTest::addColumn<QDateTime>("added");
    const QDate day(2024, 3, 4);
    QTest::newRow("UTC") << qint8(2) << QDateTime(day, QTime(5, 6), Qt::UTC);
    QTest::newRow("local") << qint8(-1) << QDateTime(day, QTime(5, 6), Qt::LocalTime).toUTC();
    // The entry itself survives an unknown spec; what it loses is its date.
    QTest::newRow("unknown spec") << qint8(9) << QDateTime();
}

void tst_KScanCache::timeSpecs()
{
    QFETCH(qint8, spec);
    QFETCH(QDateTime, added);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Fixes the stream's encoding, so the bytes do not vary with the Qt version in use.
    out.setVersion(12);
    // The layout of byteLayout(), written by hand. The cast of the Julian day is needed: it is a
    // 64-bit number and would otherwise take 8 bytes instead of 4.
    out << quint32(1) << QStringLiteral("n") << false << false << quint32(QDate(2024, 3, 4).toJulianDay())
        << quint32(QTime(5, 6).msecsSinceStartOfDay()) << spec;
    const KScanCache::Map map = KScanCache::fromBytes(bytes);
    QCOMPARE(map.size(), 1);
    QCOMPARE(map.first().added, added);
}

void tst_KScanCache::filePaths()
{
    // The last folder's name is used again as the file name, and folders above it do not matter.
    QCOMPARE(KScanCache::filePath(QStringLiteral("/d/sharedfolders/dbs/Music")), QStringLiteral("/d/sharedfolders/dbs/Music/Music.dat"));
    QCOMPARE(KScanCache::filePath(QStringLiteral("/d/sharedfolders/dbs/Music/Rock/Live")),
             QStringLiteral("/d/sharedfolders/dbs/Music/Rock/Live/Live.dat"));
}

QUILLMESH_TEST_MAIN(tst_KScanCache)
#include "tst_KScanCache.moc"
