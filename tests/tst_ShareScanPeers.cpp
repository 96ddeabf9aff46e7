#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "KConnectionShare.h"
#include "KMain.h"
#include "KTrafficItem.h"
#include "KTrafficDownloadDirectory.h"
#include "KTrafficDownloadFile.h"
#include "KNetworkTraffic.h"
#include "KNetwork.h"
#include "KNetworkSearch.h"
#include "KSearch.h"
#include "KSharePath.h"
#include "KSharedFolder.h"
#include "KUserAccepted.h"
#include "KUserShare.h"
#include "MessageRecorder.h"
#include "PeerSession.h"
#include "SessionSupport.h"
#include "ShareSupport.h"
#include "StandInService.h"
#include "TestMain.h"
#include "net/KUserConnection.h"

#include <filesystem>

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
constexpr int LINK_MS = 90000;

bool writeFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("content") == 7;
}

bool copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + file.mid(from.size());
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(file, target))
            return false;
    }
    return true;
}

// The link points at the target from now on, as `ln -sfn` does it: a new link renamed over it.
bool pointLink(const QString& link, const QString& target)
{
    const QString made = link + QStringLiteral(".new");
    std::error_code failed;
    return QFile::link(target, made) && (std::filesystem::rename(made.toStdString(), link.toStdString(), failed), !failed);
}

qsizetype receivedCount(const MessageRecorder& recorder, const char* name)
{
    qsizetype count = 0;
    for (const MessageRecorder::Message& message : recorder.messages())
        count += message.category == "recv" && message.text.startsWith(QLatin1String(name));
    return count;
}

} // namespace

// Two clients on loopback: alice's shared folder follows her disk in bob's view of it, also once
// its directory was removed and made again, her restart keeps the dates her files were added, and
// bob's search of all his contacts finds her files.
class tst_ShareScanPeers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void folderFollowsTheDisk();
    void folderMadeAgainFollowsTheDisk_data();
    void folderMadeAgainFollowsTheDisk();
    void folderThroughALinkFollowsItsTarget();
    void busyFolderIsToldOnceASecond();
    void folderWithoutItsDirectoryIsNotServed();

private:
    // An account folder of alice's, as it stays on her disk between two sign-ins, that shares the
    // source as "films".
    QString accountSharingFilms(const QString& account, const QString& source);
    // Alice signs in as a peer with the account folder given; bob waits for her computer.
    KUserConnection* startAlice(testsupport::PeerSession& peer, const QString& accountFolder);
    // Bob's mirror of alice's folder "films", listed afresh.
    KSharedItem* browseFilms(KUserConnection* alice);

    testsupport::StandInService _service;
    QTemporaryDir _disk;
};

void tst_ShareScanPeers::initTestCase()
{
    QVERIFY(_service.addUser(QStringLiteral("alice"), PASSWORD));
    QVERIFY(_service.addUser(QStringLiteral("bob"), PASSWORD));
    QVERIFY(_service.addContact(QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("accepted")));
    QVERIFY(_service.start());
    _service.useForClient();
}

void tst_ShareScanPeers::cleanup()
{
    testsupport::signOut();
}


KUserConnection* tst_ShareScanPeers::startAlice(testsupport::PeerSession& peer, const QString& accountFolder)
{
    if (!copyTree(accountFolder, peer.dataFolder() + u'/' + QString::number(_service.accountId(QStringLiteral("alice"))))
        || !peer.start() || !peer.open(QStringLiteral("alice"), PASSWORD))
        return nullptr;
    KUserAccepted* alice = App->network->userAcceptedById(quint32(_service.accountId(QStringLiteral("alice"))));
    if (!alice || !QTest::qWaitFor([alice] { return alice->connections()->isConnected(); }, LINK_MS))
        return nullptr;
    for (KUserConnection* computer : alice->connections()->connections()) {
        if (computer->isConnected())
            return computer;
    }
    return nullptr;
}

// Bob keeps alice's folder open as a view does: when she says it changed, he lists it again.
KSharedItem* tst_ShareScanPeers::browseFilms(KUserConnection* alice)
{
    KConnectionShare* computer = alice->connectionShare();
    connect(computer, &KConnectionShare::rootChildNeedRequest, computer,
            [](KSharedItem* folder) { KUserShare::requestChildren(KSharePath(folder), QString(), 0); });
    // The folder list that bob asks for once her computer is linked.
    if (!QTest::qWaitFor([computer] { return computer->searchChild(QStringLiteral("films")); }, LINK_MS))
        return nullptr;
    KSharedItem* films = computer->searchChild(QStringLiteral("films"));
    KUserShare::requestChildren(KSharePath(films), QString(), 0);
    return QTest::qWaitFor([films] { return films->childCount() > 0; }, LINK_MS) ? films : nullptr;
}

