/*
 * Adds downloads, folders, sources and uploads to a live scheduler and reads them back through the
 * item model, by index, role and signal. init() makes the session, three contacts and a model with
 * a QAbstractItemModelTester on it, so the row announcements made during a test are checked for
 * consistency too. The helpers hand objects to the scheduler, a folder or a file, not to the
 * model, which has to follow by itself. Actions go through execAction() with a list of indexes.
 * cleanup() takes the objects down in reverse order and restores the two static batching limits
 * that some tests change.
 */
#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "KActionList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KSharePath.h"
#include "KTrafficDownloadDirectory.h"
#include "KTrafficDownloadFile.h"
#include "KTrafficDownloadSource.h"
#include "KTrafficItemModel.h"
#include "KTrafficUserUpload.h"
#include "KTranslator.h"
#include "KUserAccepted.h"
#include "MemoryCredentialStore.h"
#include "PeerComputer.h"
#include "TestMain.h"
#include "views/WRequestPassword.h"

using testsupport::computerOf;

namespace {
// The second part of a share path, after the contact's name. init() creates the contacts with the
// same ids, so the paths built here name known contacts.
const QString BOB_ID = QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5A1");
const QString CAROL_ID = QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5B2");
const QString DAVE_ID = QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5C3");
const QDateTime DATE(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);

// A transfer whose sizes the test sets, started by me or by the contact.
class Transfer : public KTrafficItem {
public:
    Transfer(int kind, bool mine, const QString& path, KUserConnection* computer, KNetworkTraffic* traffic)
        : KTrafficItem(kind, mine, path, computer, traffic)
    {
    }
    qint64 size() const override { return total; }
    qint64 sizeTransfered() const override { return done; }
    // Only recorded: the item stays with the scheduler, and a test can still read the flag after
    // the model has asked for the deletion.
    void deleteByUser() override { deletedByUser = true; }
    // Writing to these emits nothing; call emit_modified() afterwards where the model has to
    // refresh its cached columns.
    qint64 total = 1000;
    qint64 done = 0;
    bool deletedByUser = false;
};

QStringList titles(const QAbstractItemModel& model)
{
    QStringList list;
    for (int row = 0; row < model.rowCount(); ++row)
        list << model.index(row, 0).data().toString();
    return list;
}

// Answers the next question box with the button given, and keeps its text.
void answerNextQuestion(QMessageBox::StandardButton button, QString* text)
{
    // Call this before the action that opens the box, which blocks its caller: the timer fires
    // inside the box's own event loop. If no message box is on top then, nothing is clicked and
    // the text stays as it was. The text must outlive the timer, as it is written through the
    // pointer.
    QTimer::singleShot(0, [button, text] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            *text = box->text();
            box->button(button)->click();
        }
    });
}
} // namespace

// The transfers tree: root rows, placement of files, sources and uploads, the cached columns, the
// filter values, sort keys and the actions offered and run for selections, over the scheduler's
// own transfers.
class tst_KTrafficItemModel : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void emptyModelHasFourRoots();
    void sourcesShowFromTheSecond();
    void hiddenSourceShowsFreshValues();
    void folderShowsItsFiles();
    void rowsFollowRemovals_data();
    void childlessRowsSaySo();
    void rowsFollowRemovals();
    void filterFollowsSources_data();
    void filterFollowsSources();
    void cellsOfATransfer();
    void sortKeys();
    void actionsOffered_data();
    void actionsOffered();
    void deleteAsksWithTheNameAsWritten();
    void goToLocation();
    void protectedResumeAsksThePassword_data();
    void protectedResumeAsksThePassword();
    void burstOfRowsJoinsAtOnce_data();
    void burstOfRowsJoinsAtOnce();
    void childrenOfAWaitingRowShowWithIt();

private:
    KTrafficDownloadFile* newFile(const QString& name);
    // A file of a folder download, made as the folder makes the files it takes.
    KTrafficDownloadFile* newFolderFile(KTrafficDownloadDirectory* folder, const QString& name);
    KTrafficDownloadSource* addSource(KTrafficDownloadFile* file, KUserAccepted* contact);
    Transfer* newTransfer(int kind, bool mine, KUserAccepted* contact, const QString& name = QStringLiteral("clip.avi"));

    KNetworkTraffic* _traffic = nullptr;
    KUserAccepted* _bob = nullptr;
    KUserAccepted* _carol = nullptr;
    KUserAccepted* _dave = nullptr;
    KTrafficItemModel* _model = nullptr;
    QAbstractItemModelTester* _tester = nullptr;
    // One directory for the whole run: files written by one test are still there in the next.
    QTemporaryDir _disk;
    // Read when the test object is made, before a test can change the statics, so cleanup() has
    // the original values to put back.
    const int _joinInBatchesFrom = KTrafficItemModel::joinInBatchesFrom;
    const int _joinEveryMs = KTrafficItemModel::joinEveryMs;
};

