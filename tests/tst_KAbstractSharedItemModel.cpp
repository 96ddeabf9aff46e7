/*
 * Tests the shared-item model base through ListModel, a flat two-column listing of one node's
 * children. Before each test init() builds a chat session in which bob's first computer holds an
 * open folder, "music", and a protected one, "secret"; cleanup() takes down the session, the
 * temporary disk and the saved data. A test turns items into rows with rowOf(), then compares the
 * roles, return values and signals it gets back. Offering items log the actions they are asked to
 * run, while an Answerer clicks the modal questions from inside their own event loop, so it has to
 * exist before the action starts.
 */
#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>
#include <QTableView>
#include <QLineEdit>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "ChatSession.h"
#include "KAbstractSharedItemModel.h"
#include "KActionList.h"
#include "KConnectionShare.h"
#include "KConnectionShareMe.h"
#include "KGroup.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KSharedCustom.h"
#include "KSharedDirectory.h"
#include "KSharedFile.h"
#include "KSharedFolderMe.h"
#include "KThumbnail.h"
#include "KUserAccepted.h"
#include "KUserMe.h"
#include "KUserShare.h"
#include "ShareSupport.h"
#include "TestMain.h"
#include "KTranslator.h"
#include "KNetworkTraffic.h"
#include "KSharePath.h"
#include "KTrafficDownloadFile.h"
#include "KTrafficDownloadSource.h"
#include "TestTrafficItem.h"
#include "net/KUserConnection.h"

namespace {
// Items that offer a chosen list of actions and record the ones they are asked to run.
template <class Base>
class Offering : public Base {
public:
    // The first argument is the list of offered actions and the rest go unchanged to the
    // constructor of Base, so one template serves files, directories and shared folders alike.
    template <class... Args>
    explicit Offering(QList<int> offered, Args&&... args)
        : Base(std::forward<Args>(args)...)
        , offered(std::move(offered))
    {
    }
    // Reads the public list on each call, so a test can change what an item offers after it has
    // joined the tree, as actionsOfSelection() does.
    QList<int> actions() const override { return offered; }
    // The id is logged before the answer is worked out, so a request that the item turns down
    // still leaves its trace in ran.
    bool doAction(int id, QWidget*) override
    {
        ran << id;
        // False tells the caller that the item did not deal with the action itself, which leaves
        // room for the model's own handling; singleRowActions() shows both outcomes for browsing.
        return handles.contains(id);
    }
    QList<int> offered;
    // Empty unless a test fills it, so by default an item logs each request and reports it as not
    // handled.
    QList<int> handles;
    // In the order of the requests, with repeats kept, so comparing the whole list also catches an
    // action that ran twice.
    QList<int> ran;
};
using OfferingFile = Offering<KSharedFile>;
using OfferingDirectory = Offering<KSharedDirectory>;
using OfferingFolder = Offering<KSharedFolder>;

// The children of one node as a flat list; the invalid index stands for the node itself.
class ListModel : public KAbstractSharedItemModel {
public:
    // The root may be null, as in roles() and pathFromSharedPath(). Such a model can be asked
    // about the invalid index, but not for rows, because rowCount() reads the root.
    explicit ListModel(KSharedItem* root)
        : KAbstractSharedItemModel(nullptr)
        , root(root)
    {
    }
    // The column plays no part, so both cells of a row stand for the same item. A row beyond the
    // children gives null, because value() returns a default where at() would assert.
    KSharedItem* sharedItemFromIndex(const QModelIndex& index) const override
    {
        return index.isValid() ? root->children().value(index.row()) : root.data();
    }
    // hasIndex() checks the row against rowCount() and the column against columnCount(), so row -1
    // or a row past the end gives the invalid index.
    QModelIndex index(int row, int column, const QModelIndex& parent) const override
    {
        return hasIndex(row, column, parent) ? createIndex(row, column) : QModelIndex();
    }
    QModelIndex parent(const QModelIndex&) const override { return QModelIndex(); }
    // Rows report no children, which has to agree with parent() returning the invalid index; the
    // model tester checks the two against each other.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(root->childCount()); }
    // The second column is there to show which roles answer for the name column alone and which
    // answer for the whole row.
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The displayed name is the one role answered here. The others fall through to the base
        // class, which is what the tests are about.
        if (role == Qt::DisplayRole)
            return index.isValid() ? QVariant(root->children().at(index.row())->name()) : QVariant();
        return KAbstractSharedItemModel::data(index, role);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // The background takes drops and nothing else. QAbstractItemModelTester accepts just this
        // flag, or none, for the invalid index.
        if (!index.isValid())
            return Qt::ItemIsDropEnabled;
        // Without the editable flag a view would refuse to open its editor, and the rename step of
        // singleRowActions() relies on that editor.
        return KAbstractSharedItemModel::flags(index) | Qt::ItemIsEditable | Qt::ItemIsDropEnabled;
    }
    // The model does not own the tree. The guarded pointer turns null when the node is destroyed,
    // instead of dangling.
    QPointer<KSharedItem> root;
};

// Answers the questions that come up, in turn, and keeps their texts.
class Answerer : public QObject {
public:
    explicit Answerer(QList<QMessageBox::StandardButton> answers)
        : answers(std::move(answers))
    {
        // The slot runs inside the nested event loop of the message box, while the code that asked
        // is still waiting for its answer. It says this->answers because the bare name would mean
        // the constructor's parameter, which the lambda does not capture.
        connect(&_timer, &QTimer::timeout, this, [this] {
            // The cast gives null both when no modal widget is open and when it is not a message
            // box; the timer then simply tries again on its next turn. Once the answers are used
            // up a further question is left unanswered, so the list needs one entry for each
            // question expected.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || this->answers.isEmpty())
                return;
            // The text is taken before the click, because the click closes the box.
            texts << box->text();
            // button() returns null for a button the box does not have, so each answer must be one
            // of the buttons that the question offers.
            box->button(this->answers.takeFirst())->click();
        });
        // An interval of 0 fires whenever the event loop has nothing else to do, including the
        // loop of an open box.
        _timer.start(0);
    }
    QList<QMessageBox::StandardButton> answers;
    QStringList texts;

private:
    QTimer _timer;
};

// An item that is not a child of the root has position -1 and so yields the invalid index, which
// the model reads as the root itself. The index holds a plain row number, so take it after the
// children it depends on have been added.
QModelIndex rowOf(const ListModel& model, const KSharedItem* item)
{
    return model.index(int(model.root->children().indexOf(const_cast<KSharedItem*>(item))), 0, {});
}

// Looks the ids up in the application's action table, so a comparison with the model's answer
// checks for the very same QAction objects in the same order.
QList<QAction*> tableActions(const QList<int>& ids)
{
    QList<QAction*> result;
    for (int id : ids)
        result << App->actions->action(id);
    return result;
}

// A failing QVERIFY here marks the test as failed but returns from this helper only, so the
// calling test goes on.
void writePicture(const QString& path)
{
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(path, "PNG"));
}

// Leaves a file of zero bytes, emptying one that is already there. The folder must exist, because
// opening a file does not create its parents.
void touch(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}
} // namespace

// The shared-item model base over my own folders and a contact's computer: its roles, renaming,
// the actions of a selection with their questions, and drops that become uploads.
class tst_KAbstractSharedItemModel : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void roles();
    void transferRoles_data();
    void transferRoles();
    void rowShowsItsDownload();
    void newFollowsTheNewFileCount();
    void pictureDimensions_data();
    void pictureDimensions();
    void rename_data();
    void rename();
    void customiseAndRename();
    void pictureNotWritten_data();
    void pictureNotWritten();
    void actionsOfSelection_data();
    void actionsOfSelection();
    void deleteAndUnshare_data();
    void deleteAndUnshare();
    void singleRowActions();
    void transferDeletionAsks();
    void dropOnMyItems();
    void dropOnContactFolders_data();
    void dropOnContactFolders();
    void droppedFolderListing();
    void droppedFolderLimits();
    void uploadItemsPassword();
    void pathFromSharedPath();

