#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "ChatSession.h"
#include "KConnectionShare.h"
#include "KConnectionShareMe.h"
#include "KMain.h"
#include "KSharePath.h"
#include "KSharedDirectory.h"
#include "KSharedFile.h"
#include "KSharedFolderMe.h"
#include "KUserMe.h"
#include "KUserShare.h"
#include "ShareSupport.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"
#include "utils/safeName.h"

namespace {
// Pieces that paths from peers are made of, hostile ones among them.
QString randomPath(QRandomGenerator& random)
{
    static const QStringList pieces{
        QStringLiteral("\\"), QStringLiteral("\\\\"), QStringLiteral("alice"), QStringLiteral("BOB"),
        QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5M1"), QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5B1"),
        QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5B2"), QStringLiteral("films"), QStringLiteral("music"),
        QStringLiteral("d"), QStringLiteral("clip.avi"), QStringLiteral(".."), QStringLiteral("."), QStringLiteral("/"),
        QStringLiteral("/etc/passwd"), QString(QChar(0)), QStringLiteral("\n"), QStringLiteral("\x7f"),
        QStringLiteral("é"), QStringLiteral("%2e%2e"), QStringLiteral("~"), QStringLiteral(" ")};
    QString text = random.bounded(4) != 0 ? QStringLiteral("\\\\") : QString();
    for (int n = int(random.bounded(12)); n > 0; --n) {
        if (random.bounded(8) == 0)
            text += QString::fromUtf8(testsupport::randomBytes(random, int(random.bounded(6))));
        else
            text += pieces.at(int(random.bounded(pieces.size())));
    }
    return text;
}

void checkNamesBelow(const KSharedItem* node)
{
    for (const KSharedItem* child : node->children()) {
        QVERIFY2(utils::isSafeName(child->name()), qPrintable(child->name()));
        checkNamesBelow(child);
    }
}
} // namespace

// Share paths, item records and settings files as peers and disks may give them: random, cut short
// or hostile, read without crashing, without leaving the shared folders and without making nodes
// or settings out of names that could name another place.
class tst_fuzz_KSharePath : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void randomPaths();
    void randomRecordParts();
    void randomSettingsFiles();

private:
    std::unique_ptr<testsupport::ChatSession> _session;
    std::unique_ptr<QTemporaryDir> _disk;
    KSharedFolderMe* _films = nullptr;
};

void tst_fuzz_KSharePath::init()
{
    _session = std::make_unique<testsupport::ChatSession>();
    _disk = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir(_disk->path()).mkpath(QStringLiteral("films/d")));
    QFile clip(_disk->filePath(QStringLiteral("films/d/clip.avi")));
    QVERIFY(clip.open(QIODevice::WriteOnly));
    clip.close();
    _films = testsupport::shareFolder(
        testsupport::folderSettings(QStringLiteral("films"), _disk->filePath(QStringLiteral("films")), 7,
                                    QStringLiteral("<forallgroups>1</forallgroups>")));
    QVERIFY(_films);
    QVERIFY(_films->searchChild(QStringLiteral("d")));
    _session->connect(_session->bob, 0);
}

void tst_fuzz_KSharePath::cleanup()
{
    _session.reset();
    QDir(App->dataPath).removeRecursively();
    QDir().mkpath(App->dataPath);
}

void tst_fuzz_KSharePath::randomPaths()
{
    QRandomGenerator random = testsupport::fuzzRandom(13);
    const QString source = QDir(_films->source()).canonicalPath();
    KUserConnection* bob = _session->computer(_session->bob, 0);
    for (int round = 0, rounds = testsupport::fuzzRounds(20000); round < rounds; ++round) {
        const QString text = randomPath(random);
        KUserConnection* via = random.bounded(2) ? bob : nullptr;
        KSharePath path(text, via);
        const KSharedItem* target = path.target();
        const QString disk = path.localPathFromPath();
        QVERIFY2(disk.isEmpty() || QFileInfo(disk).canonicalFilePath().startsWith(source), qPrintable(text));
        QVERIFY(!path.filename().contains(u'/'));
        path.userIsAllowed(_session->bob, int(random.bounded(8)), path.toLocalPath());
        KSharePath again(path.toLocalPath(), via);
        if (path.isOk() && target)
            QCOMPARE(again.target(), target);
        path.create();
    }
    for (KUserConnection* computer : _session->bob->connections()->connections())
        checkNamesBelow(computer->connectionShare());
    QCOMPARE(_films->childCount(), 1);
}

