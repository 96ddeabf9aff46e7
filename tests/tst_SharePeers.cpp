#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "KActionList.h"
#include "KConnectionShare.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KSharePath.h"
#include "KSharedCustom.h"
#include "KSharedFolder.h"
#include "KThumbnail.h"
#include "KUserAccepted.h"
#include "KUserMe.h"
#include "KUserShare.h"
#include "PeerSession.h"
#include "SessionSupport.h"
#include "ShareSupport.h"
#include "StandInService.h"
#include "Store.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "net/KUserConnection.h"
#include "net/KUserConnectionList.h"

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
const QString FOLDER_PASSWORD = QStringLiteral("secret12");
constexpr int LINK_MS = 90000;

void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}
} // namespace

// Two clients on loopback through the stand-in service: alice (a second process) shares folders
// at each access level, bob (this process) browses them, opens a protected one with its password,
// creates, renames and deletes where his level allows, sees her ratings and tags, also after she
// signs in again, and receives the thumbnail of her picture.
class tst_SharePeers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void browsingAliceShares();

private:
    // Alice's shares: settings files in her account folder and the files they share.
    void prepareAlice(const QString& accountFolder);
    // Bob signed in and linked to alice's running computer; its node in bob's mirror.
    KConnectionShare* linkBob(quint32 aliceId);
    // Asks alice for a node's children and waits until the listing has ended.
    bool list(KSharedItem* node, const QString& password = QString(), int tries = 0);

    testsupport::StandInService _service;
    QTemporaryDir _disk;
    KUserAccepted* _alice = nullptr;
};

void tst_SharePeers::initTestCase()
{
    QVERIFY(_service.addUser(QStringLiteral("alice"), PASSWORD));
    QVERIFY(_service.addUser(QStringLiteral("bob"), PASSWORD));
    QVERIFY(_service.addContact(QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("accepted")));
    QVERIFY(_service.start());
    _service.useForClient();
    // Short waits keep the test quick; the owner is asked as a client asks.
    KConnectionShare::requestDelayMs = 100;
}

void tst_SharePeers::cleanupTestCase()
{
    testsupport::signOut();
}