private:
    // Asked of the session each time and not kept, so it follows the session that init() builds
    // anew.
    KConnectionShare* bobsComputer() const;
    // My folder "F" (level 2) over an empty folder on disk; null when it could not be read.
    KSharedFolderMe* shareF();
    QString bobsComputerPath() const;
    std::unique_ptr<ListModel> contactModel();

    // Must exist before bobsComputer(), bobsComputerPath() or contactModel() is called, since all
    // three look bob up in it.
    std::unique_ptr<testsupport::ChatSession> _session;
    // Holds the local side of a test: the folder behind "F", the pictures and the files to drop.
    // The directory is deleted when this pointer is reset.
    std::unique_ptr<QTemporaryDir> _disk;
    // Both pointers are handed to bob's tree with addChild() and are not deleted here; init() sets
    // them anew each time, so neither may be used after cleanup().
    OfferingFolder* _music = nullptr;  // bob's, open
    OfferingFolder* _secret = nullptr; // bob's, protected
};

// Qt Test calls this before every test function and again for every data row, so a change made to
// the tree by one row does not reach the next.
void tst_KAbstractSharedItemModel::init()
{
    _session = std::make_unique<testsupport::ChatSession>();
    _disk = std::make_unique<QTemporaryDir>();
    QDir().mkpath(KUserShare::scanDataPath());
    _music = new OfferingFolder({SHAREDITEMACTION_STARTDOWNLOAD}, QStringLiteral("music"), false, 40);
    // The folder names itself as the shared folder it belongs to. Access 2 keeps it out of the
    // read-only case, which starts below 2 and would show its row disabled.
    _music->setSharedFolder(_music);
    _music->setAccess(2);
    _music->setBrowsable(true);
    _secret = new OfferingFolder({}, QStringLiteral("secret"), false, 41);
    _secret->setSharedFolder(_secret);
    _secret->setAccess(2);
    // The remembered password that uploadItemsPassword() expects back when it gives none of its
    // own.
    _secret->setPassword(QStringLiteral("typed-before"));
    // A folder that cannot be browsed gets the invalid overlay in roles() and no browse action in
    // actionsOfSelection().
    _secret->setBrowsable(false);
    // The order counts: "music" becomes row 0 and "secret" row 1, and the data of
    // actionsOfSelection() refers to them by these numbers.
    bobsComputer()->addChild(_music);
    bobsComputer()->addChild(_secret);
}

// The session goes first, so the objects in it are gone before the files they may refer to. The
// data path is then emptied, so that nothing saved by one test is found by the next.
void tst_KAbstractSharedItemModel::cleanup()
{
    _session.reset();
    _disk.reset();
    QDir(App->dataPath).removeRecursively();
    // removeRecursively() deletes the directory itself as well, so it has to be made again.
    QDir().mkpath(App->dataPath);
}

KConnectionShare* tst_KAbstractSharedItemModel::bobsComputer() const
{
    return _session->computer(_session->bob, 0)->connectionShare();
}

// mkpath() also succeeds on a folder that is already there, so a test may put files into "F"
// before calling this, as pictureDimensions() does. Callers check the result, since it can be
// null.
KSharedFolderMe* tst_KAbstractSharedItemModel::shareF()
{
    QDir(_disk->path()).mkpath(QStringLiteral("F"));
    return testsupport::shareFolder(
        testsupport::folderSettings(QStringLiteral("F"), _disk->filePath(QStringLiteral("F")), 2));
}

// Gives the share form of the path, \\bob\<computer id>, to which tests append \music or \secret.
// The id is written in its marshalled text form.
QString tst_KAbstractSharedItemModel::bobsComputerPath() const
{
    return QStringLiteral("\\\\bob\\") + proto::marshallULID(_session->computer(_session->bob, 0)->connectionId());
}

// A listing of bob's first computer, reached through his group.
std::unique_ptr<ListModel> tst_KAbstractSharedItemModel::contactModel()
{
    // The model lists the computer's children, while its path says where that listing sits: set,
    // group, contact and computer, each written as id:name. Drops on the background and jumps to a
    // location depend on this path, so a bare ListModel would not do for them.
    auto model = std::make_unique<ListModel>(bobsComputer());
    model->setPath(QStringLiteral("folders://-1:All/4:Friends/12:bob/%1:bob1")
                       .arg(proto::marshallULID(_session->computer(_session->bob, 0)->connectionId())));
    return model;
}

// The tree is completed before any index is taken: "live" with two files goes inside "music", and
// "docs" beside it on the computer. One listing then shows the computer and another the inside of
// "live".
void tst_KAbstractSharedItemModel::roles()
{
    auto* directory = new KSharedDirectory(QStringLiteral("live"), false, 42);
    _music->addChild(directory);
    auto* picture = new OfferingFile({SHAREDITEMACTION_CUSTOMIZE}, QStringLiteral("cover.png"), false, 43);
    auto* text = new OfferingFile({SHAREDITEMACTION_CUSTOMIZE}, QStringLiteral("notes.txt"), false, 44);
    directory->addChild(picture);
    directory->addChild(text);
    // Offers the folder editor and not customise, to show further down that the editor is enough
    // for a folder to count as customisable.
    auto* editable = new OfferingFolder({SHAREDITEMACTION_EDITSHAREDFOLDER}, QStringLiteral("docs"), false, 45);
    editable->setSharedFolder(editable);
    // One below the limit of 2, which makes this the read-only folder of the test.
    editable->setAccess(1);
    bobsComputer()->addChild(editable);

    ListModel computer(bobsComputer());
    // Stays attached until the end of the test, checks the model's structure and reports a
    // violation as a test failure.
    QAbstractItemModelTester tester(&computer, QAbstractItemModelTester::FailureReportingMode::QtTest);
    ListModel inside(directory);
    const QModelIndex music = rowOf(computer, _music);
    const QModelIndex docs = rowOf(computer, editable);
    const QModelIndex cover = rowOf(inside, picture);
    const QModelIndex notes = rowOf(inside, text);

    QCOMPARE(music.data(ITEMROLE_SHAREDITEM).value<KSharedItem*>(), _music);
    QCOMPARE(music.data(ITEMROLE_ITEM).value<KItem*>(), _music);
    QCOMPARE(music.data(Qt::EditRole).toString(), QStringLiteral("music"));
    // Editing and the icon belong to column 0, whereas ITEMROLE_NAME answers in column 1 as well.
    QVERIFY(!music.siblingAtColumn(1).data(Qt::EditRole).isValid());
    QVERIFY(!music.siblingAtColumn(1).data(Qt::DecorationRole).isValid());
    QCOMPARE(music.siblingAtColumn(1).data(ITEMROLE_NAME).toString(), QStringLiteral("music"));
    // Containers end with a slash; backslashes of the share path become slashes.
    const QString base = QStringLiteral("quillmesh:") + QString(bobsComputerPath()).replace(u'\\', u'/');
    QCOMPARE(music.data(ITEMROLE_LINK).toUrl(), QUrl(base + QStringLiteral("/music/"), QUrl::TolerantMode));
    QCOMPARE(notes.data(ITEMROLE_LINK).toUrl(),
             QUrl(base + QStringLiteral("/music/live/notes.txt"), QUrl::TolerantMode));
    QCOMPARE(music.data(ITEMROLE_CONTAINER).toBool(), true);
    QCOMPARE(notes.data(ITEMROLE_CONTAINER).toBool(), false);
    // Read-only folders (access below 2) and everything in them show disabled.
    QCOMPARE(music.data(ITEMROLE_DISABLED).toBool(), false);
    QCOMPARE(docs.data(ITEMROLE_DISABLED).toBool(), true);
    // An incomplete file shows disabled even though its shared folder has full access, so the
    // state counts separately from the access level.
    text->changeState(SHAREDSTATE_INCOMPLETE, true);
    QCOMPARE(notes.data(ITEMROLE_DISABLED).toBool(), true);
    // Overlays only for folders; a folder that cannot be browsed shows the invalid mark.
    QVERIFY(notes.data(ITEMROLE_ACCESSOVERLAY32).value<QPixmap>().isNull());
    const QImage invalid = rowOf(computer, _secret).data(ITEMROLE_ACCESSOVERLAY16).value<QPixmap>().toImage();
    QVERIFY(!invalid.isNull());
    // Compared as images, because QPixmap has no equality operator.
    QCOMPARE(invalid, QPixmap(QStringLiteral(":/shareoverlays/invalid16")).toImage());
    // Being a folder does not bring an overlay by itself: "docs" has none.
    QVERIFY(docs.data(ITEMROLE_ACCESSOVERLAY16).value<QPixmap>().isNull());
    QCOMPARE(music.data(ITEMROLE_ACCESSOVERLAY32).value<QPixmap>().toImage(), _music->accessOverlay(32).toImage());
    // What can be customised: a picture file cannot take another picture.
    QCOMPARE(cover.data(ITEMROLE_CANCUSTOMIZE).toBool(), true);
    QCOMPARE(cover.data(ITEMROLE_CANSETPICTURE).toBool(), false);
    QCOMPARE(notes.data(ITEMROLE_CANSETPICTURE).toBool(), true);
    // "docs" offers nothing but the folder editor, yet takes a picture and a rating. "music"
    // offers only the download, and so cannot be customised.
    QCOMPARE(docs.data(ITEMROLE_CANSETPICTURE).toBool(), true);
    QCOMPARE(docs.data(ITEMROLE_CANRATE).toBool(), true);
    QCOMPARE(music.data(ITEMROLE_CANCUSTOMIZE).toBool(), false);
    // My folders' own roles; none for a contact's.
    QVERIFY(!music.data(ITEMROLE_GROUPS).isValid());
    QVERIFY(!music.data(ITEMROLE_SOURCEFOLDER).isValid());
    // No transfer, no transfer roles; no item, no roles at all.
    QVERIFY(!music.data(ITEMROLE_TRAFFICPROGRESS).isValid());
    // With a null root the invalid index leads to no item. The container role must then be invalid
    // too, and not a plain false.
    ListModel empty(nullptr);
    QVERIFY(!empty.data(QModelIndex(), ITEMROLE_NAME).isValid());
    QVERIFY(!empty.data(QModelIndex(), ITEMROLE_CONTAINER).isValid());

    KSharedFolderMe* mine = shareF();
    QVERIFY(mine);
    // The same two roles that came back invalid for bob's folder are filled for a folder of mine.
    ListModel myComputer(KUserMe::me()->connectionShareMe());
    QCOMPARE(rowOf(myComputer, mine).data(ITEMROLE_SOURCEFOLDER).toString(), mine->source());
    QCOMPARE(rowOf(myComputer, mine).data(ITEMROLE_GROUPS).toString(), mine->groupsString());
}

