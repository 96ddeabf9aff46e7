/*
 * Checks IconCache against references computed outside it: block CRCs against a known value and
 * zlib, icons against the picture set in the resources, type texts against fixed strings and the
 * desktop provider. The CRC tests write their bytes into a shared temporary folder, open the file
 * again and hand it to a static function, so they need no cache object. The other tests make their
 * own IconCache. Program-wide state is the icon provider, checked before any test runs, and the
 * interface language, which one test switches and must set back.
 */
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QTemporaryDir>
#include <QTest>
#include <zlib.h>

#include "IconCache.h"
#include "KMain.h"
#include "TestMain.h"
#include "TestSupport.h"

// Qt Test runs the private slots as tests in the order declared, initTestCase first, and calls a
// slot ending in _data to fill the rows for the slot of the same name. A helper must therefore
// stay out of the slots section, or it would be taken for a test.
class tst_IconCache : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void blockCrc_data();
    void blockCrc();
    void blockCrcChainsAndMatchesZlib();
    void blockCrcEqualsZlib_data();
    void blockCrcEqualsZlib();
    void iconFromName_data();
    void iconFromName();
    void iconsRenderFromTheTheme();
    void everyNameOfTheSetHasAPicture();
    void descriptionFromName_data();
    void descriptionFromName();
    void unknownSuffixDescriptionComesFromTheProviderOnce();
    void providerTypesFollowTheLanguage_data();
    void providerTypesFollowTheLanguage();
    void isImageFromName_data();
    void isImageFromName();

private:
    QTemporaryDir dir;
    QString writeFile(const QString& name, const QByteArray& bytes);
};

// Returns only after the local QFile is destroyed and so closed, which flushes the bytes before
// the caller opens the path. WriteOnly truncates, so rows that reuse a name such as crc.bin do not
// see an earlier row's longer content. A short write counts as failure too; qFatal ends the run
// because QVERIFY cannot return from a function with a result.
QString tst_IconCache::writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void tst_IconCache::initTestCase()
{
    QVERIFY(dir.isValid());
    // Later tests call App->iconProvider without checking it. A failure here makes Qt Test skip
    // them instead of letting them dereference null.
    QVERIFY(App->iconProvider);
}

// The last two columns are raw CRC registers, before the final inversion: 0x340BC6D9 is the
// complement of 0xCBF43926, the usual CRC-32 check value for "123456789". A result of 0 stands for
// failure, which is why a register that really ends at 0 must come back as 1.
void tst_IconCache::blockCrc_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<uint>("crc");
    QTest::addColumn<uint>("expected");

    QTest::newRow("check value of 1..9") << QByteArray("123456789") << qint64(0) << qint64(9) << 0xFFFFFFFFu << 0x340BC6D9u;
    QTest::newRow("inner range") << QByteArray("xx123456789yy") << qint64(2) << qint64(9) << 0xFFFFFFFFu << 0x340BC6D9u;
    // Bytes 5 to 8 exist but the fifth one asked for does not, so the whole range fails with 0. A
    // CRC over the four bytes that could be read would pass for a valid one.
    QTest::newRow("range past the end") << QByteArray("123456789") << qint64(5) << qint64(5) << 0xFFFFFFFFu << 0u;
    QTest::newRow("start past the end") << QByteArray("123456789") << qint64(20) << qint64(1) << 0xFFFFFFFFu << 0u;
    QTest::newRow("seek fails") << QByteArray("123456789") << qint64(-1) << qint64(1) << 0xFFFFFFFFu << 0u;
    // With nothing to read the starting register comes back as it was, so an empty range can sit
    // in a chain without changing it.
    QTest::newRow("empty range keeps the register") << QByteArray("123") << qint64(1) << qint64(0) << 0x1234u << 0x1234u;
    QTest::newRow("empty range from 0 gives 1") << QByteArray("123") << qint64(0) << qint64(0) << 0u << 1u;
    // Feeding the register's own bytes, lowest first, clears it: a 0 register comes back as 1.
    QTest::newRow("register cleared to 0 gives 1") << QByteArray("\x78\x56\x34\x12", 4) << qint64(0) << qint64(4) << 0x12345678u << 1u;
}

