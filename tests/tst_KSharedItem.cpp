/*
 * Builds small trees of shared nodes, mine and a contact's, and checks how they number, count,
 * name, find, delete and transmit what they hold. A new chat session before every test function or
 * data row supplies both users, under whom the nodes hang as user share, computer, shared folder,
 * directory and file. My folder is made through the sharing code and bob's by hand, so that one
 * test body can run on either. Record tests write one node into a message, read it into another,
 * and take the returned flag as the sign that something changed.
 */
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

#include "ChatSession.h"
#include "KConnectionShare.h"
#include "KConnectionShareMe.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KSharedDirectory.h"
#include "KSharedFile.h"
#include "KSharedFolderMe.h"
#include "KTranslator.h"
#include "KUserMe.h"
#include "KUserShare.h"
#include "ShareSupport.h"
#include "TestMain.h"
#include "TestTrafficItem.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"

using testsupport::addDirectory;
using testsupport::addFile;

namespace {
// A node's size, file count and new-file count.
using Totals = std::tuple<qint64, qint32, qint32>;

// Packs the three numbers into one tuple, so that a single QCOMPARE checks them together and a
// test can keep them as a snapshot to compare with later.
Totals totals(const KSharedItem* node)
{
    return {node->size(), node->fileCount(), node->newFileCount()};
}

// The record part that a node writes, read back into another node.
bool copySpecifics(const KSharedItem& from, KSharedItem& to)
{
    // The message is written and parsed in memory, without a connection. The result is that of the
    // receiving node: the callers expect true when the record changed it, and false when the same
    // record is read a second time.
    KCnxMsgOut out;
    from.addSpecificsToMsg(out);
    KCnxMsgIn in(out.toByteArray());
    return to.updateSpecificsFromMsg(&in);
}
} // namespace

// The nodes of the share trees: ids and versions, the totals that climb my tree, paths and
// labels, attached transfers, and the file, directory and shared-folder nodes with their records.
class tst_KSharedItem : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init() and cleanup() around every test function, and around every row where a
    // function of the same name ending in _data supplies rows. The test object itself lives
    // through the whole run, so its other members keep their values from one test to the next.
    void init();
    void cleanup();

    void idsAndVersions();
    void totalsClimbMyTreeOnly();
    void deletingTakesTheSubtree();
    void deletingManyAtOnce_data();
    void deletingManyAtOnce();
    void searchId();
    void searchByName_data();
    void searchByName();
    void childChangeReachesFather();
    void pathsOfMyNodes();
    void labels_data();
    void labels();
    void userShareLabel();
    void transfersAttachOnce();
    void weightOfAnIncompleteFile();
    void raisedVersions();
    void files_data();
    void files();
    void newFiles_data();
    void newFiles();
    void fileRecordClearsTheCrc();
    void directoryPicture();
    void folderTexts_data();
    void folderTexts();
    void folderRecord_data();
    void folderRecord();
    void computerNodes();

private:
    KSharedFolderMe* myFolder(int access = SHAREDACCESS_READ);
    // A shared folder of bob's first computer, as his listing would have made it.
    KSharedFolder* bobsFolder(const QString& name);
    // The rows of the tests run on my folder, whose nodes keep totals and are searched one by one,
    // and on a contact's, whose nodes keep an index of names: both must agree.
    static void mineAndContacts();
    // My folder or bob's, and a file below one of its nodes as my scan or his listing makes it.
    KSharedFolder* folder(bool mine);
    // The size reaches only a file of mine. A contact's file is built from its name and id alone,
    // so a test that runs on both must not expect this size on the contact's side.
    KSharedFile* addFileTo(bool mine, KSharedItem* father, const QString& name, qint64 size);

    std::unique_ptr<testsupport::ChatSession> _session;
    // One directory for the whole run, shared as my folder in test after test. A file left in it
    // could be listed by the scan of a later test, so tests that write to the disk need a
    // directory of their own.
    QTemporaryDir _disk;
    // Ids for the contact's nodes, counted up over the whole run. They start above the 40 and 41
    // that other nodes of bob's are given by hand, so the ids do not clash within his tree.
    int _nextId = 50;
};

void tst_KSharedItem::init()
{
    _session = std::make_unique<testsupport::ChatSession>();
}

void tst_KSharedItem::cleanup()
{
    // Ends the session here and not at the next init(), so that nothing of this test's trees is
    // left when the next one begins. Nodes in the session's trees live until this point, after the
    // test's local variables are gone, so a slot that writes to such variables must be
    // disconnected before they go.
    _session.reset();
}

KSharedFolderMe* tst_KSharedItem::myFolder(int access)
{
    // The folder is named F and lies directly on _disk, which the path tests rely on: the local
    // path of the folder is the path of _disk itself. Sharing can yield null, which the assertion
    // stops in debug builds.
    KSharedFolderMe* folder = testsupport::shareFolder(testsupport::folderSettings(QStringLiteral("F"), _disk.path(), access));
    Q_ASSERT(folder);
    return folder;
}

