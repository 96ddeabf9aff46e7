#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "DialogSupport.h"
#include "KConnectionShare.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KActionList.h"
#include "KSharedDirectory.h"
#include "KSharedFile.h"
#include "KSharedFolder.h"
#include "KTrafficDownloadDirectory.h"
#include "KTrafficDownloadFile.h"
#include "KTrafficDownloadSource.h"
#include "KUserAccepted.h"
#include "MemoryCredentialStore.h"
#include "PeerComputer.h"
#include "ShareSupport.h"
#include "TestMain.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"
#include "net/messageTypes.h"
#include "views/WProgress.h"
#include "views/WCreateDownloads.h"
#include "views/WRequestPassword.h"

namespace {
QStringList localPaths(const QList<TOverwriteFile>& files)
{
    QStringList paths;
    for (const TOverwriteFile& file : files)
        paths << file.localPath;
    return paths;
}

// Every box shown over the window while it lives.
class BoxWatch : public QObject {
public:
    BoxWatch() { QCoreApplication::instance()->installEventFilter(this); }

    QStringList shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<WDialog*>(watched);
        if (event->type() == QEvent::Show && box && box->isWindow())
            shown << QLatin1String(box->metaObject()->className());
        return false;
    }
};
} // namespace

// The download dialog over files picked in a contact's folder: which become downloads, where,
// and when the dialog shows itself.
class tst_WCreateDownloads : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void namesStayInTheDownloadFolder();
    void shownForALargeSelection_data();
    void shownForALargeSelection();
    void folderFilesAskedAboutOverwrite_data();
    void folderFilesAskedAboutOverwrite();
    void folderTakesFilesDownloadedBefore();
    void filesWaitingInAFolderAreLeftOut();
    void folderDeletedWhileListed();
    void protectedFolderAsksThePassword_data();
    void protectedFolderAsksThePassword();
    void shownAtOnceWithItsQuestionOverIt_data();
    void shownAtOnceWithItsQuestionOverIt();
    void hiddenDialogAsksOverTheWindow();

private:
    KSharedFolder* folderOf(const QStringList& names);
    // The download dialog over bob's whole folder, or a folder below it, once bob has sent its
    // listing.
    WCreateDownloads* downloadFolder(KSharedItem* folder, testsupport::PeerComputer& bob,
                                     KTrafficDownloadDirectory*& directory);
    static KTrafficDownloadDirectory* onlyFolderDownload();
    static void sendListing(testsupport::PeerComputer& bob, const KTrafficDownloadDirectory* directory);

    QTemporaryDir _downloads;
};

void tst_WCreateDownloads::init()
{
    App->network->createSessionModel();
    _TNetworkTrafficSettings settings = App->network->networkTraffic()->settings();
    settings.downloadPath = _downloads.path();
    App->network->networkTraffic()->setSettings(settings);
}

void tst_WCreateDownloads::cleanup()
{
    // A case that failed midway leaves its boxes to no other.
    testsupport::deleteDialogs();
    KTrafficDownloadDirectory::unfinishedDownloads = 256;
    App->network->deleteSessionModel();
    QDir(_downloads.path()).removeRecursively();
    QDir().mkpath(_downloads.path());
}

KSharedFolder* tst_WCreateDownloads::folderOf(const QStringList& names)
{
    KUserAccepted* bob = testsupport::createContact(12, QStringLiteral("bob"), QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5A1"));
    return testsupport::contactFolder(testsupport::computerOf(bob)->connectionShare(), QStringLiteral("films"), names);
}

void tst_WCreateDownloads::namesStayInTheDownloadFolder()
{
    KSharedFolder* folder = folderOf({QStringLiteral("a.avi"), QStringLiteral(".."), QStringLiteral("../../evil.sh"),
                                      QStringLiteral("/etc/passwd"), QStringLiteral("c.avi")});
    QPointer<WCreateDownloads> dialog = WCreateDownloads::createDownloads(folder->children(), nullptr);
    const QDir downloads(App->network->networkTraffic()->downloadPath());
    QCOMPARE(localPaths(dialog->files()),
             (QStringList{downloads.filePath(QStringLiteral("a.avi")), downloads.filePath(QStringLiteral("c.avi"))}));
    QVERIFY(!dialog->isVisible());
    // The downloads made land in the download folder, and the dialog ends by itself.
    QTRY_VERIFY(!dialog);
    QStringList targets;
    for (const KTrafficItem* item : App->network->networkTraffic()->items()) {
        if (const auto* file = qobject_cast<const KTrafficDownloadFile*>(item))
            targets << file->targetPath();
    }
    targets.sort();
    QCOMPARE(targets, (QStringList{downloads.filePath(QStringLiteral("a.avi")), downloads.filePath(QStringLiteral("c.avi"))}));
}

void tst_WCreateDownloads::shownForALargeSelection_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<bool>("shown");
    QTest::newRow("63 files") << 63 << false;
    QTest::newRow("64 files") << 64 << true;
}

