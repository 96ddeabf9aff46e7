#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "KConnectionShare.h"
#include "KConnectionShareMe.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KSharePath.h"
#include "KSharedFolderMe.h"
#include "KUserAccepted.h"
#include "KUserMe.h"
#include "KUserShare.h"
#include "PeerSession.h"
#include "SessionSupport.h"
#include "ShareSupport.h"
#include "StandInService.h"
#include "TestMain.h"
#include "net/KUserConnection.h"

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
constexpr int LINK_MS = 90000;

// My shared folders as settings files in an account's data folder, before its sign-in.
void writeSettings(const QString& accountFolder, const QString& name, const QString& settings)
{
    const QString folder = accountFolder + QStringLiteral("/sharedfolders");
    QVERIFY(QDir().mkpath(folder));
    QFile file(folder + u'/' + name + QStringLiteral(".xml"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(settings.toUtf8());
}
} // namespace

// Real sessions against the stand-in service: my folders are read from their settings files before
// the session opens, and a contact's computer shows up in my mirror of the contact's tree while
// the two are linked, and empties when they part.
class tst_SignInShares : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void myFoldersBeforeTheSessionOpens();
    void contactsComputerWhileLinked();
    void signOutWhileRescanning();

private:
    // Settings of two folders, one of them protected by a password that no store gives back here.
    void prepareFolders(const QString& accountFolder);

    testsupport::StandInService _service;
    QTemporaryDir _disk;
};

void tst_SignInShares::initTestCase()
{
    // The folder lists of computers that connect are not asked for: placeholders stay as made.
    KConnectionShare::requestDelayMs = KConnectionShare::retryDelayMs = 3600000;
    QVERIFY(_service.addUser(QStringLiteral("alice"), PASSWORD));
    QVERIFY(_service.addUser(QStringLiteral("bob"), PASSWORD));
    QVERIFY(_service.addContact(QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("accepted")));
    QVERIFY(_service.start());
    _service.useForClient();
    QVERIFY(QDir(_disk.path()).mkpath(QStringLiteral("films")) && QDir(_disk.path()).mkpath(QStringLiteral("music")));
}

void tst_SignInShares::cleanup()
{
    testsupport::signOut();
}


void tst_SignInShares::prepareFolders(const QString& accountFolder)
{
    const QString all = QStringLiteral("<forallgroups>1</forallgroups>");
    writeSettings(accountFolder, QStringLiteral("films"),
                  testsupport::folderSettings(QStringLiteral("films"), _disk.filePath(QStringLiteral("films")), 3, all));
    writeSettings(accountFolder, QStringLiteral("music"),
                  testsupport::folderSettings(QStringLiteral("music"), _disk.filePath(QStringLiteral("music")), 5,
                                              all + QStringLiteral("<haspassword>1</haspassword>")));
}

void tst_SignInShares::myFoldersBeforeTheSessionOpens()
{
    const qint64 alice = _service.accountId(QStringLiteral("alice"));
    QVERIFY(alice > 0);
    prepareFolders(App->dataPath + u'/' + QString::number(alice));
    QStringList atOpening;
    // Bound to this test only: the session opens again in later tests.
    QObject thisTest;
    connect(App->network, &KNetwork::opened, &thisTest, [&] {
        atOpening = testsupport::childNames(KUserMe::me()->connectionShareMe(), true);
    });
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    QCOMPARE(atOpening, (QStringList{"films", "music"}));
    KConnectionShareMe* computer = KUserMe::me()->connectionShareMe();
    QCOMPARE(computer->father(), KUserMe::me()->userShare());
    for (KSharedItem* child : computer->children()) {
        auto* folder = qobject_cast<KSharedFolderMe*>(child);
        QVERIFY(folder && folder->isLocal() && folder->canBrowse());
        QCOMPARE(KSharePath(folder->path(), nullptr).target(), folder);
    }
    // The folder whose password the store could not give stays closed to every password.
    auto* music = qobject_cast<KSharedFolderMe*>(computer->searchChild(QStringLiteral("music")));
    QVERIFY(music->isProtected());
    QVERIFY(!music->passwordMatches(QString()));
}