KSharedFolder* tst_KSharedItem::bobsFolder(const QString& name)
{
    auto* folder = new KSharedFolder(name, false, 40);
    // A shared folder is its own shared folder. This has to be set by hand here, since addFileTo()
    // gives new files the shared folder that their father reports.
    folder->setSharedFolder(folder);
    _session->computer(_session->bob, 0)->connectionShare()->addChild(folder);
    return folder;
}

void tst_KSharedItem::mineAndContacts()
{
    // Adds to the table of the test being prepared, so it may be called only from a _data
    // function. The test body then has to fetch the column "mine".
    QTest::addColumn<bool>("mine");
    QTest::newRow("my folder") << true;
    QTest::newRow("a contact's folder") << false;
}

KSharedFolder* tst_KSharedItem::folder(bool mine)
{
    return mine ? static_cast<KSharedFolder*>(myFolder()) : bobsFolder(QStringLiteral("films"));
}

KSharedFile* tst_KSharedItem::addFileTo(bool mine, KSharedItem* father, const QString& name, qint64 size)
{
    if (mine)
        return addFile(father, name, size);
    // The file learns its shared folder before it is added, so whatever hears of the new child
    // already finds it complete.
    auto* file = new KSharedFile(name, false, _nextId++);
    file->setSharedFolder(father->sharedFolder());
    father->addChild(file);
    return file;
}

void tst_KSharedItem::idsAndVersions()
{
    KSharedFile first(QStringLiteral("a"), true, 0);
    KSharedFile second(QStringLiteral("b"), true, 0);
    // Given the id 0, my files draw their ids from the shared counter, one after the other, and
    // begin with both versions at 1.
    QCOMPARE(second.id(), first.id() + 1);
    QCOMPARE(first.childrenVersion(), 1u);
    QCOMPARE(first.itemVersion(), 1u);
    const int next = KSharedItem::nextId;
    // A node built with an id of its own keeps it and begins with both versions at 0. The counter
    // read just before must not have moved, or nodes with given ids would use up numbers meant for
    // mine.
    KSharedFile fixed(QStringLiteral("c"), false, KSharedItem::CONNECTIONSHARE_ID);
    QCOMPARE(fixed.id(), KSharedItem::CONNECTIONSHARE_ID);
    QCOMPARE(fixed.childrenVersion(), 0u);
    QCOMPARE(fixed.itemVersion(), 0u);
    QCOMPARE(KSharedItem::nextId.load(), next);
}

// My tree keeps totals up to my share root; a contact's directory keeps what its record says.
void tst_KSharedItem::totalsClimbMyTreeOnly()
{
    KSharedFolderMe* folder = myFolder();
    KSharedDirectory* directory = addDirectory(folder, QStringLiteral("d"));
    // From the bottom up: the directory that receives the file, then its three ancestors up to my
    // user share. The spies are set only once the directory is in place, so they count nothing but
    // what the file causes.
    const QList<KSharedItem*> chain{directory, folder, _session->me->connectionShareMe(), _session->me->userShare()};
    QList<std::shared_ptr<QSignalSpy>> modified;
    QList<std::shared_ptr<QSignalSpy>> newFiles;
    for (KSharedItem* node : chain) {
        modified.append(std::make_shared<QSignalSpy>(node, &KSharedItem::modified));
        newFiles.append(std::make_shared<QSignalSpy>(node, &KSharedItem::newFileCountModified));
    }
    KSharedFile* file = addFile(directory, QStringLiteral("b.txt"), 100);
    for (qsizetype i = 0; i < chain.size(); ++i) {
        // One file of 100 bytes, new today, makes 100, 1 and 1 on all four levels. A single signal
        // per level shows that the change climbs once and is not announced again for every level
        // it passes.
        QCOMPARE(totals(chain.at(i)), Totals(100, 1, 1));
        QCOMPARE(modified.at(i)->size(), 1);
        QCOMPARE(newFiles.at(i)->size(), 1);
    }
    directory->removeChild(file, true);
    for (qsizetype i = 0; i < chain.size(); ++i) {
        QCOMPARE(totals(chain.at(i)), Totals(0, 0, 0));
        // The totals fall back to zero, yet the count stays at the 1 from the addition: this
        // removal emits no further modified signal on the four nodes. The removed file is not
        // freed by its father, so the test deletes it itself.
        QCOMPARE(modified.at(i)->size(), 1);
    }
    delete file;

    KSharedFolder* contactFolder = bobsFolder(QStringLiteral("films"));
    auto* contactDirectory = new KSharedDirectory(QStringLiteral("d"), false, 41);
    contactFolder->addChild(contactDirectory);
    KConnectionShare* computer = _session->computer(_session->bob, 0)->connectionShare();
    const Totals before = totals(computer);
    // This file has a size of 100 as well, but the directory and folder above it stay at zero and
    // the computer keeps what it had, since nothing is summed up in a contact's tree.
    contactDirectory->addChild(new KSharedFile(QStringLiteral("b.txt"), false, 100, QDateTime::currentDateTimeUtc(),
                                               QDateTime::currentDateTimeUtc()));
    QCOMPARE(totals(contactDirectory), Totals(0, 0, 0));
    QCOMPARE(totals(contactFolder), Totals(0, 0, 0));
    QCOMPARE(totals(computer), before);
}