void tst_SharePeers::prepareAlice(const QString& accountFolder)
{
    const struct {
        const char* name;
        int level;
    } folders[] = {{"big", 3}, {"locked", 3}, {"upload", 5}, {"full", 7}, {"pics", 1}};
    const QString folder = accountFolder + QStringLiteral("/sharedfolders");
    QVERIFY(QDir().mkpath(folder));
    for (const auto& shared : folders) {
        const QString name = QLatin1String(shared.name);
        QVERIFY(QDir(_disk.path()).mkpath(name));
        QFile file(folder + u'/' + name + QStringLiteral(".xml"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(testsupport::folderSettings(name, _disk.filePath(name), shared.level,
                                               QStringLiteral("<forallgroups>1</forallgroups>"))
                       .toUtf8());
    }
    for (int i = 0; i < 35; ++i)
        touch(_disk.filePath(QStringLiteral("big/f%1.avi").arg(i, 2, 10, QLatin1Char('0'))));
    touch(_disk.filePath(QStringLiteral("locked/inside.txt")));
    touch(_disk.filePath(QStringLiteral("full/a.txt")));
    touch(_disk.filePath(QStringLiteral("full/b.txt")));
    QImage picture(300, 150, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QVERIFY(picture.save(_disk.filePath(QStringLiteral("pics/cat.png"))));
}

KConnectionShare* tst_SharePeers::linkBob(quint32 aliceId)
{
    if (!KUserMe::me() && !testsupport::signIn(QStringLiteral("bob"), PASSWORD))
        return nullptr;
    _alice = App->network->userAcceptedById(aliceId);
    if (!_alice || !QTest::qWaitFor([this] { return _alice->connections()->isConnected(); }, LINK_MS))
        return nullptr;
    for (KUserConnection* computer : _alice->connections()->connections()) {
        if (computer->isConnected())
            return computer->connectionShare();
    }
    return nullptr;
}

bool tst_SharePeers::list(KSharedItem* node, const QString& password, int tries)
{
    QSignalSpy ended(node, &KSharedItem::childrenUpdated);
    KUserShare::requestChildren(KSharePath(node), password, tries);
    return ended.wait(LINK_MS);
}

void tst_SharePeers::browsingAliceShares()
{
    standin::Store store;
    QVERIFY(store.open(_service.storeFile()));
    const auto account = store.accountByName(QStringLiteral("alice"));
    QVERIFY(account);
    auto peer = std::make_unique<testsupport::PeerSession>();
    prepareAlice(peer->dataFolder() + u'/' + QString::number(account->id));
    QVERIFY(peer->start());
    QVERIFY(peer->open(QStringLiteral("alice"), PASSWORD));
    peer->send(QStringLiteral("password locked ") + FOLDER_PASSWORD);
    QVERIFY(peer->waitFor(QStringLiteral("password set")));

    // Her folder list comes by itself once the computers are linked.
    KConnectionShare* computer = linkBob(quint32(account->id));
    QVERIFY(computer);
    const QStringList folders{"big", "full", "locked", "pics", "upload"};
    QTRY_COMPARE_WITH_TIMEOUT(testsupport::childNames(computer, true), folders, LINK_MS);
    const auto folder = [&computer](const char* name) { return computer->searchChild(QLatin1String(name)); };

    // 35 files, every one of them, in one listing.
    QVERIFY(list(folder("big")));
    QCOMPARE(folder("big")->childCount(), 35);
    KSharedItem* film = folder("big")->searchChild(QStringLiteral("f00.avi"));
    QCOMPARE(film->actions(), QList<int>{SHAREDITEMACTION_STARTDOWNLOAD});

    // The protected folder asks for its password, and opens with it.
    KSharedItem* locked = folder("locked");
    QSignalSpy asked(locked, &KSharedItem::childrenProtected);
    KUserShare::requestChildren(KSharePath(locked), QString(), 0);
    QVERIFY(asked.wait(LINK_MS));
    QVERIFY(list(locked, FOLDER_PASSWORD, 1));
    QCOMPARE(testsupport::childNames(locked, true), QStringList{"inside.txt"});

    // Read/write: new directories, named by alice's side; each comes back with the next listing.
    KSharedItem* upload = folder("upload");
    for (const QString& expected : {QStringLiteral("New folder"), QStringLiteral("New folder (2)")}) {
        upload->requestCreateDirectory();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(_disk.filePath(QStringLiteral("upload/") + expected)).isDir(), LINK_MS);
        QTRY_VERIFY_WITH_TIMEOUT(list(upload) && upload->searchChild(expected), LINK_MS);
    }

    // Full access: rename and delete.
    KSharedItem* full = folder("full");
    QVERIFY(list(full));
    full->searchChild(QStringLiteral("a.txt"))->requestRename(QStringLiteral("c.txt"));
    full->requestDeleteChildren({full->searchChild(QStringLiteral("b.txt"))});
    QTRY_COMPARE_WITH_TIMEOUT(QDir(_disk.filePath(QStringLiteral("full"))).entryList(QDir::Files), QStringList{"c.txt"},
                              LINK_MS);
    QTRY_VERIFY_WITH_TIMEOUT(list(full) && testsupport::childNames(full, true) == QStringList{"c.txt"}, LINK_MS);

    // Her picture's thumbnail.
    QVERIFY(list(folder("pics")));
    KThumbnail* thumbnail = folder("pics")->searchChild(QStringLiteral("cat.png"))->thumbnail();
    QVERIFY(thumbnail);
    QTRY_COMPARE_WITH_TIMEOUT(thumbnail->state(), int(KThumbnail::STATE_READY), LINK_MS);
    QCOMPARE(thumbnail->size(), QSize(300, 150));
    QCOMPARE(thumbnail->image().size(), QSize(81, 40));

    // Her rating and tags reach bob, and are still there after she signs in again.
    peer->send(QStringLiteral("custom big/f00.avi 4 cats"));
    QVERIFY(peer->waitFor(QStringLiteral("custom set")));
    QTRY_VERIFY_WITH_TIMEOUT(list(folder("big")) && film->custom() && film->custom()->rating() == 4, LINK_MS);
    QCOMPARE(film->custom()->tags(), QStringLiteral("cats"));
    QCOMPARE(film->custom()->comments(), QStringLiteral("about cats"));

    QVERIFY(peer->quit());
    QTRY_VERIFY_WITH_TIMEOUT(computer->children().isEmpty(), LINK_MS);
    QVERIFY(peer->start());
    QVERIFY(peer->open(QStringLiteral("alice"), PASSWORD));
    computer = linkBob(quint32(account->id));
    QVERIFY(computer);
    QTRY_COMPARE_WITH_TIMEOUT(testsupport::childNames(computer, true), folders, LINK_MS);
    QVERIFY(list(folder("big")));
    film = folder("big")->searchChild(QStringLiteral("f00.avi"));
    QVERIFY(film && film->custom());
    QCOMPARE(film->custom()->rating(), 4);
    QCOMPARE(film->custom()->tags(), QStringLiteral("cats"));
    QVERIFY(peer->quit());
}

QUILLMESH_PEER_TEST_MAIN(tst_SharePeers)
#include "tst_SharePeers.moc"
