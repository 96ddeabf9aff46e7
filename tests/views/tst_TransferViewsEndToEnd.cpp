#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "DialogSupport.h"
#include "KActionList.h"
#include "KConnectionShare.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KSharedItemModel.h"
#include "KTrafficItem.h"
#include "KTrafficItemModel.h"
#include "KTrafficItemProxyModel.h"
#include "KTrafficUserUpload.h"
#include "KUserAccepted.h"
#include "MemoryCredentialStore.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "Store.h"
#include "TestMain.h"
#include "TestPeerProcess.h"
#include "net/KUserConnection.h"
#include "net/KUserConnectionList.h"
#include "views/WOverwrite.h"
#include "views/WRequestPassword.h"
#include "views/WTraffics.h"
#include "views/WTreeView.h"

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
// Upper bound of 90 seconds for waits that depend on the other process; a poll ends as soon as its
// condition holds.
constexpr int LINK_MS = 90000;
// 393221 bytes. The extra 5 keep the size off a multiple of 1024, so a copy that handles whole
// blocks alone would be noticed.
constexpr int FILE_SIZE = 384 * 1024 + 5;
const QStringList NAMES{QStringLiteral("one.bin"), QStringLiteral("two.bin"), QStringLiteral("three.bin")};

// Gives an empty array when the file cannot be opened, so it can be polled before the file exists.
// A missing file and an empty one look the same, which is why the expected contents are never
// empty.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Searches the direct children of parent by the text of column 0, without descending. Returns an
// invalid index when no row matches.
QModelIndex rowNamed(const QAbstractItemModel& model, const QString& name, const QModelIndex& parent = QModelIndex())
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        if (index.data().toString() == name)
            return index;
    }
    return QModelIndex();
}

} // namespace

// bob picks files in alice's shared folder and downloads them into the folder he chose through
// the download dialog, answers the question about the one already there, pauses and resumes in
// the transfers page, and gets every file exactly; alice is a real client on loopback.
class tst_TransferViewsEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { testsupport::signOut(); }
    void downloadPauseResume();
    void pushIntoAProtectedFolderAsksThePassword();

private:
    // Shared by both tests, like the root folder below, so accounts made once serve both and each
    // test uses its own subfolders.
    testsupport::StandInService _service;
    QTemporaryDir _root;
};

// Prepares accounts and points the client at the service, but does not sign in; the tests do that.
// The users are added first because the contact, group and member entries refer to them by name.
void tst_TransferViewsEndToEnd::initTestCase()
{
    QVERIFY(_root.isValid());
    QVERIFY(_service.addUser(QStringLiteral("alice"), PASSWORD));
    QVERIFY(_service.addUser(QStringLiteral("bob"), PASSWORD));
    QVERIFY(_service.addContact(QStringLiteral("bob"), QStringLiteral("alice"), QStringLiteral("accepted")));
    QVERIFY(_service.addGroup(QStringLiteral("bob"), QStringLiteral("Friends")));
    QVERIFY(_service.addMember(QStringLiteral("bob"), QStringLiteral("Friends"), QStringLiteral("alice")));
    QVERIFY(_service.start());
    _service.useForClient();
}