void tst_KSharedItem::deletingTakesTheSubtree()
{
    KSharedFolderMe* folder = myFolder();
    KSharedDirectory* directory = addDirectory(folder, QStringLiteral("d"));
    QList<KSharedItem*> deleted;
    auto record = [&](KSharedItem* item) { deleted.append(item); };
    // The nodes recorded here are deleted within the test, and their connections go with them, so
    // the lambda cannot be called once the local list is gone.
    connect(directory, &KSharedItem::aboutToBeDeleted, this, record);
    QList<KSharedItem*> files;
    for (const char* name : {"1", "2", "3"}) {
        files.append(addFile(directory, QLatin1String(name), 10));
        connect(files.last(), &KSharedItem::aboutToBeDeleted, this, record);
    }
    folder->deleteChild(directory);
    // The files are announced in their order and the directory after them. A listener that hears
    // of the directory can therefore count on having heard of its files already.
    QCOMPARE(deleted, QList<KSharedItem*>(files) << directory);
    QVERIFY(folder->children().isEmpty());
    QCOMPARE(totals(folder), Totals(0, 0, 0));
}

void tst_KSharedItem::deletingManyAtOnce_data()
{
    QTest::addColumn<bool>("mine");
    QTest::addColumn<bool>("dropped");
    QTest::newRow("my folder") << true << false;
    QTest::newRow("a contact's folder") << false << false;
    QTest::newRow("a contact's folder, dropped") << false << true;
}

// Children that go at once leave the others in their order and found by name, even where two
// share one; the views hear of them all first, then of each as it goes, depth first. Only my
// nodes' totals change. Dropped, they go from the tree and are announced just the same, and are
// freed on later turns.
void tst_KSharedItem::deletingManyAtOnce()
{
    QFETCH(bool, mine);
    QFETCH(bool, dropped);
    KSharedFolder* folder = this->folder(mine);
    // addDirectory() both makes and attaches my directory, while the contact's has still to be
    // given its shared folder and added, which the next block does. The cast gives both branches
    // of the conditional one type.
    KSharedItem* directory = mine ? static_cast<KSharedItem*>(addDirectory(folder, QStringLiteral("d")))
                                  : new KSharedDirectory(QStringLiteral("d"), false, _nextId++);
    if (!mine) {
        directory->setSharedFolder(folder);
        folder->addChild(directory);
    }
    // The folder now holds d, x, x, y and z in this order, with one file inside d. The two files
    // named x show whether the search moves on to the second when the first is gone.
    KSharedItem* inside = addFileTo(mine, directory, QStringLiteral("inside"), 10);
    KSharedItem* first = addFileTo(mine, folder, QStringLiteral("x"), 10);
    KSharedItem* second = addFileTo(mine, folder, QStringLiteral("x"), 10);
    KSharedItem* other = addFileTo(mine, folder, QStringLiteral("y"), 10);
    KSharedItem* last = addFileTo(mine, folder, QStringLiteral("z"), 10);
    const Totals before = totals(folder);

    // Heard only while the lists below live: the folder outlives the test.
    QObject listening;
    QList<QList<KSharedItem*>> announced;
    connect(folder, &KSharedItem::childrenAboutToBeRemoved, &listening,
            [&](const QList<KSharedItem*>& children) { announced.append(children); });
    QList<KSharedItem*> events;
    connect(folder, &KSharedItem::childAboutToBeRemoved, &listening, [&](KSharedItem* child) { events.append(child); });
    for (KSharedItem* node : {inside, directory, first, last}) {
        // The father must still be set when a node announces its end, so that listeners can find
        // where it stood. A failing QVERIFY leaves only the lambda, but still marks the test as
        // failed.
        connect(node, &KSharedItem::aboutToBeDeleted, &listening, [&, node] {
            QVERIFY(node->father());
            events.append(node);
        });
    }
    // Given in any order, and with a node that is no child of the folder: the children go in
    // their own order.
    const QList<QPointer<KSharedItem>> going{inside, directory, first, last};
    // The file inside d is no child of the folder. It must be passed over as an entry of the list
    // and go just once, together with its directory.
    if (dropped)
        folder->dropChildren({last, first, inside, directory});
    else
        folder->deleteChildren({last, first, inside, directory});
    // Deleted children are gone when the call returns, so the four pointers are already null.
    // Dropped ones still exist at this point, and only the event loop, which the next line keeps
    // running, frees them.
    QCOMPARE(std::count(going.cbegin(), going.cend(), nullptr), dropped ? 0 : 4);
    QTRY_COMPARE(std::count(going.cbegin(), going.cend(), nullptr), 4);
    QCOMPARE(announced.size(), 1);
    QCOMPARE(announced.first(), (QList<KSharedItem*>{directory, first, last}));
    // Directory, first and last appear twice: once from their own signal and once from the
    // folder's childAboutToBeRemoved. The inner file appears once, because its father is the
    // directory, whose signal is not listened to.
    QCOMPARE(events, (QList<KSharedItem*>{inside, directory, directory, first, first, last, last}));
    QCOMPARE(folder->children(), (QList<KSharedItem*>{second, other}));
    QCOMPARE(folder->searchChild(QStringLiteral("x")), second);
    QCOMPARE(folder->searchChild(QStringLiteral("z")), nullptr);
    QCOMPARE(folder->searchChild(QStringLiteral("d")), nullptr);
    // Three files of 10 bytes went, the one inside d among them, so my folder loses 30 bytes, 3
    // files and 3 new files. The contact's folder keeps its totals.
    QCOMPARE(totals(folder), mine ? Totals(std::get<0>(before) - 30, std::get<1>(before) - 3, std::get<2>(before) - 3)
                                  : before);

    // Without a list, the call takes the children that are left, again with one announcement for
    // them together. The name must then be free again: a new x has to be found, and not a stale
    // entry for the old one.
    folder->deleteChildren();
    QVERIFY(folder->children().isEmpty());
    QCOMPARE(announced.size(), 2);
    QCOMPARE(announced.last(), (QList<KSharedItem*>{second, other}));
    QCOMPARE(folder->searchChild(QStringLiteral("x")), nullptr);
    KSharedItem* again = addFileTo(mine, folder, QStringLiteral("x"), 10);
    QCOMPARE(folder->searchChild(QStringLiteral("x")), again);
}