QString tst_ShareScanPeers::accountSharingFilms(const QString& account, const QString& source)
{
    QFile settings(account + QStringLiteral("/sharedfolders/films.xml"));
    const QByteArray text =
        testsupport::folderSettings(QStringLiteral("films"), source, 3, QStringLiteral("<forallgroups>1</forallgroups>"))
            .toUtf8();
    if (!QDir().mkpath(account + QStringLiteral("/sharedfolders")) || !settings.open(QIODevice::WriteOnly)
        || settings.write(text) != text.size())
        return QString();
    return account;
}

void tst_ShareScanPeers::folderFollowsTheDisk()
{
    const QString source = _disk.filePath(QStringLiteral("films"));
    QVERIFY(QDir().mkpath(source));
    QVERIFY(writeFile(source + QStringLiteral("/a.txt")) && writeFile(source + QStringLiteral("/old.txt")));
    const QString account = accountSharingFilms(_disk.filePath(QStringLiteral("alice account")), source);
    QVERIFY(!account.isEmpty());

    QVERIFY(testsupport::signIn(QStringLiteral("bob"), PASSWORD));
    QDateTime added;
    {
        testsupport::PeerSession peer;
        KUserConnection* alice = startAlice(peer, account);
        QVERIFY(alice);
        KSharedItem* films = browseFilms(alice);
        QVERIFY(films);
        QCOMPARE(testsupport::childNames(films, true), (QStringList{"a.txt", "old.txt"}));

        // Straight on alice's disk: a rename, a removal and a new file.
        QVERIFY(QFile::rename(source + QStringLiteral("/a.txt"), source + QStringLiteral("/b.txt")));
        QVERIFY(QFile::remove(source + QStringLiteral("/old.txt")));
        QVERIFY(writeFile(source + QStringLiteral("/new clip.txt")));
        QTRY_COMPARE_WITH_TIMEOUT(testsupport::childNames(films, true), (QStringList{"b.txt", "new clip.txt"}), LINK_MS);
        added = films->searchChild(QStringLiteral("new clip.txt"))->addedDate();
        QVERIFY(added.isValid());

        // Bob searches all his contacts.
        KSearch* search = App->network->networkSearch()->search(QStringLiteral("clip"), QStringLiteral("folders://-1:All/?/?"));
        QTRY_COMPARE_WITH_TIMEOUT(search->state(), KSearch::SEARCHSTATE_FINISHED, LINK_MS);
        QCOMPARE(search->results(), QList<KSharedItem*>{films->searchChild(QStringLiteral("new clip.txt"))});

        // Alice signs out; what her scan learnt stays in her account folder.
        QVERIFY(peer.quit());
        QVERIFY(copyTree(peer.dataFolder() + u'/' + QString::number(_service.accountId(QStringLiteral("alice"))), account + u'2'));
    }
    testsupport::PeerSession again;
    KUserConnection* alice = startAlice(again, account + u'2');
    QVERIFY(alice);
    KSharedItem* films = browseFilms(alice);
    QVERIFY(films);
    QTRY_COMPARE_WITH_TIMEOUT(testsupport::childNames(films, true), (QStringList{"b.txt", "new clip.txt"}), LINK_MS);
    QCOMPARE(films->searchChild(QStringLiteral("new clip.txt"))->addedDate(), added);
    QVERIFY(again.quit());
}

void tst_ShareScanPeers::folderMadeAgainFollowsTheDisk_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("made again at once") << "at once";
    QTest::newRow("made again once bob dropped it") << "once dropped";
    QTest::newRow("missing at sign-in, its drive mounted later") << "mounted later";
}

