// The folders page over the shared-item and search models of a local session: what it is while
// there is nothing in it, its search field's help text, a picture's details, the dialogs its rows
// open and the drops it refuses.
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>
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
#include "KSharedCustom.h"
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
#include "views/WItemDetails.h"
#include "views/WLineEdit.h"
#include "views/WRequestPassword.h"
#include "views/WSharedFolderEdit.h"
#include "views/WSharedItemEdit.h"
#include "views/WToolBar.h"
#include "views/WView.h"

// Pages are built inside the tests, after init has set up the session and the model factories that
// they depend on. The private helpers find rows by item name, so names within one listing have to
// be unique.
class tst_WFolders : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void emptySharesAreTheToolbarAboveTheView();
    void searchHelpTextFits_data();
    void searchHelpTextFits();
    void searchResultsOpenTheirDialogs_data();
    void searchResultsOpenTheirDialogs();
    void dropOnProtectedFolderAsksFirst_data();
    void dropOnProtectedFolderAsksFirst();
    void dropPastTheLimitsIsRefused_data();
    void dropPastTheLimitsIsRefused();
    void pictureNotWrittenIsTold();
    void closedWithASelection();
    void pictureDetailsTellItsDimensions();

private:
    // Selects the row showing an item in the page's view.
    static void selectItem(WFolders& page, const KSharedItem* item);
    // Shows bob's computer in the page, as its listing would; false when the page did not show.
    bool showBobsComputer(WFolders& page) const;
    // The row of the page's model that shows an item, once the model has rows; invalid without one.
    static QModelIndex rowOf(const QAbstractItemModel& model, const KSharedItem* item);

    // Built anew for each test and data row; it supplies the contact bob, whose computer the drop
    // tests fill with folders.
    std::unique_ptr<testsupport::ChatSession> _session;
    std::unique_ptr<MemoryCredentialStore> _store;
    // Lives as long as the test object, not one test, so folders made by one row are still there
    // for the next. mkpath accepts folders that exist already.
    QTemporaryDir _disk;
};

void tst_WFolders::init()
{
    _session = std::make_unique<testsupport::ChatSession>();
    QDir().mkpath(KUserShare::scanDataPath());
    // The page obtains its models from these two factories, which are set on the class and not on
    // a page, so they have to be in place before a test builds one.
    WFolders::Sharing sharing;
    sharing.sharedItemModel = [](QObject* parent) -> KItemModel* { return new KSharedItemModel(parent); };
    sharing.searchModel = [](QObject* parent) -> KItemModel* { return new KSearchItemModel(parent); };
    WFolders::setSharing(sharing);
    _store = std::make_unique<MemoryCredentialStore>();
}

// Undoes init in reverse order. The data folder is emptied only after the session is gone, then
// made again so that the next test starts with an existing, empty one.
void tst_WFolders::cleanup()
{
    _store.reset();
    WFolders::setSharing({});
    _session.reset();
    QDir(App->dataPath).removeRecursively();
    QDir().mkpath(App->dataPath);
}