// Each row sets a transfer's type, total size and bytes done, and says what the row should show.
// "busy" puts the transfer into the download state, and "remaining" tells whether a remaining time
// is expected.
void tst_KAbstractSharedItemModel::transferRoles_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("done");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<double>("progress");
    QTest::addColumn<bool>("remaining");
    // 100 of 400 bytes gives a progress of 0.25.
    QTest::newRow("download under way") << int(TRAFFICTYPE_DOWNLOAD) << qint64(400) << qint64(100) << true << 0.25
                                        << true;
    // A size of 0 cannot be divided by, so the expected progress is fixed: an empty file counts as
    // complete.
    QTest::newRow("empty file") << int(TRAFFICTYPE_DOWNLOAD) << qint64(0) << qint64(0) << false << 1.0 << false;
    // A size of -1 stands for unknown and gives progress 0, not a negative fraction.
    QTest::newRow("size not known yet") << int(TRAFFICTYPE_DOWNLOAD) << qint64(-1) << qint64(0) << false << 0.0
                                        << false;
    // Same numbers as the download under way, but a single source shows no remaining time even
    // while it is busy.
    QTest::newRow("busy source") << int(TRAFFICTYPE_SOURCE) << qint64(400) << qint64(100) << true << 0.25 << false;
}

void tst_KAbstractSharedItemModel::transferRoles()
{
    QFETCH(int, kind);
    QFETCH(qint64, size);
    QFETCH(qint64, done);
    QFETCH(bool, busy);
    QFETCH(double, progress);
    QFETCH(bool, remaining);
    // Replaces the two size methods with plain fields, so a row can set any pair of numbers
    // without a real transfer running.
    class Transfer : public testsupport::TestTrafficItem {
    public:
        using TestTrafficItem::TestTrafficItem;
        qint64 size() const override { return total; }
        qint64 sizeTransfered() const override { return done; }
        qint64 total = 0;
        qint64 done = 0;
    };
    Transfer transfer(kind, nullptr, App->network->networkTraffic());
    transfer.total = size;
    transfer.done = done;
    if (busy)
        transfer.setState(TRAFFICSTATE_DOWNLOAD, TRAFFICERROR_NONE);
    // The shutdown mark is tied to the busy flag, so the idle rows also check that it reads false.
    transfer.setShutdownAtEnd(busy);
    // The item is given the address of a local object, which is why it is taken off again before
    // the function ends.
    _music->addTrafficItem(&transfer);
    ListModel computer(bobsComputer());
    const QModelIndex row = rowOf(computer, _music);
    QCOMPARE(row.data(ITEMROLE_TRAFFICPROGRESS).toDouble(), progress);
    QCOMPARE(row.data(ITEMROLE_TRAFFICSPEED).toString().isEmpty(), !busy);
    QCOMPARE(row.data(ITEMROLE_TRAFFICREMAINING).toString().isEmpty(), !remaining);
    // A source shows the amount received alone, while a download shows the amount against the
    // total.
    QCOMPARE(row.data(ITEMROLE_TRAFFICSIZE).toString(),
             kind == TRAFFICTYPE_SOURCE ? KTranslator::fileSizeString(done) : KTranslator::trafficSizeString(done, size));
    // The state mark goes over the name only; state, user, colour and the shutdown mark on every column.
    // A busy transfer's mark blinks: it is there or not, as the transfer's own.
    QVERIFY(row.data(ITEMROLE_TRAFFICOVERLAY).canConvert<QIcon>());
    QCOMPARE(row.data(ITEMROLE_TRAFFICOVERLAY).value<QIcon>().isNull(), transfer.overlayIcon().isNull());
    QVERIFY(!row.siblingAtColumn(1).data(ITEMROLE_TRAFFICOVERLAY).isValid());
    QVERIFY(!transfer.stateString().isEmpty());
    QCOMPARE(row.siblingAtColumn(1).data(ITEMROLE_TRAFFICSTATE).toString(), transfer.stateString());
    QCOMPARE(row.data(ITEMROLE_TRAFFICUSER).toString(), transfer.userString());
    QCOMPARE(row.data(ITEMROLE_TRAFFICCOLOR).value<QColor>(), transfer.progressColor());
    QVERIFY(row.data(ITEMROLE_TRAFFICCOLOR).value<QColor>().isValid());
    QCOMPARE(row.data(ITEMROLE_TRAFFICSHUTDOWN).toBool(), busy);
    _music->removeTrafficItem(&transfer);
    // Walks the role numbers from the overlay to the shutdown mark, so the transfer roles must
    // stay consecutive in their enum. The failing role's number is put into the message.
    for (int role = ITEMROLE_TRAFFICOVERLAY; role <= ITEMROLE_TRAFFICSHUTDOWN; ++role)
        QVERIFY2(!row.data(role).isValid(), qPrintable(QString::number(role)));
}

