#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "KActionList.h"
#include "KConnectionShare.h"
#include "KListingBudget.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KSharedItemModel.h"
#include "KTrafficDownloadDirectory.h"
#include "KTrafficItemModel.h"
#include "KUserAccepted.h"
#include "KUserShare.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "TestMain.h"
#include "TestPeerProcess.h"
#include "TestSupport.h"
#include "net/KUserConnection.h"
#include "views/WCreateDownloads.h"
#include "views/WFolders.h"
#include "views/WView.h"
#include "net/KUserConnectionList.h"

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
constexpr int LINK_MS = 90000;
constexpr int FILE_SIZE = 3 * 1024 * 1024 + 17;

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int rowNamed(const QAbstractItemModel& model, const QString& name)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.index(row, 0).data().toString() == name)
            return row;
    }
    return -1;
}
} // namespace

// A signed-in session and a contact's running client on loopback: the folder page's model lists
// the contact's shared folder as it arrives, and its download action brings the file over exactly.
class tst_SharedItemDownload : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup() { testsupport::signOut(); }
    void browseAndDownload();
    void unfinishedDownloadComesBackAtTheNextSignIn();
    void folderPastTheBudgetWaitsItsTurn_data();
    void folderPastTheBudgetWaitsItsTurn();

private:
    // Signs alice in and waits until bob's running client is linked; the node of his computer.
    KConnectionShare* signInAndReachBob(testsupport::TestPeerProcess& bob);
    // Lists bob's folder in the model and the file in it; the file's row.
    QModelIndex listedFile(KSharedItemModel& model, KConnectionShare* computer, const QString& folder,
                           const QString& file);
    // A file of random bytes.
    QByteArray writeFile(const QString& path, int size, quint32 seed);

    testsupport::StandInService _service;
    QTemporaryDir _root;
};

void tst_SharedItemDownload::initTestCase()
{
    QVERIFY(_root.isValid());
    QVERIFY(_service.startWithAliceAndBob(PASSWORD));
}