void tst_IconCache::blockCrc()
{
    QFETCH(QByteArray, content);
    QFETCH(qint64, position);
    QFETCH(qint64, length);
    QFETCH(uint, crc);
    QFETCH(uint, expected);

    QFile file(writeFile(QStringLiteral("crc.bin"), content));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(IconCache::computeBlockCrc(&file, position, length, crc), expected);
}

void tst_IconCache::blockCrcChainsAndMatchesZlib()
{
    // Larger than any read buffer, with an odd size, so that several reads and a short tail happen.
    QByteArray content(3 * 1024 * 1024 + 12345, Qt::Uninitialized);
    // A fixed multiplicative pattern: the content is the same on each run, yet differs along the
    // file, so a block read twice or from the wrong offset changes the CRC.
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = char((i * 2654435761u) >> 13);
    QFile file(writeFile(QStringLiteral("large.bin"), content));
    QVERIFY(file.open(QIODevice::ReadOnly));

    // zlib inverts the register on entry and exit, so its start value 0 matches 0xFFFFFFFF here,
    // and its result matches the complement of what computeBlockCrc returns.
    const uLong reference = crc32_z(0, reinterpret_cast<const Bytef*>(content.constData()), size_t(content.size()));
    const uint whole = IconCache::computeBlockCrc(&file, 0, content.size(), 0xFFFFFFFFu);
    QCOMPARE(~whole, uint(reference));

    // Two ranges one after the other give the CRC of their concatenation, as the whole-file CRC
    // of the sharing side (head and tail of the file) relies on.
    const qint64 split = 262144;
    // The file has 3158073 bytes, so the tail starts at 2895929, far behind the end of the head at
    // 262144. The ranges do not overlap, and the joined reference is exactly 524288 bytes.
    const qint64 tailStart = content.size() - 262144;
    const uint head = IconCache::computeBlockCrc(&file, 0, split, 0xFFFFFFFFu);
    // The head's register goes in uninverted as the start value. Inverting it between the two
    // calls would break the chain; the complement is taken once, at the end.
    const uint both = IconCache::computeBlockCrc(&file, tailStart, 262144, head);
    const QByteArray joined = content.left(split) + content.mid(tailStart);
    QCOMPARE(~both, uint(crc32_z(0, reinterpret_cast<const Bytef*>(joined.constData()), size_t(joined.size()))));
}

// Contacts compare these values with their own: whatever computes them, each block and the whole
// file must give zlib's CRC-32 bit for bit, on both sides of the read size.
void tst_IconCache::blockCrcEqualsZlib_data()
{
    QTest::addColumn<qint64>("size");
    constexpr qint64 block = 256 * 1024;
    QTest::newRow("empty") << qint64(0);
    QTest::newRow("one byte") << qint64(1);
    QTest::newRow("one block less a byte") << block - 1;
    QTest::newRow("one block") << block;
    QTest::newRow("one block and a byte") << block + 1;
    QTest::newRow("several blocks and a tail") << 5 * block + 4099;
}