void tst_KTrafficItemModel::init()
{
    App->network->createSessionModel();
    _traffic = App->network->networkTraffic();
    _bob = testsupport::createContact(12, QStringLiteral("bob"), BOB_ID);
    _carol = testsupport::createContact(13, QStringLiteral("carol"), CAROL_ID);
    _dave = testsupport::createContact(14, QStringLiteral("dave"), DAVE_ID);
    QVERIFY(_bob && _carol && _dave);
    // Made before any transfer exists, so the rows of a test come from the scheduler's notices and
    // not from a first fill.
    _model = new KTrafficItemModel(_traffic, this);
    // In this mode a broken rule of the model, such as a row count that disagrees with the rows
    // announced, fails the running test.
    _tester = new QAbstractItemModelTester(_model, QAbstractItemModelTester::FailureReportingMode::QtTest, this);
}

void tst_KTrafficItemModel::cleanup()
{
    // cleanup() also runs after a failed test, so a changed limit cannot leak into the tests after
    // it.
    KTrafficItemModel::joinInBatchesFrom = _joinInBatchesFrom;
    KTrafficItemModel::joinEveryMs = _joinEveryMs;
    // The tester watches the model and the model the scheduler's transfers, so they go in that
    // order, before the session.
    delete _tester;
    delete _model;
    App->network->deleteSessionModel();
}

KTrafficDownloadFile* tst_KTrafficItemModel::newFile(const QString& name)
{
    const QString path = QStringLiteral("\\\\bob\\%1\\films\\%2").arg(BOB_ID, name);
    // The file comes with its first source, on bob's computer.
    auto* file = new KTrafficDownloadFile(_disk.filePath(name), KSharePath(path, computerOf(_bob)), computerOf(_bob),
                                          1000, DATE, QString(), _traffic);
    _traffic->addTrafficItem(file);
    return file;
}

KTrafficDownloadFile* tst_KTrafficItemModel::newFolderFile(KTrafficDownloadDirectory* folder, const QString& name)
{
    const QString path = folder->sharePath().toLocalPath() + u'\\' + name;
    auto* file = new KTrafficDownloadFile(QDir(folder->localFolder()).filePath(name), KSharePath(path, computerOf(_bob)),
                                          computerOf(_bob), 10, DATE, QString(), folder);
    // Handed to the folder, not to the scheduler's top level: that is why the file's row goes
    // below the folder.
    folder->addDownload(file);
    return file;
}

KTrafficDownloadSource* tst_KTrafficItemModel::addSource(KTrafficDownloadFile* file, KUserAccepted* contact)
{
    KUserConnection* computer = computerOf(contact);
    const QString id = contact == _bob ? BOB_ID : contact == _carol ? CAROL_ID : DAVE_ID;
    // Each source offers the same file name from its own contact's films folder, so carol's path
    // differs from bob's in the name and the id alone.
    const QString path = QStringLiteral("\\\\%1\\%2\\films\\%3").arg(contact->name(), id, file->sharePath().filename());
    auto* source = new KTrafficDownloadSource(KSharePath(path, computer), computer, DATE, QString(), file);
    file->addSource(source);
    return source;
}

Transfer* tst_KTrafficItemModel::newTransfer(int kind, bool mine, KUserAccepted* contact, const QString& name)
{
    // Without a contact the transfer has no computer, which is the case actionsOffered() uses for
    // a peer nobody knows.
    KUserConnection* computer = contact ? computerOf(contact) : nullptr;
    // The path names bob whatever the contact, so the computer alone ties the transfer to its
    // contact.
    const QString path = QStringLiteral("\\\\bob\\%1\\films\\%2").arg(BOB_ID, name);
    auto* transfer = new Transfer(kind, mine, path, computer, _traffic);
    _traffic->addTrafficItem(transfer);
    return transfer;
}

void tst_KTrafficItemModel::emptyModelHasFourRoots()
{
    QCOMPARE(titles(*_model), (QStringList{QStringLiteral("Downloads (0)"), QStringLiteral("Uploads (0)"),
                                           QStringLiteral("Uploads to private area (0)"),
                                           QStringLiteral("Audio/video preview (0)")}));
    QCOMPARE(_model->columnCount(), KTrafficItemModel::COLUMN_COUNT);
    // The filter value lists the classes a row counts for, B for busy or completed and Q for
    // queued; a root carries both letters, even with nothing below it.
    QCOMPARE(_model->index(1, 0).data(ITEMROLE_FILTER).toString(), QStringLiteral("BQ"));
    // A root sorts by its row number even when another column is asked: row 2, column 3 gives 2.
    QCOMPARE(_model->index(2, 3).data(ITEMROLE_SORTKEY).toInt(), 2);
    QCOMPARE(_model->data(QModelIndex(), ITEMROLE_TITLE).toString(), QStringLiteral("All transfers"));
    QVERIFY(!_model->data(QModelIndex(), ITEMROLE_PICTURE).value<QPixmap>().isNull());

    // A file and an upload go under their own roots; the counts follow.
    newFile(QStringLiteral("one.avi"));
    newTransfer(TRAFFICTYPE_UPLOAD, false, _carol);
    QCOMPARE(titles(*_model).mid(0, 2), (QStringList{QStringLiteral("Downloads (1)"), QStringLiteral("Uploads (1)")}));
}

