// The folders page over the shared-item and search models of a local session: what it says while
// there is nothing in it, and the dialogs its rows open.
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>

#include "ChatSession.h"
#include "KConnectionShare.h"
#include "KConnectionShareMe.h"
#include "KActionList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkSearch.h"
#include "KSearch.h"
#include "KSearchItemModel.h"
#include "KSharePath.h"
#include "KSharedFolder.h"
#include "KSharedFile.h"
#include "KSharedFolderMe.h"
#include "KSharedItemModel.h"
#include "KUserMe.h"
#include "KUserShare.h"
#include "ShareSupport.h"
#include "TestMain.h"
#include "net/KUserConnection.h"
#include "net/connectionId.h"
#include "MemoryCredentialStore.h"
#include "views/WFolders.h"
#include "views/WRequestPassword.h"
#include "views/WSharedFolderEdit.h"
#include "views/WSharedItemEdit.h"
#include "views/WView.h"

class tst_WFolders : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void emptySharesSayHowToShare();
    void searchResultsOpenTheirDialogs_data();
    void searchResultsOpenTheirDialogs();
    void dropOnProtectedFolderAsksFirst_data();
    void dropOnProtectedFolderAsksFirst();
    void dropPastTheLimitsIsRefused_data();
    void dropPastTheLimitsIsRefused();
    void closedWithASelection();

private:
    // Selects the row showing an item in the page's view.
    static void selectItem(WFolders& page, const KSharedItem* item);
    // Shows bob's computer in the page, as its listing would; false when the page did not show.
    bool showBobsComputer(WFolders& page) const;
    // The row of the page's model that shows an item, once the model has rows; invalid without one.
    static QModelIndex rowOf(const QAbstractItemModel& model, const KSharedItem* item);

    std::unique_ptr<testsupport::ChatSession> _session;
    std::unique_ptr<MemoryCredentialStore> _store;
    QTemporaryDir _disk;
};

void tst_WFolders::init()
{
    _session = std::make_unique<testsupport::ChatSession>();
    QDir().mkpath(KUserShare::scanDataPath());
    WFolders::Sharing sharing;
    sharing.sharedItemModel = [](QObject* parent) -> KItemModel* { return new KSharedItemModel(parent); };
    sharing.searchModel = [](QObject* parent) -> KItemModel* { return new KSearchItemModel(parent); };
    WFolders::setSharing(sharing);
    _store = std::make_unique<MemoryCredentialStore>();
}

void tst_WFolders::cleanup()
{
    _store.reset();
    WFolders::setSharing({});
    _session.reset();
    QDir(App->dataPath).removeRecursively();
    QDir().mkpath(App->dataPath);
}

// My computer without a shared folder: the page says how to share one, until there is one. A
// contact's computer that shares nothing gets no such hint.
void tst_WFolders::emptySharesSayHowToShare()
{
    WFolders page(nullptr);
    KSharedItemModel paths(nullptr);
    page.setPath(paths.pathFromSharedPath(KUserMe::me()->connectionShareMe()->path()));
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto* hint = page.findChild<QLabel*>(QStringLiteral("emptyHint"));
    QVERIFY(hint && hint->isVisible());
    QVERIFY2(hint->text().contains(QStringLiteral("<b>Share new folder</b>")), qPrintable(hint->text()));

    QVERIFY(QDir(_disk.path()).mkpath(QStringLiteral("Music")));
    QVERIFY(testsupport::shareFolder(
        testsupport::folderSettings(QStringLiteral("Music"), _disk.filePath(QStringLiteral("Music")), 2)));
    QTRY_VERIFY(!hint->isVisible());

    page.setPath(paths.pathFromSharedPath(_session->computer(_session->bob, 0)->connectionShare()->path()));
    QVERIFY(!hint->isVisible());
}