void tst_SignInShares::contactsComputerWhileLinked()
{
    const qint64 alice = _service.accountId(QStringLiteral("alice"));
    testsupport::PeerSession peer;
    prepareFolders(peer.dataFolder() + u'/' + QString::number(alice));
    QVERIFY(peer.start());
    QVERIFY(peer.open(QStringLiteral("alice"), PASSWORD));
    QStringList folders = peer.folders();
    folders.sort();
    QCOMPARE(folders, (QStringList{"films", "music"}));

    QVERIFY(testsupport::signIn(QStringLiteral("bob"), PASSWORD));
    KUserAccepted* contact = App->network->userAcceptedById(quint32(alice));
    QVERIFY(contact);
    QTRY_VERIFY_WITH_TIMEOUT(contact->connections()->isConnected(), LINK_MS);
    QVERIFY(peer.waitFor(QStringLiteral("connected bob")));

    // Alice's computer, as bob's mirror of her tree holds it.
    KUserConnection* computer = nullptr;
    for (KUserConnection* candidate : contact->connections()->connections()) {
        if (candidate->isConnected())
            computer = candidate;
    }
    QVERIFY(computer);
    KConnectionShare* node = computer->connectionShare();
    QVERIFY(node);
    QCOMPARE(node->father(), contact->userShare());
    QCOMPARE(node->name(), proto::marshallULID(computer->connectionId()));
    QCOMPARE(node->user(), contact);
    QCOMPARE(node->connection(), computer);
    QCOMPARE(KSharePath(node->path(), nullptr).target(), node);
    // A folder of hers that bob is about to open.
    KSharePath films(node->path() + QStringLiteral("\\films"), nullptr);
    KSharedItem* placeholder = films.create();
    QVERIFY(placeholder && placeholder->isSharedFolder());
    QCOMPARE(testsupport::childNames(node, true), QStringList{"films"});

    QVERIFY(peer.quit());
    QTRY_VERIFY_WITH_TIMEOUT(!computer->isConnected(), LINK_MS);
    QVERIFY(node->children().isEmpty());
    QCOMPARE(node->childrenVersion(), 0u);
    QCOMPARE(node->state(), 0u);
    QVERIFY(contact->userShare()->children().contains(node));
}

// Signing out while a rescan walks a large folder (as when a download writes into it at that
// moment): the walk is stopped and waited for before the folder's nodes go, so it never reads a
// node that is gone (AddressSanitizer watches).
void tst_SignInShares::signOutWhileRescanning()
{
    const qint64 alice = _service.accountId(QStringLiteral("alice"));
    const QString source = _disk.filePath(QStringLiteral("large"));
    constexpr int DIRECTORIES = 1500;
    for (int i = 0; i < DIRECTORIES; ++i) {
        const QString directory = source + QStringLiteral("/d%1").arg(i);
        QVERIFY(QDir().mkpath(directory));
        QFile file(directory + QStringLiteral("/a.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    writeSettings(App->dataPath + u'/' + QString::number(alice), QStringLiteral("large"),
                  testsupport::folderSettings(QStringLiteral("large"), source, 3,
                                              QStringLiteral("<forallgroups>1</forallgroups>")));
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    QPointer<KSharedFolderMe> folder =
        qobject_cast<KSharedFolderMe*>(KUserMe::me()->connectionShareMe()->searchChild(QStringLiteral("large")));
    QVERIFY(folder);
    QCOMPARE(folder->childCount(), DIRECTORIES);

    // A new name in every directory: each one's scan data is written anew as the walk passes it.
    const auto scanData = [&](int i) {
        return folder->cacheFolder() + QStringLiteral("/d%1/d%1.dat").arg(i);
    };
    QList<QDateTime> before;
    for (int i = 0; i < DIRECTORIES; ++i) {
        QFile file(source + QStringLiteral("/d%1/b.txt").arg(i));
        QVERIFY(file.open(QIODevice::WriteOnly));
        before << QFileInfo(scanData(i)).lastModified();
    }
    folder->updateSource();
    QVERIFY(folder->isUpdateRunning());
    QTRY_VERIFY([&] {
        for (int i = 0; i < DIRECTORIES; ++i) {
            if (QFileInfo(scanData(i)).lastModified() != before.at(i))
                return true;
        }
        return false;
    }());
    App->network->close();
    QTRY_COMPARE_WITH_TIMEOUT(KNetwork::state(), int(NETWORK_CLOSED), LINK_MS);
    QVERIFY(!folder);
}

QUILLMESH_PEER_TEST_MAIN(tst_SignInShares)
#include "tst_SignInShares.moc"