void tst_WCreateDownloads::shownForALargeSelection()
{
    QFETCH(int, files);
    QFETCH(bool, shown);
    QStringList names;
    for (int i = 0; i < files; ++i)
        names << QStringLiteral("f%1.bin").arg(i);
    QPointer<WCreateDownloads> dialog = WCreateDownloads::createDownloads(folderOf(names)->children(), nullptr);
    QCOMPARE(dialog->isVisible(), shown);
    QCOMPARE(dialog->files().size(), files);
    // Once the downloads are made, the shown dialog says so and closes on its own.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 3 * WCreateDownloads::CLOSE_DELAY_MS);
}

KTrafficDownloadDirectory* tst_WCreateDownloads::onlyFolderDownload()
{
    KTrafficDownloadDirectory* directory = nullptr;
    for (KTrafficItem* item : App->network->networkTraffic()->items()) {
        if (auto* each = qobject_cast<KTrafficDownloadDirectory*>(item))
            directory = each;
    }
    return directory;
}

void tst_WCreateDownloads::sendListing(testsupport::PeerComputer& bob, const KTrafficDownloadDirectory* directory)
{
    auto* listed = new KCnxMsgOut;
    *listed << TRAFFICMSG_REQUESTDIRECTORYOK << qint32(directory->id());
    bob.send(listed);
}

WCreateDownloads* tst_WCreateDownloads::downloadFolder(KSharedItem* folder, testsupport::PeerComputer& bob,
                                                       KTrafficDownloadDirectory*& directory)
{
    WCreateDownloads* dialog = WCreateDownloads::createDownloads({folder}, nullptr);
    directory = onlyFolderDownload();
    if (directory)
        sendListing(bob, directory);
    return dialog;
}

namespace {
// The targets of a folder download's files, below its folder.
QStringList targetsOf(const KTrafficDownloadDirectory* directory)
{
    QStringList targets;
    for (const KTrafficDownloadFile* file : directory->downloads())
        targets << QDir(directory->localFolder()).relativeFilePath(file->targetPath());
    targets.sort();
    return targets;
}
} // namespace

void tst_WCreateDownloads::folderFilesAskedAboutOverwrite_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("replaced") << true;
    QTest::newRow("kept") << false;
}

// A folder downloaded again comes into the same folder: a file already there is asked about as a
// file picked alone is, and the answer holds for it.
void tst_WCreateDownloads::folderFilesAskedAboutOverwrite()
{
    QFETCH(bool, replace);
    KSharedFolder* films = folderOf({QStringLiteral("a.avi"), QStringLiteral("b.avi")});
    testsupport::PeerComputer bob;
    QVERIFY(bob.attach(testsupport::computerOf(films->user())));
    const QDir downloads(App->network->networkTraffic()->downloadPath());
    QVERIFY(downloads.mkpath(QStringLiteral("films")));
    const QString old = downloads.filePath(QStringLiteral("films/a.avi"));
    {
        QFile file(old);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("old") == 3);
    }
    KTrafficDownloadDirectory* directory = nullptr;
    QPointer<WCreateDownloads> dialog = downloadFolder(films, bob, directory);
    QVERIFY(directory);
    QCOMPARE(directory->localFolder(), downloads.filePath(QStringLiteral("films")));
    WOverwrite* question = nullptr;
    QTRY_VERIFY(question = testsupport::shownWindow<WOverwrite>());
    QCOMPARE(question->findChild<QLabel*>(QStringLiteral("heading"))->text(), QStringLiteral("a.avi"));
    question->buttonBox()->button(replace ? QDialogButtonBox::Yes : QDialogButtonBox::No)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 3 * WCreateDownloads::CLOSE_DELAY_MS);
    const QStringList expected = replace ? QStringList{QStringLiteral("a.avi"), QStringLiteral("b.avi")}
                                         : QStringList{QStringLiteral("b.avi")};
    // The folder makes its files into downloads once it has recorded them; they are empty, and
    // complete at once, and so does the folder, whose record goes.
    QTRY_COMPARE(targetsOf(directory), expected);
    QTRY_COMPARE(downloads.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("films")});
    // The empty file of bob's folder replaced the old one in place, or the old one is untouched.
    QFile kept(old);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), replace ? QByteArray() : QByteArray("old"));
}