void tst_IconCache::blockCrcEqualsZlib()
{
    QFETCH(qint64, size);
    constexpr qint64 block = 256 * 1024;
    QByteArray content(size, Qt::Uninitialized);
    // The seed depends on the size, so each row has its own content but repeats it exactly on the
    // next run. The unsigned arithmetic wraps by design.
    quint32 state = 0x2545F491u + quint32(size);
    for (char& byte : content) {
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after very short
        // periods.
        byte = char(state >> 24);
    }
    QFile file(writeFile(QStringLiteral("sizes.bin"), content));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const auto zlib = [](const char* bytes, qint64 length) {
        return uint(crc32_z(0, reinterpret_cast<const Bytef*>(bytes), size_t(length)));
    };

    QCOMPARE(~IconCache::computeBlockCrc(&file, 0, size, 0xFFFFFFFFu), zlib(content.constData(), size));
    uint chained = 0xFFFFFFFFu;
    // Each block is checked twice over: alone, from a fresh register, and as a link in the chain
    // over the whole file. For 5 blocks and 4099 bytes the loop runs six times, the last time with
    // length 4099. For the empty file it does not run, and the comparison above it is the whole
    // test.
    for (qint64 start = 0; start < size; start += block) {
        const qint64 length = qMin(block, size - start);
        const uint own = IconCache::computeBlockCrc(&file, start, length, 0xFFFFFFFFu);
        QCOMPARE(~own, zlib(content.constData() + start, length));
        chained = IconCache::computeBlockCrc(&file, start, length, chained);
    }
    if (size > 0)
        QCOMPARE(~chained, zlib(content.constData(), size));
}

void tst_IconCache::iconFromName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("iconPath");

    QTest::newRow("own icon") << "report.pdf" << ":/custom-icons/application-pdf";
    QTest::newRow("capital suffix") << "REPORT.PDF" << ":/custom-icons/application-pdf";
    // The ending of an unfinished download is passed over, so the icon is that of the file to
    // come. The description of the same name instead says that the file is incomplete.
    QTest::newRow("partial download") << "report.pdf.downloading.state" << ":/custom-icons/application-pdf";
    // Backslashes must separate folders on every platform, and the dot in the folder a.b must not
    // be taken for the start of the suffix.
    QTest::newRow("backslash path") << "C:\\docs\\a.b\\report.pdf" << ":/custom-icons/application-pdf";
    // The set has no picture named after this video type, so the lookup falls back to the generic
    // one of its kind. For setup.exe below, that too ends at the unknown icon.
    QTest::newRow("generic icon") << "film.mkv" << ":/custom-icons/video-x-generic";
    QTest::newRow("no type") << "qqzz" << ":/custom-icons/unknown";
    QTest::newRow("type by whole name") << "README" << ":/custom-icons/text-x-readme";
    QTest::newRow("unknown suffix") << "data.qqzz" << ":/custom-icons/unknown";
    QTest::newRow("type without icon in the set") << "setup.exe" << ":/custom-icons/unknown";
    // Types the theme has no picture of: the nearest of their kind, or one drawn for them.
    QTest::newRow("Vala source") << "a.vala" << ":/custom-icons/text-x-vala";
    QTest::newRow("shell archive") << "a.shar" << ":/custom-icons/application-x-shar";
    QTest::newRow("SYLK spreadsheet") << "a.slk" << ":/custom-icons/text-spreadsheet";
}

void tst_IconCache::iconFromName()
{
    QFETCH(QString, name);
    QFETCH(QString, iconPath);
    IconCache cache;
    // Null icons all have the cache key 0 and would compare equal below, so the expected picture
    // must first be shown to exist.
    QVERIFY(cache.fileExists(iconPath));
    // Equal keys mean that both calls gave copies of one and the same QIcon, not just icons that
    // look alike. Both must therefore come from the same cache object.
    QCOMPARE(cache.iconFromName(name).cacheKey(), cache.cachedIcon(iconPath).cacheKey());
}

void tst_IconCache::iconsRenderFromTheTheme()
{
    IconCache cache;
    for (const QString& name : {QStringLiteral("a.pdf"), QStringLiteral("a.qqzz")}) {
        const QImage image = cache.iconFromName(name).pixmap(32).toImage();
        QVERIFY2(!image.isNull(), qPrintable(name));
        // An image can be valid and still fully transparent, so one pixel with some opacity is
        // looked for. Both loop conditions test the flag, which ends the search at the first hit.
        bool drawn = false;
        for (int y = 0; y < image.height() && !drawn; ++y)
            for (int x = 0; x < image.width() && !drawn; ++x)
                drawn = image.pixelColor(x, y).alpha() > 0;
        QVERIFY2(drawn, qPrintable(name));
    }
}