// Alice removes her folder's directory and makes it again, then adds a file: bob's view of the
// folder shows that file, whether the directory came back at once (her rescan found it there,
// emptied) or once she had told bob that the folder went. A folder on a drive that was not there
// when she signed in comes the same way once the drive is.
void tst_ShareScanPeers::folderMadeAgainFollowsTheDisk()
{
    QFETCH(QString, how);
    const QString base = _disk.filePath(how);
    const bool mountedLater = how == QLatin1String("mounted later");
    const QString source = base + (mountedLater ? QStringLiteral("/drive/films") : QStringLiteral("/films"));
    if (!mountedLater)
        QVERIFY(QDir().mkpath(source) && writeFile(source + QStringLiteral("/old.txt")));
    const QString account = accountSharingFilms(base + QStringLiteral("/alice account"), source);
    QVERIFY(!account.isEmpty());
    QVERIFY(testsupport::signIn(QStringLiteral("bob"), PASSWORD));
    testsupport::PeerSession peer;
    KUserConnection* alice = startAlice(peer, account);
    QVERIFY(alice);
    if (!mountedLater)
        QVERIFY(browseFilms(alice));
    KConnectionShare* computer = alice->connectionShare();
    // Her folder as bob holds it now: the node goes when she says that the folder went, and one
    // that comes back in her list of folders is opened again, as a view showing it does.
    const auto films = [computer] { return computer->searchChild(QStringLiteral("films")); };
    QPointer<KSharedItem> opened = films();
    const auto names = [&films, &opened] {
        KSharedItem* folder = films();
        if (!folder)
            return QStringList {QStringLiteral("(no folder)")};
        if (folder != opened) {
            opened = folder;
            KUserShare::requestChildren(KSharePath(folder), QString(), 0);
        }
        return testsupport::childNames(folder, true);
    };

    if (mountedLater) {
        QVERIFY(QDir().mkpath(source));
    } else {
        QVERIFY(QDir(source).removeRecursively());
        if (how == QLatin1String("at once")) {
            QVERIFY(QDir().mkdir(source));
            QTRY_COMPARE_WITH_TIMEOUT(names(), QStringList(), LINK_MS);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(names(), QStringList {QStringLiteral("(no folder)")}, LINK_MS);
            QVERIFY(QDir().mkdir(source));
            QTRY_COMPARE_WITH_TIMEOUT(names(), QStringList(), LINK_MS);
        }
    }
    QVERIFY(writeFile(source + QStringLiteral("/new.txt")));
    QTRY_COMPARE_WITH_TIMEOUT(names(), QStringList {QStringLiteral("new.txt")}, LINK_MS);
    QVERIFY(peer.quit());
}

// Alice shares a folder through a link, then points the link at another directory: bob sees that
// directory's files, and then what she adds to it.
void tst_ShareScanPeers::folderThroughALinkFollowsItsTarget()
{
    const QString base = _disk.filePath(QStringLiteral("linked"));
    const QString link = base + QStringLiteral("/films");
    QVERIFY(QDir().mkpath(base + QStringLiteral("/one")) && QDir().mkpath(base + QStringLiteral("/two")));
    QVERIFY(writeFile(base + QStringLiteral("/one/one.txt")) && writeFile(base + QStringLiteral("/two/two.txt")));
    QVERIFY(QFile::link(base + QStringLiteral("/one"), link));
    const QString account = accountSharingFilms(base + QStringLiteral("/alice account"), link);
    QVERIFY(!account.isEmpty());
    QVERIFY(testsupport::signIn(QStringLiteral("bob"), PASSWORD));
    testsupport::PeerSession peer;
    KUserConnection* alice = startAlice(peer, account);
    QVERIFY(alice);
    KSharedItem* films = browseFilms(alice);
    QVERIFY(films);
    QCOMPARE(testsupport::childNames(films, true), QStringList {QStringLiteral("one.txt")});

    QVERIFY(pointLink(link, base + QStringLiteral("/two")));
    QTRY_COMPARE_WITH_TIMEOUT(testsupport::childNames(films, true), QStringList {QStringLiteral("two.txt")}, LINK_MS);
    QVERIFY(writeFile(base + QStringLiteral("/two/three.txt")));
    QTRY_COMPARE_WITH_TIMEOUT(testsupport::childNames(films, true),
                              (QStringList {QStringLiteral("three.txt"), QStringLiteral("two.txt")}), LINK_MS);
    QVERIFY(peer.quit());
}

