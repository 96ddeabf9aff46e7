/*
 * Drives the model the way a running search does. Each test connects bob, gives him a shared
 * folder, starts a search through the network object and hands its path to the model with
 * setPath(). Results are then added to the search, not to the model, and have to turn up as rows;
 * deleting a file from the folder has to remove its row. Flags and status text are read back
 * through the normal model interface.
 */
#include <QAbstractItemModelTester>
#include <QDir>
#include <QPixmap>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "ChatSession.h"
#include "KActionList.h"
#include "KConnectionShare.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkSearch.h"
#include "KSearch.h"
#include "KSearchItemModel.h"
#include "KSharePath.h"
#include "KSharedDirectory.h"
#include "KSharedFolder.h"
#include "KUserAccepted.h"
#include "ShareSupport.h"
#include "TestMain.h"
#include "net/KUserConnection.h"

// The results of a running search as rows: appended as they come, removed in place, flags from
// the owning folder's access level, and the progress as the background status.
class tst_KSearchItemModel : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void followsTheSearch();
    void waitingStatus();
    void flagsByAccess_data();
    void flagsByAccess();
    void strayItemsAreReported_data();
    void strayItemsAreReported();

private:
    // bob's folder "music" at an access level, with these files and then a directory "albums".
    KSharedFolder* bobsFolder(const QStringList& files, int access = 3);
    // The search text stays the same; the location decides which users are asked.
    KSearch* search(const QString& location) const
    {
        return App->network->networkSearch()->search(QStringLiteral("a"), location);
    }
    // Hands over a path and bob's computer rather than the item pointer, so the item must already
    // be in bob's folder.
    void add(KSearch* search, const KSharedItem* item) const
    {
        search->addItem(KSharePath(item->path(), _session->computer(_session->bob, 0)));
    }

    std::unique_ptr<testsupport::ChatSession> _session;
};

void tst_KSearchItemModel::init()
{
    _session = std::make_unique<testsupport::ChatSession>();
    // bobsFolder() and add() both work on this computer of bob's, so it has to be connected before
    // either is used.
    _session->connect(_session->bob, 0);
}

void tst_KSearchItemModel::cleanup()
{
    // The session goes first, so that nothing in it still works on the files while the data folder
    // is wiped. The empty folder is made again for the next test.
    _session.reset();
    QDir(App->dataPath).removeRecursively();
    QDir().mkpath(App->dataPath);
}

KSharedFolder* tst_KSearchItemModel::bobsFolder(const QStringList& files, int access)
{
    // Files go in first and the directory last. Tests rely on that order when they take
    // children().first() as a file and children().last() as the directory.
    KSharedFolder* folder = testsupport::contactFolder(_session->computer(_session->bob, 0)->connectionShare(),
                                                       QStringLiteral("music"), files);
    folder->setAccess(access);
    auto* directory = new KSharedDirectory(QStringLiteral("albums"), false, 900);
    directory->setSharedFolder(folder);
    folder->addChild(directory);
    return folder;
}

void tst_KSearchItemModel::followsTheSearch()
{
    KSharedFolder* music = bobsFolder({"a1.mp3", "a2.mp3", "a3.mp3"});
    KSearch* running = search(QStringLiteral("folders://?/?/12:bob"));
    KSearchItemModel model(nullptr);
    // Checks the model's consistency at each change and reports a breach as a failure of the test.
    // Declared after the model, so it is destroyed before it.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setPath(running->path());
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), KSearchItemModel::COLUMNS);
    QVERIFY(!model.data(QModelIndex(), ITEMROLE_PICTURE).value<QPixmap>().isNull());
    QCOMPARE(model.headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Location"));

    // A copy of the list, so that it can still be indexed when a file is deleted further down.
    const QList<KSharedItem*> files = music->children();
    for (KSharedItem* item : files)
        add(running, item);
    // Three files and the directory, in the order they were added: rows are not sorted by the
    // model, which merely offers sort keys.
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("a1.mp3"));
    // Directories sort before files by name and by size.
    const QModelIndex albums = model.index(3, 0);
    // The bare names would sort the other way, since "a1.mp3" comes before "albums"; the key
    // itself has to put directories first.
    QVERIFY(albums.data(ITEMROLE_SORTKEY).toString() < model.index(0, 0).data(ITEMROLE_SORTKEY).toString());
    QCOMPARE(albums.siblingAtColumn(1).data(ITEMROLE_SORTKEY).toLongLong(), 0);
    // Where a result is: the folder holding it, then the path to that folder, as shown.
    const QString place = QStringLiteral("music ( \\\\bob\\%1 )")
                              .arg(_session->computer(_session->bob, 0)->connectionShare()->displayName());
    QCOMPARE(model.index(0, 5).data().toString(), place);
    QCOMPARE(model.index(0, 5).data(ITEMROLE_SORTKEY).toString(), place);
    QCOMPARE(model.index(0, 0).data(ITEMROLE_LOCATION).toString(), place);

    // One result offers the way to its folder last; two do not.
    QCOMPARE(model.actionsForIndexes({model.index(0, 0)}).last(), App->actions->action(ITEMACTION_GOTOLOCATION));
    QVERIFY(!model.actionsForIndexes({model.index(0, 0), model.index(1, 0)}).contains(
        App->actions->action(ITEMACTION_GOTOLOCATION)));

    // Deletes a2.mp3 from the folder and not from the search. Its row has to go as well, and
    // a3.mp3 moves up from row 2 to row 1.
    music->deleteChild(files.at(1));
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("a3.mp3"));

    // A path that names no search empties the model.
    model.setPath(QStringLiteral("search://nothing"));
    QCOMPARE(model.rowCount(), 0);
    // Without a search there is no status at all, not an empty text.
    QVERIFY(!model.data(QModelIndex(), ITEMROLE_STATUSTEXT).isValid());
}