// A file of a folder downloaded alone before comes into the folder as well; one still being
// downloaded elsewhere is left out, and the dialog says which and why rather than closing.
void tst_WCreateDownloads::folderTakesFilesDownloadedBefore()
{
    KSharedFolder* films = folderOf({QStringLiteral("a.avi"), QStringLiteral("b.avi")});
    testsupport::PeerComputer bob;
    QVERIFY(bob.attach(testsupport::computerOf(films->user())));
    KNetworkTraffic* traffic = App->network->networkTraffic();
    const QDir downloads(traffic->downloadPath());
    KTrafficDownloadFile* alone = traffic->startDownloadFile(films->searchChild(QStringLiteral("a.avi"))->path());
    QVERIFY(alone && alone->isCompleted());
    auto* running = new KTrafficDownloadFile(downloads.filePath(QStringLiteral("b.avi")),
                                             KSharePath(films->searchChild(QStringLiteral("b.avi"))),
                                             testsupport::computerOf(films->user()), 100, QDateTime(), QString(), traffic);
    traffic->addTrafficItem(running);
    KTrafficDownloadDirectory* directory = nullptr;
    QPointer<WCreateDownloads> dialog = downloadFolder(films, bob, directory);
    QVERIFY(directory);
    QTRY_VERIFY(dialog->progress() && dialog->progress()->state() == WProgress::Finished);
    QTRY_COMPARE(targetsOf(directory), QStringList{QStringLiteral("a.avi")});
    QTRY_VERIFY(QFile::exists(downloads.filePath(QStringLiteral("films/a.avi"))));
    const QString told = dialog->progress()->finalText();
    QVERIFY2(told.contains(QStringLiteral("b.avi")) && told.contains(QDir::toNativeSeparators(downloads.path())),
             qPrintable(told));
    QVERIFY(dialog->isVisible());
    dialog->buttonBox()->button(QDialogButtonBox::Close)->click();
    QTRY_VERIFY(!dialog);
}

// Files a folder download has still to make are being downloaded as much as those it made: their
// nodes offer no download, a download of one alone is refused, and a folder downloaded over them
// leaves them out and says where they go.
void tst_WCreateDownloads::filesWaitingInAFolderAreLeftOut()
{
    // Every file of a folder waits in its list.
    KTrafficDownloadDirectory::unfinishedDownloads = 0;
    KSharedFolder* films = folderOf({QStringLiteral("a.avi")});
    films->setAccess(SHAREDACCESS_READ);
    auto* sub = new KSharedDirectory(QStringLiteral("sub"), false, 900);
    sub->setSharedFolder(films);
    films->addChild(sub);
    auto* waiting = new KSharedFile(QStringLiteral("b.avi"), false, 901);
    waiting->setSharedFolder(films);
    sub->addChild(waiting);
    testsupport::PeerComputer bob;
    QVERIFY(bob.attach(testsupport::computerOf(films->user())));
    KNetworkTraffic* traffic = App->network->networkTraffic();
    QVERIFY(waiting->actions().contains(SHAREDITEMACTION_STARTDOWNLOAD));
    KTrafficDownloadDirectory* whole = nullptr;
    QPointer<WCreateDownloads> first = downloadFolder(films, bob, whole);
    QVERIFY(whole);
    QTRY_VERIFY_WITH_TIMEOUT(!first, 3 * WCreateDownloads::CLOSE_DELAY_MS);
    QCOMPARE(whole->waitingFiles(), 2);
    QVERIFY(whole->downloads().isEmpty());
    QVERIFY(traffic->isBeingDownloaded(waiting->path()));
    QVERIFY(!waiting->actions().contains(SHAREDITEMACTION_STARTDOWNLOAD));
    QVERIFY(!traffic->startDownloadFile(waiting->path()));
    KTrafficDownloadDirectory* part = nullptr;
    QPointer<WCreateDownloads> second = downloadFolder(sub, bob, part);
    QVERIFY(part && part != whole);
    QTRY_VERIFY(second->progress() && second->progress()->state() == WProgress::Finished);
    const QString told = second->progress()->finalText();
    QVERIFY2(told.contains(QStringLiteral("b.avi (being downloaded already into %1)")
                               .arg(QDir::toNativeSeparators(whole->localFolder()))),
             qPrintable(told));
    QCOMPARE(whole->waitingFiles(), 2);
    for (const KTrafficItem* item : traffic->items())
        QVERIFY(!qobject_cast<const KTrafficDownloadFile*>(item));
    second->buttonBox()->button(QDialogButtonBox::Close)->click();
    QTRY_VERIFY(!second);
}

