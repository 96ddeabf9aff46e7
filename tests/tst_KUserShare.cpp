/*
 * Tests the root of the user's own shared folders against real files: settings files are written
 * to the settings folder, the root reads them, and the folders it attaches to the computer node
 * are inspected. Reading is asynchronous in general, so most of these tests go through readAll(),
 * which waits for the closing signal. Other tests build the node tree directly and check the
 * lookups from disk path to node or link, the reduction of selections, and the limits on deleting
 * scan data. Each run has its own session and its own temporary directory for the shared sources.
 */
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "ChatSession.h"
#include "KConnectionShareMe.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KSharedDirectory.h"
#include "KSharedFile.h"
#include "KSharedFolderMe.h"
#include "KUserMe.h"
#include "KUserShare.h"
#include "ShareSupport.h"
#include "TestMain.h"

using testsupport::folderSettings;

namespace {
// Creates missing parent folders first, which lets a row name a file in a subfolder such as
// dbs/sub.xml. A failed QVERIFY here records the failure but returns only from this helper, not
// from the test that called it.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QStringList folderNames()
{
    QStringList names;
    for (const KSharedItem* folder : KUserMe::me()->connectionShareMe()->children())
        names << folder->name();
    return names;
}
} // namespace

// Share roots: reading my shared folders at sign-in, one after another, what they skip, finding my
// nodes from disk paths, and reducing selections.
class tst_KUserShare : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void noFolderIsReadAtOnce();
    void foldersAreReadOneAfterAnother();
    void filesThatAreSkipped_data();
    void filesThatAreSkipped();
    void sessionEndsWhileReading();
    void nodesFromDiskPaths();
    void links();
    void simplifiedList();
    void scanDataRemovalStaysInside_data();
    void scanDataRemovalStaysInside();

private:
    QString settings(const QString& name) const { return KSharedFolderMe::settingsFile(name); }
    void readAll();

    std::unique_ptr<testsupport::ChatSession> _session;
    std::unique_ptr<QTemporaryDir> _disk;
};

void tst_KUserShare::init()
{
    _session = std::make_unique<testsupport::ChatSession>();
    // The assignment also deletes the temporary directory of the previous run, which cleanup()
    // leaves in place.
    _disk = std::make_unique<QTemporaryDir>();
}

// The session goes first, so that it no longer exists when the data folder is emptied under it.
// The folder is then created again, because the next run expects it to be there.
void tst_KUserShare::cleanup()
{
    _session.reset();
    QDir(App->dataPath).removeRecursively();
    QDir().mkpath(App->dataPath);
}

void tst_KUserShare::readAll()
{
    KUserShare* root = _session->me->userShare();
    QSignalSpy read(root, &KUserShare::sharedFoldersRead);
    root->readSharedFolders();
    // The signal may come during readSharedFolders() itself, when there is nothing to read, or
    // later from the event loop. Looking at the count first avoids waiting 30 seconds for a signal
    // that has already been delivered; the spy has to exist before the call for the same reason.
    QVERIFY(read.size() == 1 || read.wait(30000));
    QCOMPARE(read.size(), 1);
    QVERIFY(!root->isReadingSharedFolders());
}

void tst_KUserShare::noFolderIsReadAtOnce()
{
    KUserShare* root = _session->me->userShare();
    QSignalSpy read(root, &KUserShare::sharedFoldersRead);
    root->readSharedFolders();
    // No event loop has run since the call, so the signal must have been emitted inside it. The
    // two folders below are created by the reading even when there is nothing in them.
    QCOMPARE(read.size(), 1);
    QVERIFY(QDir(KUserShare::settingsPath()).exists());
    QVERIFY(QDir(KUserShare::scanDataPath()).exists());
    QVERIFY(folderNames().isEmpty());
}

