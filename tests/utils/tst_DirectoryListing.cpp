/*
 * Compares utils::listDirectory() with QDirIterator on real temporary folders. byIterator() and
 * byListing() turn what each of them saw into sorted lines through describe(), so that comparing
 * two string lists covers names, kinds, sizes and times. The other tests check the names a visitor
 * keeps, the callback that can end a listing early, and the false returned for a path that cannot
 * be listed. Pipes and oddly encoded names are made with POSIX calls, so the tests need a Unix
 * system.
 */
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "utils/DirectoryListing.h"

// The scan's own listing must keep exactly what a default directory iterator keeps, with the
// same sizes and times, since the scan and the rest of the program compare what each of them saw;
// but a link counts as what it points to, so that a link to a pipe or a socket is left out like
// the pipe or the socket itself (the iterator keeps such links).
class tst_DirectoryListing : public QObject {
    Q_OBJECT
private slots:
    void sameAsTheDefaultIterator_data();
    void sameAsTheDefaultIterator();
    void keptNamesStayWhole();
    void stopsWhenAsked();
    void missingDirectory();
};

namespace {
// "name/" for a directory, "name size msecs" for anything else.
QString describe(const QString& name, bool directory, qint64 size, const QDateTime& modified)
{
    // The size and time of a directory stay out of the line, so the two listings are not compared
    // on them.
    if (directory)
        return name + u'/';
    return QStringLiteral("%1 %2 %3").arg(name).arg(size).arg(modified.toMSecsSinceEpoch());
}

QStringList byIterator(const QString& path)
{
    QStringList seen;
    QDirIterator it(path);
    while (it.hasNext()) {
        it.next();
        const QFileInfo entry = it.fileInfo();
        // An iterator without filters also gives "." and "..", which the listing is not expected
        // to report.
        if (entry.fileName() == QLatin1String(".") || entry.fileName() == QLatin1String(".."))
            continue;
        seen.append(describe(entry.fileName(), entry.isDir(), entry.size(), entry.lastModified().toUTC()));
    }
    // Neither side promises an order, so both are sorted before they are compared.
    seen.sort();
    return seen;
}

QStringList byListing(const QString& path)
{
    QStringList seen;
    const bool opened = utils::listDirectory(path, [] { return true; }, [&](const utils::DirectoryEntry& entry) {
        const QString full = QDir(path).filePath(entry.name);
        // The full path is expected for directories alone and is empty for the rest. A failed
        // check returns from this lambda before the append, so the entry is then missing from the
        // list as well.
        QCOMPARE(entry.path, entry.directory ? full : QString());
        QCOMPARE(entry.symLink, QFileInfo(full).isSymLink());
        QCOMPARE(entry.modified.timeSpec(), Qt::UTC);
        seen.append(describe(entry.name, entry.directory, entry.size, entry.modified));
    });
    if (!opened)
        seen.append(QStringLiteral("(not opened)"));
    seen.sort();
    return seen;
}

bool writeFile(const QString& path, int size)
{
    QFile file(path);
    // With size 0, write() returns 0 and the result is still true, which the empty file relies on.
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray(size, 'x')) == size;
}
} // namespace

void tst_DirectoryListing::sameAsTheDefaultIterator_data()
{
    // leftOut marks the kinds that the iterator gives and the listing must not.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("leftOut");
    for (const char* kind : {"file", "empty file", "directory", "hidden file", "hidden directory", "pipe", "socket",
                             "link to a file", "link to a directory", "broken link", "odd name"})
        QTest::newRow(kind) << QString::fromLatin1(kind) << false;
    for (const char* kind : {"link to a pipe", "link to a socket"})
        QTest::newRow(kind) << QString::fromLatin1(kind) << true;
}