// A file with one source has no child rows, as its own row stands for both; from two sources on,
// all of them show.
void tst_KTrafficItemModel::sourcesShowFromTheSecond()
{
    KTrafficDownloadFile* file = newFile(QStringLiteral("clip.avi"));
    const QModelIndex row = _model->indexFromItem(file);
    QCOMPARE(row, _model->index(0, 0, _model->index(0, 0)));
    QCOMPARE(file->sources().size(), 1);
    KTrafficDownloadSource* first = file->sources().first();
    QCOMPARE(_model->rowCount(row), 0);
    QVERIFY(!_model->indexFromItem(first).isValid());

    QSignalSpy inserted(_model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(_model, &QAbstractItemModel::rowsRemoved);
    KTrafficDownloadSource* second = addSource(file, _carol);
    // The second source brings the first with it: one announcement for rows 0 to 1. In
    // rowsInserted, argument 1 is the first row and argument 2 the last.
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 0);
    QCOMPARE(inserted.at(0).at(2).toInt(), 1);
    QCOMPARE(_model->indexFromItem(second).row(), 1);
    KTrafficDownloadSource* third = addSource(file, _dave);
    QCOMPARE(inserted.size(), 2);
    QCOMPARE(inserted.at(1).at(1).toInt(), 2);

    // Three sources become two, so just row 1 goes and dave's source moves up from row 2 to row 1.
    file->deleteSource(second);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), 1);
    QCOMPARE(removed.at(0).at(2).toInt(), 1);
    QCOMPARE(_model->indexFromItem(third).row(), 1);
    // One source would be left, so both rows go in one announcement, 0 to 1, though just the first
    // source was deleted.
    file->deleteSource(first);
    QCOMPARE(removed.size(), 2);
    QCOMPARE(removed.at(1).at(1).toInt(), 0);
    QCOMPARE(removed.at(1).at(2).toInt(), 1);
    QCOMPARE(_model->rowCount(row), 0);

    // A modification of the only source changes nothing in the model.
    QSignalSpy changed(_model, &QAbstractItemModel::dataChanged);
    third->emit_modified();
    QCOMPARE(changed.size(), 0);

    _traffic->deleteTrafficItem(file);
    QCOMPARE(titles(*_model).first(), QStringLiteral("Downloads (0)"));
}

// The model keeps column texts, and a change to a source without a row is not announced. When the
// second source brings the first into view, the cell must show the 2048 bytes set meanwhile and
// not an older text.
void tst_KTrafficItemModel::hiddenSourceShowsFreshValues()
{
    KTrafficDownloadFile* file = newFile(QStringLiteral("clip.avi"));
    KTrafficDownloadSource* first = file->sources().first();
    first->setTransferred(2048);
    first->emit_modified();
    addSource(file, _carol);
    QCOMPARE(_model->indexFromItem(first).siblingAtColumn(KTrafficItemModel::SIZE).data().toString(),
             KTranslator::fileSizeString(2048));
}

void tst_KTrafficItemModel::folderShowsItsFiles()
{
    const QString films = QStringLiteral("\\\\bob\\%1\\films").arg(BOB_ID);
    auto* folder = new KTrafficDownloadDirectory(_disk.filePath(QStringLiteral("films")),
                                                 KSharePath(films, computerOf(_bob)), computerOf(_bob), QString(), _traffic);
    _traffic->addTrafficItem(folder);
    QList<KTrafficDownloadFile*> files;
    for (const QString& name : {QStringLiteral("a.avi"), QStringLiteral("b.avi")})
        files << newFolderFile(folder, name);
    // Downloads counts two rows, the folder and this file; a.avi and b.avi would make it four.
    KTrafficDownloadFile* single = newFile(QStringLiteral("single.avi"));
    // The folder's files are below it, not counted under Downloads.
    QCOMPARE(titles(*_model).first(), QStringLiteral("Downloads (2)"));
    const QModelIndex folderRow = _model->indexFromItem(folder);
    QCOMPARE(_model->rowCount(folderRow), 2);
    QCOMPARE(_model->parent(_model->indexFromItem(files.at(1))), folderRow);
    QCOMPARE(_model->indexFromItem(files.at(1)).row(), 1);
    QCOMPARE(folderRow.data(ITEMROLE_FILECOUNT).toLongLong(), 2);
    // Folders sort before files.
    QVERIFY(folderRow.data(ITEMROLE_SORTKEY).toString() < _model->indexFromItem(single).data(ITEMROLE_SORTKEY).toString());
    // One busy source of one of its files makes the folder busy.
    files.at(0)->sources().first()->setState(TRAFFICSTATE_DOWNLOAD, TRAFFICERROR_NONE);
    QCOMPARE(folderRow.data(ITEMROLE_FILTER).toString(), QStringLiteral("BQ"));

    // Five rows deleted at once: the question gives their number; the folder goes with its files.
    QString question;
    answerNextQuestion(QMessageBox::Yes, &question);
    // Guarded pointers: they turn null when the object is deleted, which is how the end of the
    // deletion is seen.
    QPointer<KTrafficDownloadDirectory> gone = folder;
    QPointer<KTrafficDownloadFile> fileGone = files.at(0);
    QPointer<Transfer> upload = newTransfer(TRAFFICTYPE_UPLOAD, true, _carol);
    // The selection holds the folder and also its two files, so the deletion has to cope with rows
    // whose transfers go together with another one of the selection.
    _model->execAction(TRAFFICITEMACTION_DELETETRAFFICS,
                       {folderRow, _model->indexFromItem(files.at(0)), _model->indexFromItem(files.at(1)),
                        _model->indexFromItem(single), _model->indexFromItem(upload)},
                       nullptr);
    QVERIFY(question.contains(QStringLiteral("those 5 transfers")));
    // Done a slice of time at a time: on a loaded machine the upload may come in a later slice.
    QTRY_VERIFY(!gone && !fileGone && upload->deletedByUser);
    QCOMPARE(titles(*_model).first(), QStringLiteral("Downloads (0)"));
}