// A row whose first transfer is the first source of a download shows the download; any other
// source shows itself.
void tst_KAbstractSharedItemModel::rowShowsItsDownload()
{
    KUserConnection* computer = _session->computer(_session->bob, 0);
    auto* first = new KSharedFile(QStringLiteral("song.ogg"), false, 60);
    auto* second = new KSharedFile(QStringLiteral("copy.ogg"), false, 61);
    _music->addChild(first);
    _music->addChild(second);
    KNetworkTraffic* traffic = App->network->networkTraffic();
    // The download gets the path of song.ogg as its first place to fetch from, and 1000 as its
    // size.
    auto* download = new KTrafficDownloadFile(_disk->filePath(QStringLiteral("song.ogg")),
                                              KSharePath(first->path(), computer), computer, 1000,
                                              QDateTime::currentDateTimeUtc(), QString(), traffic);
    traffic->addTrafficItem(download);
    auto* other = new KTrafficDownloadSource(KSharePath(second->path(), computer), computer,
                                             QDateTime::currentDateTimeUtc(), QString(), download);
    // The test counts on the download having a source before this call, so that constFirst() below
    // is that one and not the source added here.
    download->addSource(other);
    // The item holds the source and not the download, so the row has to find its way from the one
    // to the other.
    first->addTrafficItem(download->sources().constFirst());
    second->addTrafficItem(other);

    ListModel inside(_music);
    QCOMPARE(rowOf(inside, first).data(ITEMROLE_TRAFFICSIZE).toString(), download->sizesText());
    QCOMPARE(rowOf(inside, first).data(ITEMROLE_TRAFFICSTATE).toString(), download->stateString());
    QCOMPARE(rowOf(inside, second).data(ITEMROLE_TRAFFICSIZE).toString(), other->sizesText());
    // If both texts were equal, the comparisons above could not tell a row showing the download
    // from one showing its source.
    QVERIFY(download->sizesText() != other->sizesText());
    // Both items let go of their transfers before cleanup() ends the session.
    first->removeTrafficItem(download->sources().constFirst());
    second->removeTrafficItem(other);
}

// "New" follows the item's new-file count alone: a contact's file I have downloaded, and the files
// I added myself, keep it.
void tst_KAbstractSharedItemModel::newFollowsTheNewFileCount()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The two times are what make this file new: "old.txt" is built without them further down and
    // has a count of 0.
    auto* fresh = new KSharedFile(QStringLiteral("fresh.txt"), false, 10, now, now);
    _music->addChild(fresh);
    ListModel inside(_music);
    QVERIFY(fresh->newFileCount() > 0);
    QVERIFY(rowOf(inside, fresh).data(ITEMROLE_NEWFILES).toBool());
    testsupport::TestTrafficItem download(TRAFFICTYPE_SOURCE, nullptr, App->network->networkTraffic());
    // A finished transfer on the row is the case most likely to be mistaken for "already seen", so
    // the flag is checked again with it in place.
    download.setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
    fresh->addTrafficItem(&download);
    QVERIFY(rowOf(inside, fresh).data(ITEMROLE_NEWFILES).toBool());
    fresh->removeTrafficItem(&download);
    auto* old = new KSharedFile(QStringLiteral("old.txt"), false, 11);
    _music->addChild(old);
    QCOMPARE(old->newFileCount(), 0);
    QVERIFY(!rowOf(inside, old).data(ITEMROLE_NEWFILES).toBool());

    KSharedFolderMe* mine = shareF();
    QVERIFY(mine);
    KSharedFile* added = testsupport::addFile(mine, QStringLiteral("added.txt"), 5, now);
    // One added file raises the count of the file and of the folder that holds it, so both rows
    // are expected to show the flag.
    QVERIFY(added->newFileCount() > 0 && mine->newFileCount() > 0);
    ListModel myFolder(mine);
    QVERIFY(rowOf(myFolder, added).data(ITEMROLE_NEWFILES).toBool());
    ListModel myComputer(KUserMe::me()->connectionShareMe());
    QVERIFY(rowOf(myComputer, mine).data(ITEMROLE_NEWFILES).toBool());
}

void tst_KAbstractSharedItemModel::pictureDimensions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("dimensions");
    // The picture is encoded in memory, and the test later writes these bytes to disk under the
    // name of each row.
    QByteArray png;
    QBuffer buffer(&png);
    QImage picture(120, 45, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
    // The picture's own size, not its thumbnail's (81 pixels at most).
    QTest::newRow("picture") << "photo.png" << png << "120 x 45";
    // The same valid PNG bytes under a .txt name, so the missing dimensions can come only from the
    // name.
    QTest::newRow("not a picture") << "photo.txt" << png << QString();
    QTest::newRow("unreadable picture") << "broken.png" << QByteArray("not a picture") << QString();
}

// A picture file tells its width and height once its thumbnail is made; asking does not make one.
void tst_KAbstractSharedItemModel::pictureDimensions()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, dimensions);
    // The folder and its file are in place before shareF() shares them, so that reading the share
    // finds the file.
    QVERIFY(QDir(_disk->path()).mkpath(QStringLiteral("F")));
    QFile file(_disk->filePath(QStringLiteral("F/") + name));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    file.close();
    KSharedFolderMe* mine = shareF();
    QVERIFY(mine);
    // Runs the event loop until the file turns up in the tree, so the test does not depend on the
    // folder being read at once.
    QTRY_VERIFY(mine->searchChild(name));
    auto* node = qobject_cast<KSharedFile*>(mine->searchChild(name));
    QVERIFY(node);
    ListModel inside(mine);
    const QModelIndex row = rowOf(inside, node);
    // The order matters: the dimensions are asked for first, and the next check shows that asking
    // has not started a thumbnail.
    QVERIFY(!row.data(ITEMROLE_DIMENSIONS).isValid());
    QVERIFY(!node->heldThumbnail());
    // The row's picture is what makes the thumbnail, as a view asks for it.
    row.data(ITEMROLE_PICTURE);
    // A row may end up with no thumbnail at all; waiting applies only when there is one, and lasts
    // until it is no longer being created.
    if (node->heldThumbnail())
        QTRY_VERIFY(!node->heldThumbnail()->isCreating());
    // An invalid value also converts to an empty string, so the next comparison is needed to tell
    // "no dimensions" from an empty text.
    QCOMPARE(row.data(ITEMROLE_DIMENSIONS).toString(), dimensions);
    QCOMPARE(row.data(ITEMROLE_DIMENSIONS).isValid(), !dimensions.isEmpty());
}

// "accepted" is the expected return value of setData(). The two refused rows must leave the folder
// named "F", the name given by shareF().
void tst_KAbstractSharedItemModel::rename_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("name");
    QTest::newRow("new name, trimmed") << QStringLiteral("  photos ") << true << QStringLiteral("photos");
    QTest::newRow("same name") << QStringLiteral("F") << false << QStringLiteral("F");
    QTest::newRow("blanks only") << QStringLiteral(" \t ") << false << QStringLiteral("F");
}

void tst_KAbstractSharedItemModel::rename()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QString, name);
    KSharedFolderMe* mine = shareF();
    QVERIFY(mine);
    ListModel model(KUserMe::me()->connectionShareMe());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QModelIndex row = rowOf(model, mine);
    // False covers both the unchanged name and the one that is empty after trimming: "  photos "
    // becomes "photos", while a space, a tab and a space leave nothing.
    QCOMPARE(model.setData(row, typed, Qt::EditRole), accepted);
    QCOMPARE(mine->name(), name);
    // Only the name of column 0 is edited.
    QVERIFY(!model.setData(row.siblingAtColumn(1), QStringLiteral("other"), Qt::EditRole));
}

// My items take a rating and a picture, kept in their saved customisation; a contact's refuse both
// and a new name for theirs is asked of the contact.
void tst_KAbstractSharedItemModel::customiseAndRename()
{
    KSharedFolderMe* mine = shareF();
    QVERIFY(mine);
    ListModel model(KUserMe::me()->connectionShareMe());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QModelIndex row = rowOf(model, mine);
    QVERIFY(model.setData(row, 4, ITEMROLE_RATING));
    QCOMPARE(row.data(ITEMROLE_RATING).toInt(), 4);
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(model.setData(row, picture, ITEMROLE_PICTURE));
    QVERIFY(mine->hasThumbnailPicture());
    const QString file = mine->custom()->thumbnail();
    QVERIFY(!file.isEmpty());
    // thumbnail() may hold a bare file name or a full path, and either form passes. filePath()
    // returns an absolute path as it is.
    QVERIFY(QFile::exists(QDir(KSharedCustom::thumbnailsPath()).filePath(file)) || QFile::exists(file));
    // The rating survives the picture, and a null picture takes the picture away.
    QCOMPARE(mine->custom()->rating(), 4);
    // An empty image is a valid request here and returns true, as storing a picture does.
    QVERIFY(model.setData(row, QImage(), ITEMROLE_PICTURE));
    QVERIFY(mine->custom()->thumbnail().isEmpty());
    // The tags role cannot be set through the model, even on an item of mine.
    QVERIFY(!model.setData(row, 4, ITEMROLE_TAGS));

    // Renaming a contact's item is a request to that contact, so bob is connected first.
    _session->connect(_session->bob, 0);
    auto contact = contactModel();
    const QModelIndex music = rowOf(*contact, _music);
    QVERIFY(!contact->setData(music, 2, ITEMROLE_RATING));
    QVERIFY(!contact->setData(music, picture, ITEMROLE_PICTURE));
    // The refused rating and picture must not leave an empty customisation behind either.
    QVERIFY(!_music->custom());
    // True means that the request was made. The name is still the old one and the renaming state
    // marks it as pending.
    QVERIFY(contact->setData(music, QStringLiteral("songs"), Qt::EditRole));
    QVERIFY(_music->testState(SHAREDSTATE_RENAMING));
    QCOMPARE(_music->name(), QStringLiteral("music"));
}