// The folder download the dialog waits on is deleted in the transfers page: the dialog lets go of
// it and, with nothing else to wait for, closes.
void tst_WCreateDownloads::folderDeletedWhileListed()
{
    KSharedFolder* films = folderOf({QStringLiteral("a.avi")});
    testsupport::PeerComputer bob;
    QVERIFY(bob.attach(testsupport::computerOf(films->user())));
    QPointer<WCreateDownloads> dialog = WCreateDownloads::createDownloads({films}, nullptr);
    KTrafficDownloadDirectory* directory = onlyFolderDownload();
    QVERIFY(directory);
    QVERIFY(dialog->isVisible());
    directory->deleteByUser();
    QTRY_VERIFY(!dialog);
    QVERIFY(App->network->networkTraffic()->items().isEmpty());
}

void tst_WCreateDownloads::protectedFolderAsksThePassword_data()
{
    QTest::addColumn<bool>("given");
    QTest::newRow("password given") << true;
    QTest::newRow("prompt refused") << false;
}

// The contact refuses a folder as protected: the dialog asks for its password and asks the
// contact again with it, and the folder's files are downloaded with it. Refusing the prompt drops
// the folder download, and the dialog, with nothing left to do, ends.
void tst_WCreateDownloads::protectedFolderAsksThePassword()
{
    QFETCH(bool, given);
    MemoryCredentialStore store;
    KSharedFolder* films = folderOf({QStringLiteral("a.avi")});
    testsupport::PeerComputer bob;
    QVERIFY(bob.attach(testsupport::computerOf(films->user())));
    // The dialog shows itself at once, and the prompt opens over it.
    QPointer<WCreateDownloads> dialog = WCreateDownloads::createDownloads({films}, nullptr);
    QPointer<KTrafficDownloadDirectory> directory = onlyFolderDownload();
    QVERIFY(directory && dialog);
    QCOMPARE(directory->state(), int(TRAFFICSTATE_REQUEST));
    QVERIFY(dialog->isVisible());
    QVERIFY(!testsupport::shownWindow<WRequestPassword>());
    auto* refusal = new KCnxMsgOut;
    *refusal << TRAFFICMSG_ERROR << qint32(directory->id()) << qint32(TRAFFICERROR_PROTECTED);
    bob.send(refusal);
    WRequestPassword* prompt = nullptr;
    QTRY_VERIFY(prompt = testsupport::shownWindow<WRequestPassword>());
    QCOMPARE(prompt->sharePath(), directory->sharePath().toLocalPath());
    QCOMPARE(prompt->parentWidget(), dialog.data());
    QVERIFY(dialog->isVisible());
    QCOMPARE(QApplication::activeModalWidget(), prompt);
    if (!given) {
        prompt->reject();
        QTRY_VERIFY(!dialog);
        QVERIFY(!directory);
        QVERIFY(App->network->networkTraffic()->items().isEmpty());
        return;
    }
    prompt->findChild<QLineEdit*>(QStringLiteral("password"))->setText(QStringLiteral("s3cret"));
    prompt->acceptPassword();
    QTRY_COMPARE(directory->state(), int(TRAFFICSTATE_REQUEST));
    QCOMPARE(directory->password(), QStringLiteral("s3cret"));
    // Answered, the prompt goes and the dialog waits on.
    QTRY_VERIFY(!testsupport::shownWindow<WRequestPassword>());
    QVERIFY(dialog->isVisible());
    auto* listed = new KCnxMsgOut;
    *listed << TRAFFICMSG_REQUESTDIRECTORYOK << qint32(directory->id());
    bob.send(listed);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 3 * WCreateDownloads::CLOSE_DELAY_MS);
    QTRY_COMPARE(targetsOf(directory), QStringList {QStringLiteral("a.avi")});
    const KTrafficDownloadFile* file = directory->downloads().constFirst();
    QVERIFY(!file->sources().isEmpty());
    QCOMPARE(file->sources().constFirst()->password(), QStringLiteral("s3cret"));
}