QByteArray tst_SharedItemDownload::writeFile(const QString& path, int size, quint32 seed)
{
    QByteArray content(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    for (char& byte : content)
        byte = char(random.bounded(256));
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qWarning() << "cannot write" << path;
    return content;
}

KConnectionShare* tst_SharedItemDownload::signInAndReachBob(testsupport::TestPeerProcess& bob)
{
    if (!testsupport::signIn(QStringLiteral("alice"), PASSWORD))
        return nullptr;
    KUserAccepted* contact = App->network->userAcceptedById(quint32(_service.accountId(QStringLiteral("bob"))));
    if (!contact || !QTest::qWaitFor([contact] { return contact->connections()->isConnected(); }, LINK_MS)) {
        qWarning().noquote() << bob.story();
        return nullptr;
    }
    for (KUserConnection* connection : contact->connections()->connections()) {
        if (connection->isConnected())
            return connection->connectionShare();
    }
    return nullptr;
}

QModelIndex tst_SharedItemDownload::listedFile(KSharedItemModel& model, KConnectionShare* computer,
                                               const QString& folder, const QString& file)
{
    // bob's computer lists his folder by itself; the folder's listing is asked for by the model.
    if (!QTest::qWaitFor([computer, folder] { return computer->searchChild(folder); }, LINK_MS))
        return QModelIndex();
    model.setPath(model.pathFromSharedPath(computer->path()));
    if (!QTest::qWaitFor([&] { return rowNamed(model, folder) >= 0; }, LINK_MS))
        return QModelIndex();
    QSignalSpy paths(&model, &KItemModel::pathRequested);
    if (!model.doAction(SHAREDITEMACTION_BROWSE, {model.index(rowNamed(model, folder), 0)}, nullptr) || paths.size() != 1)
        return QModelIndex();
    model.setPath(paths.at(0).at(0).toString());
    if (!QTest::qWaitFor([&] { return rowNamed(model, file) >= 0; }, LINK_MS))
        return QModelIndex();
    return model.index(rowNamed(model, file), 0);
}

void tst_SharedItemDownload::browseAndDownload()
{
    const QString shared = _root.filePath(QStringLiteral("films"));
    const QByteArray content = writeFile(shared + QStringLiteral("/clip one.bin"), FILE_SIZE, 20);

    testsupport::TestPeerProcess bob(_root.filePath(QStringLiteral("bob")));
    QVERIFY(bob.start({QStringLiteral("--user"), QStringLiteral("bob"), QStringLiteral("--share"), shared}, PASSWORD));
    KConnectionShare* computer = signInAndReachBob(bob);
    QVERIFY(computer);

    KSharedItemModel model(nullptr);
    const auto tester = testsupport::itemModelTester(&model);
    const QModelIndex row = listedFile(model, computer, QStringLiteral("films"), QStringLiteral("clip one.bin"));
    QVERIFY(row.isValid());
    QCOMPARE(row.siblingAtColumn(1).data(ITEMROLE_SORTKEY).toLongLong(), qint64(FILE_SIZE));
    QVERIFY(model.actionsForIndexes({row}).contains(App->actions->action(SHAREDITEMACTION_STARTDOWNLOAD)));

    QVERIFY(model.doAction(SHAREDITEMACTION_STARTDOWNLOAD, {row}, nullptr));
    const QString arrived = QDir(App->network->networkTraffic()->downloadPath()).filePath(QStringLiteral("clip one.bin"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(arrived) && !QFile::exists(arrived + QStringLiteral(".downloading")), LINK_MS);
    QVERIFY(contentOf(arrived) == content);

    // The folder page shows the same listing through the model plugged into it.
    WFolders::Sharing sharing;
    sharing.sharedItemModel = [](QObject* parent) -> KItemModel* { return new KSharedItemModel(parent); };
    WFolders::setSharing(sharing);
    WFolders page(nullptr);
    page.setPath(model.path(), QVariant());
    const WView* view = page.findChild<WView*>(QStringLiteral("foldersView"));
    QVERIFY(view && qobject_cast<KSharedItemModel*>(view->model()));
    QTRY_VERIFY_WITH_TIMEOUT(rowNamed(*view->view()->model(), QStringLiteral("clip one.bin")) >= 0, LINK_MS);
}

// A download still under way when the user signs out keeps its state file; the next sign-in of the
// same run takes it up from there, and the transfers page lists it again.
void tst_SharedItemDownload::unfinishedDownloadComesBackAtTheNextSignIn()
{
    const QString shared = _root.filePath(QStringLiteral("slow"));
    writeFile(shared + QStringLiteral("/long.bin"), FILE_SIZE, 21);
    testsupport::TestPeerProcess bob(_root.filePath(QStringLiteral("bob-slow")));
    QVERIFY(bob.start({QStringLiteral("--user"), QStringLiteral("bob"), QStringLiteral("--share"), shared,
                       QStringLiteral("--upload-limit"), QStringLiteral("64")},
                      PASSWORD));
    KConnectionShare* computer = signInAndReachBob(bob);
    QVERIFY(computer);
    KSharedItemModel model(nullptr);
    const QModelIndex row = listedFile(model, computer, QStringLiteral("slow"), QStringLiteral("long.bin"));
    QVERIFY(row.isValid());
    QVERIFY(model.doAction(SHAREDITEMACTION_STARTDOWNLOAD, {row}, nullptr));
    const QString target = QDir(App->network->networkTraffic()->downloadPath()).filePath(QStringLiteral("long.bin"));
    const QString state = target + QStringLiteral(".downloading.state");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(state), LINK_MS);

    // Signing out as Disconnect does: the service hears of it first.
    App->network->close();
    QTRY_COMPARE_WITH_TIMEOUT(KNetwork::state(), int(NETWORK_CLOSED), LINK_MS);
    QVERIFY(QFile::exists(state));
    QVERIFY(!QFile::exists(target));
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    KTrafficItemModel transfers(App->network->networkTraffic(), nullptr);
    const QModelIndex downloads = transfers.index(0, 0);
    QCOMPARE(transfers.rowCount(downloads), 1);
    QCOMPARE(transfers.index(0, 0, downloads).data().toString(), QStringLiteral("long.bin"));
}

void tst_SharedItemDownload::folderPastTheBudgetWaitsItsTurn_data()
{
    QTest::addColumn<bool>("paused");
    QTest::newRow("the other folder goes on") << false;
    // Its files then last longer than it takes to pause it.
    QTest::newRow("the other folder paused") << true;
}

// Two folders of bob's downloaded at once through the download dialog, his computer a peer that
// does only what the protocol makes it do, sending at 8 KiB/s. His listings have room for either
// folder alone, not for both: the one that finds no room waits its turn, queued, and once the
// other's files came, or the user paused the other, it is listed again and takes its files itself.
// Both folders come whole, byte for byte, the paused one once resumed.
void tst_SharedItemDownload::folderPastTheBudgetWaitsItsTurn()
{
    QFETCH(bool, paused);
    // Each row's folders of their own names: what a row downloaded stays.
    const QString oneName = paused ? QStringLiteral("one-p") : QStringLiteral("one");
    const QString twoName = paused ? QStringLiteral("two-p") : QStringLiteral("two");
    const QString one = _root.filePath(oneName);
    const QString two = _root.filePath(twoName);
    QMap<QString, QByteArray> contents;
    for (int i = 0; i < 12; ++i) {
        const QString name = QStringLiteral("%1/a%2.bin").arg(oneName).arg(i);
        contents.insert(name, writeFile(_root.filePath(name), 4096, 300 + i));
    }
    for (int i = 0; i < 60; ++i) {
        const QString name = QStringLiteral("%1/b%2.bin").arg(twoName).arg(i);
        contents.insert(name, writeFile(_root.filePath(name), paused ? 1024 : 1 + i, 400 + i));
    }
    testsupport::TestPeerProcess bob(_root.filePath(QStringLiteral("bob-budget-") + oneName));
    QVERIFY(bob.start({QStringLiteral("--user"), QStringLiteral("bob"), QStringLiteral("--share"), one,
                       QStringLiteral("--share"), two, QStringLiteral("--strict"), QStringLiteral("--upload-limit"),
                       QStringLiteral("8")},
                      PASSWORD));
    KConnectionShare* computer = signInAndReachBob(bob);
    QVERIFY(computer);
    QTRY_VERIFY_WITH_TIMEOUT(computer->searchChild(oneName) && computer->searchChild(twoName), LINK_MS);
    KSharedItem* first = computer->searchChild(oneName);
    KSharedItem* second = computer->searchChild(twoName);
    KListingBudget& budget = computer->user()->listingBudget();
    const qint64 maxBytes = KListingBudget::maxBytes;
    const int unfinished = KTrafficDownloadDirectory::unfinishedDownloads;
    const auto restore = qScopeGuard([&] {
        KListingBudget::maxBytes = maxBytes;
        KTrafficDownloadDirectory::unfinishedDownloads = unfinished;
    });
    // What the second folder's listing holds, seen once by a view, which then goes.
    const qint64 before = budget.used();
    KUserShare::requestChildren(KSharePath(second), QString(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!second->testState(SHAREDSTATE_UPDATING) && second->childCount() == 60, LINK_MS);
    const qint64 listing = budget.used() - before;
    second->deleteChildren();
    second->setChildrenVersion(0);
    // The first folder's files wait in its list: one is downloaded at a time.
    KTrafficDownloadDirectory::unfinishedDownloads = 1;
    KListingBudget::maxBytes = before + listing + 1000;

    WCreateDownloads::createDownloads({first, second}, nullptr);
    KNetworkTraffic* traffic = App->network->networkTraffic();
    const QString downloads = traffic->downloadPath();
    QPointer<KTrafficDownloadDirectory> waiting;
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 for (KTrafficItem* item : traffic->items()) {
                                     auto* directory = qobject_cast<KTrafficDownloadDirectory*>(item);
                                     if (directory && directory->state() == TRAFFICSTATE_QUEUED)
                                         waiting = directory;
                                 }
                                 return !waiting.isNull();
                             }()),
                             LINK_MS);
    QCOMPARE(waiting->error(), int(TRAFFICERROR_NONE));
    // Whichever listing found no room (both are asked for at once) waits for the other's files.
    const QString name = QFileInfo(waiting->localFolder()).fileName();
    QVERIFY2(name == oneName || name == twoName, qPrintable(name));
    if (paused) {
        QPointer<KTrafficDownloadDirectory> other;
        for (KTrafficItem* item : traffic->items()) {
            auto* directory = qobject_cast<KTrafficDownloadDirectory*>(item);
            if (directory && directory != waiting)
                other = directory;
        }
        QVERIFY(other);
        QVERIFY(other->doAction(TRAFFICITEMACTION_PAUSEDOWNLOAD, nullptr));
        // The waiting folder comes whole while the other stays paused.
        QTRY_COMPARE_WITH_TIMEOUT(waiting->state(), int(TRAFFICSTATE_COMPLETED), LINK_MS);
        QVERIFY(other);
        QCOMPARE(other->state(), int(TRAFFICSTATE_ABORTED));
        QCOMPARE(other->error(), int(TRAFFICERROR_PAUSED));
        QVERIFY(other->doAction(TRAFFICITEMACTION_RESUMEDOWNLOAD, nullptr));
    }

    // Every file of both folders arrives, and neither folder leaves one out.
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 for (auto each = contents.cbegin(); each != contents.cend(); ++each) {
                                     const QString arrived = QDir(downloads).filePath(each.key());
                                     if (!QFile::exists(arrived) || QFile::exists(arrived + QStringLiteral(".downloading")))
                                         return false;
                                 }
                                 return true;
                             }()),
                             LINK_MS);
    for (auto each = contents.cbegin(); each != contents.cend(); ++each)
        QVERIFY2(contentOf(QDir(downloads).filePath(each.key())) == each.value(), qPrintable(each.key()));
    QVERIFY(waiting);
    QCOMPARE(waiting->fileCount(), qint64(name == oneName ? 12 : 60));
    QTRY_COMPARE(waiting->state(), int(TRAFFICSTATE_COMPLETED));
}

QUILLMESH_TEST_MAIN(tst_SharedItemDownload)
#include "tst_SharedItemDownload.moc"