// Each folder is attached once it has been read, and the next file is read only then.
void tst_KUserShare::foldersAreReadOneAfterAnother()
{
    for (const char* name : {"films", "music", "photos"}) {
        QDir().mkpath(_disk->filePath(QLatin1String(name)));
        writeFile(settings(QLatin1String(name)),
                  folderSettings(QLatin1String(name), _disk->filePath(QLatin1String(name)), 3).toUtf8());
    }
    KUserShare* root = _session->me->userShare();
    KConnectionShareMe* computer = _session->me->connectionShareMe();
    // Holds the number of attached folders at each childAdded. Attaching one by one gives 1, 2, 3;
    // attaching all of them before announcing any would give 3, 3, 3. The reading flag must still
    // be set for the last folder too, so it is cleared only after that one is attached.
    QList<qsizetype> attachedWhileReading;
    connect(computer, &KSharedItem::childAdded, this, [&] {
        attachedWhileReading << computer->childCount();
        QVERIFY(root->isReadingSharedFolders());
    });
    readAll();
    QCOMPARE(attachedWhileReading, (QList<qsizetype>{1, 2, 3}));
    QStringList names = folderNames();
    // Sorted because the test makes no demand on the order in which the files are read.
    names.sort();
    QCOMPARE(names, (QStringList{"films", "music", "photos"}));
    for (KSharedItem* folder : computer->children()) {
        QVERIFY(folder->canBrowse());
        QCOMPARE(folder->sharedFolder(), folder);
    }
}

void tst_KUserShare::filesThatAreSkipped_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    const QString source = QStringLiteral("/nowhere");
    QTest::newRow("not XML") << "broken.xml" << QByteArray("<sharedfolder><name>x</name>");
    QTest::newRow("empty name") << "empty.xml" << folderSettings(QString(), source, 3).toUtf8();
    QTest::newRow("dot dot") << "up.xml" << folderSettings(QStringLiteral(".."), source, 3).toUtf8();
    QTest::newRow("dot") << "here.xml" << folderSettings(QStringLiteral("."), source, 3).toUtf8();
    QTest::newRow("slash") << "slash.xml" << folderSettings(QStringLiteral("a/b"), source, 3).toUtf8();
    // The content is well formed and has a usable name; only its place below the settings folder
    // makes it be passed over. The next row does the same with the file extension.
    QTest::newRow("in a subfolder") << "dbs/sub.xml" << folderSettings(QStringLiteral("sub"), source, 3).toUtf8();
    QTest::newRow("not a settings file") << "notes.txt" << folderSettings(QStringLiteral("notes"), source, 3).toUtf8();
    // Parsing such a file into a document would take time growing with the square of its nesting.
    const QString deep = QStringLiteral("<a>").repeated(2000) + QStringLiteral("</a>").repeated(2000);
    QTest::newRow("nested too deep") << "deep.xml" << folderSettings(QStringLiteral("deep"), source, 3, deep).toUtf8();
    // A single element with 1 << 20 = 1048576 characters of text: flat and well formed, so size is
    // the only thing that can rule it out.
    const QString large = QStringLiteral("<excludedfolder>%1</excludedfolder>").arg(QString(1 << 20, u'x'));
    QTest::newRow("too large") << "large.xml" << folderSettings(QStringLiteral("large"), source, 3, large).toUtf8();
}

// A file that is no settings file, or whose folder name could name another place, is skipped and
// the next one is read; a folder whose source is missing is still shared, but cannot be opened.
void tst_KUserShare::filesThatAreSkipped()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    writeFile(KUserShare::settingsPath() + u'/' + file, content);
    // The valid neighbour shows that a skipped file does not end the reading. Its source does not
    // exist, so it is attached but cannot be browsed, and it must be the one folder left in every
    // row.
    writeFile(settings(QStringLiteral("gone")), folderSettings(QStringLiteral("gone"), _disk->filePath("missing"), 3).toUtf8());
    readAll();
    QCOMPARE(folderNames(), QStringList{"gone"});
    QVERIFY(!_session->me->connectionShareMe()->children().first()->canBrowse());
    // Reading touched none of the files.
    QCOMPARE(QFileInfo(KUserShare::settingsPath() + u'/' + file).size(), content.size());
}