void tst_fuzz_KSharePath::randomRecordParts()
{
    QRandomGenerator random = testsupport::fuzzRandom(17);
    KSharedFile file(QStringLiteral("f"), false, 1);
    KSharedDirectory directory(QStringLiteral("d"), false, 2);
    KSharedFolder folder(QStringLiteral("F"), false, 3);
    KCnxMsgOut valid;
    _films->addSpecificsToMsg(valid);
    for (int round = 0, rounds = testsupport::fuzzRounds(5000); round < rounds; ++round) {
        QByteArray bytes = random.bounded(2) ? testsupport::randomBytes(random, int(random.bounded(64)))
                                             : valid.toByteArray().left(int(random.bounded(valid.length() + 1)));
        for (KSharedItem* node : std::initializer_list<KSharedItem*>{&file, &directory, &folder}) {
            KCnxMsgIn in(bytes);
            node->updateSpecificsFromMsg(&in);
        }
        QCOMPARE(folder.access() & KSharedFolder::ACCESS_QUOTA_BIT, 0);
    }
}

// Settings files of any content are read, one after another, to the end: a name that is not a
// folder name makes no folder, and nothing outside the settings folder changes.
void tst_fuzz_KSharePath::randomSettingsFiles()
{
    QRandomGenerator random = testsupport::fuzzRandom(19);
    const QString folder = KUserShare::settingsPath();
    const QString outside = QFileInfo(folder).path() + QStringLiteral("/keep.txt");
    QFile keep(outside);
    QVERIFY(keep.open(QIODevice::WriteOnly));
    keep.write("keep");
    keep.close();
    static const QStringList names{QString(), QStringLiteral(".."), QStringLiteral("."), QStringLiteral("a/b"),
                                   QStringLiteral("ok"), QStringLiteral("dbs"), QStringLiteral("\\x"),
                                   QString(250, u'n'), QStringLiteral("x\ty")};
    for (int round = 0, rounds = testsupport::fuzzRounds(20); round < rounds; ++round) {
        _session.reset();
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(KUserShare::scanDataPath() + QStringLiteral("/ok")));
        for (int n = 0; n < 8; ++n) {
            QByteArray content;
            if (random.bounded(3) == 0) {
                content = testsupport::randomBytes(random, int(random.bounded(200)));
            } else {
                content = testsupport::folderSettings(names.at(int(random.bounded(names.size()))), _disk->path(),
                                                      int(random.bounded(9)),
                                                      QStringLiteral("<recursive>%1</recursive><group>%2</group>")
                                                          .arg(random.bounded(3))
                                                          .arg(random.bounded(9)))
                              .toUtf8();
                content = content.left(int(random.bounded(content.size() + 1)));
            }
            QFile file(folder + QStringLiteral("/%1.xml").arg(n));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        _session = std::make_unique<testsupport::ChatSession>();
        KUserShare* root = _session->me->userShare();
        QSignalSpy read(root, &KUserShare::sharedFoldersRead);
        root->readSharedFolders();
        QVERIFY(read.size() == 1 || read.wait(30000));
        for (const KSharedItem* shared : _session->me->connectionShareMe()->children())
            QVERIFY2(KSharedFolderMe::isValidName(shared->name()), qPrintable(shared->name()));
        QVERIFY(QFile::exists(outside));
        QVERIFY(QDir(KUserShare::scanDataPath() + QStringLiteral("/ok")).exists());
    }
}

QUILLMESH_TEST_MAIN(tst_fuzz_KSharePath)
#include "tst_fuzz_KSharePath.moc"