void tst_KAbstractSharedItemModel::pictureNotWritten_data()
{
    QTest::addColumn<bool>("hadPicture");
    QTest::newRow("a new picture over the one it has") << true;
    QTest::newRow("the first picture") << false;
}

// A picture that cannot be written (the disk full) leaves my item with the picture it had, its
// saved customisation as it was, and the view is told; once the disk takes it, it is stored.
void tst_KAbstractSharedItemModel::pictureNotWritten()
{
    QFETCH(bool, hadPicture);
    KSharedFolderMe* mine = shareF();
    QVERIFY(mine);
    ListModel model(KUserMe::me()->connectionShareMe());
    const QModelIndex row = rowOf(model, mine);
    QString file;
    QByteArray picture;
    QByteArray saved;
    // Stores a first picture and keeps the bytes of both files it produced, the picture and the
    // customisation saved as <id>.xml, to compare with after the failed write.
    if (hadPicture) {
        QVERIFY(model.setData(row, testsupport::filledImage(40, 30), ITEMROLE_PICTURE));
        file = mine->custom()->thumbnail();
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        picture = written.readAll();
        QFile customs(KSharedCustom::customsPath() + u'/' + QString::number(mine->custom()->id()) + QStringLiteral(".xml"));
        QVERIFY(customs.open(QIODevice::ReadOnly));
        saved = customs.readAll();
    }
    // Created after the first picture has been stored, so it counts only what follows.
    QSignalSpy told(&model, &KAbstractSharedItemModel::pictureNotStored);
    QImage other(50, 20, QImage::Format_RGB32);
    other.fill(Qt::blue);
    {
        // The limit of 0 bytes makes writing fail as a full disk would. It ends with this block,
        // so the second attempt below can write again.
        testsupport::FileSizeLimit full(0);
        // If the limit could not be set, the write would succeed and the test would say nothing
        // about failure.
        QVERIFY(full.isSet());
        // This also requires the warning to appear: Qt Test fails a test whose announced message
        // never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("custom picture could not be written")));
        QVERIFY(!model.setData(row, other, ITEMROLE_PICTURE));
    }
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.at(0).at(0).toString(), KSharedCustom::pictureNotStoredText());
    const QDir thumbnails(KSharedCustom::thumbnailsPath());
    if (hadPicture) {
        QCOMPARE(mine->custom()->thumbnail(), file);
        QVERIFY(mine->hasThumbnailPicture());
        QFile kept(file);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), picture);
        QFile customs(KSharedCustom::customsPath() + u'/' + QString::number(mine->custom()->id()) + QStringLiteral(".xml"));
        QVERIFY(customs.open(QIODevice::ReadOnly));
        QCOMPARE(customs.readAll(), saved);
        // Exactly the old file must be left, so a partly written new picture may not stay in the
        // folder.
        QCOMPARE(thumbnails.entryList(QDir::Files), QStringList{QFileInfo(file).fileName()});
    } else {
        // An item without a picture has no customisation yet, and the failed attempt must not
        // create one.
        QVERIFY(!mine->custom());
        QVERIFY(thumbnails.entryList(QDir::Files).isEmpty());
    }

    // The same call with the same picture now succeeds, so the failure has not blocked the item.
    // The signal count stays at 1.
    QVERIFY(model.setData(row, other, ITEMROLE_PICTURE));
    QCOMPARE(QImage(mine->custom()->thumbnail()).size(), QSize(50, 20));
    QCOMPARE(told.size(), 1);
}

// "rows" is the selection in the order it was made and "ids" the expected actions in the order
// they should be listed.
void tst_KAbstractSharedItemModel::actionsOfSelection_data()
{
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QList<int>>("ids");
    // Row 0 offers download and delete, row 1 the folder editor and unshare, row 2 customise.
    QTest::newRow("one row: browse first, then the item's own")
        << QList<int>{0} << QList<int>{SHAREDITEMACTION_BROWSE, SHAREDITEMACTION_STARTDOWNLOAD, SHAREDITEMACTION_DELETE};
    QTest::newRow("one row that cannot be browsed") << QList<int>{1}
                                                    << QList<int>{SHAREDITEMACTION_EDITSHAREDFOLDER, SHAREDITEMACTION_UNSHARE};
    // The rows are given backwards to show that the selection order has no effect. Browse drops
    // out for several rows, and customise is listed once although both row 1 and row 2 lead to it.
    QTest::newRow("several rows, in the fixed order")
        << QList<int>{2, 1, 0}
        << QList<int>{SHAREDITEMACTION_STARTDOWNLOAD, SHAREDITEMACTION_CUSTOMIZE, SHAREDITEMACTION_DELETE,
                      SHAREDITEMACTION_UNSHARE};
    // Row 1 twice is a selection of two indexes, enough to be treated as several rows, and this
    // turns its folder editor into customise.
    QTest::newRow("folder editor stands for customise") << QList<int>{1, 1} << QList<int>{SHAREDITEMACTION_CUSTOMIZE,
                                                                                         SHAREDITEMACTION_UNSHARE};
    QTest::newRow("nothing selected") << QList<int>{} << QList<int>{};
}

void tst_KAbstractSharedItemModel::actionsOfSelection()
{
    QFETCH(QList<int>, rows);
    QFETCH(QList<int>, ids);
    // Replaces what init() gave the two folders; the model asks the items when the actions are
    // requested, further down.
    _music->offered = {SHAREDITEMACTION_STARTDOWNLOAD, SHAREDITEMACTION_DELETE};
    _secret->offered = {SHAREDITEMACTION_EDITSHAREDFOLDER, SHAREDITEMACTION_UNSHARE};
    // The third child of the computer, and so row 2 of the data.
    auto* third = new OfferingFolder({SHAREDITEMACTION_CUSTOMIZE}, QStringLiteral("third"), false, 46);
    bobsComputer()->addChild(third);
    ListModel model(bobsComputer());
    QList<QModelIndex> indexes;
    for (int row : rows)
        indexes << model.index(row, 0, {});
    QCOMPARE(model.actionsForIndexes(indexes), tableActions(ids));
}

// "selection", "deleted" and "unshared" are item names separated by commas. "answers" and
// "questions" run in parallel, one answer for each question in the order asked.
void tst_KAbstractSharedItemModel::deleteAndUnshare_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QList<QMessageBox::StandardButton>>("answers");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<QString>("unshared");
    const auto yes = QMessageBox::Yes;
    const auto no = QMessageBox::No;
    // "plain" does not offer deletion, so it is left out of the question too, which then names the
    // one file instead of counting two.
    QTest::newRow("one of two offers delete")
        << "file,plain" << QList{yes} << QStringList{"If you delete file, you will <b>not</b> be able to recover it.<br>"
                                                     "Are you sure you want to delete it ?"}
        << "file" << "";
    // The question counts both selected elements, but the request reaches just the folder, since
    // the file inside goes with it.
    QTest::newRow("a folder and a file inside it: only the folder goes")
        << "dir,inner" << QList{yes}
        << QStringList{"If you delete these 2 elements, you will <b>not</b> be able to recover them.<br>"
                       "Are you sure you want to delete selected elements ?"}
        << "dir" << "";
    // One question and one answer: after the no, the question about unsharing must not come up at
    // all.
    QTest::newRow("no to deleting stops the unsharing too")
        << "file,shared" << QList{no}
        << QStringList{"If you delete file, you will <b>not</b> be able to recover it.<br>"
                       "Are you sure you want to delete it ?"}
        << "" << "";
    QTest::newRow("delete, then unshare")
        << "file,shared,shared2" << QList{yes, yes}
        << QStringList{"If you delete file, you will <b>not</b> be able to recover it.<br>"
                       "Are you sure you want to delete it ?",
                       "Are you sure you want to unshare these 2 shared folders ?"}
        << "file" << "shared,shared2";
    QTest::newRow("unshare one, no") << "shared" << QList{no}
                                     << QStringList{"Are you sure you want to unshare shared ?"} << "" << "";
    // The question is shown as rich text, so a name that looks like markup has to be escaped to
    // appear as typed.
    QTest::newRow("names are shown as written")
        << "<b>x</b>" << QList{yes}
        << QStringList{"If you delete &lt;b&gt;x&lt;/b&gt;, you will <b>not</b> be able to recover it.<br>"
                       "Are you sure you want to delete it ?"}
        << "<b>x</b>" << "";
}