// The session ends while a folder waits for its password: nothing is attached and nothing
// announced, and nothing is left behind.
void tst_KUserShare::sessionEndsWhileReading()
{
    writeFile(settings(QStringLiteral("locked")),
              folderSettings(QStringLiteral("locked"), _disk->path(), 3, QStringLiteral("<haspassword>1</haspassword>"))
                  .toUtf8());
    KUserShare* root = _session->me->userShare();
    QSignalSpy read(root, &KUserShare::sharedFoldersRead);
    root->readSharedFolders();
    // Still reading right after the call shows that the folder is waiting and was not refused at
    // once; without this check the test could pass with nothing in progress.
    QVERIFY(root->isReadingSharedFolders());
    // Destroys the session with the reading under way, so root must not be used below this line.
    // The spy may still be read, and the reset in cleanup() then finds an empty pointer and does
    // nothing.
    _session.reset();
    QCOMPARE(read.size(), 0);
    QVERIFY(QFile::exists(settings(QStringLiteral("locked"))));
}

// A disk path is found in the folder that shares it, whatever the order of folders whose sources
// begin alike.
void tst_KUserShare::nodesFromDiskPaths()
{
    // One source path begins with the whole of the other: ".../musicals" starts with ".../music".
    // A plain prefix comparison would also match the song in musicals to the music folder. The
    // longer one is shared first and the shorter one second, and each path must still lead to its
    // own folder.
    const QString musicals = _disk->filePath(QStringLiteral("musicals"));
    const QString music = _disk->filePath(QStringLiteral("music"));
    KSharedFolderMe* second = testsupport::shareFolder(folderSettings(QStringLiteral("musicals"), musicals, 3));
    KSharedFolderMe* first = testsupport::shareFolder(folderSettings(QStringLiteral("music"), music, 3));
    QVERIFY(first && second);
    KSharedFile* song = testsupport::addFile(testsupport::addDirectory(second, QStringLiteral("act 1")),
                                             QStringLiteral("song.ogg"), 3);
    KSharedFile* tune = testsupport::addFile(first, QStringLiteral("tune.ogg"), 3);
    QCOMPARE(KUserShare::sharedItemFromLocalPath(musicals + QStringLiteral("/act 1/song.ogg")), song);
    QCOMPARE(KUserShare::sharedItemFromLocalPath(music + QStringLiteral("/tune.ogg")), tune);
    QCOMPARE(KUserShare::sharedItemFromLocalPath(music), first);
    // Three ways to find no node: a file inside a shared source that has no node, a path that is
    // only the beginning of a source's name, and the directory above both sources.
    QCOMPARE(KUserShare::sharedItemFromLocalPath(music + QStringLiteral("/other.ogg")), nullptr);
    QCOMPARE(KUserShare::sharedItemFromLocalPath(_disk->filePath(QStringLiteral("mus"))), nullptr);
    QCOMPARE(KUserShare::sharedItemFromLocalPath(_disk->path()), nullptr);
}

void tst_KUserShare::links()
{
    KSharedFolderMe* folder = testsupport::shareFolder(folderSettings(QStringLiteral("F"), _disk->path(), 3));
    KSharedDirectory* directory = testsupport::addDirectory(folder, QStringLiteral("d"));
    testsupport::addFile(directory, QStringLiteral("b c.txt"), 1);
    const QString computer = _session->me->connectionShareMe()->name();
    // A directory's link ends in a slash and a file's does not. The blank in "b c.txt" appears as
    // such because QUrl::toString() decodes it for display.
    QCOMPARE(KUserShare::urlFromLocalPath(_disk->filePath(QStringLiteral("d"))).toString(),
             QStringLiteral("quillmesh://alice/") + computer + QStringLiteral("/F/d/"));
    QCOMPARE(KUserShare::urlFromLocalPath(_disk->filePath(QStringLiteral("d/b c.txt"))).toString(),
             QStringLiteral("quillmesh://alice/") + computer + QStringLiteral("/F/d/b c.txt"));
    QVERIFY(KUserShare::urlFromLocalPath(QStringLiteral("/elsewhere")).isEmpty());
}