void tst_KSharedItem::searchId()
{
    KSharedFolderMe* folder = myFolder();
    KSharedItem* deep = addDirectory(addDirectory(addDirectory(folder, QStringLiteral("a")), QStringLiteral("b")),
                                     QStringLiteral("c"));
    KSharedFile* fourth = addFile(deep, QStringLiteral("x"), 1);
    // The file lies four levels below the folder, so the search has to go all the way down. An id
    // that no node has gives null.
    QCOMPARE(folder->searchId(fourth->id()), fourth);
    QCOMPARE(folder->searchId(-7), nullptr);
    // Placeholders share the id -1: a direct child wins over one further down.
    auto* below = new KSharedDirectory(QStringLiteral("p"), true, -1);
    deep->addChild(below);
    auto* direct = new KSharedDirectory(QStringLiteral("q"), true, -1);
    folder->addChild(direct);
    // The deeper placeholder was added first and sits below a, which comes before q among the
    // folder's children. A search that went down into each child before looking at the next would
    // return the wrong one here.
    QCOMPARE(folder->searchId(-1), direct);
}

void tst_KSharedItem::searchByName_data()
{
    mineAndContacts();
}

// The first child of a name is found, also after renames and removals.
void tst_KSharedItem::searchByName()
{
    QFETCH(bool, mine);
    KSharedFolder* folder = this->folder(mine);
    KSharedFile* first = addFileTo(mine, folder, QStringLiteral("x"), 1);
    KSharedFile* second = addFileTo(mine, folder, QStringLiteral("x"), 2);
    KSharedFile* other = addFileTo(mine, folder, QStringLiteral("y"), 3);
    QCOMPARE(folder->searchChild(QStringLiteral("x")), first);
    // Names are compared with their case, so X does not find x.
    QCOMPARE(folder->searchChild(QStringLiteral("X")), nullptr);
    folder->deleteChild(first);
    QCOMPARE(folder->searchChild(QStringLiteral("x")), second);
    // Renaming must move the entry in a contact's index of names: the old name finds nothing from
    // then on, and the new one finds the same node.
    other->setName(QStringLiteral("z"));
    QCOMPARE(folder->searchChild(QStringLiteral("y")), nullptr);
    QCOMPARE(folder->searchChild(QStringLiteral("z")), other);
    QCOMPARE(other->name(), QStringLiteral("z"));
    folder->removeChild(second, true);
    QCOMPARE(folder->searchChild(QStringLiteral("x")), nullptr);
    delete second;
}

// A father tells its views which child changed, and forgets a child once it is detached.
void tst_KSharedItem::childChangeReachesFather()
{
    KSharedFolderMe* folder = myFolder();
    KSharedDirectory* directory = addDirectory(folder, QStringLiteral("d"));
    KSharedFile* file = addFile(directory, QStringLiteral("b.txt"), 1);
    QSignalSpy changed(directory, &KSharedItem::childModified);
    QSignalSpy above(folder, &KSharedItem::childModified);
    file->emit_modified();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().value<KSharedItem*>(), file);
    // Only the direct father passes the change on as childModified; the folder one level further
    // up stays silent.
    QCOMPARE(above.size(), 0);
    directory->removeChild(file, true);
    // The removal may itself emit the signal, so the count is taken again after it. Only what the
    // detached file causes is compared.
    const qsizetype afterRemoval = changed.size();
    file->emit_modified();
    QCOMPARE(changed.size(), afterRemoval);
    delete file;
}