void tst_KTrafficItemModel::rowsFollowRemovals_data()
{
    QTest::addColumn<QList<int>>("removed");
    QTest::newRow("first") << QList<int>{0};
    QTest::newRow("middle") << QList<int>{3};
    QTest::newRow("last") << QList<int>{7};
    // Rows are taken out one by one, so the highest comes first: 7, 2 and 0 keep their meaning,
    // while 0 first would shift the others.
    QTest::newRow("several, last first") << QList<int>{7, 2, 0};
}

// Rows are looked up rather than searched: after files of a folder and downloads of the Downloads
// row go, every row left still finds its transfer and every transfer its row, and a file added
// afterwards comes last.
void tst_KTrafficItemModel::rowsFollowRemovals()
{
    QFETCH(QList<int>, removed);
    const QString films = QStringLiteral("\\\\bob\\%1\\films").arg(BOB_ID);
    auto* folder = new KTrafficDownloadDirectory(_disk.filePath(QStringLiteral("films")),
                                                 KSharePath(films, computerOf(_bob)), computerOf(_bob), QString(), _traffic);
    _traffic->addTrafficItem(folder);
    const auto addFile = [&](int i) { return newFolderFile(folder, QStringLiteral("f%1.avi").arg(i)); };
    QList<KTrafficItem*> files;
    // The folder is itself row 0 of Downloads, so single number i is in row i + 1; the removals
    // below add that one.
    QList<KTrafficItem*> singles{folder};
    for (int i = 0; i < 8; ++i) {
        files << addFile(i);
        singles << newFile(QStringLiteral("single%1.avi").arg(i));
        QVERIFY(files.last() && singles.last());
    }
    // Checks both directions, transfer to row and row to transfer. A failed QCOMPARE leaves just
    // the lambda: the test is marked as failed but goes on with its next step.
    const auto checkRows = [this](const QModelIndex& parent, const QList<KTrafficItem*>& expected) {
        QCOMPARE(_model->rowCount(parent), int(expected.size()));
        for (int row = 0; row < int(expected.size()); ++row) {
            QCOMPARE(_model->indexFromItem(expected.at(row)), _model->index(row, 0, parent));
            QCOMPARE(_model->trafficItemFromIndex(_model->index(row, 0, parent)), expected.at(row));
        }
    };
    // Every row asked for once, so that the rows known are those before the removals.
    checkRows(_model->indexFromItem(folder), files);
    checkRows(_model->index(0, 0), singles);
    for (int row : removed) {
        _traffic->deleteTrafficItem(files.takeAt(row));
        _traffic->deleteTrafficItem(singles.takeAt(row + 1));
    }
    checkRows(_model->indexFromItem(folder), files);
    checkRows(_model->index(0, 0), singles);
    files << addFile(8);
    QVERIFY(files.last());
    checkRows(_model->indexFromItem(folder), files);
}

// The view lays every row out again when one is added; rows that can never have children say so,
// so that it does not ask each of them. A file may get source rows, a folder has its files.
void tst_KTrafficItemModel::childlessRowsSaySo()
{
    Transfer* upload = newTransfer(TRAFFICTYPE_UPLOAD, true, _bob);
    KTrafficDownloadFile* file = newFile(QStringLiteral("single.avi"));
    QVERIFY(file);
    QVERIFY(_model->flags(_model->indexFromItem(upload)).testFlag(Qt::ItemNeverHasChildren));
    // The file has a single source and so no child rows yet, but a second source would give it
    // two, so it may not make the promise.
    QVERIFY(!_model->flags(_model->indexFromItem(file)).testFlag(Qt::ItemNeverHasChildren));
    QVERIFY(!_model->flags(_model->index(0, 0)).testFlag(Qt::ItemNeverHasChildren));
    QVERIFY(_model->flags(_model->indexFromItem(upload)).testFlag(Qt::ItemIsSelectable));
}