// Each kind of entry beside a plain file, so that a dropped or extra entry shows.
void tst_DirectoryListing::sameAsTheDefaultIterator()
{
    QFETCH(QString, kind);
    QFETCH(bool, leftOut);
    QTemporaryDir dir;
    // The listed folder is one level down, so that the targets of the links can lie beside it
    // without being listed themselves.
    const QString root = dir.filePath(QStringLiteral("listed"));
    QVERIFY(QDir().mkpath(root));
    QVERIFY(writeFile(root + QStringLiteral("/plain.txt"), 7));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("outside.bin")), 300));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("outside dir"))));
    const QString entry = root + QStringLiteral("/entry");
    // Declared out here so that it lives until the comparisons are done: a QLocalServer removes
    // its socket file when it closes.
    QLocalServer server;
    if (kind == QLatin1String("file"))
        QVERIFY(writeFile(entry, 4096));
    else if (kind == QLatin1String("empty file"))
        QVERIFY(writeFile(entry, 0));
    else if (kind == QLatin1String("directory"))
        QVERIFY(QDir().mkpath(entry));
    else if (kind == QLatin1String("hidden file"))
        QVERIFY(writeFile(root + QStringLiteral("/.entry"), 3));
    else if (kind == QLatin1String("hidden directory"))
        QVERIFY(QDir().mkpath(root + QStringLiteral("/.entry")));
    else if (kind == QLatin1String("pipe"))
        QCOMPARE(::mkfifo(QFile::encodeName(entry).constData(), 0600), 0);
    else if (kind == QLatin1String("socket"))
        QVERIFY(server.listen(entry));
    else if (kind == QLatin1String("link to a file"))
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("outside.bin")), entry));
    else if (kind == QLatin1String("link to a directory"))
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("outside dir")), entry));
    else if (kind == QLatin1String("broken link"))
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("nothing")), entry));
    else if (kind == QLatin1String("link to a pipe")) {
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe"))).constData(), 0600), 0);
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("pipe")), entry));
    } else if (kind == QLatin1String("link to a socket")) {
        QVERIFY(server.listen(dir.filePath(QStringLiteral("socket"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("socket")), entry));
    } else if (kind == QLatin1String("odd name"))
        QVERIFY(writeFile(root + QStringLiteral("/été ✓ ..x"), 5));
    // The iterator's answer is the expected one, less the link where leftOut is set. Exactly one
    // line has to go, which proves that the iterator did list the link. The space in "entry "
    // matches the form "entry size msecs", not "entry/".
    QStringList expected = byIterator(root);
    if (leftOut)
        QCOMPARE(expected.removeIf([](const QString& seen) { return seen.startsWith(QLatin1String("entry ")); }), 1);
    QCOMPARE(byListing(root), expected);
    // A slash at the end of the path must change nothing, neither the names nor the full paths of
    // directories.
    QCOMPARE(byListing(root + u'/'), expected);
    // Guards against two listings that agree because both missed the file: 7 bytes were written to
    // it above.
    QVERIFY(expected.contains(QStringLiteral("plain.txt 7 %1")
                                  .arg(QFileInfo(root + QStringLiteral("/plain.txt")).lastModified().toMSecsSinceEpoch())));
}

// Names of every length one after another, some outside the BMP or not UTF-8 at all: each name
// the visitor keeps stays as QFile::decodeName gives it, whatever is listed after it, and holds no
// more memory than that one would (a scan keeps one per file).
void tst_DirectoryListing::keptNamesStayWhole()
{
    QTemporaryDir dir;
    const QList<QByteArray> encoded {"a", "a much longer name than the others, to be listed among short ones.txt", "b",
                                     "\xc3\xa9t\xc3\xa9 \xf0\x9f\x98\x80 smile", "not utf-8 \xff\xfe", "cd"};
    QStringList expected;
    for (const QByteArray& name : encoded) {
        const QByteArray path = QFile::encodeName(dir.path()) + '/' + name;
        // Made from the raw bytes, because a name that is not valid UTF-8 may not come back the
        // same after a trip through QString.
        const int made = ::open(path.constData(), O_WRONLY | O_CREAT, 0600);
        QVERIFY(made >= 0);
        ::close(made);
        expected.append(QFile::decodeName(name));
    }
    QStringList kept;
    QVERIFY(utils::listDirectory(dir.path(), [] { return true; }, [&](const utils::DirectoryEntry& entry) {
        // Copying a QString shares its buffer, so a listing that wrote the next name into the same
        // memory would show up here.
        kept.append(entry.name);
    }));
    for (const QByteArray& name : encoded) {
        const QString decoded = QFile::decodeName(name);
        const auto found = std::find(kept.cbegin(), kept.cend(), decoded);
        QVERIFY(found != kept.cend());
        // A name cut from a larger buffer could read correctly and still hold all of that buffer,
        // so the capacity is compared as well as the text.
        QCOMPARE_LE(found->capacity(), decoded.capacity());
    }
    kept.sort();
    expected.sort();
    QCOMPARE(kept, expected);
    // Checks the decoding against a literal too, as the comparisons above use QFile::decodeName()
    // on both sides.
    QVERIFY(expected.contains(QStringLiteral("\u00e9t\u00e9 \U0001F600 smile")));
}

void tst_DirectoryListing::stopsWhenAsked()
{
    QTemporaryDir dir;
    for (const char* name : {"a", "b", "c"})
        QVERIFY(writeFile(dir.filePath(QLatin1String(name)), 1));
    int visited = 0;
    // The callback says yes at 0 and 1 visited entries and no at 2, so the third file is never
    // visited. Stopping early is not a failure: the result is still true.
    QVERIFY(utils::listDirectory(dir.path(), [&] { return visited < 2; }, [&](const utils::DirectoryEntry&) { ++visited; }));
    QCOMPARE(visited, 2);
}

void tst_DirectoryListing::missingDirectory()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("file")), 1));
    bool visited = false;
    const auto visit = [&](const utils::DirectoryEntry&) { visited = true; };
    QVERIFY(!utils::listDirectory(dir.filePath(QStringLiteral("none")), [] { return true; }, visit));
    // A plain file exists but is not a directory, and has to fail just as a missing path does,
    // without a call to the visitor.
    QVERIFY(!utils::listDirectory(dir.filePath(QStringLiteral("file")), [] { return true; }, visit));
    QVERIFY(!visited);
}

QTEST_GUILESS_MAIN(tst_DirectoryListing)
#include "tst_DirectoryListing.moc"