void tst_KSharedItem::pathsOfMyNodes()
{
    KSharedFolderMe* folder = myFolder();
    KSharedFile* file = addFile(addDirectory(folder, QStringLiteral("d")), QStringLiteral("b.txt"), 1);
    const QString computer = _session->me->connectionShareMe()->name();
    // path() names the computer by its name, while prettyPath() puts its display name in the same
    // place. Both use backslashes, whereas the local path has the slashes of the disk.
    QCOMPARE(folder->path(), QStringLiteral("\\\\alice\\") + computer + QStringLiteral("\\F"));
    QCOMPARE(file->path(), QStringLiteral("\\\\alice\\") + computer + QStringLiteral("\\F\\d\\b.txt"));
    QCOMPARE(file->prettyPath(), QStringLiteral("\\\\alice\\") + _session->me->connectionShareMe()->displayName()
                 + QStringLiteral("\\F\\d\\b.txt"));
    QCOMPARE(_session->me->userShare()->path(), QStringLiteral("\\\\alice"));
    QCOMPARE(file->localPath(), _disk.path() + QStringLiteral("/d/b.txt"));
    QCOMPARE(folder->localPath(), _disk.path());
    QCOMPARE(file->userShare(), _session->me->userShare());
    QVERIFY(folder->isAncestorOf(file));
    // A node is not its own ancestor, but a file counts as its own sibling. My user share, at the
    // top of the tree, does not.
    QVERIFY(!file->isAncestorOf(file));
    QVERIFY(file->isSiblingOf(file));
    QVERIFY(!_session->me->userShare()->isSiblingOf(_session->me->userShare()));
}

void tst_KSharedItem::labels_data()
{
    QTest::addColumn<QString>("name");
    // Qt Test requires the values of a row to have exactly the type of their column. Hence 0u and
    // the casts to quint32 below; plain string literals are accepted for QString.
    QTest::addColumn<quint32>("state");
    QTest::addColumn<QString>("label");
    QTest::newRow("plain") << "a.avi" << 0u << "a.avi";
    QTest::newRow("incomplete") << "a.avi.downloading.state" << 0u << "a.avi (Incomplete)";
    QTest::newRow("incomplete short") << "x.downloading.state" << 0u << "x (Incomplete)";
    QTest::newRow("renaming") << "a.avi" << quint32(SHAREDSTATE_RENAMING) << "Renaming...";
    QTest::newRow("deleting") << "a.avi" << quint32(SHAREDSTATE_DELETING) << "Deleting...";
    QTest::newRow("renaming wins") << "a.avi" << quint32(SHAREDSTATE_RENAMING | SHAREDSTATE_DELETING)
                                   << "Renaming...";
}

void tst_KSharedItem::labels()
{
    QFETCH(QString, name);
    QFETCH(quint32, state);
    QFETCH(QString, label);
    KSharedFile file(name, false, 5);
    file.changeState(state, true);
    QCOMPARE(file.nameString(), label);
}

void tst_KSharedItem::userShareLabel()
{
    KUserShare* root = _session->bob->userShare();
    QCOMPARE(root->id(), -1);
    QVERIFY(_session->me->userShare()->id() > 0);
    // Every computer of bob's counts, linked or not: he has two, and links one.
    QCOMPARE(root->nameString(), _session->bob->displayName() + QStringLiteral(" (2)"));
    _session->connect(_session->bob, 0);
    QCOMPARE(root->nameString(), _session->bob->displayName() + QStringLiteral(" (2)"));
    QSignalSpy actions(root, &KItem::actionsChanged);
    // changeState() returns true only if the state really changes. Setting the same flag again
    // returns false and emits nothing, which is why a single actionsChanged is expected. While the
    // flag is set, its text takes the place of the number of computers.
    QVERIFY(root->changeState(SHAREDSTATE_UPDATING, true));
    QVERIFY(!root->changeState(SHAREDSTATE_UPDATING, true));
    QCOMPARE(actions.size(), 1);
    QCOMPARE(root->nameString(), _session->bob->displayName() + QStringLiteral(" (Updating content...)"));
}

void tst_KSharedItem::transfersAttachOnce()
{
    KSharedFile file(QStringLiteral("clip.avi"), false, 3);
    testsupport::TestTrafficItem transfer(TRAFFICTYPE_SOURCE, nullptr, App->network->networkTraffic());
    QSignalSpy modified(&file, &KSharedItem::modified);
    file.addTrafficItem(&transfer);
    file.addTrafficItem(&transfer);
    QCOMPARE(file.trafficItems(), QList<KTrafficItem*>{&transfer});
    transfer.emit_modified();
    // Two signals fit one for attaching the transfer and one for its own change. Had the second
    // call connected the transfer again, its change would have been passed on twice and the count
    // would be 3.
    QCOMPARE(modified.size(), 2);
    testsupport::TestTrafficItem stranger(TRAFFICTYPE_UPLOAD, nullptr, App->network->networkTraffic());
    // Removing a transfer that was never attached logs a failed assertion and leaves the list as
    // it is. The expected message must be registered before the call, and the test fails if it
    // does not come.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("ASSERT: i >= 0"));
    file.removeTrafficItem(&stranger);
    QCOMPARE(file.trafficItems().size(), 1);
    // The signal is emitted by hand while the transfer is still alive, so that it can change once
    // more afterwards. The count reaches 3 through the detachment, and the later change no longer
    // arrives at the file.
    emit transfer.aboutToBeDeleted(&transfer);
    QVERIFY(file.trafficItems().isEmpty());
    transfer.emit_modified();
    QCOMPARE(modified.size(), 3);
}