// Every name of the program's icon set has a picture that draws something at the size the lists
// use, whether the theme has it, has one of its kind, or the project draws it.
void tst_IconCache::everyNameOfTheSetHasAPicture()
{
    const char* const names[] = {
        "application-7zip", "application-illustrator", "application-msword", "application-octet-stream",
        "application-ogg", "application-pdf", "application-postscript", "application-rtf",
        "application-x-7z-compressed", "application-x-bittorrent", "application-x-bzip",
        "application-x-bzip-compressed-tar", "application-x-cd-image", "application-x-compress",
        "application-x-compressed-tar", "application-x-gzip", "application-x-jar", "application-x-java",
        "application-x-javascript", "application-x-lha", "application-x-lhz", "application-x-lzma",
        "application-x-lzma-compressed-tar", "application-x-lzop", "application-x-m4",
        "application-x-matroska", "application-x-perl", "application-x-php", "application-x-rar",
        "application-x-rpm", "application-x-ruby", "application-x-shar", "application-x-shockwave-flash",
        "application-x-sln", "application-x-sqlite2", "application-x-sqlite3", "application-x-stuffit",
        "application-x-tar", "application-x-trash", "application-x-zip", "application-x-zoo",
        "application-xml", "application-zip", "archive", "ascii", "audio-x-generic", "document", "empty",
        "folder_tar", "image", "image-x-generic", "media-audio", "media-image", "media-video", "mime_ascii",
        "misc", "office-contact", "office-document", "office-illustration", "office-spreadsheet", "package",
        "package-x-generic", "plan", "rar", "rpm", "sound", "spreadsheet", "svg", "tar", "text", "text-css",
        "text-enriched", "text-html", "text-htmlh", "text-plain", "text-richtext", "text-spreadsheet",
        "text-x-c", "text-x-c++", "text-x-c++src", "text-x-copying", "text-x-csharp", "text-x-csrc",
        "text-x-css", "text-x-generic", "text-x-gtkrc", "text-x-install", "text-x-java", "text-x-java-source",
        "text-x-javascript", "text-x-lua", "text-x-perl", "text-x-preview", "text-x-readme", "text-x-ruby",
        "text-x-sql", "text-x-vala", "text-xml", "tgz", "txt", "unknown", "vcalendar", "vcard", "video",
        "video-x-generic", "x-office-address-book", "x-office-calendar", "x-office-document",
        "x-office-drawing", "x-office-spreadsheet", "zip"};
    IconCache cache;
    for (const char* name : names) {
        const QString path = QStringLiteral(":/custom-icons/") + QLatin1String(name);
        QVERIFY2(cache.fileExists(path), name);
        const QImage image = cache.cachedIcon(path).pixmap(32).toImage();
        // Counts the pixels that are not fully transparent; at scale factor 1 there are at most 32
        // x 32 = 1024, and at least 101 are needed, so a stray dot does not pass. A null image has
        // no rows and fails with 0.
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                drawn += image.pixelColor(x, y).alpha() > 0;
        QVERIFY2(drawn > 100, name);
    }
}

void tst_IconCache::descriptionFromName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");

    QTest::newRow("partial download") << "report.pdf.downloading.state" << "Incomplete file";
    // Without a dot there is no suffix to describe, so the text is empty, although the icon lookup
    // does know README by its whole name.
    QTest::newRow("no dot") << "README" << "";
    QTest::newRow("MIME comment") << "report.pdf" << "PDF document";
    QTest::newRow("MIME comment, capital suffix") << "REPORT.PDF" << "PDF document";
}