void tst_KTrafficItemModel::filterFollowsSources_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<QString>("filter");
    QTest::newRow("both waiting") << int(TRAFFICSTATE_STANDBY) << int(TRAFFICSTATE_ABORTED) << QString();
    // Neither busy, completed nor queued: the row belongs to no class and the value is empty.
    QTest::newRow("one queued") << int(TRAFFICSTATE_STANDBY) << int(TRAFFICSTATE_REMOTEQUEUED) << QStringLiteral("Q");
    QTest::newRow("one busy") << int(TRAFFICSTATE_QUEUED) << int(TRAFFICSTATE_DOWNLOAD) << QStringLiteral("BQ");
    QTest::newRow("one completed") << int(TRAFFICSTATE_ABORTED) << int(TRAFFICSTATE_COMPLETED) << QStringLiteral("BQ");
}

void tst_KTrafficItemModel::filterFollowsSources()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(QString, filter);
    KTrafficDownloadFile* file = newFile(QStringLiteral("clip.avi"));
    KTrafficDownloadSource* one = file->sources().first();
    KTrafficDownloadSource* two = addSource(file, _carol);
    one->setState(first, first == TRAFFICSTATE_ABORTED ? TRAFFICERROR_PAUSED : TRAFFICERROR_NONE);
    two->setState(second, second == TRAFFICSTATE_ABORTED ? TRAFFICERROR_PAUSED : TRAFFICERROR_NONE);
    QCOMPARE(_model->indexFromItem(file).data(ITEMROLE_FILTER).toString(), filter);

    // A completed upload stays in the busy-or-completed class.
    Transfer* upload = newTransfer(TRAFFICTYPE_UPLOAD, false, _carol);
    upload->setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
    QCOMPARE(_model->indexFromItem(upload).data(ITEMROLE_FILTER).toString(), QStringLiteral("BQ"));
}