void tst_KSharedItem::weightOfAnIncompleteFile()
{
    KSharedFile file(QStringLiteral("clip.avi.downloading.state"), false, 3);
    QCOMPARE(file.fileWeightString(), QStringLiteral("Unknown"));
    testsupport::TestTrafficItem source(TRAFFICTYPE_SOURCE, nullptr, App->network->networkTraffic());
    file.addTrafficItem(&source);
    QCOMPARE(file.fileWeightString(), KTranslator::fileSizeString(0));
    // The source is detached first, so that the download is the only transfer from which the text
    // can come.
    file.removeTrafficItem(&source);
    testsupport::TestTrafficItem download(TRAFFICTYPE_DOWNLOAD, nullptr, App->network->networkTraffic());
    file.addTrafficItem(&download);
    QCOMPARE(file.fileWeightString(), KTranslator::trafficSizeString(0, 1 << 20));
}

void tst_KSharedItem::raisedVersions()
{
    KSharedFolderMe* folder = myFolder();
    KSharedDirectory* directory = addDirectory(folder, QStringLiteral("d"));
    KConnectionShareMe* computer = _session->me->connectionShareMe();
    const quint32 folderChildren = folder->childrenVersion();
    const quint32 computerChildren = computer->childrenVersion();
    directory->raiseVersions();
    QCOMPARE(folder->childrenVersion(), folderChildren + 1);
    // Each node takes as its item version the number that its father's children version has just
    // reached. If the folder goes from 4 to 5, the directory gets 5; the folder in turn gets the
    // raised number of the computer, and so on up to the user share.
    QCOMPARE(directory->itemVersion(), folder->childrenVersion());
    QCOMPARE(computer->childrenVersion(), computerChildren + 1);
    QCOMPARE(folder->itemVersion(), computer->childrenVersion());
    QCOMPARE(computer->itemVersion(), _session->me->userShare()->childrenVersion());
}

void tst_KSharedItem::files_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<bool>("thumbnail");
    // The upper-case extensions check that case does not matter. Comic books have a thumbnail
    // although they do not count as pictures.
    QTest::newRow("picture") << "photo.JPG" << true << true;
    QTest::newRow("comic book") << "comic.CBR" << false << true;
    QTest::newRow("comic zip") << "comic.cbz" << false << true;
    QTest::newRow("text") << "notes.txt" << false << false;
}

void tst_KSharedItem::files()
{
    QFETCH(QString, name);
    QFETCH(bool, picture);
    QFETCH(bool, thumbnail);
    KSharedFile file(name, false, 7);
    QCOMPARE(file.isImage(), picture);
    QCOMPARE(file.hasThumbnailPicture(), thumbnail);
    QCOMPARE(file.fileCount(), 1);

    // A partial download keeps no size until it is complete.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    KSharedFile partial(name + QStringLiteral(".downloading.state"), true, 5000, now, now);
    // The ending of the name alone marks the file as incomplete. The 5000 bytes given are then not
    // kept, but it still counts as one file.
    QVERIFY(partial.testState(SHAREDSTATE_INCOMPLETE));
    QCOMPARE(partial.size(), 0);
    QCOMPARE(partial.fileCount(), 1);
}

void tst_KSharedItem::newFiles_data()
{
    QTest::addColumn<int>("daysAgo");
    QTest::addColumn<int>("newFiles");
    QTest::newRow("today") << 0 << 1;
    QTest::newRow("two days") << 2 << 1;
    QTest::newRow("three days") << 3 << 0;
}

void tst_KSharedItem::newFiles()
{
    QFETCH(int, daysAgo);
    QFETCH(int, newFiles);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Only the second date differs between the rows, so that is the one that decides whether the
    // file is new: two days ago still counts, three days ago no longer does. A contact's file made
    // without dates is not new either.
    KSharedFile file(QStringLiteral("a"), true, 10, now, now.addDays(-daysAgo));
    QCOMPARE(file.newFileCount(), newFiles);
    QCOMPARE(file.size(), 10);
    QCOMPARE(KSharedFile(QStringLiteral("b"), false, 8).newFileCount(), 0);
}