void tst_KSearchItemModel::waitingStatus()
{
    _session->connect(_session->carol, 0);
    // This location takes in both connected friends, so the status gives a number. With one user
    // left to wait for, as in the search below, it gives the name.
    KSearch* both = search(QStringLiteral("folders://-1:All/4:Friends"));
    KSearchItemModel model(nullptr);
    model.setPath(both->path());
    QCOMPARE(model.data(QModelIndex(), ITEMROLE_STATUSTEXT).toString(),
             QStringLiteral("[UPDATING]Searching... (Waiting for 2 users result)"));

    KSearch* one = search(QStringLiteral("folders://?/?/12:bob"));
    // The same model moves on to another search, and the status must follow it at once.
    model.setPath(one->path());
    QCOMPARE(model.data(QModelIndex(), ITEMROLE_STATUSTEXT).toString(),
             QStringLiteral("[UPDATING]Searching...(Waiting for %1's result)").arg(_session->bob->displayName()));
    // Nobody is left to wait for, so the search counts as completed although it found nothing.
    one->removeUser(_session->bob);
    QCOMPARE(model.data(QModelIndex(), ITEMROLE_STATUSTEXT).toString(), QStringLiteral("The search is completed"));
}

void tst_KSearchItemModel::flagsByAccess_data()
{
    QTest::addColumn<int>("access");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<bool>("droppable");
    // Dropping files in needs 5 or more, and renaming needs 7. The middle row keeps the two rights
    // apart.
    QTest::newRow("read") << 3 << false << false;
    QTest::newRow("read/write") << 5 << false << true;
    QTest::newRow("full") << 7 << true << true;
}

void tst_KSearchItemModel::flagsByAccess()
{
    QFETCH(int, access);
    QFETCH(bool, editable);
    QFETCH(bool, droppable);
    KSharedFolder* music = bobsFolder({"a.mp3"}, access);
    KSharedItem* directory = music->children().last();
    KSearch* running = search(QStringLiteral("folders://?/?/12:bob"));
    KSearchItemModel model(nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setPath(running->path());
    // Added in the reverse of the folder's order, so the directory is row 0 and the file row 1.
    add(running, directory);
    add(running, music->children().first());
    const QModelIndex dir = model.index(0, 0);
    const QModelIndex file = model.index(1, 0);
    QVERIFY(dir.flags() & Qt::ItemIsSelectable);
    QCOMPARE(bool(dir.flags() & Qt::ItemIsEditable), editable);
    // Just the name column can be edited, even with full access.
    QVERIFY(!(dir.siblingAtColumn(1).flags() & Qt::ItemIsEditable));
    QCOMPARE(bool(dir.flags() & Qt::ItemIsDropEnabled), droppable);
    // A file is no place to drop into at any access level, unlike the directory beside it.
    QVERIFY(!(file.flags() & Qt::ItemIsDropEnabled));
    // While a rename is under way the row loses every flag, even the one for selecting, whatever
    // the access level.
    directory->changeState(SHAREDSTATE_RENAMING, true);
    QCOMPARE(dir.flags(), Qt::NoItemFlags);
}

void tst_KSearchItemModel::strayItemsAreReported_data()
{
    QTest::addColumn<bool>("removal");
    QTest::addColumn<QString>("assertion");
    // These are the conditions as they stand in the model's own checks. Renaming a variable there
    // changes the logged message, and this text has to follow.
    QTest::newRow("removal") << true << "i >= 0";
    QTest::newRow("change") << false << "row >= 0";
}

// A removal or a change of an item the search does not hold is logged with the check's own text
// and touches no row.
void tst_KSearchItemModel::strayItemsAreReported()
{
    QFETCH(bool, removal);
    QFETCH(QString, assertion);
    KSharedFolder* music = bobsFolder({"a.mp3", "b.mp3"});
    KSearch* running = search(QStringLiteral("folders://?/?/12:bob"));
    KSearchItemModel model(nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setPath(running->path());
    add(running, music->children().first());
    // In bob's folder but not added to the search, so the item is real and yet has no row.
    KSharedItem* stray = music->children().at(1);
    // Set up after the first item was added, so the spies see nothing but what the stray calls
    // cause.
    QSignalSpy removing(&model, &QAbstractItemModel::rowsAboutToBeRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Has to be registered before the calls; the test also fails if the message does not come.
    // Escaping makes the condition match as literal text.
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression(QStringLiteral("^ASSERT: ") + QRegularExpression::escape(assertion)
                                            + QStringLiteral(" in file")));
    if (removal) {
        // Both halves are called, as for a real removal. Finding no row, neither may start or
        // finish one, or the spy and the row count below would show it.
        model.beginRemoveItem(stray);
        model.endRemoveItem(stray);
    } else {
        model.updateItem(stray);
    }
    QCOMPARE(removing.size(), 0);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("a.mp3"));
}

QUILLMESH_TEST_MAIN(tst_KSearchItemModel)
#include "tst_KSearchItemModel.moc"