void tst_IconCache::descriptionFromName()
{
    QFETCH(QString, name);
    QFETCH(QString, description);
    const IconCache cache;
    QCOMPARE(cache.descriptionFromName(name), description);
}

void tst_IconCache::unknownSuffixDescriptionComesFromTheProviderOnce()
{
    const IconCache cache;
    const QString first = cache.descriptionFromName(QStringLiteral("one.qqzz"));
    // An empty text would also satisfy the comparisons below if the provider gave none, so it is
    // ruled out first.
    QVERIFY(!first.isEmpty());
    QCOMPARE(first, App->iconProvider->type(QFileInfo(QStringLiteral("one.qqzz"))));
    // Remembered by suffix, whatever the rest of the name.
    QCOMPARE(cache.descriptionFromName(QStringLiteral("other.QQZZ")), first);
}

// The desktop provider's type names (a contact's file of a type nobody registered, a folder in the
// folder chooser) are the toolkit's texts, which its own French catalogue does not hold.
void tst_IconCache::providerTypesFollowTheLanguage_data()
{
    QTest::addColumn<QString>("path"); // empty: a dangling link in the test folder
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("french");
    QTest::newRow("unknown type") << "contact-file.qqzz" << "Unknown" << "Inconnu";
    QTest::newRow("folder") << QDir::tempPath() << "Folder" << "Dossier";
    QTest::newRow("drive") << "/" << "Drive" << "Disque";
    QTest::newRow("link to nothing") << "" << "Shortcut" << "Raccourci";
}

void tst_IconCache::providerTypesFollowTheLanguage()
{
    QFETCH(QString, path);
    QFETCH(QString, english);
    QFETCH(QString, french);
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("gone.lnk"));
        // Nothing here creates the target, so the link dangles. QFile::link does not overwrite an
        // existing entry and would return false, so an entry already there is accepted.
        QVERIFY(QFile::exists(path) || QFile::link(dir.filePath(QStringLiteral("nothing")), path));
    }
    // Builds a new QFileInfo and asks the provider at each call, so the text is the one for the
    // language set at that moment: French at the first call, English at the last.
    const auto type = [&path] { return App->iconProvider->type(QFileInfo(path)); };
    QVERIFY(testsupport::useLanguage(QStringLiteral("french")));
    const QString shown = type();
    // A cache made only now cannot hold a description it remembered itself under another language.
    // The name is fixed, so the expected text is the same in each row.
    const QString described = IconCache().descriptionFromName(QStringLiteral("contact-file.qqzz"));
    // English comes back before anything is compared: a failing QCOMPARE leaves the function at
    // once and would otherwise leave the later tests running in French.
    QVERIFY(testsupport::useLanguage(QStringLiteral("english")));
    QCOMPARE(shown, french);
    QCOMPARE(described, QStringLiteral("Inconnu"));
    QCOMPARE(type(), english);
}

void tst_IconCache::isImageFromName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("image");

    QTest::newRow("png") << "a.png" << true;
    QTest::newRow("capital format name") << "holiday.JPG" << true;
    QTest::newRow("gif") << "flag.gif" << true;
    QTest::newRow("text") << "a.txt" << false;
    QTest::newRow("format name without dot") << "png" << false;
    QTest::newRow("trailing dot") << "a." << false;
    // The whole suffix must equal a format name; the beginning of "png" is not enough. The rows
    // above likewise need a dot with something after it.
    QTest::newRow("part of a format name") << "a.pn" << false;
}

void tst_IconCache::isImageFromName()
{
    QFETCH(QString, name);
    QFETCH(bool, image);
    const IconCache cache;
    QCOMPARE(cache.isImageFromName(name), image);
}

// The moc output included after this holds the meta-object code for the class, which Q_OBJECT
// requires and which must follow the class because it is declared in a .cpp file.
QUILLMESH_TEST_MAIN(tst_IconCache)
#include "tst_IconCache.moc"