// A file that changed, on disk or in its owner's record, loses its CRC.
void tst_KSharedItem::fileRecordClearsTheCrc()
{
    const QDateTime modified(QDate(2025, 3, 4), QTime(5, 6), Qt::UTC);
    KSharedFile mine(QStringLiteral("a.bin"), true, 1000, modified, modified);
    KSharedFile contacts(QStringLiteral("a.bin"), false, 9);
    QVERIFY(copySpecifics(mine, contacts));
    QCOMPARE(contacts.size(), 1000);
    QCOMPARE(contacts.fileDate(), modified);
    contacts.setCrc(0x1234);
    // The same record again changes nothing, so the CRC set in between stays. One byte more, 1001
    // instead of 1000, makes the next record a change and resets the CRC to 0.
    QVERIFY(!copySpecifics(mine, contacts));
    QCOMPARE(contacts.crc(), 0x1234u);
    mine.updateFromFileInfo(1001, modified);
    QVERIFY(copySpecifics(mine, contacts));
    QCOMPARE(contacts.crc(), 0u);

    mine.setCrc(0x99);
    QSignalSpy changed(&mine, &KSharedItem::modified);
    mine.updateFromFileInfo(1001, modified);
    QCOMPARE(mine.crc(), 0x99u);
    QCOMPARE(changed.size(), 0);
    // The size is the same and only the date is one second later. That is enough to clear the CRC,
    // and it is announced once, while the identical values before it caused no signal.
    mine.updateFromFileInfo(1001, modified.addSecs(1));
    QCOMPARE(mine.crc(), 0u);
    QCOMPARE(changed.size(), 1);
}

void tst_KSharedItem::directoryPicture()
{
    // Not in the shared folder of the other cases, whose scan would list the picture.
    const QTemporaryDir disk;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QVERIFY(!KSharedDirectory(disk.path(), QStringLiteral("d"), true, now, now).hasThumbnailPicture());
    QFile picture(disk.filePath(QStringLiteral("folder.jpg")));
    QVERIFY(picture.open(QIODevice::WriteOnly));
    picture.close();
    // A new node is built after the picture was created, so the result does not depend on when a
    // node looks for it. The file is empty: its presence is enough.
    QVERIFY(KSharedDirectory(disk.path(), QStringLiteral("d"), true, now, now).hasThumbnailPicture());

    KSharedDirectory mine(disk.path(), QStringLiteral("d"), true, now, now);
    KSharedDirectory contacts(QStringLiteral("d"), false, 4);
    QVERIFY(copySpecifics(mine, contacts));
    QCOMPARE(contacts.fileDate(), mine.fileDate());
    QVERIFY(!copySpecifics(mine, contacts));
}

void tst_KSharedItem::folderTexts_data()
{
    QTest::addColumn<int>("access");
    QTest::addColumn<QString>("password");
    QTest::addColumn<qint64>("quota");
    QTest::addColumn<QString>("accessText");
    QTest::addColumn<QString>("quotaText");
    QTest::addColumn<QString>("overlay");
    QTest::newRow("protected read") << 3 << "pw" << qint64(0) << "Read only (Protected by password)" << ""
                                    << ":/shareoverlays/protected";
    QTest::newRow("read") << 3 << "" << qint64(0) << "Read only" << "" << "";
    QTest::newRow("read/write") << 5 << "" << qint64(0) << "Read/write" << "Unlimited" << ":/shareoverlays/write";
    QTest::newRow("protected full") << 7 << "pw" << qint64(0) << "Full access (Protected by password)" << "Unlimited"
                                    << ":/shareoverlays/writeprotected";
    // A quota is shown only for the levels that allow writing: 0 reads as Unlimited there and as
    // an empty text for the others. Levels outside the known ones, such as 0 and 4, are treated as
    // visible only.
    QTest::newRow("full with quota") << 7 << "" << qint64(1) << "Full access" << KTranslator::fileSizeString(1)
                                     << ":/shareoverlays/write";
    QTest::newRow("visible") << 1 << "" << qint64(0) << "Only visible" << "" << "";
    QTest::newRow("no level") << 0 << "" << qint64(0) << "Only visible" << "" << "";
    QTest::newRow("odd level") << 4 << "" << qint64(0) << "Only visible" << "" << "";
}

void tst_KSharedItem::folderTexts()
{
    QFETCH(int, access);
    QFETCH(QString, password);
    QFETCH(qint64, quota);
    QFETCH(QString, accessText);
    QFETCH(QString, quotaText);
    QFETCH(QString, overlay);
    KSharedFolder folder(QStringLiteral("films"), false, 3);
    folder.setAccess(access);
    folder.setPassword(password);
    folder.setQuota(quota);
    QCOMPARE(folder.data(ITEMROLE_ACCESS).toString(), accessText);
    QCOMPARE(folder.data(ITEMROLE_QUOTA).toString(), quotaText);
    QCOMPARE(folder.data(ITEMROLE_TYPE).toString(), QStringLiteral("Shared folder"));
    QCOMPARE(folder.accessOverlayPath(32), overlay);
    // The small icon has the same path with 16 appended, for example :/shareoverlays/write16. A
    // folder without an overlay must stay without one and not yield a bare 16.
    QCOMPARE(folder.accessOverlayPath(16), overlay.isEmpty() ? overlay : overlay + QStringLiteral("16"));
    QCOMPARE(folder.fileWeightString(),
             password.isEmpty() ? KTranslator::fileWeightString(0, 0) : QStringLiteral("Unknown"));
}