void tst_KAbstractSharedItemModel::deleteAndUnshare()
{
    QFETCH(QString, selection);
    QFETCH(QList<QMessageBox::StandardButton>, answers);
    QFETCH(QStringList, questions);
    QFETCH(QString, deleted);
    QFETCH(QString, unshared);
    auto* root = new OfferingDirectory({}, QStringLiteral("root"), false, 50);
    _music->addChild(root);
    // Maps each item's name to its log, so the names in this tree must be different from one
    // another.
    QMap<QString, QList<int>*> ran;
    // Taking the item as auto* keeps its own type, which gives access to ran and lets the caller
    // use the returned pointer as a parent.
    const auto add = [&ran](KSharedItem* parent, auto* item) {
        parent->addChild(item);
        ran.insert(item->name(), &item->ran);
        return item;
    };
    auto* dir = add(root, new OfferingDirectory({SHAREDITEMACTION_DELETE}, QStringLiteral("dir"), false, 0));
    auto* inner = add(dir, new OfferingFile({SHAREDITEMACTION_DELETE}, QStringLiteral("inner"), false, 0));
    add(root, new OfferingFile({SHAREDITEMACTION_DELETE}, QStringLiteral("file"), false, 0));
    add(root, new OfferingFile({SHAREDITEMACTION_DELETE}, QStringLiteral("<b>x</b>"), false, 0));
    add(root, new OfferingFile({}, QStringLiteral("plain"), false, 0));
    add(root, new OfferingDirectory({SHAREDITEMACTION_UNSHARE}, QStringLiteral("shared"), false, 0));
    add(root, new OfferingDirectory({SHAREDITEMACTION_UNSHARE}, QStringLiteral("shared2"), false, 0));

    // Rows of the listing of root, plus "inner" through a listing of dir.
    ListModel model(root);
    ListModel below(dir);
    QList<QModelIndex> indexes;
    for (const QString& name : selection.split(u',')) {
        // "inner" is not among root's own children, so the search gives null for it and its row is
        // taken from the listing of dir.
        KSharedItem* item = root->searchChild(name);
        indexes << (item ? rowOf(model, item) : rowOf(below, inner));
    }
    // Made before doAction(), which does not return until its questions have been answered.
    Answerer answerer(answers);
    // True in the rows answered with no as well: a question that the user declines still counts as
    // the action being dealt with.
    QVERIFY(model.doAction(SHAREDITEMACTION_DELETE, indexes, nullptr));
    QCOMPARE(answerer.texts, questions);
    // Goes through all the items and not just the selected ones, so an item that should have been
    // left alone must have an empty log.
    for (auto it = ran.cbegin(); it != ran.cend(); ++it) {
        QList<int> expected;
        // Splitting an empty string gives one empty name, which no item carries, so an empty
        // column expects nothing to run.
        if (deleted.split(u',').contains(it.key()))
            expected << SHAREDITEMACTION_DELETE;
        if (unshared.split(u',').contains(it.key()))
            expected << SHAREDITEMACTION_UNSHARE;
        QCOMPARE(*it.value(), expected);
    }
}

void tst_KAbstractSharedItemModel::singleRowActions()
{
    auto model = contactModel();
    QSignalSpy paths(model.get(), &KItemModel::pathRequested);
    const QModelIndex music = rowOf(*model, _music);
    // The set and the group come from the path given by contactModel(), while the contact and the
    // computer carry their display names.
    const QString bobFolder = QStringLiteral("folders://-1:All/4:Friends/12:%1/%2:%3")
                                  .arg(_session->bob->displayName(),
                                       proto::marshallULID(_session->computer(_session->bob, 0)->connectionId()),
                                       bobsComputer()->displayName());
    // Going to an item's location shows its parent and selects it by name.
    QVERIFY(model->doAction(ITEMACTION_GOTOLOCATION, {music}, nullptr));
    // takeFirst() removes the signal from the spy, so each later check sees only what its own
    // action caused.
    QCOMPARE(paths.takeFirst(), (QVariantList{bobFolder, QStringLiteral("selectitem:music")}));
    QVERIFY(model->doAction(SHAREDITEMACTION_BROWSE, {music}, nullptr));
    // Nothing is to be selected when a folder is opened, so the second argument is an invalid
    // value.
    QCOMPARE(paths.takeFirst(), (QVariantList{bobFolder + QStringLiteral("/music"), QVariant()}));
    // The item's own handler comes first.
    _music->handles = {SHAREDITEMACTION_BROWSE};
    // The same action as before, but now the item reports it as handled, so the model must not ask
    // for a path as well.
    QVERIFY(model->doAction(SHAREDITEMACTION_BROWSE, {music}, nullptr));
    QVERIFY(paths.isEmpty());

    // A file that is no picture does not become the folder's picture, and the action is done.
    KSharedFolderMe* mine = shareF();
    QVERIFY(mine);
    KSharedFile* text = testsupport::addFile(mine, QStringLiteral("notes.txt"), 5);
    // addFile() is followed by a file on disk, so the model finds something to read there: zero
    // bytes that make no picture.
    touch(text->localPath());
    ListModel myFolder(mine);
    QVERIFY(myFolder.doAction(SHAREDITEMACTION_SETASFOLDERTHUMBNAIL, {rowOf(myFolder, text)}, nullptr));
    // An override cursor set for the work must be gone again on this path too, where no picture
    // came out of it.
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!mine->hasThumbnailPicture());

    // Rename opens the view's editor on the row.
    QTableView view;
    // The view is declared after the model and is therefore destroyed before it.
    view.setModel(&myFolder);
    view.show();
    QVERIFY(myFolder.doAction(SHAREDITEMACTION_RENAME, {rowOf(myFolder, text)}, &view));
    // The editor may be found as the row's own widget or as a line edit somewhere below the view,
    // and either one proves that editing began.
    QVERIFY(view.indexWidget(rowOf(myFolder, text)) || view.findChild<QLineEdit*>());

    // An action nobody handles is not done.
    QVERIFY(!model->doAction(SHAREDITEMACTION_RENAME, {music, music}, nullptr));

    // Customising asks for the dialog on the items that offer it; my folder's editor likewise.
    QSignalSpy customise(model.get(), &KAbstractSharedItemModel::customizeRequested);
    // "secret" offers nothing, so the request carries "music" alone although both rows were
    // selected.
    _music->offered = {SHAREDITEMACTION_CUSTOMIZE};
    QVERIFY(model->doAction(SHAREDITEMACTION_CUSTOMIZE, {music, rowOf(*model, _secret)}, nullptr));
    QCOMPARE(customise.takeFirst().at(0).value<QList<KSharedItem*>>(), QList<KSharedItem*>{_music});
    ListModel myFolders(KUserMe::me()->connectionShareMe());
    QSignalSpy edit(&myFolders, &KAbstractSharedItemModel::editSharedFolderRequested);
    // The model does not open the editor itself: it emits a signal that carries the folder, and
    // whoever is connected shows the dialog.
    QVERIFY(myFolders.doAction(SHAREDITEMACTION_EDITSHAREDFOLDER, {rowOf(myFolders, mine)}, nullptr));
    QCOMPARE(edit.size(), 1);
    QCOMPARE(edit.at(0).at(0).value<KSharedItem*>(), mine);
}