void tst_KTrafficItemModel::cellsOfATransfer()
{
    Transfer* mine = newTransfer(TRAFFICTYPE_UPLOAD, true, _bob);
    // 999 of 1000 is 99.9%: the tool tip cuts it to 99% rather than showing 100% before the end,
    // while the cell itself holds 0.999.
    mine->done = 999;
    mine->emit_modified();
    const QModelIndex row = _model->indexFromItem(mine);
    QCOMPARE(row.siblingAtColumn(KTrafficItemModel::PROGRESS).data(Qt::ToolTipRole).toString(), QStringLiteral("99%"));
    QCOMPARE(row.siblingAtColumn(KTrafficItemModel::PROGRESS).data().toDouble(), 0.999);
    QCOMPARE(row.siblingAtColumn(KTrafficItemModel::SIZE).data().toString(), KTranslator::trafficSizeString(999, 1000));
    QCOMPARE(row.siblingAtColumn(KTrafficItemModel::SHUTDOWN).data(Qt::ToolTipRole).toString(), QStringLiteral("No"));
    QCOMPARE(row.siblingAtColumn(KTrafficItemModel::SPEED).data(Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(row.siblingAtColumn(KTrafficItemModel::PROGRESS).data(Qt::ForegroundRole).value<QBrush>().color(),
             QColor(Qt::red));
    QVERIFY(row.data(ITEMROLE_SHAREDITEM).toBool());
    QVERIFY(!_model->indexFromItem(newTransfer(TRAFFICTYPE_UPLOAD, false, _bob, QStringLiteral("b.avi")))
                 .data(ITEMROLE_SHAREDITEM)
                 .toBool());
    // A name chosen by a contact is shown as written, also in the tool tip.
    Transfer* odd = newTransfer(TRAFFICTYPE_UPLOAD, false, _bob, QStringLiteral("<i>odd.avi"));
    QCOMPARE(_model->indexFromItem(odd).data().toString(), QStringLiteral("<i>odd.avi"));
    // Qt shows a tool tip as rich text when it looks like markup, so the tag may not appear there
    // as it stands; the display text is the bare name.
    QVERIFY(!_model->indexFromItem(odd).data(Qt::ToolTipRole).toString().contains(QStringLiteral("<i>odd")));
}

void tst_KTrafficItemModel::sortKeys()
{
    // Two transfers of one name are ordered by the text of their ids: 12 before 3.
    Transfer* first = newTransfer(TRAFFICTYPE_UPLOAD, true, _bob, QStringLiteral("same.avi"));
    Transfer* second = newTransfer(TRAFFICTYPE_UPLOAD, true, _carol, QStringLiteral("same.avi"));
    const QString a = _model->indexFromItem(first).data(ITEMROLE_SORTKEY).toString();
    const QString b = _model->indexFromItem(second).data(ITEMROLE_SORTKEY).toString();
    QCOMPARE(a, QStringLiteral("1same.avi") + QString::number(first->id()));
    // With ids 9 and 10, text order puts 10 first; the test compares the ids as text too and so
    // holds for whatever ids come up.
    QCOMPARE(a < b, QString::number(first->id()) < QString::number(second->id()));
    // Sizes sort first by size, then by id.
    first->total = 10;
    second->total = 9;
    QVERIFY(_model->indexFromItem(second).siblingAtColumn(KTrafficItemModel::SIZE).data(ITEMROLE_SORTKEY).toLongLong()
            < _model->indexFromItem(first).siblingAtColumn(KTrafficItemModel::SIZE).data(ITEMROLE_SORTKEY).toLongLong());
}

void tst_KTrafficItemModel::actionsOffered_data()
{
    QTest::addColumn<QList<int>>("kinds");  // per transfer: kind, or kind + 10 for a completed one
    // 20 on top of the kind makes the transfer a paused one.
    QTest::addColumn<bool>("withContact");
    QTest::addColumn<QList<int>>("expected");
    // A single transfer gets the actions named for its own kind; a selection of several gets the
    // ones for transfers in general.
    QTest::newRow("one upload of a contact's")
        << QList<int>{TRAFFICTYPE_UPLOAD} << true
        << QList<int>{TRAFFICITEMACTION_PAUSEUPLOAD, TRAFFICITEMACTION_DELETEUPLOAD, ITEMACTION_GOTOLOCATION};
    // Without a contact there is no location to go to, so that action is left out.
    QTest::newRow("one upload to nobody known")
        << QList<int>{TRAFFICTYPE_UPLOAD} << false
        << QList<int>{TRAFFICITEMACTION_PAUSEUPLOAD, TRAFFICITEMACTION_DELETEUPLOAD};
    // Completed transfers add neither pause nor resume, so the one paused download decides that
    // this mixed selection can be resumed.
    QTest::newRow("paused download and two completed uploads")
        << QList<int>{TRAFFICTYPE_DOWNLOAD + 20, TRAFFICTYPE_UPLOAD + 10, TRAFFICTYPE_UPLOAD + 10} << true
        << QList<int>{TRAFFICITEMACTION_RESUMETRAFFICS, TRAFFICITEMACTION_DELETETRAFFICS};
    QTest::newRow("paused uploads") << QList<int>{TRAFFICTYPE_UPLOAD + 20, TRAFFICTYPE_UPLOAD + 20} << true
                                    << QList<int>{TRAFFICITEMACTION_RESUMETRAFFICS, TRAFFICITEMACTION_DELETETRAFFICS};
    QTest::newRow("running download and upload")
        << QList<int>{TRAFFICTYPE_DOWNLOAD, TRAFFICTYPE_UPLOAD} << true
        << QList<int>{TRAFFICITEMACTION_PAUSETRAFFICS, TRAFFICITEMACTION_DELETETRAFFICS};
}

void tst_KTrafficItemModel::actionsOffered()
{
    QFETCH(QList<int>, kinds);
    QFETCH(bool, withContact);
    QFETCH(QList<int>, expected);
    QList<QModelIndex> rows;
    for (int i = 0; i < kinds.size(); ++i) {
        // The last digit is the kind and the tens the state; 20 is tested before 10 because it is
        // over both limits.
        Transfer* transfer = newTransfer(kinds.at(i) % 10, true, withContact ? _bob : nullptr,
                                         QStringLiteral("t%1.bin").arg(i));
        if (kinds.at(i) >= 20)
            transfer->setState(TRAFFICSTATE_ABORTED, TRAFFICERROR_PAUSED);
        else if (kinds.at(i) >= 10)
            transfer->setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
        rows << _model->indexFromItem(transfer);
    }
    // A root row in the selection adds nothing.
    if (rows.size() > 1)
        rows << _model->index(2, 0);
    QList<int> offered;
    for (const QAction* action : _model->actionsForIndexes(rows))
        offered << action->data().toInt();
    QCOMPARE(offered, expected);
    QVERIFY(_model->actionsForIndexes({_model->index(0, 0)}).isEmpty());
}

void tst_KTrafficItemModel::deleteAsksWithTheNameAsWritten()
{
    QPointer<Transfer> transfer = newTransfer(TRAFFICTYPE_UPLOAD, true, _bob, QStringLiteral("a<i>b.avi"));
    QString question;
    answerNextQuestion(QMessageBox::No, &question);
    _model->execAction(TRAFFICITEMACTION_DELETEUPLOAD, {_model->indexFromItem(transfer)}, nullptr);
    // The name stands inside markup in the question, so its angle brackets must arrive escaped;
    // unescaped, the tag in it would be read as formatting and vanish from the name.
    QVERIFY(question.contains(QStringLiteral("<b>a&lt;i&gt;b.avi</b>")));
    QVERIFY(transfer);
    QVERIFY(!transfer->isCompleted());

    QVERIFY(!transfer->deletedByUser);
    answerNextQuestion(QMessageBox::Yes, &question);
    _model->execAction(TRAFFICITEMACTION_DELETEUPLOAD, {_model->indexFromItem(transfer)}, nullptr);
    // One transfer is deleted within the call, so no waiting is needed here, unlike for the five
    // in folderShowsItsFiles().
    QVERIFY(transfer->deletedByUser);
}

void tst_KTrafficItemModel::goToLocation()
{
    KTrafficDownloadFile* file = newFile(QStringLiteral("clip.avi"));
    QSignalSpy paths(_model, &KItemModel::pathRequested);
    _model->execAction(ITEMACTION_GOTOLOCATION, {_model->indexFromItem(file)}, nullptr);
    QCOMPARE(paths.size(), 1);
    // The request has two parts: the folder that holds the file, as a path of the model's own, and
    // what to select there.
    QCOMPARE(paths.at(0).at(0).toString(),
             _model->pathFromSharedPath(QStringLiteral("\\\\bob\\%1\\films").arg(BOB_ID)));
    QCOMPARE(paths.at(0).at(1).toString(), QStringLiteral("selectitem:clip.avi"));
}

void tst_KTrafficItemModel::protectedResumeAsksThePassword_data()
{
    QTest::addColumn<bool>("push");
    QTest::newRow("download") << false;
    QTest::newRow("push upload") << true;
}

// Resuming a transfer that the contact refused as protected asks for the password first; the
// password reaches the transfer that sends it (a download's source, or the push upload itself,
// which keeps it for the next sign-in too), and the transfer goes on.
void tst_KTrafficItemModel::protectedResumeAsksThePassword()
{
    QFETCH(bool, push);
    // Passed to nothing here, yet the push upload's password is looked up in it at the end, so it
    // has to live through the whole test.
    MemoryCredentialStore store;
    // The row that is resumed and the transfer that holds the password. For a download they
    // differ: the file is in the row, its first source sends. A push upload is both.
    KTrafficItem* row = nullptr;
    KTrafficItem* sender = nullptr;
    KTrafficUserUpload* upload = nullptr;
    if (push) {
        QVERIFY(QDir().mkpath(_traffic->uploadPath()));
        const QString local = _disk.filePath(QStringLiteral("p.png"));
        QFile data(local);
        QVERIFY(data.open(QIODevice::WriteOnly) && data.write("12345") == 5);
        data.close();
        // The upload starts with a password, old, so that the checks below can tell a replaced one
        // from one that was merely missing.
        _traffic->uploadItems({{local, QStringLiteral("\\\\bob\\%1\\drop").arg(BOB_ID)}}, QStringLiteral("old"));
        upload = _traffic->userUploadFromPath(local);
        QVERIFY(upload);
        row = sender = upload;
    } else {
        KTrafficDownloadFile* file = newFile(QStringLiteral("clip.avi"));
        row = file;
        sender = file->sources().first();
    }
    const QString given = sender->password();
    const int resume = push ? TRAFFICITEMACTION_RESUMEUPLOAD : TRAFFICITEMACTION_RESUMEDOWNLOAD;
    // The error goes to the sender, and the row has to follow: a file whose only source is aborted
    // shows as aborted itself.
    sender->setState(TRAFFICSTATE_ABORTED, TRAFFICERROR_REMOTE | TRAFFICERROR_PROTECTED);
    QCOMPARE(row->state(), int(TRAFFICSTATE_ABORTED));
    QVERIFY(row->actions().contains(resume));
    // Widgets opened earlier are noted, so that the search below finds just the new prompt.
    const QWidgetList before = QApplication::topLevelWidgets();
    // execAction() returns with the prompt still open, so there is no click to post beforehand as
    // for the question boxes.
    _model->execAction(resume, {_model->indexFromItem(row)}, nullptr);
    // Nothing resumed yet: the prompt is open.
    QCOMPARE(sender->state(), int(TRAFFICSTATE_ABORTED));
    WRequestPassword* prompt = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<WRequestPassword*>(widget); found && !before.contains(widget))
            prompt = found;
    }
    QVERIFY(prompt);
    // The prompt carries the path by which the password finds its transfer later: the upload's
    // object name, or the share path of the file's source.
    QCOMPARE(prompt->sharePath(), push ? upload->objectName() : sender->sharePath().toLocalPath());
    // A password for a path of no transfer is dropped.
    _model->setPassword(QStringLiteral("\\\\bob\\x\\y"), QStringLiteral("secret"));
    QCOMPARE(sender->password(), given);
    emit prompt->passwordAccepted(prompt->sharePath(), QStringLiteral("secret"), 0);
    QCOMPARE(sender->password(), QStringLiteral("secret"));
    QVERIFY(sender->state() != TRAFFICSTATE_ABORTED);
    // Waits, as the store may be written after the password has reached the upload. Its key is the
    // state path with native separators.
    if (push)
        QTRY_COMPARE(store.secret(QDir::toNativeSeparators(upload->statePath())), QStringLiteral("secret"));
    prompt->reject();
}