void tst_TransferViewsEndToEnd::downloadPauseResume()
{
    const QString shared = _root.filePath(QStringLiteral("music"));
    QVERIFY(QDir().mkpath(shared));
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator random(24);
    QMap<QString, QByteArray> contents;
    for (const QString& name : NAMES) {
        // May start uninitialized because the loop below writes every byte.
        QByteArray content(FILE_SIZE, Qt::Uninitialized);
        for (char& byte : content)
            byte = char(random.bounded(256));
        QFile file(QDir(shared).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), qint64(content.size()));
        contents.insert(name, content);
    }
    // A folder of the share comes along as a whole.
    QVERIFY(QDir().mkpath(QDir(shared).filePath(QStringLiteral("live/disc 1"))));
    const QByteArray deep = "a file two folders down";
    {
        // The inner scope closes the file, so its content is on disk before alice starts sharing
        // the folder.
        QFile file(QDir(shared).filePath(QStringLiteral("live/disc 1/four.bin")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(deep);
    }

    // alice serves slowly enough that a download can be paused on the way.
    testsupport::TestPeerProcess alice(_root.filePath(QStringLiteral("alice")));
    // The password is passed apart from the argument list. Her story() is added to the failure
    // messages of later waits, as her side cannot be seen from here.
    QVERIFY(alice.start({QStringLiteral("--user"), QStringLiteral("alice"), QStringLiteral("--share"), shared,
                         QStringLiteral("--upload-limit"), QStringLiteral("128")},
                        PASSWORD));
    QVERIFY(testsupport::signIn(QStringLiteral("bob"), PASSWORD));
    KNetworkTraffic* traffic = App->network->networkTraffic();

    // The folder bob chose; one of the files is there already, from before.
    const QString chosen = _root.filePath(QStringLiteral("bob downloads"));
    // Changes a copy and hands it back, so the other settings keep their values.
    _TNetworkTrafficSettings settings = traffic->settings();
    settings.downloadPath = chosen;
    traffic->setSettings(settings);
    QVERIFY(QDir().mkpath(chosen));
    const QString old = QDir(chosen).filePath(QStringLiteral("two.bin"));
    {
        QFile file(old);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("the old two");
    }

    // The transfers page is there from the start and follows every change.
    WTraffics page(nullptr);
    // The testers watch the source model and the proxy through every later insert, change and
    // removal, and report an inconsistent signal or index as a test failure. They are attached
    // before the first transfer exists.
    QAbstractItemModelTester tester(page.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester proxyTester(page.proxy(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    // The client looks contacts up by numeric id, and the service's own store is where the test
    // learns alice's.
    standin::Store store;
    QVERIFY(store.open(_service.storeFile()));
    const auto account = store.accountByName(QStringLiteral("alice"));
    QVERIFY(account);
    KUserAccepted* contact = App->network->userAcceptedById(quint32(account->id));
    QVERIFY(contact);
    QVERIFY2(QTest::qWaitFor([contact] { return contact->connections()->isConnected(); }, LINK_MS),
             qPrintable(alice.story()));
    KConnectionShare* computer = nullptr;
    // There is no break, so with several connected computers the last one is used.
    for (KUserConnection* connection : contact->connections()->connections()) {
        if (connection->isConnected())
            computer = connection->connectionShare();
    }
    QVERIFY(computer);
    // The connection being up is not enough: the list of shares is awaited separately.
    QVERIFY(QTest::qWaitFor([computer] { return computer->searchChild(QStringLiteral("music")); }, LINK_MS));

    // bob browses alice's folder and picks the three files.
    KSharedItemModel folder(nullptr);
    QTreeView folderView;
    folderView.setModel(&folder);
    folder.setPath(folder.pathFromSharedPath(computer->path() + QStringLiteral("\\music")));
    // Three files and the folder "live" make four rows.
    QTRY_VERIFY_WITH_TIMEOUT(folder.rowCount() == NAMES.size() + 1, LINK_MS);
    QList<QModelIndex> picked;
    for (const QString& name : NAMES + QStringList{QStringLiteral("live")})
        picked << rowNamed(folder, name);
    // First checks that the action is offered for this mixed choice of files and a folder, then
    // runs it.
    QVERIFY(folder.actionsForIndexes(picked).contains(App->actions->action(SHAREDITEMACTION_STARTDOWNLOAD)));
    QVERIFY(folder.doAction(SHAREDITEMACTION_STARTDOWNLOAD, picked, &folderView));

    // Asked about the file already there, bob replaces it; it stays until the new one is whole.
    WOverwrite* question = nullptr;
    // The extra parentheses hold an assignment: each poll looks for the window again and keeps it
    // once found.
    QTRY_VERIFY((question = testsupport::shownWindow<WOverwrite>()));
    QCOMPARE(question->findChild<QLabel*>(QStringLiteral("heading"))->text(), QStringLiteral("two.bin"));
    question->buttonBox()->button(QDialogButtonBox::Yes)->click();
    // The downloads sit under the first top row: three files plus one row for the folder, so four.
    // The next check, made once they are listed, shows that answering Yes has not yet touched the
    // old file.
    QTRY_COMPARE_WITH_TIMEOUT(page.model()->rowCount(page.model()->index(0, 0)), NAMES.size() + 1, LINK_MS);
    QCOMPARE(contentOf(old), QByteArray("the old two"));

    // In the page: the first download to run is paused, then resumed.
    page.resize(900, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    KTrafficItem* running = nullptr;
    QVERIFY(QTest::qWaitFor(
        [&] {
            // If several downloads are running, the last in the list is taken; any of them serves
            // the test.
            for (KTrafficItem* item : traffic->items()) {
                if (item->kind() == TRAFFICTYPE_DOWNLOAD && item->state() == TRAFFICSTATE_DOWNLOAD)
                    running = item;
            }
            return running != nullptr;
        },
        LINK_MS));
    // The view shows the proxy, so the index found in the source model has to be mapped before it
    // can be selected.
    const QModelIndex row = page.proxy()->mapFromSource(page.model()->indexFromItem(running));
    QVERIFY(row.isValid());
    page.view()->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Called by hand so that the offered actions match the new selection, and again after the
    // pause, when resume must have taken the place of pause.
    page.updateSelectionActions();
    QVERIFY(page.selectionActions().contains(App->actions->action(TRAFFICITEMACTION_PAUSEDOWNLOAD)));
    App->actions->action(TRAFFICITEMACTION_PAUSEDOWNLOAD)->trigger();
    // A pause has no state of its own: it is the aborted state with the paused error. Both are
    // checked right after the trigger, without a poll.
    QCOMPARE(running->state(), int(TRAFFICSTATE_ABORTED));
    QCOMPARE(running->error(), int(TRAFFICERROR_PAUSED));
    page.updateSelectionActions();
    QVERIFY(page.selectionActions().contains(App->actions->action(TRAFFICITEMACTION_RESUMEDOWNLOAD)));
    App->actions->action(TRAFFICITEMACTION_RESUMEDOWNLOAD)->trigger();
    // Checks just that the download left the aborted state, since the test does not fix which
    // state comes next.
    QVERIFY(running->state() != TRAFFICSTATE_ABORTED);

    // Every file arrives whole; the old one was replaced in place, under its own name.
    for (const QString& name : NAMES) {
        const QString arrived = QDir(chosen).filePath(name);
        QTRY_VERIFY_WITH_TIMEOUT(contentOf(arrived) == contents.value(name), LINK_MS);
    }
    QTRY_VERIFY_WITH_TIMEOUT(contentOf(QDir(chosen).filePath(QStringLiteral("live/disc 1/four.bin"))) == deep, LINK_MS);
    QVERIFY(!QFile::exists(QDir(chosen).filePath(QStringLiteral("two (2).bin"))));
    // Counts plain files, so "live" is not included. Three means that no partial or temporary file
    // stays behind, which may take a moment, hence the poll.
    QTRY_VERIFY_WITH_TIMEOUT(QDir(chosen).entryList(QDir::Files).size() == NAMES.size(), LINK_MS);
    // The folder shows its file below it; the filter "in progress or completed" keeps them all.
    const QModelIndex live = rowNamed(*page.model(), QStringLiteral("live (1 file)"), page.model()->index(0, 0));
    QVERIFY(live.isValid());
    QCOMPARE(page.model()->rowCount(live), 1);
    page.filterActions().at(1)->trigger();
    QTRY_COMPARE(page.proxy()->rowCount(page.proxy()->index(0, 0)), NAMES.size() + 1);
}

// bob pushes a file into a folder that alice shares for writing behind a password: the push is
// refused as protected, resuming it in the transfers page asks for the password, and with it the
// file arrives whole in alice's folder.
void tst_TransferViewsEndToEnd::pushIntoAProtectedFolderAsksThePassword()
{
    MemoryCredentialStore store;
    const QString drop = _root.filePath(QStringLiteral("drop"));
    QVERIFY(QDir().mkpath(drop));
    const QString pushed = _root.filePath(QStringLiteral("pushed.bin"));
    // Another seed than in the download test, so the two tests do not use the same bytes.
    QRandomGenerator random(25);
    QByteArray content(FILE_SIZE, Qt::Uninitialized);
    for (char& byte : content)
        byte = char(random.bounded(256));
    {
        QFile file(pushed);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), qint64(content.size()));
    }
    // A working folder of her own, apart from the one used by alice in the download test.
    testsupport::TestPeerProcess alice(_root.filePath(QStringLiteral("alice-drop")));
    QVERIFY(alice.start({QStringLiteral("--user"), QStringLiteral("alice"), QStringLiteral("--share-writable"), drop,
                         QStringLiteral("--folder-password"), QStringLiteral("drop:sea-sand1")},
                        PASSWORD));
    // The download test leaves bob signed in; signing in here as well lets this test run alone.
    if (KNetwork::state() != NETWORK_OPENED)
        QVERIFY(testsupport::signIn(QStringLiteral("bob"), PASSWORD));
    KConnectionShare* computer = nullptr;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     // Both pointers are fetched anew in each poll, so no connection from an
                     // earlier attempt is kept. The wait ends when the folder itself is visible.
                     KUserConnection* linked = testsupport::linkedComputer(_service, QStringLiteral("alice"), 0);
                     computer = linked ? linked->connectionShare() : nullptr;
                     return computer && computer->searchChild(QStringLiteral("drop"));
                 },
                 LINK_MS),
             qPrintable(alice.story()));
    KNetworkTraffic* traffic = App->network->networkTraffic();
    traffic->uploadItems({{pushed, computer->path() + QStringLiteral("\\drop")}}, QString());
    // Guarded because the upload may be removed once it is done; the last check accepts either
    // outcome.
    QPointer<KTrafficUserUpload> upload = traffic->userUploadFromPath(pushed);
    QVERIFY(upload);
    QTRY_VERIFY2_WITH_TIMEOUT(upload->state() == TRAFFICSTATE_ABORTED, qPrintable(alice.story()), LINK_MS);
    // The two flags are combined: the refusal came from the other side, and its reason is the
    // protection.
    QCOMPARE(upload->error(), int(TRAFFICERROR_REMOTE | TRAFFICERROR_PROTECTED));
    QVERIFY(!QFile::exists(QDir(drop).filePath(QStringLiteral("pushed.bin"))));

    WTraffics page(nullptr);
    page.resize(900, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Every transfer shown, the refused one too.
    page.filterActions().at(0)->trigger();
    // The page was created after the refusal, so this also shows that it picks up transfers that
    // already existed.
    const QModelIndex row = page.proxy()->mapFromSource(page.model()->indexFromItem(upload));
    QVERIFY(row.isValid());
    page.view()->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    page.updateSelectionActions();
    QVERIFY(page.selectionActions().contains(App->actions->action(TRAFFICITEMACTION_RESUMEUPLOAD)));
    App->actions->action(TRAFFICITEMACTION_RESUMEUPLOAD)->trigger();
    WRequestPassword* prompt = nullptr;
    // The prompt is searched among the children of the page. While it is open the upload must
    // still be aborted, as the resume waits for the password.
    QTRY_VERIFY((prompt = page.findChild<WRequestPassword*>()) && prompt->isVisible());
    QCOMPARE(upload->state(), int(TRAFFICSTATE_ABORTED));
    prompt->findChild<QLineEdit*>(QStringLiteral("password"))->setText(QStringLiteral("sea-sand1"));
    prompt->acceptPassword();
    QTRY_VERIFY2_WITH_TIMEOUT(contentOf(QDir(drop).filePath(QStringLiteral("pushed.bin"))) == content,
                              qPrintable(alice.story()), LINK_MS);
    // The null test comes first, so a removed upload is not dereferenced.
    QTRY_VERIFY_WITH_TIMEOUT(!upload || upload->isCompleted(), LINK_MS);
}

QUILLMESH_TEST_MAIN(tst_TransferViewsEndToEnd)
#include "tst_TransferViewsEndToEnd.moc"