void tst_KAbstractSharedItemModel::transferDeletionAsks()
{
    // The name contains markup, so the expected question holds it in escaped form between the bold
    // tags.
    auto* file = new OfferingFile({TRAFFICITEMACTION_DELETEDOWNLOAD}, QStringLiteral("a<i>.avi"), false, 60);
    file->handles = {TRAFFICITEMACTION_DELETEDOWNLOAD};
    _music->addChild(file);
    ListModel model(_music);
    const QModelIndex row = rowOf(model, file);
    {
        Answerer answerer({QMessageBox::No});
        // Unlike the questions about deleting files, a no here makes doAction() return false, and
        // the item is not asked to run anything.
        QVERIFY(!model.doAction(TRAFFICITEMACTION_DELETEDOWNLOAD, {row}, nullptr));
        QCOMPARE(answerer.texts, QStringList{"If you delete the transfer, you will not be able to resume it.<br>Are you "
                                             "sure that you want to delete <b>"
                                             + file->nameString().toHtmlEscaped() + "</b> ?"});
        QVERIFY(file->ran.isEmpty());
    }
    Answerer answerer({QMessageBox::Yes});
    // The result is true this time because the item itself handles the action once the question
    // has been answered with yes.
    QVERIFY(model.doAction(TRAFFICITEMACTION_DELETEDOWNLOAD, {row}, nullptr));
    QCOMPARE(file->ran, QList<int>{TRAFFICITEMACTION_DELETEDOWNLOAD});
}

// Items of mine take one picture as their own image, so no drop in this test may lead to an
// upload.
void tst_KAbstractSharedItemModel::dropOnMyItems()
{
    KSharedFolderMe* mine = shareF();
    QVERIFY(mine);
    const QString first = _disk->filePath(QStringLiteral("a.png"));
    const QString second = _disk->filePath(QStringLiteral("b.png"));
    writePicture(first);
    writePicture(second);
    ListModel model(KUserMe::me()->connectionShareMe());
    // My own places have no set or group, and question marks fill those two segments.
    model.setPath(QStringLiteral("folders://?/?/3:alice/%1:this").arg(proto::marshallULID(KUserMe::me()->connectionId())));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy uploads(&model, &KAbstractSharedItemModel::uploadsRequested);
    const QModelIndex row = rowOf(model, mine);

    QMimeData two;
    two.setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});
    // Row and column -1 with a valid parent is how Qt reports a drop onto an item itself. Two
    // files are refused, since an item has room for one picture.
    QVERIFY(!model.dropMimeData(&two, Qt::CopyAction, -1, -1, row));
    QMimeData one;
    one.setUrls({QUrl::fromLocalFile(first)});
    // The invalid parent is the background of the listing, where there is no item to take the
    // picture.
    QVERIFY(!model.dropMimeData(&one, Qt::CopyAction, -1, -1, QModelIndex()));
    QMimeData nothing;
    nothing.setText(QStringLiteral("text"));
    QVERIFY(!model.dropMimeData(&nothing, Qt::CopyAction, -1, -1, row));
    // One picture on the row is taken, whatever becomes of it.
    QVERIFY(model.dropMimeData(&one, Qt::CopyAction, -1, -1, row));
    // The cursor must be back to normal once the picture has been dealt with.
    QVERIFY(!QApplication::overrideCursor());
    // A picture can also arrive as image data, with no file behind it.
    QMimeData image;
    image.setImageData(QImage(first));
    QVERIFY(model.dropMimeData(&image, Qt::CopyAction, -1, -1, row));
    // An address of no local file (a picture dragged from a web page) is taken, and nothing read.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("No file name")));
    // This address has no local path. Opening a file with an empty name makes Qt log the warning
    // that the line above turns into a failure.
    QMimeData address;
    address.setUrls({QUrl(QStringLiteral("https://example.org/logo.png"))});
    QVERIFY(model.dropMimeData(&address, Qt::CopyAction, -1, -1, row));
    // With the ignore action the answer is true without looking at the content: the same two files
    // were refused as a copy.
    QVERIFY(model.dropMimeData(&two, Qt::IgnoreAction, -1, -1, row));
    QVERIFY(uploads.isEmpty());
    QCOMPARE(model.mimeTypes(), QStringList{QStringLiteral("text/uri-list")});
    QCOMPARE(model.supportedDropActions(), Qt::CopyAction);

    // A drop where nothing can be found is refused with a logged assertion.
    ListModel nowhere(KUserMe::me()->connectionShareMe());
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("ASSERT.*shareditem")));
    QVERIFY(!nowhere.dropMimeData(&one, Qt::CopyAction, -1, -1, QModelIndex()));
}

// "destination" is what follows the path of bob's computer, and "asked" tells whether a password
// must be requested before anything is uploaded.
void tst_KAbstractSharedItemModel::dropOnContactFolders_data()
{
    QTest::addColumn<QString>("onto");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("asked");
    QTest::newRow("open folder's row") << "music" << "\\music" << false;
    QTest::newRow("protected folder's row asks") << "secret" << "\\secret" << true;
    QTest::newRow("background: the listed place") << "" << "" << false;
}

void tst_KAbstractSharedItemModel::dropOnContactFolders()
{
    QFETCH(QString, onto);
    QFETCH(QString, destination);
    QFETCH(bool, asked);
    const QString file = _disk->filePath(QStringLiteral("song.ogg"));
    touch(file);
    auto model = contactModel();
    QSignalSpy uploads(model.get(), &KAbstractSharedItemModel::uploadsRequested);
    QSignalSpy passwords(model.get(), &KAbstractSharedItemModel::uploadPasswordRequested);
    QMimeData drop;
    // The second address points to a file that does not exist. The expected list below has one
    // entry, so a missing file is left out without spoiling the rest of the drop.
    drop.setUrls({QUrl::fromLocalFile(file), QUrl::fromLocalFile(_disk->filePath(QStringLiteral("missing")))});
    const QModelIndex row = onto.isEmpty() ? QModelIndex() : rowOf(*model, bobsComputer()->searchChild(onto));
    QVERIFY(model->dropMimeData(&drop, Qt::CopyAction, -1, -1, row));
    // Each pair holds the local file and the remote folder it goes to; the folder does not include
    // the file's name.
    const QList<TRequestPasswordFile> files{{file, bobsComputerPath() + destination}};
    // The listing may be over before the drop returns.
    QSignalSpy& spy = asked ? passwords : uploads;
    // The files are listed in the background, so the signal may come during the drop or some time
    // after it.
    QTRY_COMPARE(spy.size(), 1);
    if (asked) {
        QCOMPARE(passwords.at(0).at(0).value<QList<TRequestPasswordFile>>(), files);
        QCOMPARE(passwords.at(0).at(1).toString(), bobsComputerPath() + destination);
        QVERIFY(uploads.isEmpty());
        // The typed password goes with the uploads.
        model->uploadItems(files, bobsComputerPath() + destination, QStringLiteral("typed"));
        QCOMPARE(uploads.size(), 1);
        QCOMPARE(uploads.at(0).at(1).toString(), QStringLiteral("typed"));
        return;
    }
    QCOMPARE(uploads.at(0).at(0).value<QList<TRequestPasswordFile>>(), files);
    QVERIFY(passwords.isEmpty());
    // Only the uri list reaches a contact's folder.
    QMimeData image;
    image.setImageData(QImage(4, 4, QImage::Format_RGB32));
    // A picture without a file is fine for an item of mine, but here there is no local file to
    // upload.
    QVERIFY(!model->dropMimeData(&image, Qt::CopyAction, -1, -1, row));
}