// A program of alice's keeps making and removing files in her shared folder. Bob is told of the
// folder's changes once a second at most, and, once it stops, of the folder as it is then.
void tst_ShareScanPeers::busyFolderIsToldOnceASecond()
{
    const QString source = _disk.filePath(QStringLiteral("busy/films"));
    QVERIFY(QDir().mkpath(source) && writeFile(source + QStringLiteral("/kept.txt")));
    const QString account = accountSharingFilms(_disk.filePath(QStringLiteral("busy/alice account")), source);
    QVERIFY(!account.isEmpty());
    QVERIFY(testsupport::signIn(QStringLiteral("bob"), PASSWORD));
    testsupport::PeerSession peer;
    KUserConnection* alice = startAlice(peer, account);
    QVERIFY(alice);
    KSharedItem* films = browseFilms(alice);
    QVERIFY(films);

    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\nrecv.debug=true"));
    const auto quiet = qScopeGuard([] { QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false")); });
    const MessageRecorder recorder;
    QElapsedTimer busy;
    busy.start();
    QString last;
    for (int i = 0; busy.elapsed() < 4000; ++i) {
        const QString made = source + QStringLiteral("/part %1.tmp").arg(i);
        QVERIFY(writeFile(made));
        if (!last.isEmpty())
            QVERIFY(QFile::remove(last));
        last = made;
        QTest::qWait(5);
    }
    QVERIFY(QFile::remove(last));
    QVERIFY(writeFile(source + QStringLiteral("/done.txt")));
    QTRY_COMPARE_WITH_TIMEOUT(testsupport::childNames(films, true),
                              (QStringList {QStringLiteral("done.txt"), QStringLiteral("kept.txt")}), LINK_MS);
    // The first at once, then one a second at most, the last included.
    const qsizetype told = receivedCount(recorder, "SHARINGMSG_OBJECTSMODIFIED");
    const qint64 allowed = busy.elapsed() / 1000 + 1;
    QVERIFY2(told <= allowed, qPrintable(QStringLiteral("%1 notices in %2 ms").arg(told).arg(busy.elapsed())));
    QVERIFY(peer.quit());
}

// Alice's folder is on a drive that is not there: bob is not offered it, and asking for it all
// the same, as a mirror made before would, gets "not found": a folder download ends with that
// error, not "complete" with nothing. Once the drive is there, the folder is listed and downloaded
// whole.
void tst_ShareScanPeers::folderWithoutItsDirectoryIsNotServed()
{
    const QString base = _disk.filePath(QStringLiteral("unplugged"));
    const QString source = base + QStringLiteral("/drive/films");
    const QString account = accountSharingFilms(base + QStringLiteral("/alice account"), source);
    QVERIFY(!account.isEmpty());
    // A folder that is there, so that bob knows when her list of folders came.
    const QString docs = base + QStringLiteral("/docs");
    QVERIFY(QDir().mkpath(docs) && writeFile(docs + QStringLiteral("/d.txt")));
    QFile settings(account + QStringLiteral("/sharedfolders/docs.xml"));
    const QByteArray text =
        testsupport::folderSettings(QStringLiteral("docs"), docs, 3, QStringLiteral("<forallgroups>1</forallgroups>")).toUtf8();
    QVERIFY(settings.open(QIODevice::WriteOnly) && settings.write(text) == text.size());
    settings.close();
    QVERIFY(testsupport::signIn(QStringLiteral("bob"), PASSWORD));
    KNetworkTraffic* traffic = App->network->networkTraffic();
    testsupport::PeerSession peer;
    KUserConnection* alice = startAlice(peer, account);
    QVERIFY(alice);
    KConnectionShare* computer = alice->connectionShare();
    QTRY_VERIFY_WITH_TIMEOUT(computer->searchChild(QStringLiteral("docs")), LINK_MS);
    QVERIFY(!computer->searchChild(QStringLiteral("films")));

    const QString films = KSharePath(computer).toLocalPath() + QStringLiteral("\\films");
    QVERIFY(KSharePath(films, nullptr).create());
    KTrafficDownloadDirectory* refused = traffic->startDownloadDirectory(films);
    QVERIFY(refused);
    QTRY_COMPARE_WITH_TIMEOUT(refused->state(), int(TRAFFICSTATE_ABORTED), LINK_MS);
    QCOMPARE(refused->error(), TRAFFICERROR_REMOTE | TRAFFICERROR_FILENOTFOUND);
    traffic->deleteTrafficItem(refused);

    // The drive comes back with its file whole: a file written after the watch saw it made would
    // be listed by a scan between the two at its size then.
    const QString staging = base + QStringLiteral("/staging");
    QVERIFY(QDir().mkpath(staging) && writeFile(staging + QStringLiteral("/clip.txt")));
    QVERIFY(QDir().mkpath(QFileInfo(source).path()) && QDir().rename(staging, source));
    // Offered again, with its file.
    QTRY_VERIFY_WITH_TIMEOUT(computer->searchChild(QStringLiteral("films")), LINK_MS);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            KSharedItem* folder = computer->searchChild(QStringLiteral("films"));
            if (folder && folder->childCount() == 0 && folder->state() == 0)
                KUserShare::requestChildren(KSharePath(folder), QString(), 0);
            return folder && folder->searchChild(QStringLiteral("clip.txt"));
        }(),
        LINK_MS);
    KTrafficDownloadDirectory* whole = traffic->startDownloadDirectory(films);
    QVERIFY(whole);
    // As the download dialog does, every file of the listing is taken.
    connect(whole, &KTrafficDownloadDirectory::directoryReceived, whole, &KTrafficDownloadDirectory::createAllDownloads);
    QTRY_VERIFY2_WITH_TIMEOUT(whole->isCompleted(), qPrintable(whole->stateString()), LINK_MS);
    QFile clip(whole->statePath().chopped(KTrafficDownloadFile::STATE_SUFFIX.size()) + QStringLiteral("/clip.txt"));
    QVERIFY2(clip.open(QIODevice::ReadOnly), qPrintable(clip.fileName()));
    QCOMPARE(clip.readAll(), QByteArray("content"));
    QVERIFY(peer.quit());
}

QUILLMESH_PEER_TEST_MAIN(tst_ShareScanPeers)
#include "tst_ShareScanPeers.moc"