void tst_KUserShare::simplifiedList()
{
    KSharedFolderMe* folder = testsupport::shareFolder(folderSettings(QStringLiteral("F"), _disk->path(), 3));
    KSharedDirectory* directory = testsupport::addDirectory(folder, QStringLiteral("d"));
    KSharedFile* inside = testsupport::addFile(directory, QStringLiteral("a"), 1);
    KSharedFile* other = testsupport::addFile(folder, QStringLiteral("b"), 1);
    // An item is dropped when a node above it is also in the list, at whatever distance: inside
    // lies in d, which lies in folder. The remaining items keep their order, as the next two
    // comparisons show.
    QCOMPARE(KUserShare::simplifiedList({inside, folder}), QList<KSharedItem*>{folder});
    QCOMPARE(KUserShare::simplifiedList({other, inside}), (QList<KSharedItem*>{other, inside}));
    QCOMPARE(KUserShare::simplifiedList({inside, directory, other}), (QList<KSharedItem*>{directory, other}));
}

void tst_KUserShare::scanDataRemovalStaysInside_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("removed");
    QTest::newRow("a folder's scan data") << "dbs/films" << true;
    QTest::newRow("the scan data folder itself") << "dbs" << false;
    QTest::newRow("named dot dot") << "dbs/.." << false;
    QTest::newRow("named dot") << "dbs/." << false;
    QTest::newRow("empty name") << "dbs/" << false;
    QTest::newRow("the settings folder") << "" << false;
    QTest::newRow("beside it") << "../elsewhere" << false;
    // The link leads to the temporary directory, so this path begins inside the scan data folder
    // but ends at a real directory outside it. The next row names the link itself, which may go.
    QTest::newRow("through a link inside") << "dbs/link/victim" << false;
    QTest::newRow("a link inside") << "dbs/link" << true;
}

// Removing scan data never reaches above or beside the scan data folder, and a link inside it is
// removed as a link, not followed.
void tst_KUserShare::scanDataRemovalStaysInside()
{
    QFETCH(QString, target);
    QFETCH(bool, removed);
    const QString settingsFolder = KUserShare::settingsPath();
    QVERIFY(QDir().mkpath(KUserShare::scanDataPath() + QStringLiteral("/films/deep")));
    writeFile(settingsFolder + QStringLiteral("/films.xml"), "<sharedfolder/>");
    QVERIFY(QDir().mkpath(settingsFolder + QStringLiteral("/../elsewhere")));
    QVERIFY(QDir().mkpath(_disk->filePath(QStringLiteral("victim"))));
    writeFile(_disk->filePath(QStringLiteral("victim/keep.txt")), "keep");
    QVERIFY(QFile::link(_disk->path(), KUserShare::scanDataPath() + QStringLiteral("/link")));

    // An empty target means the settings folder without a trailing slash, while "dbs/" keeps its
    // slash and so tests an empty last name.
    const QString path = target.isEmpty() ? settingsFolder : settingsFolder + u'/' + target;
    QCOMPARE(KUserShare::removeScanData(path), removed);
    // Checked in each row, also where removal succeeds: for "dbs/link" the surviving keep.txt
    // proves that the link was not followed.
    QVERIFY(QFile::exists(settingsFolder + QStringLiteral("/films.xml")));
    QVERIFY(QDir(KUserShare::scanDataPath()).exists());
    QVERIFY(QDir(settingsFolder + QStringLiteral("/../elsewhere")).exists());
    QVERIFY(QFile::exists(_disk->filePath(QStringLiteral("victim/keep.txt"))));
    // exists() follows links and is false for a link whose target is missing, so isSymLink() is
    // asked as well to notice a link left behind.
    if (removed)
        QVERIFY(!QFileInfo(path).exists() && !QFileInfo(path).isSymLink());
}

QUILLMESH_TEST_MAIN(tst_KUserShare)
#include "tst_KUserShare.moc"