void tst_KAbstractSharedItemModel::droppedFolderListing()
{
    // drop/ holds a visible file, a hidden one, a link to a file, an empty folder and a folder
    // with two files.
    QDir disk(_disk->path());
    disk.mkpath(QStringLiteral("drop/sub"));
    disk.mkpath(QStringLiteral("drop/empty"));
    disk.mkpath(QStringLiteral("drop/.hiddendir"));
    for (const char* name : {"drop/top.txt", "drop/.hidden", "drop/sub/one", "drop/sub/two", "drop/.hiddendir/x"})
        touch(disk.filePath(QString::fromLatin1(name)));
    // Symbolic links to a file and to a folder inside the dropped tree. Neither may appear in the
    // listing, and what they point to is listed once, at its real place.
    QVERIFY(QFile::link(disk.filePath(QStringLiteral("drop/top.txt")), disk.filePath(QStringLiteral("drop/link"))));
    QVERIFY(QFile::link(disk.filePath(QStringLiteral("drop/sub")), disk.filePath(QStringLiteral("drop/linkdir"))));

    auto model = contactModel();
    const QString to = bobsComputerPath() + QStringLiteral("\\music");
    QList<TRequestPasswordFile> listed = model->allFilesFromDroppedDirectory(disk.filePath(QStringLiteral("drop")), to);
    // The order of the walk is not part of what is promised, so the pairs are sorted by local
    // path, then by destination.
    std::sort(listed.begin(), listed.end());
    // Three of the entries survive. Hidden files, the content of hidden folders, links and the
    // empty folder add nothing, and a subfolder's name is appended to the destination with a
    // backslash.
    const QList<TRequestPasswordFile> expected{
        {disk.filePath(QStringLiteral("drop/sub/one")), to + QStringLiteral("\\sub")},
        {disk.filePath(QStringLiteral("drop/sub/two")), to + QStringLiteral("\\sub")},
        {disk.filePath(QStringLiteral("drop/top.txt")), to},
    };
    QCOMPARE(listed, expected);

    // Dropped, the folder's own name extends the destination; the listing runs off the GUI thread.
    QSignalSpy uploads(model.get(), &KAbstractSharedItemModel::uploadsRequested);
    // In contrast to the direct listing above, which starts at the given destination, the files
    // now go to \music\drop and below.
    model->uploadFiles({disk.filePath(QStringLiteral("drop"))}, to, QString());
    QTRY_COMPARE(uploads.size(), 1);
    QCOMPARE(uploads.at(0).at(0).value<QList<TRequestPasswordFile>>().size(), 3);
    for (const TRequestPasswordFile& pair : uploads.at(0).at(0).value<QList<TRequestPasswordFile>>())
        QVERIFY(pair.second.startsWith(to + QStringLiteral("\\drop")));
}

void tst_KAbstractSharedItemModel::droppedFolderLimits()
{
    QDir disk(_disk->path());
    // Deeper than the limit: a chain of folders with a file at the bottom.
    QString deep = QStringLiteral("deep");
    // One level more than the limit allows, all below "deep".
    for (int level = 0; level < KAbstractSharedItemModel::MAX_DROP_DEPTH + 1; ++level)
        deep += QStringLiteral("/d");
    disk.mkpath(deep);
    touch(disk.filePath(deep + QStringLiteral("/bottom")));
    // This file lies well within the limit, yet the listing is expected to be empty: going too
    // deep refuses the whole folder, not just the part beyond.
    touch(disk.filePath(QStringLiteral("deep/top")));
    // Wider than the limit.
    disk.mkpath(QStringLiteral("wide"));
    // The comparison includes the limit itself, so numbers 0 to MAX_DROP_FILES make one file too
    // many.
    for (int i = 0; i <= KAbstractSharedItemModel::MAX_DROP_FILES; ++i)
        touch(disk.filePath(QStringLiteral("wide/%1").arg(i)));

    auto model = contactModel();
    const QString to = bobsComputerPath() + QStringLiteral("\\music");
    QVERIFY(model->allFilesFromDroppedDirectory(disk.filePath(QStringLiteral("deep")), to).isEmpty());
    QVERIFY(model->allFilesFromDroppedDirectory(disk.filePath(QStringLiteral("wide")), to).isEmpty());
    // With one file fewer the count equals the limit and everything is listed, so the limit itself
    // is still allowed.
    QFile::remove(disk.filePath(QStringLiteral("wide/0")));
    QCOMPARE(model->allFilesFromDroppedDirectory(disk.filePath(QStringLiteral("wide")), to).size(),
             KAbstractSharedItemModel::MAX_DROP_FILES);

    // A drop beyond the limits uploads nothing and says why in the log.
    QSignalSpy uploads(model.get(), &KAbstractSharedItemModel::uploadsRequested);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("upload refused")));
    model->uploadFiles({disk.filePath(QStringLiteral("deep"))}, to, QString());
    // There is no signal to wait for when the right result is that none comes, so the test waits
    // up to 30 seconds for the worker to finish.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
    // The worker's result reaches this thread through the event loop. Without this call the check
    // below would pass before the answer had been looked at.
    QCoreApplication::processEvents(); // the walk's answer
    QVERIFY(uploads.isEmpty());
}

void tst_KAbstractSharedItemModel::uploadItemsPassword()
{
    auto model = contactModel();
    QSignalSpy uploads(model.get(), &KAbstractSharedItemModel::uploadsRequested);
    // The local file is not created by the test; uploadItems() is expected to pass the pairs on as
    // they are.
    const QList<TRequestPasswordFile> files{{QStringLiteral("/tmp/x"), bobsComputerPath() + QStringLiteral("\\secret")}};
    // Nowhere to go: an unknown folder, or one of mine (no computer to push to).
    model->uploadItems(files, bobsComputerPath() + QStringLiteral("\\nothere"), QString());
    model->uploadItems(files, QStringLiteral("\\\\alice\\") + proto::marshallULID(KUserMe::me()->connectionId()), QString());
    QVERIFY(uploads.isEmpty());
    // With no password given, the one the folder remembers.
    model->uploadItems(files, bobsComputerPath() + QStringLiteral("\\secret"), QString());
    QCOMPARE(uploads.size(), 1);
    QCOMPARE(uploads.at(0).at(0).value<QList<TRequestPasswordFile>>(), files);
    QCOMPARE(uploads.at(0).at(1).toString(), QStringLiteral("typed-before"));
}

void tst_KAbstractSharedItemModel::pathFromSharedPath()
{
    KSharedFolderMe* mine = shareF();
    QVERIFY(mine);
    KUserMe* me = KUserMe::me();
    const QString myComputer = proto::marshallULID(me->connectionId());
    const QString bobs = proto::marshallULID(_session->computer(_session->bob, 0)->connectionId());
    // The part common to all of bob's results: his segment, then the computer as id and display
    // name. The names come from the objects, not from the share path.
    const QString bobsSegment = QStringLiteral("/12:%1/%2:%3").arg(_session->bob->displayName(), bobs,
                                                                  bobsComputer()->displayName());
    // Only the model's path matters for this conversion, so it needs no tree and the root may be
    // null.
    ListModel model(nullptr);
    // Mine: no set or group.
    QCOMPARE(model.pathFromSharedPath(QStringLiteral("\\\\alice\\%1\\F\\a\\b").arg(myComputer)),
             QStringLiteral("folders://?/?/3:%1/%2:%3/F/a/b")
                 .arg(me->displayName(), myComputer, me->connectionShareMe()->displayName()));
    // A contact: the model's own set and group stay; a lone set gets the contact's first group.
    model.setPath(QStringLiteral("folders://-1:All/77:Other/12:bob"));
    // Group 77 is not the group 4 in which bob is found below, which shows that a group already in
    // the model's path is kept and not looked up again.
    QCOMPARE(model.pathFromSharedPath(bobsComputerPath() + QStringLiteral("\\music")),
             QStringLiteral("folders://-1:All/77:Other") + bobsSegment + QStringLiteral("/music"));
    model.setPath(QStringLiteral("folders://-1:All"));
    // With just the set given, the group is filled in from the contact: bob is in the friends
    // group, written as 4.
    QCOMPARE(model.pathFromSharedPath(bobsComputerPath()),
             QStringLiteral("folders://-1:All/4:%1").arg(_session->friends->displayName()) + bobsSegment);
    // Nobody to show: a contact in no group, an unknown user.
    QVERIFY(model.pathFromSharedPath(QStringLiteral("\\\\dave")).isNull());
    QVERIFY(model.pathFromSharedPath(QStringLiteral("\\\\zed\\x")).isNull());
}

// The class with Q_OBJECT is defined in a .cpp and not in a header, so the moc output has to be
// included here, after the class.
QUILLMESH_TEST_MAIN(tst_KAbstractSharedItemModel)
#include "tst_KAbstractSharedItemModel.moc"