void tst_WCreateDownloads::shownAtOnceWithItsQuestionOverIt_data()
{
    QTest::addColumn<bool>("fileThere");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("nothing to replace") << false << QStringList {QStringLiteral("WCreateDownloads")};
    QTest::newRow("a file to replace")
        << true << QStringList {QStringLiteral("WCreateDownloads"), QStringLiteral("WOverwrite")};
}

// A folder's download shows the dialog at once, before the listing comes; the question whether
// to replace a file opens over it, is the active box, and once it is answered the dialog ends
// its story.
void tst_WCreateDownloads::shownAtOnceWithItsQuestionOverIt()
{
    QFETCH(bool, fileThere);
    QFETCH(QStringList, shown);
    KSharedFolder* films = folderOf({QStringLiteral("a.avi"), QStringLiteral("b.avi")});
    testsupport::PeerComputer bob;
    QVERIFY(bob.attach(testsupport::computerOf(films->user())));
    const QDir downloads(App->network->networkTraffic()->downloadPath());
    if (fileThere) {
        QVERIFY(downloads.mkpath(QStringLiteral("films")));
        QFile file(downloads.filePath(QStringLiteral("films/a.avi")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("old") == 3);
    }
    BoxWatch boxes;
    QPointer<WCreateDownloads> dialog = WCreateDownloads::createDownloads({films}, nullptr);
    KTrafficDownloadDirectory* directory = onlyFolderDownload();
    QVERIFY(directory);
    QVERIFY(dialog->isVisible());
    sendListing(bob, directory);
    if (fileThere) {
        WOverwrite* question = nullptr;
        QTRY_VERIFY(question = testsupport::shownWindow<WOverwrite>());
        QCOMPARE(question->parentWidget(), dialog.data());
        QVERIFY(dialog->isVisible());
        QCOMPARE(QApplication::activeModalWidget(), question);
        question->buttonBox()->button(QDialogButtonBox::Yes)->click();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 3 * WCreateDownloads::CLOSE_DELAY_MS);
    QCOMPARE(boxes.shown, shown);
    QTRY_COMPARE(targetsOf(directory), (QStringList{QStringLiteral("a.avi"), QStringLiteral("b.avi")}));
}

// A few files and no folder: the dialog stays hidden, and the question about a file already
// there opens over the window the download was started from, not at the corner of the screen.
void tst_WCreateDownloads::hiddenDialogAsksOverTheWindow()
{
    QWidget window;
    window.setGeometry(300, 250, 400, 300);
    auto* page = new QWidget(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    KSharedFolder* films = folderOf({QStringLiteral("a.avi")});
    const QDir downloads(App->network->networkTraffic()->downloadPath());
    QFile file(downloads.filePath(QStringLiteral("a.avi")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("old") == 3);
    file.close();
    QPointer<WCreateDownloads> dialog = WCreateDownloads::createDownloads(films->children(), page);
    QVERIFY(!dialog->isVisible());
    WOverwrite* question = nullptr;
    QTRY_VERIFY(question = testsupport::shownWindow<WOverwrite>());
    QVERIFY(!dialog->isVisible());
    QCOMPARE(QApplication::activeModalWidget(), question);
    QVERIFY2(window.frameGeometry().contains(question->frameGeometry().center()),
             qPrintable(QStringLiteral("question at %1,%2").arg(question->x()).arg(question->y())));
    question->buttonBox()->button(QDialogButtonBox::Yes)->click();
    QTRY_VERIFY(!dialog);
    const auto made = [] {
        for (const KTrafficItem* item : App->network->networkTraffic()->items()) {
            if (qobject_cast<const KTrafficDownloadFile*>(item))
                return true;
        }
        return false;
    };
    QTRY_VERIFY(made());
}

QUILLMESH_TEST_MAIN(tst_WCreateDownloads)
#include "tst_WCreateDownloads.moc"