// My computer without a shared folder: the page is what it is for any folder, the toolbar above
// the view, edge to edge, and the toolbar offers to share a folder.
void tst_WFolders::emptySharesAreTheToolbarAboveTheView()
{
    WFolders page(nullptr);
    // Serves only to turn a share path into the form that setPath takes; the page shows a model of
    // its own.
    KSharedItemModel paths(nullptr);
    page.setPath(paths.pathFromSharedPath(KUserMe::me()->connectionShareMe()->path()));
    page.resize(600, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // No rows is the precondition for what follows: the checks below describe the page with
    // nothing in it.
    QCOMPARE(page.view()->model()->rowCount(), 0);
    QVERIFY(page.toolBar()->actions().contains(App->actions->action(SHAREDITEMACTION_SHARENEWFOLDER)));
    auto* column = qobject_cast<QVBoxLayout*>(page.layout());
    QVERIFY(column);
    QCOMPARE(column->contentsMargins(), QMargins());
    QCOMPARE(column->spacing(), 0);
    QCOMPARE(column->count(), 2);
    QCOMPARE(column->itemAt(0)->widget(), page.toolBar());
    QCOMPARE(column->itemAt(1)->widget(), page.view());
    QCOMPARE(page.toolBar()->geometry().top(), 0);
    // bottom() is the last pixel row of the toolbar, so the view has to start exactly one further
    // down, without gap or overlap.
    QCOMPARE(page.view()->geometry().top(), page.toolBar()->geometry().bottom() + 1);
    QCOMPARE(page.view()->geometry().bottom(), page.height() - 1);
    // Other direct children may exist, but they have to be hidden, so a notice laid over the empty
    // view would be reported by its class name.
    for (const QWidget* child : page.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        QVERIFY2(!child->isVisible() || child == page.toolBar() || child == page.view(),
                 qPrintable(child->metaObject()->className()));
}

void tst_WFolders::searchHelpTextFits_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << "english";
    QTest::newRow("French") << "french";
}

// The search field's help text is read whole in the field, in its own font.
void tst_WFolders::searchHelpTextFits()
{
    QFETCH(QString, language);
    QVERIFY(testsupport::useLanguage(language));
    // Restores English however the test ends, as a failing check returns early and would leave
    // French to the tests after it.
    const auto english = qScopeGuard([] { testsupport::useLanguage(QStringLiteral("english")); });
    // Built after the language change, so its help text is created in that language.
    WFolders page(nullptr);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const WLineEdit* field = page.searchField();
    // The width is the same in both languages, so a longer translation gets no more room and has
    // to fit.
    QCOMPARE(field->width(), 140);
    QVERIFY(!field->helpText().isEmpty());
    // Measured with the field's own font, then compared with the rectangle left for the text,
    // which may be smaller than the field.
    const int needed = field->fontMetrics().horizontalAdvance(field->helpText());
    QVERIFY2(needed <= field->helpTextRect().width(),
             qPrintable(QStringLiteral("\"%1\" needs %2 of %3").arg(field->helpText()).arg(needed).arg(field->helpTextRect().width())));
}

// Finds the row by the item's name, which match compares without regard to case. A failed check
// here ends only this helper, and the calling test carries on without a selection.
void tst_WFolders::selectItem(WFolders& page, const KSharedItem* item)
{
    QAbstractItemView* view = page.view()->view();
    // Rows can arrive after the page is shown, and index(0, 0) would be invalid in an empty model.
    QTRY_VERIFY(view->model()->rowCount() > 0);
    const QModelIndexList hits =
        view->model()->match(view->model()->index(0, 0), ITEMROLE_NAME, item->name(), 1, Qt::MatchFixedString);
    // Guards the access to the first hit below, which would be undefined on an empty list.
    QCOMPARE(hits.size(), 1);
    // Replaces an earlier selection and takes the whole row, but leaves the view's current index
    // where it was.
    view->selectionModel()->select(hits.constFirst(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// The caller has to add the contact's folders beforehand, so that they are there when the page is
// told about the listing. The result is returned because QVERIFY ends a function with a bare
// return and cannot be used in one that gives a value.
bool tst_WFolders::showBobsComputer(WFolders& page) const
{
    KUserConnection* computer = _session->computer(_session->bob, 0);
    // Each step of the path is an id and a name joined by a colon. The connection's id differs
    // between sessions, so it is inserted here, in its text form.
    page.setPath(
        QStringLiteral("folders://-1:All/4:Friends/12:bob/%1:bob1").arg(proto::marshallULID(computer->connectionId())));
    emit computer->connectionShare()->childrenUpdated(); // the listing bob's computer would send
    page.show();
    return QTest::qWaitForWindowExposed(&page);
}

QModelIndex tst_WFolders::rowOf(const QAbstractItemModel& model, const KSharedItem* item)
{
    // Waits for the first row only; an item that comes in later than others would not be found.
    if (!QTest::qWaitFor([&model] { return model.rowCount() > 0; }))
        return {};
    // value(0) gives an invalid index when nothing matches, so callers check isValid and need no
    // test for an empty list.
    return model.match(model.index(0, 0), ITEMROLE_NAME, item->name(), 1, Qt::MatchFixedString).value(0);
}

// Crosses where the row is shown with what it is. The kind of item alone decides the dialog: an
// editor for a folder, customisation for a file.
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
    // The two branches have different pointer types, so one is cast to the common base for the
    // conditional to compile.
    KSharedItem* item = folder ? static_cast<KSharedItem*>(music) : song;

    WFolders page(nullptr);
    KSharedItemModel paths(nullptr);
    if (inSearch) {
        const KUserMe* me = KUserMe::me();
        // The words are chosen to find nothing, so the row added by hand below is the one the page
        // shows.
        KSearch* search = App->network->networkSearch()->search(
            QStringLiteral("nothing matches this"), QStringLiteral("folders://?/?/%1:%2").arg(me->id()).arg(me->displayName()));
        QVERIFY(search);
        page.setPath(search->path());
        // Added after the page has been pointed at the search, as a result coming in while the
        // user looks on.
        search->addItem(KSharePath(item));
    } else {
        // An item is listed in its father: for the song that is Music, for Music it is my
        // computer.
        page.setPath(paths.pathFromSharedPath(item->father()->path()));
    }
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    selectItem(page, item);
    const int id = folder ? SHAREDITEMACTION_EDITSHAREDFOLDER : SHAREDITEMACTION_CUSTOMIZE;
    // Runs the action by its id on the current selection, so selectItem has to come first.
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
    // On the heap, because the test destroys the page halfway through.
    auto* page = new WFolders(nullptr);
    KSharedItemModel paths(nullptr);
    page->setPath(paths.pathFromSharedPath(music->father()->path()));
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
    selectItem(*page, music);
    // The selection must have produced its actions before the page goes; otherwise there would be
    // nothing left to report during destruction and the test would prove nothing.
    QTRY_VERIFY(!page->view()->selectionActions().isEmpty());
    // The view belongs to the page, and this pointer clears when it is destroyed. Reaching the
    // check after the delete means that destruction went through without a crash.
    QPointer<WView> view = page->view();
    delete page;
    QVERIFY(view.isNull());
}

// A picture of my folder, selected: the details under the view give its size and, beside it, the
// picture's width and height.
void tst_WFolders::pictureDetailsTellItsDimensions()
{
    // The field labels compared below are English text.
    QVERIFY(testsupport::useLanguage(QStringLiteral("english")));
    QVERIFY(QDir(_disk.path()).mkpath(QStringLiteral("Photos")));
    // The sides differ, so width and height in the wrong order would not pass as "120 x 45".
    QImage picture(120, 45, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const QString file = _disk.filePath(QStringLiteral("Photos/beach.png"));
    // Written before the folder is shared, so that it is already there when the folder's content
    // is read.
    QVERIFY(picture.save(file, "PNG"));
    KSharedFolderMe* photos = testsupport::shareFolder(
        testsupport::folderSettings(QStringLiteral("Photos"), _disk.filePath(QStringLiteral("Photos")), 2));
    QVERIFY(photos);
    // The folder's content is read in the background, so the picture becomes a child some time
    // after sharing.
    QTRY_VERIFY(photos->searchChild(QStringLiteral("beach.png")));
    KSharedItem* beach = photos->searchChild(QStringLiteral("beach.png"));

    WFolders page(nullptr);
    KSharedItemModel paths(nullptr);
    page.setPath(paths.pathFromSharedPath(photos->path()));
    page.resize(800, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    selectItem(page, beach);
    WItemDetails* details = page.view()->details();
    // The two pieces are joined without anything between them, so the dimensions have to follow
    // the size directly, on its right.
    const QString expected = details->fieldHtml(QStringLiteral("Size:"), beach->fileWeightString(), WItemDetails::FIELD_LEFT)
        + details->fieldHtml(QStringLiteral("Dimensions:"), QStringLiteral("120 x 45"), WItemDetails::FIELD_RIGHT);
    // Waits because the details can be filled in after the selection; on a timeout the page's
    // actual text is printed.
    QTRY_VERIFY2(details->systemPage()->text().contains(expected), qPrintable(details->systemPage()->text()));
}

// Both rows drop the same file on the same folder and part only at the password prompt.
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
    // Differs from the password typed later, so the last check can tell which of the two went with
    // the upload.
    secret->setPassword(QStringLiteral("remembered"));
    secret->setBrowsable(true);
    QVERIFY(secret->isProtected());
    // The dropped address points at a real file, created empty.
    const QString file = _disk.filePath(QStringLiteral("song.ogg"));
    QFile disk(file);
    QVERIFY(disk.open(QIODevice::WriteOnly));
    disk.close();

    WFolders page(nullptr);
    QVERIFY(showBobsComputer(page));
    auto* model = qobject_cast<KAbstractSharedItemModel*>(page.view()->model());
    QVERIFY(model);
    // Watches from before the drop, so an upload sent without waiting for the password would be
    // counted.
    QSignalSpy uploads(model, &KAbstractSharedItemModel::uploadsRequested);
    const QModelIndex row = rowOf(*model, secret);
    QVERIFY(row.isValid());
    QMimeData drop;
    drop.setUrls({QUrl::fromLocalFile(file)});
    // Row and column -1 with a valid parent is Qt's way of saying "on this item". The drop counts
    // as taken although the upload still waits for an answer.
    QVERIFY(model->dropMimeData(&drop, Qt::CopyAction, -1, -1, row));

    QTRY_VERIFY(page.findChild<WRequestPassword*>());
    auto* prompt = page.findChild<WRequestPassword*>();
    QCOMPARE(prompt->sharePath(), secret->path());
    // The prompt is open and nothing may have been sent yet.
    QVERIFY(uploads.isEmpty());
    if (!confirm) {
        prompt->reject();
        QTRY_VERIFY(!page.findChild<WRequestPassword*>());
        // Lets queued events run once more, so an upload merely delayed by the cancelled prompt
        // would still show up.
        QCoreApplication::processEvents();
        QVERIFY(uploads.isEmpty());
        return;
    }
    prompt->findChild<QLineEdit*>(QStringLiteral("password"))->setText(QStringLiteral("typed"));
    prompt->acceptPassword();
    // Compared without waiting: the request has to be emitted inside acceptPassword.
    QCOMPARE(uploads.size(), 1);
    // The first argument pairs each file on disk with the path of the folder it goes to; the
    // second is the password.
    QCOMPARE(uploads.at(0).at(0).value<QList<TRequestPasswordFile>>(),
             (QList<TRequestPasswordFile>{{file, secret->path()}}));
    QCOMPARE(uploads.at(0).at(1).toString(), QStringLiteral("typed"));
}

void tst_WFolders::dropPastTheLimitsIsRefused_data()
{
    QTest::addColumn<int>("levels");
    QTest::addColumn<bool>("refused");
    // The limit is taken from the model, so the rows move with it: exactly at the limit passes,
    // one level more does not.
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
    // No password is set on this folder, so the drop is not held up by a prompt as in the test
    // before.
    KSharedFolder* music = testsupport::contactFolder(computer, QStringLiteral("music"), {});
    music->setAccess(5);
    music->setBrowsable(true);
    // The dropped folder itself is level 1 and the loop adds the rest: levels 3 gives drop/d/d.
    QString deepest = _disk.filePath(QStringLiteral("drop"));
    for (int level = 1; level < levels; ++level)
        deepest += QStringLiteral("/d");
    QVERIFY(QDir().mkpath(deepest));
    // A file at the very bottom gives the deepest folder some content to upload.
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
    // Only the top folder is dropped; how deep it goes has to be found by walking it.
    drop.setUrls({QUrl::fromLocalFile(_disk.filePath(QStringLiteral("drop")))});
    // Registered before the drop and only for the refused row, since an expected warning that does
    // not come fails the test.
    if (refused)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("upload refused")));
    // Also true for a refused drop: the refusal is told by the box and not by the return value.
    QVERIFY(model->dropMimeData(&drop, Qt::CopyAction, -1, -1, row));
    if (!refused) {
        QTRY_COMPARE(uploads.size(), 1);
        // One entry stands for the whole folder; its content is not listed singly.
        QCOMPARE(uploads.at(0).at(0).value<QList<TRequestPasswordFile>>().size(), 1);
        QVERIFY(!page.findChild<QMessageBox*>());
        return;
    }
    QTRY_VERIFY(page.findChild<QMessageBox*>());
    auto* box = page.findChild<QMessageBox*>();
    QTRY_VERIFY(box->isVisible());
    QCOMPARE(box->icon(), QMessageBox::Critical);
    // The limits are spelled out in this text, so a change of either number has to be made here as
    // well.
    QCOMPARE(box->text(), QStringLiteral("Nothing was uploaded: an upload takes at most 10,000 files, and folders at "
                                         "most 32 levels deep."));
    QVERIFY(uploads.isEmpty());
    box->accept();
    // Closing the box must not let the refused upload go after all, which the next check confirms.
    QTRY_VERIFY(!page.findChild<QMessageBox*>());
    QVERIFY(uploads.isEmpty());
}

// A picture dropped on my folder that cannot be written (the disk full): the folder keeps the
// picture it had, and a box over the page says so.
void tst_WFolders::pictureNotWrittenIsTold()
{
    QVERIFY(QDir().mkpath(_disk.filePath(QStringLiteral("films"))));
    KSharedFolderMe* films = testsupport::shareFolder(
        testsupport::folderSettings(QStringLiteral("films"), _disk.filePath(QStringLiteral("films")), 3));
    QVERIFY(films);
    WFolders page(nullptr);
    // A temporary model is enough here, as it only converts the path and is gone once the
    // statement ends.
    page.setPath(KSharedItemModel(nullptr).pathFromSharedPath(KUserMe::me()->connectionShareMe()->path()));
    page.resize(600, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto* model = qobject_cast<KAbstractSharedItemModel*>(page.view()->model());
    QVERIFY(model);
    const QModelIndex row = rowOf(*model, films);
    QVERIFY(row.isValid());
    // Gives the folder a first picture while writing still works; without one there would be
    // nothing to keep.
    QVERIFY(model->setData(row, testsupport::filledImage(40, 30), ITEMROLE_PICTURE));
    const QString file = films->custom()->thumbnail();
    // Loaded into memory now, so it still holds the old pixels if the file were overwritten later.
    const QImage before(file);
    QVERIFY(!before.isNull());
    // Unlike the first picture in size and colour, so a replacement could not be mistaken for the
    // original.
    QImage other(50, 20, QImage::Format_RGB32);
    other.fill(Qt::blue);
    QMimeData drop;
    drop.setImageData(other);
    {
        // Held in its own block, so the limit is in force for the drop and the object is gone
        // before the box is examined.
        testsupport::FileSizeLimit full(0);
        QVERIFY(full.isSet());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("custom picture could not be written")));
        // The drop is reported as taken even though writing fails; the user learns of the failure
        // from the box.
        QVERIFY(model->dropMimeData(&drop, Qt::CopyAction, -1, -1, row));
    }
    QTRY_VERIFY(page.findChild<QMessageBox*>());
    auto* box = page.findChild<QMessageBox*>();
    QTRY_VERIFY(box->isVisible());
    QCOMPARE(box->icon(), QMessageBox::Critical);
    QCOMPARE(box->text(), QStringLiteral("The new picture could not be written to the disk (it may be full), so the "
                                         "picture stays as it was."));
    // Both the path and the content are compared: a file overwritten under the same name would
    // pass the first check and fail the second.
    QCOMPARE(films->custom()->thumbnail(), file);
    QCOMPARE(QImage(file), before);
    box->accept();
}

QUILLMESH_TEST_MAIN(tst_WFolders)
#include "tst_WFolders.moc"