void tst_WFolders::selectItem(WFolders& page, const KSharedItem* item)
{
    QAbstractItemView* view = page.view()->view();
    QTRY_VERIFY(view->model()->rowCount() > 0);
    const QModelIndexList hits =
        view->model()->match(view->model()->index(0, 0), ITEMROLE_NAME, item->name(), 1, Qt::MatchFixedString);
    QCOMPARE(hits.size(), 1);
    view->selectionModel()->select(hits.constFirst(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool tst_WFolders::showBobsComputer(WFolders& page) const
{
    KUserConnection* computer = _session->computer(_session->bob, 0);
    page.setPath(
        QStringLiteral("folders://-1:All/4:Friends/12:bob/%1:bob1").arg(proto::marshallULID(computer->connectionId())));
    emit computer->connectionShare()->childrenUpdated(); // the listing bob's computer would send
    page.show();
    return QTest::qWaitForWindowExposed(&page);
}

QModelIndex tst_WFolders::rowOf(const QAbstractItemModel& model, const KSharedItem* item)
{
    if (!QTest::qWaitFor([&model] { return model.rowCount() > 0; }))
        return {};
    return model.match(model.index(0, 0), ITEMROLE_NAME, item->name(), 1, Qt::MatchFixedString).value(0);
}

void tst_WFolders::searchResultsOpenTheirDialogs_data()
{
    QTest::addColumn<bool>("inSearch");
    QTest::addColumn<bool>("folder");
    QTest::newRow("found folder: its editor") << true << true;
    QTest::newRow("found file: customisation") << true << false;
    QTest::newRow("listed folder: its editor") << false << true;
    QTest::newRow("listed file: customisation") << false << false;
}

// My folder and a file of it, found by a search or listed in their folder: Modify shared folder
// and Customize open their dialogs over the page.
void tst_WFolders::searchResultsOpenTheirDialogs()
{
    QFETCH(bool, inSearch);
    QFETCH(bool, folder);
    QVERIFY(QDir(_disk.path()).mkpath(QStringLiteral("Music")));
    KSharedFolderMe* music = testsupport::shareFolder(
        testsupport::folderSettings(QStringLiteral("Music"), _disk.filePath(QStringLiteral("Music")), 2));
    QVERIFY(music);
    KSharedItem* song = testsupport::addFile(music, QStringLiteral("song.ogg"), 10);
    KSharedItem* item = folder ? static_cast<KSharedItem*>(music) : song;

    WFolders page(nullptr);
    KSharedItemModel paths(nullptr);
    if (inSearch) {
        const KUserMe* me = KUserMe::me();
        KSearch* search = App->network->networkSearch()->search(
            QStringLiteral("nothing matches this"), QStringLiteral("folders://?/?/%1:%2").arg(me->id()).arg(me->displayName()));
        QVERIFY(search);
        page.setPath(search->path());
        search->addItem(KSharePath(item));
    } else {
        page.setPath(paths.pathFromSharedPath(item->father()->path()));
    }
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    selectItem(page, item);
    const int id = folder ? SHAREDITEMACTION_EDITSHAREDFOLDER : SHAREDITEMACTION_CUSTOMIZE;
    page.view()->execAction(id);
    if (folder)
        QTRY_VERIFY(page.findChild<WSharedFolderEdit*>());
    else
        QTRY_VERIFY(page.findChild<WSharedItemEdit*>());
}

// The page goes (the session's window with it, at sign-out) while a row is selected: its view,
// destroyed after the page's own part, no longer reports the selection's actions to it.
void tst_WFolders::closedWithASelection()
{
    QVERIFY(QDir(_disk.path()).mkpath(QStringLiteral("Music")));
    KSharedFolderMe* music = testsupport::shareFolder(
        testsupport::folderSettings(QStringLiteral("Music"), _disk.filePath(QStringLiteral("Music")), 2));
    QVERIFY(music);
    auto* page = new WFolders(nullptr);
    KSharedItemModel paths(nullptr);
    page->setPath(paths.pathFromSharedPath(music->father()->path()));
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
    selectItem(*page, music);
    QTRY_VERIFY(!page->view()->selectionActions().isEmpty());
    QPointer<WView> view = page->view();
    delete page;
    QVERIFY(view.isNull());
}

void tst_WFolders::dropOnProtectedFolderAsksFirst_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("confirmed: uploads with the typed password") << true;
    QTest::newRow("cancelled: uploads nothing") << false;
}

// Files dropped on the row of a contact's protected folder wait for its password; confirmed, they
// go with the typed one, cancelled, nowhere.
void tst_WFolders::dropOnProtectedFolderAsksFirst()
{
    QFETCH(bool, confirm);
    KSharedItem* computer = _session->computer(_session->bob, 0)->connectionShare();
    KSharedFolder* secret = testsupport::contactFolder(computer, QStringLiteral("secret"), {});
    secret->setAccess(5);
    secret->setPassword(QStringLiteral("remembered"));
    secret->setBrowsable(true);
    QVERIFY(secret->isProtected());
    const QString file = _disk.filePath(QStringLiteral("song.ogg"));
    QFile disk(file);
    QVERIFY(disk.open(QIODevice::WriteOnly));
    disk.close();

    WFolders page(nullptr);
    QVERIFY(showBobsComputer(page));
    auto* model = qobject_cast<KAbstractSharedItemModel*>(page.view()->model());
    QVERIFY(model);
    QSignalSpy uploads(model, &KAbstractSharedItemModel::uploadsRequested);
    const QModelIndex row = rowOf(*model, secret);
    QVERIFY(row.isValid());
    QMimeData drop;
    drop.setUrls({QUrl::fromLocalFile(file)});
    QVERIFY(model->dropMimeData(&drop, Qt::CopyAction, -1, -1, row));

    QTRY_VERIFY(page.findChild<WRequestPassword*>());
    auto* prompt = page.findChild<WRequestPassword*>();
    QCOMPARE(prompt->sharePath(), secret->path());
    QVERIFY(uploads.isEmpty());
    if (!confirm) {
        prompt->reject();
        QTRY_VERIFY(!page.findChild<WRequestPassword*>());
        QCoreApplication::processEvents();
        QVERIFY(uploads.isEmpty());
        return;
    }
    prompt->findChild<QLineEdit*>(QStringLiteral("password"))->setText(QStringLiteral("typed"));
    prompt->acceptPassword();
    QCOMPARE(uploads.size(), 1);
    QCOMPARE(uploads.at(0).at(0).value<QList<TRequestPasswordFile>>(),
             (QList<TRequestPasswordFile>{{file, secret->path()}}));
    QCOMPARE(uploads.at(0).at(1).toString(), QStringLiteral("typed"));
}

void tst_WFolders::dropPastTheLimitsIsRefused_data()
{
    QTest::addColumn<int>("levels");
    QTest::addColumn<bool>("refused");
    QTest::newRow("as deep as a drop goes") << KAbstractSharedItemModel::MAX_DROP_DEPTH << false;
    QTest::newRow("a level deeper") << KAbstractSharedItemModel::MAX_DROP_DEPTH + 1 << true;
}

// A folder dropped on a contact's folder that goes deeper than an upload takes is refused whole,
// and the user is told why in a box over the page, as a folder refused for sharing is; a folder
// within the limits goes without a word.
void tst_WFolders::dropPastTheLimitsIsRefused()
{
    QFETCH(int, levels);
    QFETCH(bool, refused);
    KSharedItem* computer = _session->computer(_session->bob, 0)->connectionShare();
    KSharedFolder* music = testsupport::contactFolder(computer, QStringLiteral("music"), {});
    music->setAccess(5);
    music->setBrowsable(true);
    QString deepest = _disk.filePath(QStringLiteral("drop"));
    for (int level = 1; level < levels; ++level)
        deepest += QStringLiteral("/d");
    QVERIFY(QDir().mkpath(deepest));
    QFile bottom(deepest + QStringLiteral("/bottom.txt"));
    QVERIFY(bottom.open(QIODevice::WriteOnly));
    bottom.close();

    WFolders page(nullptr);
    QVERIFY(showBobsComputer(page));
    auto* model = qobject_cast<KAbstractSharedItemModel*>(page.view()->model());
    QVERIFY(model);
    QSignalSpy uploads(model, &KAbstractSharedItemModel::uploadsRequested);
    const QModelIndex row = rowOf(*model, music);
    QVERIFY(row.isValid());
    QMimeData drop;
    drop.setUrls({QUrl::fromLocalFile(_disk.filePath(QStringLiteral("drop")))});
    if (refused)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("upload refused")));
    QVERIFY(model->dropMimeData(&drop, Qt::CopyAction, -1, -1, row));
    if (!refused) {
        QTRY_COMPARE(uploads.size(), 1);
        QCOMPARE(uploads.at(0).at(0).value<QList<TRequestPasswordFile>>().size(), 1);
        QVERIFY(!page.findChild<QMessageBox*>());
        return;
    }
    QTRY_VERIFY(page.findChild<QMessageBox*>());
    auto* box = page.findChild<QMessageBox*>();
    QTRY_VERIFY(box->isVisible());
    QCOMPARE(box->icon(), QMessageBox::Critical);
    QCOMPARE(box->text(), QStringLiteral("Nothing was uploaded: an upload takes at most 10,000 files, and folders at "
                                         "most 32 levels deep."));
    QVERIFY(uploads.isEmpty());
    box->accept();
    QTRY_VERIFY(!page.findChild<QMessageBox*>());
    QVERIFY(uploads.isEmpty());
}

QUILLMESH_TEST_MAIN(tst_WFolders)
#include "tst_WFolders.moc"