void tst_KTrafficItemModel::burstOfRowsJoinsAtOnce_data()
{
    QTest::addColumn<int>("kind");
    // The transfer of the burst deleted before its row joined; -1 for none.
    QTest::addColumn<int>("deleted");
    QTest::newRow("uploads") << int(TRAFFICTYPE_UPLOAD) << -1;
    QTest::newRow("downloads") << int(TRAFFICTYPE_DOWNLOAD) << -1;
    // Entry 7 of the burst is f9.avi, since the burst starts with f2.avi.
    QTest::newRow("uploads, one deleted while waiting") << int(TRAFFICTYPE_UPLOAD) << 7;
}

// Past a few rows under a root, transfers added one after the other join it together in one
// announcement, in the order they came; a waiting transfer has no row, so its changes and its
// deletion are not announced.
void tst_KTrafficItemModel::burstOfRowsJoinsAtOnce()
{
    QFETCH(int, kind);
    QFETCH(int, deleted);
    // The first two transfers get their rows at once; with two rows present, the next ones wait
    // and join together.
    KTrafficItemModel::joinInBatchesFrom = 2;
    // Long enough that a stalled machine does not let a row of the burst join alone.
    KTrafficItemModel::joinEveryMs = 1000;
    const auto add = [&](int i) -> KTrafficItem* {
        const QString name = QStringLiteral("f%1.avi").arg(i);
        if (kind == TRAFFICTYPE_UPLOAD)
            return newTransfer(TRAFFICTYPE_UPLOAD, false, _carol, name);
        return newFile(name);
    };
    const QModelIndex parent = _model->index(kind == TRAFFICTYPE_UPLOAD ? 1 : 0, 0);
    QList<KTrafficItem*> expected{add(0), add(1)};
    // Below the count each row joins at once.
    QCOMPARE(_model->rowCount(parent), 2);
    QSignalSpy inserted(_model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(_model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(_model, &QAbstractItemModel::dataChanged);
    QList<KTrafficItem*> burst;
    for (int i = 2; i < 42; ++i)
        burst << add(i);
    QVERIFY(inserted.isEmpty());
    QVERIFY(!_model->indexFromItem(burst.last()).isValid());
    burst.last()->emit_modified();
    QVERIFY(changed.isEmpty());
    if (deleted >= 0)
        _traffic->deleteTrafficItem(burst.takeAt(deleted));
    expected << burst;
    // QTRY_COMPARE runs the event loop until the rows are there; its default limit of five seconds
    // leaves room for the one second set above.
    QTRY_COMPARE(_model->rowCount(parent), int(expected.size()));
    // One announcement covers rows 2 to 41 for the forty waiting transfers, or 2 to 40 when one of
    // them was deleted.
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted.first().at(1).toInt(), 2);
    QCOMPARE(inserted.first().at(2).toInt(), int(expected.size()) - 1);
    QVERIFY(removed.isEmpty());
    for (int row = 0; row < int(expected.size()); ++row) {
        QCOMPARE(_model->trafficItemFromIndex(_model->index(row, 0, parent)), expected.at(row));
        QCOMPARE(_model->indexFromItem(expected.at(row)).row(), row);
    }
    // Once the rows have joined, changes show again.
    expected.last()->emit_modified();
    QCOMPARE(changed.size(), 1);
}

// A folder and a file that wait to join get their files and sources meanwhile: none of them is
// announced on its own, and they all show with their transfer's row.
void tst_KTrafficItemModel::childrenOfAWaitingRowShowWithIt()
{
    // first.avi takes the one row that joins at once; the folder and single.avi then have to wait.
    KTrafficItemModel::joinInBatchesFrom = 1;
    KTrafficItemModel::joinEveryMs = 1000;
    newFile(QStringLiteral("first.avi"));
    QSignalSpy inserted(_model, &QAbstractItemModel::rowsInserted);
    const QString films = QStringLiteral("\\\\bob\\%1\\films").arg(BOB_ID);
    auto* folder = new KTrafficDownloadDirectory(_disk.filePath(QStringLiteral("films")),
                                                 KSharePath(films, computerOf(_bob)), computerOf(_bob), QString(), _traffic);
    _traffic->addTrafficItem(folder);
    for (const QString& name : {QStringLiteral("a.avi"), QStringLiteral("b.avi")})
        newFolderFile(folder, name);
    KTrafficDownloadFile* single = newFile(QStringLiteral("single.avi"));
    KTrafficDownloadSource* second = addSource(single, _carol);
    addSource(single, _dave);
    QVERIFY(inserted.isEmpty());
    // The folder and the file know their children already, but while their own rows wait the model
    // has no index for them.
    QVERIFY(!_model->indexFromItem(folder->downloads().first()).isValid());
    QVERIFY(!_model->indexFromItem(second).isValid());
    QTRY_COMPARE(_model->rowCount(_model->index(0, 0)), 3);
    // The folder and single.avi came in one announcement. Their children get none of their own:
    // they are simply counted once the parent's row is there.
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(_model->rowCount(_model->indexFromItem(folder)), 2);
    QCOMPARE(_model->rowCount(_model->indexFromItem(single)), 3);
    QCOMPARE(_model->indexFromItem(second).row(), 1);
    // Shown, a source's departure is announced as usual.
    QSignalSpy removed(_model, &QAbstractItemModel::rowsRemoved);
    single->deleteSource(second);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(_model->rowCount(_model->indexFromItem(single)), 2);
}

QUILLMESH_TEST_MAIN(tst_KTrafficItemModel)
#include "tst_KTrafficItemModel.moc"