void tst_KSharedItem::folderRecord_data()
{
    QTest::addColumn<int>("access");
    QTest::addColumn<qint64>("quota");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("wireAccess");
    // With a quota, 16 is added to the level on its way: 5 becomes 21 and 7 becomes 23. Without
    // one, the level is sent as it is.
    QTest::newRow("read/write with quota") << 5 << qint64(1 << 20) << "" << 21;
    QTest::newRow("read without quota") << 3 << qint64(0) << "" << 3;
    QTest::newRow("full with quota") << 7 << qint64(5) << "" << 23;
    QTest::newRow("protected") << 3 << qint64(0) << "secret" << 3;
}

// The quota bit travels with the level but never raises it: a read/write folder with a quota stays
// read/write on the contact's side.
void tst_KSharedItem::folderRecord()
{
    QFETCH(int, access);
    QFETCH(qint64, quota);
    QFETCH(QString, password);
    QFETCH(int, wireAccess);
    KSharedFolderMe* mine = myFolder(access);
    mine->setQuota(quota);
    mine->setPassword(password);
    addFile(mine, QStringLiteral("a"), 300);

    KCnxMsgOut out;
    mine->addSpecificsToMsg(out);
    KCnxMsgIn in(out.toByteArray());
    // The variables must have the types and the order in which the folder writes its fields, since
    // one wrong width would shift whatever is read after it.
    qint32 count = 0;
    qint64 size = 0;
    QString protection;
    qint32 sentAccess = 0;
    qint64 sentQuota = 0;
    in >> count >> size >> protection >> sentAccess >> sentQuota;
    QCOMPARE(sentAccess, wireAccess);
    QCOMPARE(sentQuota, quota);
    // A protected folder gives nothing away: its one file of 300 bytes is sent as 0 files and 0
    // bytes, and a fixed text stands in the place of the password.
    QCOMPARE(count, password.isEmpty() ? 1 : 0);
    QCOMPARE(size, password.isEmpty() ? 300 : 0);
    QCOMPARE(protection, password.isEmpty() ? QString() : KSharedFolder::PROTECTED_TEXT);

    KSharedFolder* contacts = bobsFolder(QStringLiteral("F"));
    contacts->setPassword(QStringLiteral("typed by the user"));
    QVERIFY(copySpecifics(*mine, *contacts));
    // The contact's side has to take the added 16 off again: 21 arrives as level 5 with the quota
    // beside it. The password typed before gives way to what the record says, which is the fixed
    // text or nothing.
    QCOMPARE(contacts->access(), access);
    QCOMPARE(contacts->quota(), quota);
    QCOMPARE(contacts->password(), protection);
    QCOMPARE(contacts->data(ITEMROLE_ACCESS).toString(), mine->data(ITEMROLE_ACCESS).toString());
    QVERIFY(!copySpecifics(*mine, *contacts));
}

void tst_KSharedItem::computerNodes()
{
    KConnectionShareMe* mine = _session->me->connectionShareMe();
    QVERIFY(mine);
    QCOMPARE(mine->id(), KSharedItem::CONNECTIONSHARE_ID);
    QCOMPARE(mine->name(), QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5M1"));
    QVERIFY(mine->isConnectionShareMe());
    QCOMPARE(mine->father(), _session->me->userShare());
    // My own computer has a node in my tree but no connection behind it, so code that walks over
    // computers must expect null here.
    QCOMPARE(mine->connection(), nullptr);
    QCOMPARE(mine->user(), _session->me);

    // Each computer of a contact hangs under the contact's root, named after its id.
    KUserShare* root = _session->bob->userShare();
    QCOMPARE(root->childCount(), 2);
    for (int i = 0; i < 2; ++i) {
        KUserConnection* computer = _session->computer(_session->bob, i);
        KConnectionShare* node = computer->connectionShare();
        QCOMPARE(root->children().at(i), node);
        QCOMPARE(node->connection(), computer);
        QCOMPARE(node->user(), _session->bob);
        QCOMPARE(node->displayName(), computer->name());
        QVERIFY(!node->isConnectionShareMe());
        // Adding a computer raises the root's children version, and the new node takes that
        // number: 1 for the first and 2 for the second, which leaves the root at 2.
        QCOMPARE(node->itemVersion(), quint32(i + 1));
    }
    QCOMPARE(root->childrenVersion(), 2u);

    // Its content lasts as long as the computer is connected.
    _session->connect(_session->bob, 0);
    KConnectionShare* node = _session->computer(_session->bob, 0)->connectionShare();
    bobsFolder(QStringLiteral("films"))->addChild(new KSharedFile(QStringLiteral("a"), false, 5));
    // Version, state and content are all set to something first, so that the checks after the
    // disconnection show a real reset. The computer's own node survives it, and the root still has
    // two children.
    node->setChildrenVersion(9);
    node->changeState(SHAREDSTATE_UPDATING, true);
    _session->disconnect(_session->bob, 0);
    QVERIFY(node->children().isEmpty());
    QCOMPARE(node->childrenVersion(), 0u);
    QCOMPARE(node->state(), 0u);
    QCOMPARE(root->childCount(), 2);
}

// The class is declared in this source and not in a header, so the code that moc generates for it
// has to be included below, where the class is already defined.
QUILLMESH_TEST_MAIN(tst_KSharedItem)
#include "tst_KSharedItem.moc"
