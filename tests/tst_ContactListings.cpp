#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include <algorithm>

#include "ChatSession.h"
#include "FileTree.h"
#include "KActionList.h"
#include "KConnectionShare.h"
#include "KListingBudget.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KSharePath.h"
#include "KSharedCustom.h"
#include "KSharedDirectory.h"
#include "KSharedFolder.h"
#include "KSharedFolderMe.h"
#include "KTrafficDownloadDirectory.h"
#include "KTrafficDownloadFile.h"
#include "KTrafficDownloadSource.h"
#include "KTrafficStateWriter.h"
#include "KUserAccepted.h"
#include "KUserShare.h"
#include "MessageRecorder.h"
#include "PeerComputer.h"
#include "PeerSupport.h"
#include "ShareSupport.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "net/KCnxMsgIn.h"
#include "net/DirectConnection.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"

using testsupport::childNames;
using testsupport::ItemRecord;

namespace {
const QString COMPUTER = QStringLiteral("\\\\bob\\01HZX5K7Q8R9S0T1V2W3X4Y5B1");
const QString FILMS = COMPUTER + QStringLiteral("\\films");
// Records and bytes per page, as the owner pages its listings.
constexpr int PAGE = 16;
constexpr qsizetype PAGE_BYTES = 56000;

qsizetype recordBytes(const ItemRecord& record)
{
    return 2 * (record.name.size() + record.tags.size() + record.comments.size()) + 80;
}

// The assertions among the warnings logged.
QStringList assertionsLogged(const MessageRecorder& recorder)
{
    QStringList faults;
    for (const MessageRecorder::Message& message : recorder.warnings()) {
        if (message.text.contains(QStringLiteral("ASSERT")))
            faults << message.text;
    }
    return faults;
}

// One folder of a contact's tree as its owner lists it.
struct Listed {
    QString path;
    QList<ItemRecord> records;
};

// Every node below a node of the mirror.
int countBelow(const KSharedItem* node)
{
    int count = 0;
    for (const KSharedItem* child : node->children())
        count += 1 + countBelow(child);
    return count;
}

// A folder of so many directories with so many files in each, listed parents first; nested, each
// directory lies in the one before.
QList<Listed> tree(const QString& folder, int directories, int filesEach, bool nested)
{
    static qint32 id = 1000;
    QList<Listed> listed{{folder, {}}};
    QString parent = folder;
    for (int d = 0; d < directories; ++d) {
        const QString name = QStringLiteral("d%1").arg(d);
        listed[nested ? listed.size() - 1 : 0].records.append({++id, SHAREDTYPE_DIRECTORY, name});
        const QString path = (nested ? parent : folder) + u'\\' + name;
        Listed directory{path, {}};
        for (int f = 0; f < filesEach; ++f)
            directory.records.append({++id, SHAREDTYPE_FILE, QStringLiteral("f%1.bin").arg(f)});
        listed.append(directory);
        parent = path;
    }
    return listed;
}
} // namespace

// Listings a contact's computer sends over a real link, of its own making: taken only when this
// client asked for them, within the limits of a folder download, and made into downloads a slice
// at a time and only as many at once as the folder keeps unfinished.
class tst_ContactListings : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void unrequestedListingsAreDropped();
    void askedListingsAreBounded_data();
    void askedListingsAreBounded();
    void heldFoldersChangeAtTheCap();
    void askWhileTheFolderListComesWaits();
    void folderListThatStopsIsAskedAgain_data();
    void folderListThatStopsIsAskedAgain();
    void folderRecordsAreBounded_data();
    void folderRecordsAreBounded();
    void listingKeepsWhatTheDownloadUses_data();
    void listingKeepsWhatTheDownloadUses();
    void listingPastItsLimits_data();
    void listingPastItsLimits();
    void filesPastTheLimitLeaveTheFolderIncomplete();
    void downloadsAreMadeInSlices();
    void largeFolderWaitsInItsList();
    void completeDownloadsLeaveInSlices();
    void downloadsComeAndGoInBatches();
    void transferFileNamesAreLeftOut();
    void namesNoFileCanHaveAreLeftOut();
    void oneBudgetForAllHerListings_data();
    void oneBudgetForAllHerListings();
    void folderDownloadGivesItsListingBack();
    void folderDownloadsListedTogether();
    void folderPastTheBudgetWaitsItsTurn_data();
    void folderPastTheBudgetWaitsItsTurn();
    void waitingFolderAsksOnceForAllOfIt();
    void walkWaitsWhileHerOtherFilesGo();
    void allContactsShareOneTotal_data();
    void allContactsShareOneTotal();
    void myFoldersAreNoListing();
    void otherContactsGiveRoomBack_data();
    void otherContactsGiveRoomBack();
    void foldersWaitForHerViews();
    void pagesBelowWhatWasLeftOutAreDropped_data();
    void pagesBelowWhatWasLeftOutAreDropped();
    void placeholderTakesItsListing_data();
    void placeholderTakesItsListing();
    void resumedFolderAsksAgain_data();
    void resumedFolderAsksAgain();
    void droppedFolderListWaitsLonger();
    void folderListReadNoFurtherThanItsFolders();
    void pagesPastTheFoldersHoldNoAskBack();
    void herPagesHoldBackWhatIsDoneForHer();
    void whatTheUserAskedCostsHerNothing();
    void unaskedPagesHoldHerLinks();
    void droppedListsTakeNoRoomBackOnTheirOwn();
    void pushedOutListComesBackWithinItsShare();
    void listsListedAgainNeedRoomForWhatTheyAdd();
    void herFruitlessLookStopsNobodyElse();

private:
    // The contact's computer lists these folders in pages, each closed by an empty page; from her
    // second computer with b2.
    void list(const QList<Listed>& folders, quint32 version = 1, bool b2 = false);
    void list(testsupport::PeerComputer* peer, const QList<Listed>& folders, quint32 version);
    // A folder download of one of bob's folders, asked for over the link.
    KTrafficDownloadDirectory* requestFolder(const QString& name);
    // The contact confirms that the folder's listing is complete.
    void confirm(const KTrafficDownloadDirectory* folder);
    // The same, for a listing that found no room: the folder waits its turn, queued, with no error
    // and no file taken.
    void confirmQueued(const KTrafficDownloadDirectory* folder);
    // Waits until the client has read all the computer sent: a notice sent behind it removes a node.
    void waitUntilRead(bool b2 = false);
    // The versions that the asks for listings sent to the computer (bob's first, by default) since
    // the last call carried.
    QList<quint32> askedVersions(testsupport::PeerComputer* peer = nullptr);
    // Eight shared folders with the longest tags and comments, of ids from first on.
    static QList<ItemRecord> fatFolders(qint32 first);
    // A further contact, erin, whose computer the peer plays: her computer's node, or null.
    static KConnectionShare* attachErin(testsupport::PeerComputer& peer);
    // Erin attached, bob's computer and hers list eight fat folders each, asked for by the user;
    // her computer's node once both are held whole, or null.
    KConnectionShare* holdBobsAndErinsFatLists(testsupport::PeerComputer& erinsPeer);
    // How many messages of that type were sent to bob's first computer since the last call.
    int sentOfType(quint16 type);
    KConnectionShare* b1() const { return _session->computer(_session->bob, 0)->connectionShare(); }
    KConnectionShare* b2() const { return _session->computer(_session->bob, 1)->connectionShare(); }
    // Bob's second computer over a link of its own, for the tests that need both.
    bool attachB2();
    qint64 bobsListings() const { return _session->bob->listingBudget().used(); }
    // A folder "pile" of 80 files of the computer, its records' ids from first on, asked for and
    // listed whole (what of it fits); null when the listing did not end.
    KSharedItem* listPile(KConnectionShare* computer, testsupport::PeerComputer* peer, qint32 first);

    std::unique_ptr<testsupport::ChatSession> _session;
    std::unique_ptr<testsupport::PeerComputer> _peer;
    std::unique_ptr<testsupport::PeerComputer> _peer2;
    std::unique_ptr<QTemporaryDir> _disk;
};

void tst_ContactListings::init()
{
    _session = std::make_unique<testsupport::ChatSession>();
    _peer = std::make_unique<testsupport::PeerComputer>();
    _disk = std::make_unique<QTemporaryDir>();
    QVERIFY(_peer->attach(_session->computer(_session->bob, 0)));
}

void tst_ContactListings::cleanup()
{
    KTrafficDownloadDirectory::maxListingEntries = 300000;
    KTrafficDownloadDirectory::maxFiles = 200000;
    KTrafficDownloadDirectory::maxListingBytes = qint64(64) << 20;
    KTrafficDownloadDirectory::sliceDownloads = 256;
    KTrafficDownloadDirectory::sliceMs = 4;
    KTrafficDownloadDirectory::unfinishedDownloads = 256;
    KTrafficDownloadDirectory::keptCompleteDownloads = 1000;
    KConnectionShare::maxChildren = 200000;
    KConnectionShare::maxFolders = 4096;
    KConnectionShare::requestDelayMs = KConnectionShare::retryDelayMs = 3600000;
    KConnectionShare::relistWaitMs = 4000;
    KConnectionShare::relistWaitMostMs = 600000;
    KListingBudget::maxBytes = qint64(152) << 20;
    KListingBudget::totalMaxBytes = qint64(304) << 20;
    KListingBudget::timeSharePerMille = 10;
    KListingBudget::burstMs = 500;
    if (KNetworkTraffic* traffic = App->network->networkTraffic()) {
        QList<KTrafficItem*> folders;
        for (KTrafficItem* item : traffic->items()) {
            if (qobject_cast<KTrafficDownloadDirectory*>(item))
                folders.append(item);
        }
        for (KTrafficItem* folder : std::as_const(folders))
            traffic->deleteTrafficItem(folder);
    }
    _peer.reset();
    _peer2.reset();
    _session.reset();
    _disk.reset();
    QDir(App->dataPath).removeRecursively();
    QDir().mkpath(App->dataPath);
}

void tst_ContactListings::list(const QList<Listed>& folders, quint32 version, bool b2)
{
    list(b2 ? _peer2.get() : _peer.get(), folders, version);
}

void tst_ContactListings::list(testsupport::PeerComputer* peer, const QList<Listed>& folders, quint32 version)
{
    for (const Listed& folder : folders) {
        const qsizetype head = 2 * folder.path.size() + 16;
        QList<ItemRecord> page;
        qsizetype bytes = head;
        for (const ItemRecord& record : folder.records) {
            if (!page.isEmpty() && (page.size() == PAGE || bytes + recordBytes(record) > PAGE_BYTES)) {
                peer->send(new KCnxMsgOut(testsupport::objectList(folder.path, version, page)));
                page.clear();
                bytes = head;
            }
            page.append(record);
            bytes += recordBytes(record);
        }
        if (!page.isEmpty())
            peer->send(new KCnxMsgOut(testsupport::objectList(folder.path, version, page)));
        peer->send(new KCnxMsgOut(testsupport::objectList(folder.path, version, {})));
    }
}

KTrafficDownloadDirectory* tst_ContactListings::requestFolder(const QString& name)
{
    KUserConnection* computer = _session->computer(_session->bob, 0);
    KSharedFolder* folder = testsupport::contactFolder(b1(), name, {});
    KNetworkTraffic* traffic = App->network->networkTraffic();
    auto* download = new KTrafficDownloadDirectory(_disk->filePath(name), KSharePath(folder), computer, QString(), traffic);
    traffic->addTrafficItem(download);
    // Whoever walks the listing makes the downloads once it is in, as the download dialog does.
    connect(download, &KTrafficDownloadDirectory::directoryReceived, download,
            &KTrafficDownloadDirectory::createAllDownloads);
    download->request();
    return download;
}

void tst_ContactListings::confirm(const KTrafficDownloadDirectory* folder)
{
    // Taken in, or refused; not "no longer requesting": its first files may ask bob for their data
    // on the very next turn, and show the folder requesting again.
    QSignalSpy received(folder, &KTrafficDownloadDirectory::directoryReceived);
    auto* done = new KCnxMsgOut;
    *done << TRAFFICMSG_REQUESTDIRECTORYOK << qint32(folder->id());
    _peer->send(done);
    QTRY_VERIFY(!received.isEmpty() || folder->error() != TRAFFICERROR_NONE);
}

void tst_ContactListings::confirmQueued(const KTrafficDownloadDirectory* folder)
{
    auto* done = new KCnxMsgOut;
    *done << TRAFFICMSG_REQUESTDIRECTORYOK << qint32(folder->id());
    _peer->send(done);
    QTRY_COMPARE(folder->state(), int(TRAFFICSTATE_QUEUED));
    QCOMPARE(folder->error(), int(TRAFFICERROR_NONE));
    QCOMPARE(folder->fileCount(), qint64(0));
}

void tst_ContactListings::waitUntilRead(bool b2)
{
    QPointer<KSharedItem> marker = testsupport::contactFolder(b2 ? this->b2() : b1(), QStringLiteral("marker"), {});
    auto* notice = new KCnxMsgOut;
    *notice << SHARINGMSG_OBJECTSDELETED << qint16(1) << qint32(marker->id());
    (b2 ? _peer2 : _peer)->send(notice);
    QTRY_VERIFY(!marker);
}

bool tst_ContactListings::attachB2()
{
    _peer2 = std::make_unique<testsupport::PeerComputer>();
    return _peer2->attach(_session->computer(_session->bob, 1));
}

KSharedItem* tst_ContactListings::listPile(KConnectionShare* computer, testsupport::PeerComputer* peer, qint32 first)
{
    QList<ItemRecord> records;
    for (int i = 0; i < 80; ++i)
        records.append({first + i, SHAREDTYPE_FILE, QStringLiteral("f%1.bin").arg(i)});
    KSharedItem* pile = testsupport::contactFolder(computer, QStringLiteral("pile"), {});
    KUserShare::requestChildren(KSharePath(pile), QString(), 0);
    list(peer, {{KSharePath(computer).toLocalPath() + QStringLiteral("\\pile"), records}}, 1);
    return QTest::qWaitFor([pile] { return !pile->testState(SHAREDSTATE_UPDATING); }, 20000) ? pile : nullptr;
}

int tst_ContactListings::sentOfType(quint16 type)
{
    QList<std::shared_ptr<KCnxMsgIn>> sent;
    if (!_peer->takeSent(sent))
        return -1;
    return int(std::count_if(sent.cbegin(), sent.cend(), [type](const std::shared_ptr<KCnxMsgIn>& message) {
        quint16 each = 0;
        *message >> each;
        return each == type;
    }));
}

QList<quint32> tst_ContactListings::askedVersions(testsupport::PeerComputer* peer)
{
    QList<std::shared_ptr<KCnxMsgIn>> sent;
    if (!(peer ? peer : _peer.get())->takeSent(sent))
        return {0xFFFFFFFF};
    QList<quint32> versions;
    for (const std::shared_ptr<KCnxMsgIn>& message : std::as_const(sent)) {
        quint16 type = 0;
        quint32 version = 0;
        *message >> type >> version;
        if (type == SHARINGMSG_REQUESTOBJECTS)
            versions.append(version);
    }
    return versions;
}

QList<ItemRecord> tst_ContactListings::fatFolders(qint32 first)
{
    const QString text(KSharedCustom::MAX_TEXT, u't');
    QList<ItemRecord> records;
    for (int i = 0; i < 8; ++i)
        records.append({first + i, SHAREDTYPE_SHAREDFOLDER, QStringLiteral("f%1").arg(i), 3, text, QString(), text});
    return records;
}

KConnectionShare* tst_ContactListings::attachErin(testsupport::PeerComputer& peer)
{
    KUserAccepted* erin = testsupport::createContact(60, QStringLiteral("erin"), QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y6A0"));
    if (!erin || !peer.attach(testsupport::computerOf(erin)))
        return nullptr;
    return testsupport::computerOf(erin)->connectionShare();
}

KConnectionShare* tst_ContactListings::holdBobsAndErinsFatLists(testsupport::PeerComputer& erinsPeer)
{
    KConnectionShare* erins = attachErin(erinsPeer);
    if (!erins)
        return nullptr;
    KUserShare::requestChildren(KSharePath(b1()), QString(), 0);
    list({{COMPUTER, fatFolders(7000)}}, 1);
    KUserShare::requestChildren(KSharePath(erins), QString(), 0);
    list(&erinsPeer, {{KSharePath(erins).toLocalPath(), fatFolders(7100)}}, 1);
    const bool held = QTest::qWaitFor(
        [&] { return !erins->testState(SHAREDSTATE_UPDATING) && !b1()->testState(SHAREDSTATE_UPDATING); }, 20000);
    return held && b1()->childCount() == 8 && erins->childCount() == 8 ? erins : nullptr;
}

// A computer's listing changes my mirror only as the answer to a request of mine: its folder list
// when nobody asked for it, and a folder's listing after it ended, are dropped.
void tst_ContactListings::unrequestedListingsAreDropped()
{
    QList<Listed> flood{{COMPUTER, {}}};
    for (int i = 0; i < 20 * PAGE; ++i)
        flood.first().records.append({2000 + i, SHAREDTYPE_SHAREDFOLDER, QStringLiteral("evil%1").arg(i)});
    list(flood);
    waitUntilRead();
    QCOMPARE(b1()->childCount(), 0);

    KUserShare::requestChildren(KSharePath(b1()), QString(), 0);
    list({{COMPUTER, {{50, SHAREDTYPE_SHAREDFOLDER, QStringLiteral("films")}}}});
    QTRY_VERIFY(!b1()->testState(SHAREDSTATE_UPDATING));
    QCOMPARE(childNames(b1()), QStringList{QStringLiteral("films")});

    KSharedItem* films = b1()->searchChild(QStringLiteral("films"));
    KUserShare::requestChildren(KSharePath(films), QString(), 0);
    list({{FILMS, {{51, SHAREDTYPE_FILE, QStringLiteral("a.txt")}}}});
    QTRY_VERIFY(!films->testState(SHAREDSTATE_UPDATING));
    _peer->send(new KCnxMsgOut(testsupport::objectList(FILMS, 2, {{52, SHAREDTYPE_FILE, QStringLiteral("intruder.txt")}})));
    waitUntilRead();
    QCOMPARE(childNames(films), QStringList{QStringLiteral("a.txt")});
    QCOMPARE(films->childrenVersion(), 1u);
}

void tst_ContactListings::askedListingsAreBounded_data()
{
    QTest::addColumn<bool>("folderList");
    QTest::addColumn<int>("held");
    QTest::newRow("a computer's folder list") << true << 20;
    QTest::newRow("a folder") << false << PAGE;
}

// A list that was asked for gives a node no more children than a node takes, and a computer no
// more folders than a computer shares, however many pages the computer sends before it closes the
// list: a folder's pages past that are dropped, and so are a computer's folders past it.
void tst_ContactListings::askedListingsAreBounded()
{
    QFETCH(bool, folderList);
    QFETCH(int, held);
    (folderList ? KConnectionShare::maxFolders : KConnectionShare::maxChildren) = 20;
    KSharedItem* node = folderList ? static_cast<KSharedItem*>(b1()) : testsupport::contactFolder(b1(), QStringLiteral("films"), {});
    QList<Listed> flood{{folderList ? COMPUTER : FILMS, {}}};
    for (int i = 0; i < 3 * PAGE; ++i)
        flood.first().records.append({2000 + i, folderList ? SHAREDTYPE_SHAREDFOLDER : SHAREDTYPE_FILE,
                                      QStringLiteral("evil%1").arg(i)});
    KUserShare::requestChildren(KSharePath(node), QString(), 0);
    list(flood);
    QTRY_VERIFY(!node->testState(SHAREDSTATE_UPDATING));
    QCOMPARE(node->childCount(), held);
}

// At the cap, a computer's folder list still updates the folders held, as it does when it is
// asked for again after a change notice; a folder new to the list is refused, and the list that
// refused it leaves the version held, so that the next ask brings that folder again.
void tst_ContactListings::heldFoldersChangeAtTheCap()
{
    KConnectionShare::maxFolders = 20;
    QList<ItemRecord> folders;
    for (int i = 0; i < KConnectionShare::maxFolders; ++i)
        folders.append({3000 + i, SHAREDTYPE_SHAREDFOLDER, QStringLiteral("f%1").arg(i)});
    KUserShare::requestChildren(KSharePath(b1()), QString(), 0);
    list({{COMPUTER, folders}}, 1);
    QTRY_VERIFY(!b1()->testState(SHAREDSTATE_UPDATING));
    QCOMPARE(b1()->childCount(), KConnectionShare::maxFolders);

    ItemRecord changed = folders.at(3);
    changed.access = 7;
    KUserShare::requestChildren(KSharePath(b1()), QString(), 0);
    list({{COMPUTER, {changed}}}, 2);
    QTRY_VERIFY(!b1()->testState(SHAREDSTATE_UPDATING));
    const auto* folder = qobject_cast<const KSharedFolder*>(b1()->searchChild(changed.name));
    QVERIFY(folder);
    QCOMPARE(folder->access(), 7);
    QCOMPARE(b1()->childrenVersion(), 2u);

    KUserShare::requestChildren(KSharePath(b1()), QString(), 0);
    list({{COMPUTER, {{3100, SHAREDTYPE_SHAREDFOLDER, QStringLiteral("new")}}}}, 3);
    QTRY_VERIFY(!b1()->testState(SHAREDSTATE_UPDATING));
    QVERIFY(!b1()->searchChild(QStringLiteral("new")));
    QCOMPARE(b1()->childCount(), KConnectionShare::maxFolders);
    QCOMPARE(b1()->childrenVersion(), 2u);
}

// An ask for a computer's folder list made while the pages of an answer come goes only once that
// answer has ended, with the version the whole list gave: its pages alone give none, so that an
// answer cut short is asked for again from the start.
void tst_ContactListings::askWhileTheFolderListComesWaits()
{
    KUserShare::requestChildren(KSharePath(b1()), QString(), 0);
    _peer->send(new KCnxMsgOut(testsupport::objectList(COMPUTER, 5, {{60, SHAREDTYPE_SHAREDFOLDER, QStringLiteral("films")}})));
    QTRY_COMPARE(b1()->childCount(), 1);
    QCOMPARE(b1()->childrenVersion(), 0u);
    KUserShare::requestChildren(KSharePath(b1()), QString(), 0);
    QCOMPARE(askedVersions(), QList<quint32>{0});

    _peer->send(new KCnxMsgOut(testsupport::objectList(COMPUTER, 5, {{61, SHAREDTYPE_SHAREDFOLDER, QStringLiteral("music")}})));
    _peer->send(new KCnxMsgOut(testsupport::objectList(COMPUTER, 5, {})));
    QTRY_COMPARE(b1()->childrenVersion(), 5u);
    QCOMPARE(childNames(b1(), true), (QStringList{QStringLiteral("films"), QStringLiteral("music")}));
    QCOMPARE(askedVersions(), QList<quint32>{5});
    QVERIFY(b1()->testState(SHAREDSTATE_UPDATING));
}

void tst_ContactListings::folderListThatStopsIsAskedAgain_data()
{
    QTest::addColumn<bool>("atLinkUp");
    QTest::newRow("asked for by a view") << false;
    QTest::newRow("asked for at link-up") << true;
}

// An answer to an ask for a computer's folder list whose pages stop before its closing page ends
// once it has been silent for the retry interval, whoever asked for it: the ask held back behind
// it then goes, whole, and the list the computer sends for it ends the wait.
void tst_ContactListings::folderListThatStopsIsAskedAgain()
{
    QFETCH(bool, atLinkUp);
    KConnectionShare::requestDelayMs = 10;
    KConnectionShare::retryDelayMs = 1000;
    if (atLinkUp)
        b1()->OnRequestSharedFolders();
    else
        KUserShare::requestChildren(KSharePath(b1()), QString(), 0);
    QList<quint32> asked;
    QTRY_VERIFY(!(asked += askedVersions()).isEmpty());
    _peer->send(new KCnxMsgOut(testsupport::objectList(COMPUTER, 5, {{60, SHAREDTYPE_SHAREDFOLDER, QStringLiteral("films")}})));
    QTRY_COMPARE(b1()->childCount(), 1);
    KUserShare::requestChildren(KSharePath(b1()), QString(), 0);

    // No page comes any more; the ask goes all the same, from the version held before the answer.
    QTRY_VERIFY_WITH_TIMEOUT((asked += askedVersions()).size() >= 2, 20000);
    QCOMPARE(asked, QList<quint32>(asked.size(), 0));
    list({{COMPUTER,
           {{60, SHAREDTYPE_SHAREDFOLDER, QStringLiteral("films")}, {61, SHAREDTYPE_SHAREDFOLDER, QStringLiteral("music")}}}},
         6);
    QTRY_VERIFY(!b1()->testState(SHAREDSTATE_UPDATING));
    QCOMPARE(b1()->childrenVersion(), 6u);
    QCOMPARE(childNames(b1(), true), (QStringList{QStringLiteral("films"), QStringLiteral("music")}));
}

void tst_ContactListings::folderRecordsAreBounded_data()
{
    QTest::addColumn<int>("nameLength");
    QTest::addColumn<int>("textLength");
    QTest::addColumn<int>("protectionLength");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("keptText");
    QTest::addColumn<int>("keptProtection");
    const int text = KSharedCustom::MAX_TEXT;
    const int protection = int(KSharedFolder::PROTECTED_TEXT.size());
    // Tags and comments of 15,000 characters each fill a frame.
    QTest::newRow("short texts") << 5 << 20 << protection << true << 20 << protection;
    QTest::newRow("texts as long as mine may be") << 5 << text << 0 << true << text << 0;
    QTest::newRow("texts past that, cut") << 5 << 15000 << 0 << true << text << 0;
    QTest::newRow("a long protection text, cut") << 5 << 20 << 30000 << true << 20 << protection;
    QTest::newRow("a name as long as mine may be")
        << KSharedFolderMe::MAX_NAME_LENGTH << 20 << 0 << true << 20 << 0;
    QTest::newRow("a name past that, refused")
        << KSharedFolderMe::MAX_NAME_LENGTH + 1 << 20 << 0 << false << 0 << 0;
}

// A record of a computer's folder list holds no more than a record of my own may: its tags and
// comments are cut where mine are, its protection text where the one such text ends, and a folder
// named longer than mine can be is refused. A list of as many folders as a computer shares is
// bounded in bytes so, whatever a contact puts in its pages.
void tst_ContactListings::folderRecordsAreBounded()
{
    QFETCH(int, nameLength);
    QFETCH(int, textLength);
    QFETCH(int, protectionLength);
    QFETCH(bool, taken);
    QFETCH(int, keptText);
    QFETCH(int, keptProtection);
    const testsupport::ItemRecord record{70, SHAREDTYPE_SHAREDFOLDER, QString(nameLength, u'n'), 3,
                                         QString(textLength, u'c'), QString(protectionLength, u'p'),
                                         QString(textLength, u't')};
    KUserShare::requestChildren(KSharePath(b1()), QString(), 0);
    list({{COMPUTER, {record}}}, 4);
    QTRY_VERIFY(!b1()->testState(SHAREDSTATE_UPDATING));
    QCOMPARE(b1()->childCount(), taken ? 1 : 0);
    // A refused folder comes again with the next ask.
    QCOMPARE(b1()->childrenVersion(), taken ? 4u : 0u);
    if (!taken)
        return;
    const auto* folder = qobject_cast<const KSharedFolder*>(b1()->searchChild(record.name));
    QVERIFY(folder && folder->custom());
    QCOMPARE(folder->custom()->tags().size(), keptText);
    QCOMPARE(folder->custom()->comments().size(), keptText);
    QCOMPARE(folder->password().size(), keptProtection);
}

void tst_ContactListings::listingKeepsWhatTheDownloadUses_data()
{
    QTest::addColumn<int>("directories");
    QTest::addColumn<int>("filesEach");
    QTest::addColumn<int>("textLength");
    // One more file in the folder, and a chain of so many directories of one name there, the last
    // holding one file; empty names: neither.
    QTest::addColumn<QString>("oddFile");
    QTest::addColumn<QString>("oddDirectory");
    QTest::addColumn<int>("levels");
    QTest::addColumn<qint64>("maxBytes"); // 0: the client's own bound
    QTest::addColumn<int>("taken");        // the files the folder takes; -1: it refuses the listing
    QTest::addColumn<bool>("complete");    // once those are done
    // A download keeps its state file beside its file, under the name followed by
    // ".downloading.state" (and ".writing" while it is written): 26 characters of the 255 bytes
    // a file's name may take here.
    QTest::newRow("names as long as a downloaded file's can be")
        << 1 << 2 << 0 << QString(229, u'f') << QString(229, u'd') << 1 << qint64(0) << 4 << true;
    QTest::newRow("as many characters, of two bytes each: left out")
        << 1 << 2 << 0 << QString(115, u'\u00e9') << QString(115, u'\u00e8') << 1 << qint64(0) << 2 << false;
    QTest::newRow("names of 20,000 characters: left out")
        << 1 << 2 << 0 << QString(20000, u'f') << QString(20000, u'd') << 1 << qint64(0) << 2 << false;
    QTest::newRow("a path longer than a listing's may be: left out")
        << 1 << 2 << 0 << QString() << QString(200, u'd') << 6 << qint64(0) << 2 << false;
    QTest::newRow("10,000 records with tags and comments of 4,000 characters")
        << 20 << 500 << KSharedCustom::MAX_TEXT << QString() << QString() << 0 << qint64(0) << 10000 << true;
    QTest::newRow("past the bytes a listing holds: refused")
        << 1 << 40 << 0 << QString() << QString() << 0 << qint64(2000) << -1 << false;
}

// What a folder download's listing makes me hold is bounded in bytes, whatever the records: an
// entry named longer than its file can be named here, or whose path is longer than a listing's
// may be, is left out (and so is what lies below it) and the folder never calls itself complete;
// the records keep no tags nor comments, which the download does not use; and a listing whose
// names and paths would hold more than a listing may is refused. The folder, browsed afterwards,
// is listed whole, tags and comments with it.
void tst_ContactListings::listingKeepsWhatTheDownloadUses()
{
    QFETCH(int, directories);
    QFETCH(int, filesEach);
    QFETCH(int, textLength);
    QFETCH(QString, oddFile);
    QFETCH(QString, oddDirectory);
    QFETCH(int, levels);
    QFETCH(qint64, maxBytes);
    QFETCH(int, taken);
    QFETCH(bool, complete);
    if (maxBytes > 0)
        KTrafficDownloadDirectory::maxListingBytes = maxBytes;
    KTrafficDownloadDirectory* pile = requestFolder(QStringLiteral("Pile"));
    QSignalSpy filesTaken(pile, &KTrafficDownloadDirectory::filesTaken);
    const QString folder = COMPUTER + QStringLiteral("\\Pile");
    const QString text = textLength > 0 ? QString(textLength, u't') : QString();
    qint32 id = 5000;
    const auto record = [&](qint32 type, const QString& name) {
        return ItemRecord{++id, type, name, 3, text, QString(), text};
    };
    QList<Listed> listing{{folder, {}}};
    for (int d = 0; d < directories; ++d)
        listing.first().records.append(record(SHAREDTYPE_DIRECTORY, QStringLiteral("d%1").arg(d)));
    if (!oddFile.isEmpty())
        listing.first().records.append(record(SHAREDTYPE_FILE, oddFile));
    QString chain = folder;
    for (int level = 0; level < levels; ++level) {
        listing.last().records.append(record(SHAREDTYPE_DIRECTORY, oddDirectory));
        chain += u'\\' + oddDirectory;
        listing.append({chain, {}});
    }
    if (levels > 0)
        listing.last().records.append(record(SHAREDTYPE_FILE, QStringLiteral("inner.bin")));
    list(listing);
    for (int d = 0; d < directories; ++d) {
        QList<ItemRecord> files;
        for (int f = 0; f < filesEach; ++f)
            files.append(record(SHAREDTYPE_FILE, QStringLiteral("f%1.bin").arg(f)));
        list({{folder + QStringLiteral("\\d%1").arg(d), files}});
        waitUntilRead();
    }
    confirm(pile);
    KSharedItem* node = b1()->searchChild(QStringLiteral("Pile"));
    QVERIFY(node);
    if (taken < 0) {
        QCOMPARE(pile->state(), int(TRAFFICSTATE_ABORTED));
        QCOMPARE(pile->error(), int(TRAFFICERROR_TOOMANYFILES));
        QVERIFY(pile->downloads().isEmpty());
        QVERIFY2(countBelow(node) < directories * filesEach, qPrintable(QString::number(countBelow(node))));
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(filesTaken.size(), 1, 60000);
    QCOMPARE(pile->fileCount(), taken);
    // The tree holds no name a file cannot have here, and no tags nor comments.
    QList<const KSharedItem*> below{node};
    for (qsizetype at = 0; at < below.size(); ++at) {
        for (const KSharedItem* child : below.at(at)->children()) {
            QVERIFY2(child->name().size() <= 229, qPrintable(QString::number(child->name().size())));
            QVERIFY(!child->custom());
            below.append(child);
        }
    }
    // Browsed, the folder is asked for whole.
    KUserShare::requestChildren(KSharePath(node), QString(), 0);
    QCOMPARE(askedVersions(), QList<quint32>{0});
    if (taken > 4)
        return;
    QTRY_COMPARE(pile->downloads().size(), taken);
    for (KTrafficDownloadFile* download : pile->downloads())
        download->sources().first()->setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
    QCOMPARE(pile->state(), int(complete ? TRAFFICSTATE_COMPLETED : TRAFFICSTATE_ABORTED));
    QCOMPARE(pile->error(), int(complete ? TRAFFICERROR_NONE : TRAFFICERROR_TOOMANYFILES));
}

void tst_ContactListings::listingPastItsLimits_data()
{
    QTest::addColumn<int>("directories");
    QTest::addColumn<int>("filesEach");
    QTest::addColumn<bool>("nested");
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("refused");
    QTest::newRow("within the limits") << 2 << 5 << false << 12 << false;
    QTest::newRow("too many entries") << 5 << 20 << false << 60 << true;
    QTest::newRow("too deep") << 70 << 1 << true << 100000 << true;
}

// A listing past the limits of a folder download makes no download and ends it with an error that
// says why; the tree keeps no more than the limit, and the same contact's next folder comes whole.
void tst_ContactListings::listingPastItsLimits()
{
    QFETCH(int, directories);
    QFETCH(int, filesEach);
    QFETCH(bool, nested);
    QFETCH(int, entries);
    QFETCH(bool, refused);
    KTrafficDownloadDirectory::maxListingEntries = entries;
    KTrafficDownloadDirectory* evil = requestFolder(QStringLiteral("Evil"));
    QSignalSpy received(evil, &KTrafficDownloadDirectory::directoryReceived);
    list(tree(COMPUTER + QStringLiteral("\\Evil"), directories, filesEach, nested));
    confirm(evil);
    if (refused) {
        QCOMPARE(evil->state(), int(TRAFFICSTATE_ABORTED));
        QCOMPARE(evil->error(), int(TRAFFICERROR_TOOMANYFILES));
        QCOMPARE(evil->stateString(), QStringLiteral("Aborted (Files left out)"));
        QCOMPARE(received.size(), 0);
        QVERIFY(evil->downloads().isEmpty());
        QVERIFY(testsupport::entriesBelow(_disk->path()).isEmpty());
    } else {
        QTRY_COMPARE(evil->downloads().size(), directories * filesEach);
        QVERIFY(evil->state() != TRAFFICSTATE_ABORTED);
    }
    QVERIFY(countBelow(b1()->searchChild(QStringLiteral("Evil"))) <= entries);

    KTrafficDownloadDirectory* fine = requestFolder(QStringLiteral("Fine"));
    list({{COMPUTER + QStringLiteral("\\Fine"),
           {{3001, SHAREDTYPE_FILE, QStringLiteral("a.bin")}, {3002, SHAREDTYPE_FILE, QStringLiteral("b.bin")}}}});
    confirm(fine);
    QTRY_COMPARE(fine->downloads().size(), 2);
}

// A folder of more files than a folder download takes downloads as many as it takes, and never
// calls itself complete: once they are done it stays in error.
void tst_ContactListings::filesPastTheLimitLeaveTheFolderIncomplete()
{
    KTrafficDownloadDirectory::maxFiles = 4;
    KTrafficDownloadDirectory* many = requestFolder(QStringLiteral("Many"));
    QSignalSpy taken(many, &KTrafficDownloadDirectory::filesTaken);
    list(tree(COMPUTER + QStringLiteral("\\Many"), 1, 6, false));
    confirm(many);
    QTRY_COMPARE(taken.size(), 1);
    QTRY_COMPARE(many->downloads().size(), 4);
    QCOMPARE(many->fileCount(), 4);
    for (KTrafficDownloadFile* download : many->downloads()) {
        QVERIFY(many->state() != TRAFFICSTATE_COMPLETED);
        download->setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
    }
    QCOMPARE(many->state(), int(TRAFFICSTATE_ABORTED));
    QCOMPARE(many->error(), int(TRAFFICERROR_TOOMANYFILES));
}

// A large listing is taken a slice at a time, and its files become downloads a slice at a time:
// none before the walk is over, and every slice in a turn of the event loop of its own, in which
// everything else due is served.
void tst_ContactListings::downloadsAreMadeInSlices()
{
    const int files = 400;
    KTrafficDownloadDirectory::sliceDownloads = 40;
    KTrafficDownloadDirectory::unfinishedDownloads = files;
    KTrafficDownloadDirectory* large = requestFolder(QStringLiteral("Large"));
    QSignalSpy taken(large, &KTrafficDownloadDirectory::filesTaken);
    qsizetype afterFirstSlice = -1;
    connect(large, &KTrafficDownloadDirectory::directoryReceived, this,
            [&afterFirstSlice](KTrafficDownloadDirectory* folder) { afterFirstSlice = folder->downloads().size(); });
    // Turns of the event loop, and the turn in which each download was made.
    int turn = 0;
    QTimer turns;
    turns.setInterval(0);
    connect(&turns, &QTimer::timeout, this, [&turn] { ++turn; });
    QMap<int, int> madeInTurn;
    connect(large, &KTrafficDownloadDirectory::downloadAdded, this, [&] { ++madeInTurn[turn]; });
    list(tree(COMPUTER + QStringLiteral("\\Large"), 1, files, false));
    turns.start();
    confirm(large);
    QCOMPARE(afterFirstSlice, 0);
    QTRY_COMPARE_WITH_TIMEOUT(taken.size(), 1, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(large->downloads().size(), files, 60000);
    QVERIFY2(madeInTurn.size() >= files / KTrafficDownloadDirectory::sliceDownloads,
             qPrintable(QString::number(madeInTurn.size())));
    for (const int made : std::as_const(madeInTurn))
        QVERIFY2(made <= KTrafficDownloadDirectory::sliceDownloads, qPrintable(QString::number(made)));
}

// The files of a large folder wait in its list: only as many become downloads as it keeps
// unfinished, the next as those complete, and only the latest complete ones are kept as
// downloads. The folder counts, sizes and sums them all the same; its record beside the local
// folder goes once every file is complete, before the folder tells it is.
void tst_ContactListings::largeFolderWaitsInItsList()
{
    KTrafficDownloadDirectory::unfinishedDownloads = 5;
    KTrafficDownloadDirectory::keptCompleteDownloads = 3;
    const int files = 20;
    KTrafficDownloadDirectory* large = requestFolder(QStringLiteral("Large"));
    qsizetype mostUnfinished = 0;
    bool recordWhenComplete = true;
    connect(large, &KTrafficItem::stateChanged, this, [&] {
        if (large->isCompleted())
            recordWhenComplete = QFile::exists(large->statePath()) || QFile::exists(large->listPath());
    });
    connect(large, &KTrafficDownloadDirectory::downloadAdded, this, [&] {
        qsizetype unfinished = 0;
        for (const KTrafficDownloadFile* download : large->downloads())
            unfinished += download->isCompleted() ? 0 : 1;
        mostUnfinished = qMax(mostUnfinished, unfinished);
    });
    list(tree(COMPUTER + QStringLiteral("\\Large"), 1, files, false));
    confirm(large);
    QTRY_COMPARE(large->downloads().size(), 5);
    QCOMPARE(large->fileCount(), files);
    QCOMPARE(large->waitingFiles(), files - 5);
    QCOMPARE(large->nameString(), QStringLiteral("Large (20 files)"));
    QCOMPARE(large->size(), qint64(files) * 100);
    // Recorded before any of them was made.
    QVERIFY(QFile::exists(large->statePath()));
    QVERIFY(QFile::exists(large->listPath()));
    while (large->state() != TRAFFICSTATE_COMPLETED) {
        QVERIFY(large->downloads().size() <= 5 + 3);
        const QList<KTrafficDownloadFile*> made = large->downloads();
        for (KTrafficDownloadFile* download : made) {
            if (!download->isCompleted())
                download->sources().first()->setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
        }
        QTRY_VERIFY(large->state() == TRAFFICSTATE_COMPLETED || large->downloads() != made);
    }
    QCOMPARE(mostUnfinished, 5);
    // Gone by the time the folder says it is complete.
    QVERIFY(!recordWhenComplete);
    QTRY_COMPARE(large->downloads().size(), 3);
    QCOMPARE(large->fileCount(), files);
    QCOMPARE(large->size(), qint64(files) * 100);
    // Removed by the state writer, after what it was asked before.
    App->network->networkTraffic()->stateWriter()->flush();
    QVERIFY(!QFile::exists(large->statePath()));
    QVERIFY(!QFile::exists(large->listPath()));
}

// Many files that complete at once (a folder of small ones) leave the folder's kept downloads a
// slice at a time, each slice in a turn of the event loop of its own.
void tst_ContactListings::completeDownloadsLeaveInSlices()
{
    const int files = 60;
    KTrafficDownloadDirectory::sliceDownloads = 10;
    KTrafficDownloadDirectory::unfinishedDownloads = files;
    KTrafficDownloadDirectory::keptCompleteDownloads = 0;
    KTrafficDownloadDirectory* large = requestFolder(QStringLiteral("Large"));
    list(tree(COMPUTER + QStringLiteral("\\Large"), 1, files, false));
    confirm(large);
    QTRY_COMPARE_WITH_TIMEOUT(large->downloads().size(), files, 60000);
    int turn = 0;
    QTimer turns;
    turns.setInterval(0);
    connect(&turns, &QTimer::timeout, this, [&turn] { ++turn; });
    QMap<int, int> leftInTurn;
    connect(large, &KTrafficDownloadDirectory::downloadRemoved, this, [&] { ++leftInTurn[turn]; });
    turns.start();
    const QList<KTrafficDownloadFile*> made = large->downloads();
    for (KTrafficDownloadFile* download : made)
        download->sources().first()->setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
    QTRY_COMPARE_WITH_TIMEOUT(large->downloads().size(), 0, 60000);
    QCOMPARE(large->fileCount(), files);
    QCOMPARE(large->state(), int(TRAFFICSTATE_COMPLETED));
    QVERIFY2(leftInTurn.size() >= files / KTrafficDownloadDirectory::sliceDownloads,
             qPrintable(QString::number(leftInTurn.size())));
    for (const int left : std::as_const(leftInTurn))
        QVERIFY2(left <= KTrafficDownloadDirectory::sliceDownloads, qPrintable(QString::number(left)));
}

// Files that complete one at a time (a folder of small ones) change the folder's downloads, and so
// its rows, a batch at a time: every change has a view lay all the folder's rows out again.
void tst_ContactListings::downloadsComeAndGoInBatches()
{
    const int unfinished = 64;
    const int files = 2 * unfinished;
    KTrafficDownloadDirectory::unfinishedDownloads = unfinished;
    KTrafficDownloadDirectory::keptCompleteDownloads = 4;
    // Batches, not slices: a slice that runs out of time on a loaded machine goes on at the next
    // turn, and would be taken for a batch of its own.
    KTrafficDownloadDirectory::sliceMs = 60000;
    const qsizetype batch = KTrafficDownloadDirectory::madeInBatchesOf();
    QVERIFY(batch > 1 && (files - unfinished) % batch == 0);
    KTrafficDownloadDirectory* large = requestFolder(QStringLiteral("Large"));
    list(tree(COMPUTER + QStringLiteral("\\Large"), 1, files, false));
    confirm(large);
    QTRY_COMPARE(large->downloads().size(), unfinished);
    int added = 0;
    int removed = 0;
    // The counts go with this function; the folder with the session, later.
    QObject counting;
    connect(large, &KTrafficDownloadDirectory::downloadAdded, &counting, [&added] { ++added; });
    connect(large, &KTrafficDownloadDirectory::downloadRemoved, &counting, [&removed] { ++removed; });
    const auto unfinishedOne = [large]() -> KTrafficDownloadFile* {
        for (KTrafficDownloadFile* download : large->downloads()) {
            if (!download->isCompleted())
                return download;
        }
        return nullptr;
    };
    QList<int> addedAtOnce;
    QList<int> removedAtOnce;
    int totalAdded = 0;
    while (large->state() != TRAFFICSTATE_COMPLETED) {
        QTRY_VERIFY(large->state() == TRAFFICSTATE_COMPLETED || unfinishedOne());
        if (large->state() == TRAFFICSTATE_COMPLETED)
            break;
        added = removed = 0;
        unfinishedOne()->sources().first()->setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
        // Until the folder has done what this file's end asks of it, in as many turns as it takes.
        for (int before = -1; before != added + removed;) {
            before = added + removed;
            QTest::qWait(20);
        }
        if (added > 0)
            addedAtOnce << added;
        if (removed > 0)
            removedAtOnce << removed;
        totalAdded += added;
    }
    QTRY_COMPARE(large->downloads().size(), 4);
    QCOMPARE(large->fileCount(), files);
    // Every file past the first ones was made, and all but the 4 kept complete ones went, a batch
    // at a time; the last of them at once when the folder's last file ended.
    QCOMPARE(totalAdded, files - unfinished);
    QCOMPARE(addedAtOnce, QList<int>(addedAtOnce.size(), int(batch)));
    QVERIFY(!removedAtOnce.isEmpty());
    removedAtOnce.removeLast();
    QVERIFY2(std::all_of(removedAtOnce.cbegin(), removedAtOnce.cend(), [batch](int n) { return n >= batch; }),
             qPrintable(QString::number(removedAtOnce.size())));
}

// Names that only this client gives the files of its own transfers, in any letter case, never
// become files of a folder download, nor does anything below a directory so named: a file the
// contact is receiving (its state file, listed as incomplete) is none of the folder's files yet,
// and a state file downloaded would be taken for one of mine at the next sign-in.
void tst_ContactListings::transferFileNamesAreLeftOut()
{
    KTrafficDownloadDirectory* evil = requestFolder(QStringLiteral("Evil"));
    const QString folder = COMPUTER + QStringLiteral("\\Evil");
    list({{folder,
           {{4001, SHAREDTYPE_FILE, QStringLiteral("readme.txt")},
            {4002, SHAREDTYPE_FILE, QStringLiteral("x.Downloading.State")},
            {4003, SHAREDTYPE_FILE, QStringLiteral("y.downloading.state")},
            {4004, SHAREDTYPE_FILE, QStringLiteral("z.DOWNLOADING")},
            {4005, SHAREDTYPE_FILE, QStringLiteral("w.downloading.List")},
            {4006, SHAREDTYPE_FILE, QStringLiteral("v.downloading.state.writing")},
            {4007, SHAREDTYPE_DIRECTORY, QStringLiteral("d.downloading")}}},
          {folder + QStringLiteral("\\d.downloading"), {{4008, SHAREDTYPE_FILE, QStringLiteral("inner.txt")}}}});
    confirm(evil);
    QTRY_VERIFY(!evil->downloads().isEmpty());
    QTRY_VERIFY(!evil->isCreatingDownloads());
    QStringList made;
    for (const KTrafficDownloadFile* file : evil->downloads())
        made << QDir(_disk->filePath(QStringLiteral("Evil"))).relativeFilePath(file->targetPath());
    QCOMPARE(made, QStringList{QStringLiteral("readme.txt")});
    QCOMPARE(evil->fileCount(), 1);
}

// A contact's directory or file named longer than a file's name can be here is of no use to this
// client, which could never download it: a view does not take it, nor anything it would hold.
void tst_ContactListings::namesNoFileCanHaveAreLeftOut()
{
    KSharedItem* films = testsupport::contactFolder(b1(), QStringLiteral("films"), {});
    KUserShare::requestChildren(KSharePath(films), QString(), 0);
    list({{FILMS,
           {{6001, SHAREDTYPE_FILE, QStringLiteral("short.bin")},
            {6002, SHAREDTYPE_FILE, QString(229, u'f')},
            {6003, SHAREDTYPE_FILE, QString(230, u'g')},
            {6004, SHAREDTYPE_FILE, QString(115, u'\u00e9')},
            {6005, SHAREDTYPE_DIRECTORY, QString(30000, u'd')},
            {6006, SHAREDTYPE_DIRECTORY, QStringLiteral("plain")}}}});
    QTRY_VERIFY(!films->testState(SHAREDSTATE_UPDATING));
    QCOMPARE(childNames(films), (QStringList{QStringLiteral("short.bin"), QString(229, u'f'), QStringLiteral("plain")}));
    QVERIFY(bobsListings() < 3 * 2048);
}

void tst_ContactListings::oneBudgetForAllHerListings_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<qint64>("budget");
    QTest::addColumn<bool>("shown");
    // What fills most of the budget from her first computer, and what then comes from her second;
    // whether a view still shows the first.
    for (const bool shown : {true, false}) {
        const char* const view = shown ? ", the first shown" : ", the first shown no more";
        QTest::addRow("two views%s", view) << "view" << "view" << qint64(60000) << shown;
        QTest::addRow("two folder lists of long texts%s", view) << "folders" << "folders" << qint64(200000) << shown;
        QTest::addRow("a view, then a folder download%s", view) << "view" << "download" << qint64(60000) << shown;
    }
}

// Everything a contact's listings make me hold, from all her computers, counts against one budget.
// A listing that a view still shows stays, and a page past the budget is dropped whole (a folder
// download that misses one, and would fit her budget alone, waits until the view closes); a listing
// that no view shows any more gives its room back instead, and is asked for whole at its next
// opening. What is held never passes the budget, and it all goes back when her computers go.
void tst_ContactListings::oneBudgetForAllHerListings()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(qint64, budget);
    QFETCH(bool, shown);
    QVERIFY(attachB2());
    KListingBudget::maxBytes = budget;
    const QString text(KSharedCustom::MAX_TEXT, u't');
    // Eighty files, or eight folders of the longest tags and comments a record keeps, from either
    // computer, asked for as the kind says; the node that takes them.
    const auto send = [&](const QString& kind, bool onB2) -> KSharedItem* {
        KConnectionShare* computer = onB2 ? b2() : b1();
        const QString root = KSharePath(computer).toLocalPath();
        QList<ItemRecord> records;
        if (kind == QStringLiteral("folders")) {
            for (int i = 0; i < 8; ++i)
                records.append({7000 + i, SHAREDTYPE_SHAREDFOLDER, QStringLiteral("f%1").arg(i), 3, text, QString(), text});
            KUserShare::requestChildren(KSharePath(computer), QString(), 0);
            list({{root, records}}, 1, onB2);
            return computer;
        }
        for (int i = 0; i < 80; ++i)
            records.append({7100 + i, SHAREDTYPE_FILE, QStringLiteral("f%1.bin").arg(i)});
        KSharedItem* folder = testsupport::contactFolder(computer, QStringLiteral("pile"), {});
        if (kind == QStringLiteral("view"))
            KUserShare::requestChildren(KSharePath(folder), QString(), 0);
        list({{root + QStringLiteral("\\pile"), records}}, 1, onB2);
        return folder;
    };
    KSharedItem* one = send(first, false);
    QTRY_VERIFY(!one->testState(SHAREDSTATE_UPDATING));
    const int firstCount = one->childCount();
    QVERIFY(firstCount > 0);
    QVERIFY(bobsListings() <= budget);
    QVERIFY(bobsListings() > budget / 2);
    if (shown)
        one->addView();
    const QPointer<KSharedItem> held = one;

    KTrafficDownloadDirectory* download = nullptr;
    if (second == QStringLiteral("download")) {
        KUserConnection* bobs2 = _session->computer(_session->bob, 1);
        KSharedFolder* pile = testsupport::contactFolder(b2(), QStringLiteral("pile"), {});
        KNetworkTraffic* traffic = App->network->networkTraffic();
        download = new KTrafficDownloadDirectory(_disk->filePath(QStringLiteral("pile")), KSharePath(pile), bobs2,
                                                 QString(), traffic);
        traffic->addTrafficItem(download);
        download->request();
    }
    KSharedItem* two = send(second, true);
    waitUntilRead(true);
    QVERIFY(bobsListings() <= budget);
    if (download) {
        QSignalSpy received(download, &KTrafficDownloadDirectory::directoryReceived);
        auto* done = new KCnxMsgOut;
        *done << TRAFFICMSG_REQUESTDIRECTORYOK << qint32(download->id());
        _peer2->send(done);
        if (shown) {
            // The folder would fit her budget alone: it waits its turn while her view is open, and
            // asks for its listing again once the view closed (foldersWaitForHerViews).
            QTRY_COMPARE(download->state(), int(TRAFFICSTATE_QUEUED));
            QCOMPARE(download->error(), int(TRAFFICERROR_NONE));
            QCOMPARE(download->fileCount(), qint64(0));
            QCOMPARE(one->childCount(), firstCount);
            one->removeView();
            shown = false;
            QTRY_COMPARE(download->state(), int(TRAFFICSTATE_REQUEST));
        } else {
            QTRY_COMPARE(received.size(), 1);
            QCOMPARE(download->error(), int(TRAFFICERROR_NONE));
            download->createAllDownloads();
            QTRY_COMPARE(download->fileCount(), qint64(80));
        }
    } else {
        QTRY_VERIFY(!two->testState(SHAREDSTATE_UPDATING));
        if (shown) {
            QVERIFY2(two->childCount() < firstCount, qPrintable(QString::number(two->childCount())));
            // What was listed whole keeps its version; the view that lost a page has none, so that
            // its next opening asks for all of it again.
            if (first == QStringLiteral("view"))
                QCOMPARE(one->childrenVersion(), 1u);
            if (second == QStringLiteral("view"))
                QCOMPARE(two->childrenVersion(), 0u);
        } else {
            QCOMPARE(two->childCount(), firstCount);
            QCOMPARE(two->childrenVersion(), 1u);
        }
    }
    QVERIFY(bobsListings() <= budget);
    if (shown) {
        QCOMPARE(one->childCount(), firstCount);
        one->removeView();
    } else {
        // Nothing on her first computer is needed any more: its folder list went whole, the view's
        // folder with it.
        QTRY_VERIFY(!held || held == b1());
        QCOMPARE(b1()->childCount(), 0);
        QCOMPARE(b1()->childrenVersion(), 0u);
    }

    // The download goes, and her computers: so does all they listed.
    if (download)
        App->network->networkTraffic()->deleteTrafficItem(download);
    b1()->OnReset();
    b2()->OnReset();
    QCOMPARE(bobsListings(), 0);
    // What nothing needed any more is freed in turns.
    QTRY_COMPARE(KListingBudget::totalUsed(), 0);
}

// A folder download holds its folder's listing only until it took the files from it: the nodes
// listed for it alone go then, and a file waiting in its list counts until it is made. So the same
// contact's next folder, which would not fit beside the first's listing, is taken whole.
void tst_ContactListings::folderDownloadGivesItsListingBack()
{
    KListingBudget::maxBytes = 60000;
    KTrafficDownloadDirectory* one = requestFolder(QStringLiteral("One"));
    list(tree(COMPUTER + QStringLiteral("\\One"), 1, 80, false));
    waitUntilRead();
    const qint64 listed = bobsListings();
    QVERIFY(listed > KListingBudget::maxBytes / 2);
    confirm(one);
    QTRY_COMPARE(one->downloads().size(), 80);
    QVERIFY2(bobsListings() < listed / 4, qPrintable(QString::number(bobsListings())));

    KTrafficDownloadDirectory* two = requestFolder(QStringLiteral("Two"));
    list(tree(COMPUTER + QStringLiteral("\\Two"), 1, 80, false));
    confirm(two);
    QTRY_COMPARE(two->downloads().size(), 80);
    QVERIFY(two->state() != TRAFFICSTATE_ABORTED);
}

// Two folders of hers asked for at once, both listed before either is confirmed, fill most of the
// budget: each folder's files take the place of its listing, which goes once they are taken, while
// the other's listing stays for the other. Both are taken whole.
void tst_ContactListings::folderDownloadsListedTogether()
{
    KTrafficDownloadDirectory* one = requestFolder(QStringLiteral("One"));
    KTrafficDownloadDirectory* two = requestFolder(QStringLiteral("Two"));
    list(tree(COMPUTER + QStringLiteral("\\One"), 1, 80, false));
    list(tree(COMPUTER + QStringLiteral("\\Two"), 1, 80, false));
    waitUntilRead();
    const qint64 listed = bobsListings();
    // No room beside both listings for a folder's files.
    KListingBudget::maxBytes = listed + 1000;
    confirm(one);
    QTRY_COMPARE(one->downloads().size(), 80);
    QVERIFY(!one->isCreatingDownloads());
    QVERIFY(one->state() != TRAFFICSTATE_ABORTED);
    QVERIFY2(bobsListings() < listed * 3 / 4, qPrintable(QString::number(bobsListings())));
    confirm(two);
    QTRY_COMPARE(two->downloads().size(), 80);
    QVERIFY(two->state() != TRAFFICSTATE_ABORTED);
    QVERIFY(bobsListings() <= KListingBudget::maxBytes);
}

void tst_ContactListings::folderPastTheBudgetWaitsItsTurn_data()
{
    QTest::addColumn<bool>("paused");
    QTest::addColumn<bool>("waitingPaused");
    QTest::newRow("the first folder deleted") << false << false;
    // Paused, it makes none of its files until resumed, for as long as the user likes.
    QTest::newRow("the first folder paused") << true << false;
    // Its turn comes while it is paused: it asks for nothing until resumed.
    QTest::newRow("the waiting folder paused, the first deleted") << false << true;
}

// A folder download for which the contact's listings have no room while her other folder
// downloads hold some (files waiting in their lists) is not left out: it waits its turn, queued,
// and asks for its listing again once they hold none, or once the one that holds them is paused;
// it is then taken whole. Paused while it waits, it stays paused, and waits again once resumed.
void tst_ContactListings::folderPastTheBudgetWaitsItsTurn()
{
    QFETCH(bool, paused);
    QFETCH(bool, waitingPaused);
    KTrafficDownloadDirectory::unfinishedDownloads = 10;
    KTrafficDownloadDirectory* one = requestFolder(QStringLiteral("One"));
    list(tree(COMPUTER + QStringLiteral("\\One"), 1, 80, false));
    waitUntilRead();
    const qint64 listing = bobsListings();
    confirm(one);
    QTRY_VERIFY(!one->isCreatingDownloads());
    QTRY_COMPARE(one->waitingFiles(), qint64(70));
    const qint64 waiting = bobsListings();
    QVERIFY(waiting > 0 && waiting < listing);
    // Room for a folder alone, not for its listing beside the first folder's waiting files.
    KListingBudget::maxBytes = listing + waiting / 2;

    KTrafficDownloadDirectory* two = requestFolder(QStringLiteral("Two"));
    list(tree(COMPUTER + QStringLiteral("\\Two"), 1, 80, false));
    confirmQueued(two);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(bobsListings(), waiting);
    if (waitingPaused)
        QVERIFY(two->doAction(TRAFFICITEMACTION_PAUSEDOWNLOAD, nullptr));

    // The first folder's files go (the user deleted it), or it is paused: the second asks for its
    // listing again.
    QPointer<KTrafficDownloadDirectory> first = one;
    if (paused) {
        QVERIFY(one->doAction(TRAFFICITEMACTION_PAUSEDOWNLOAD, nullptr));
    } else {
        App->network->networkTraffic()->deleteTrafficItem(one);
        QTRY_VERIFY(!first);
    }
    if (waitingPaused) {
        sentOfType(TRAFFICMSG_REQUESTDIRECTORY);
        // Past the looks for room it would have made.
        QTest::qWait(3 * KTrafficDownloadDirectory::ROOM_RETRY_MS / 2);
        QCOMPARE(two->state(), int(TRAFFICSTATE_ABORTED));
        QCOMPARE(two->error(), int(TRAFFICERROR_PAUSED));
        QCOMPARE(sentOfType(TRAFFICMSG_REQUESTDIRECTORY), 0);
        QVERIFY(two->doAction(TRAFFICITEMACTION_RESUMEDOWNLOAD, nullptr));
        QCOMPARE(two->state(), int(TRAFFICSTATE_QUEUED));
    }
    QTRY_COMPARE(two->state(), int(TRAFFICSTATE_REQUEST));
    list(tree(COMPUTER + QStringLiteral("\\Two"), 1, 80, false));
    confirm(two);
    QTRY_COMPARE(two->fileCount(), qint64(80));
    QTRY_VERIFY(!two->isCreatingDownloads());
    QVERIFY(two->state() != TRAFFICSTATE_ABORTED);
    QCOMPARE(two->error(), int(TRAFFICERROR_NONE));
    if (paused) {
        QVERIFY(first);
        QCOMPARE(first->state(), int(TRAFFICSTATE_ABORTED));
        QCOMPARE(first->error(), int(TRAFFICERROR_PAUSED));
        QCOMPARE(first->waitingFiles(), qint64(70));
    }
}

// A folder waits for room among her listings while room comes back a little at a time, as her
// views close one by one: it asks for its listing again once, when there is room for all of it,
// rather than each time room grew by a page (the contact sends the whole listing at each ask).
void tst_ContactListings::waitingFolderAsksOnceForAllOfIt()
{
    QList<KSharedItem*> views;
    for (int v = 0; v < 5; ++v) {
        const QString name = QStringLiteral("view%1").arg(v);
        KSharedItem* viewed = testsupport::contactFolder(b1(), name, {});
        KUserShare::requestChildren(KSharePath(viewed), QString(), 0);
        QList<ItemRecord> records;
        for (int i = 0; i < 20; ++i)
            records.append({7100 + 100 * v + i, SHAREDTYPE_FILE, QStringLiteral("f%1.bin").arg(i)});
        list({{COMPUTER + u'\\' + name, records}});
        QTRY_VERIFY(!viewed->testState(SHAREDSTATE_UPDATING));
        viewed->addView();
        views.append(viewed);
    }
    // Room for one view's listing beside them: more than a page of the folder, far less than the
    // folder's 81 entries.
    KListingBudget::maxBytes = bobsListings() + bobsListings() / 5;
    KTrafficDownloadDirectory* folder = requestFolder(QStringLiteral("One"));
    list(tree(COMPUTER + QStringLiteral("\\One"), 1, 80, false));
    confirmQueued(folder);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(sentOfType(TRAFFICMSG_REQUESTDIRECTORY), 1);

    // Asked for is told by the listing awaited, not by the folder's state: once its files are taken
    // the folder shows theirs, asked for or waiting their turn.
    int asks = 0;
    for (KSharedItem* viewed : std::as_const(views)) {
        viewed->removeView();
        // The views left close once it has its listing: none may make it ask again.
        if (asks > 0)
            continue;
        // The folder's next look for room drops the listing no view shows any more, or it asks.
        QTRY_VERIFY_WITH_TIMEOUT(viewed->childCount() == 0 || folder->awaitsListing(),
                                 20 * KTrafficDownloadDirectory::ROOM_RETRY_MS);
        if (!folder->awaitsListing())
            continue;
        ++asks;
        list(tree(COMPUTER + QStringLiteral("\\One"), 1, 80, false));
        auto* done = new KCnxMsgOut;
        *done << TRAFFICMSG_REQUESTDIRECTORYOK << qint32(folder->id());
        _peer->send(done);
        QTRY_VERIFY(!folder->awaitsListing());
    }
    QCOMPARE(asks, 1);
    QTRY_COMPARE(folder->fileCount(), qint64(80));
    QTRY_VERIFY(!folder->isCreatingDownloads());
    QCOMPARE(folder->error(), int(TRAFFICERROR_NONE));
    QCOMPARE(sentOfType(TRAFFICMSG_REQUESTDIRECTORY), 1);
}

// Two folders listed together: the second's walk finds no room for all its files beside the
// first's files waiting in its list. It does not leave the rest out: what it took is made, and the
// walk goes on once the first's files went; the folder is then whole.
void tst_ContactListings::walkWaitsWhileHerOtherFilesGo()
{
    KTrafficDownloadDirectory::unfinishedDownloads = 10;
    KTrafficDownloadDirectory* one = requestFolder(QStringLiteral("One"));
    KTrafficDownloadDirectory* two = requestFolder(QStringLiteral("Two"));
    list(tree(COMPUTER + QStringLiteral("\\One"), 1, 80, false));
    list(tree(COMPUTER + QStringLiteral("\\Two"), 1, 80, false));
    waitUntilRead();
    const qint64 listings = bobsListings();
    confirm(one);
    QTRY_VERIFY(!one->isCreatingDownloads());
    QTRY_COMPARE(one->waitingFiles(), qint64(70));
    // What stays held: the second's listing, and the first's waiting files.
    const qint64 waiting = bobsListings() - listings / 2;
    QVERIFY(waiting > 0);
    KListingBudget::maxBytes = waiting * 3 / 2;

    confirm(two);
    QTRY_VERIFY(two->fileCount() > 0);
    QTest::qWait(3 * KTrafficDownloadDirectory::ROOM_RETRY_MS / 2);
    QVERIFY(two->isCreatingDownloads());
    QVERIFY2(two->fileCount() < 80, qPrintable(QString::number(two->fileCount())));
    QVERIFY(two->state() != TRAFFICSTATE_ABORTED);
    // What it took is made meanwhile.
    QVERIFY(!two->downloads().isEmpty());

    App->network->networkTraffic()->deleteTrafficItem(one);
    QTRY_VERIFY(!two->isCreatingDownloads());
    QCOMPARE(two->fileCount(), qint64(80));
    QVERIFY(two->state() != TRAFFICSTATE_ABORTED);
    QCOMPARE(two->error(), int(TRAFFICERROR_NONE));
}

void tst_ContactListings::allContactsShareOneTotal_data()
{
    QTest::addColumn<bool>("shown");
    QTest::newRow("bob's listing shown") << true;
    QTest::newRow("bob's listing shown no more") << false;
}

// All contacts' listings together stay within a total, each contact well within her own budget:
// past it, another contact's listing that no view shows gives its room back; one that a view
// shows stays, and the page past the total is dropped.
void tst_ContactListings::allContactsShareOneTotal()
{
    QFETCH(bool, shown);
    testsupport::PeerComputer carolsPeer;
    QVERIFY(carolsPeer.attach(_session->computer(_session->carol, 0)));
    KConnectionShare* carols = _session->computer(_session->carol, 0)->connectionShare();
    KSharedItem* bobs = listPile(b1(), _peer.get(), 7100);
    QVERIFY(bobs);
    QCOMPARE(bobs->childCount(), 80);
    KListingBudget::totalMaxBytes = bobsListings() * 3 / 2;
    if (shown)
        bobs->addView();

    KSharedItem* carolsPile = listPile(carols, &carolsPeer, 7300);
    QVERIFY(carolsPile);
    QVERIFY(KListingBudget::totalUsed() <= KListingBudget::totalMaxBytes);
    QVERIFY(_session->carol->listingBudget().used() < KListingBudget::maxBytes / 100);
    if (shown) {
        QVERIFY2(carolsPile->childCount() < 80, qPrintable(QString::number(carolsPile->childCount())));
        QCOMPARE(bobs->childCount(), 80);
        bobs->removeView();
    } else {
        QCOMPARE(carolsPile->childCount(), 80);
        QCOMPARE(b1()->childCount(), 0);
        QCOMPARE(bobsListings(), 0);
    }
}

// A look for room among all contacts' listings finds none of the user's own: her shared folders
// are not listings, and stay whole when a contact's page finds no room anywhere.
void tst_ContactListings::myFoldersAreNoListing()
{
    const QPointer<KSharedFolderMe> mine =
        testsupport::shareFolder(testsupport::folderSettings(QStringLiteral("Mine"), _disk->path(), 3));
    QVERIFY(mine);
    const QPointer<KSharedItem> directory = testsupport::addDirectory(mine, QStringLiteral("d"));
    testsupport::addFile(directory, QStringLiteral("f.bin"), 10);
    KSharedItem* bobs = listPile(b1(), _peer.get(), 7100);
    QVERIFY(bobs);
    bobs->addView();
    KListingBudget::totalMaxBytes = bobsListings() + 1000;

    testsupport::PeerComputer carolsPeer;
    QVERIFY(carolsPeer.attach(_session->computer(_session->carol, 0)));
    KConnectionShare* carols = _session->computer(_session->carol, 0)->connectionShare();
    KSharedItem* carolsPile = listPile(carols, &carolsPeer, 7300);
    QVERIFY(carolsPile);
    QVERIFY(carolsPile->childCount() < 80);
    QVERIFY(mine && directory && mine->father());
    QCOMPARE(childNames(mine), QStringList{QStringLiteral("d")});
    QCOMPARE(childNames(directory), QStringList{QStringLiteral("f.bin")});
    bobs->removeView();
}

void tst_ContactListings::otherContactsGiveRoomBack_data()
{
    QTest::addColumn<bool>("ended");
    QTest::newRow("their folder lists ended") << true;
    // Answers that never close: each computer stays updating, asked again while it does.
    QTest::newRow("their folder lists still updating") << false;
}

// Seven contacts whose folder lists of the longest texts fill all contacts' total: bob's folder,
// which fits his own budget, is taken whole all the same. Their lists give their room back, the
// largest first, down to an equal share of what his budget leaves; their computers are then
// neither updating nor listed, and each list is asked for whole when it is next needed. A contact
// whose folder list holds less than that share keeps it, while her answer is coming.
void tst_ContactListings::otherContactsGiveRoomBack()
{
    QFETCH(bool, ended);
    const QString text(KSharedCustom::MAX_TEXT, u't');
    // Eight folders of the longest texts: about 130 KB.
    constexpr qint64 FAT_LIST = 8 * 16500;
    KListingBudget::totalMaxBytes = 7 * FAT_LIST;
    KListingBudget::maxBytes = KListingBudget::totalMaxBytes / 2;
    testsupport::PeerComputer carolsPeer;
    QVERIFY(carolsPeer.attach(_session->computer(_session->carol, 0)));
    KConnectionShare* carols = _session->computer(_session->carol, 0)->connectionShare();
    // Her answer is still coming: nothing else would keep her list.
    KUserShare::requestChildren(KSharePath(carols), QString(), 0);
    carolsPeer.send(new KCnxMsgOut(testsupport::objectList(KSharePath(carols).toLocalPath(), 1,
                                                           {{7900, SHAREDTYPE_SHAREDFOLDER, QStringLiteral("music")}})));
    QTRY_COMPARE(carols->childCount(), 1);
    std::vector<std::unique_ptr<testsupport::PeerComputer>> peers;
    QList<KConnectionShare*> fat;
    for (int c = 0; c < 7; ++c) {
        KUserAccepted* contact = testsupport::createContact(
            60 + c, QStringLiteral("erin%1").arg(c), QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y6%1").arg(c, 2, 10, QLatin1Char('0')));
        QVERIFY(contact);
        peers.push_back(std::make_unique<testsupport::PeerComputer>());
        QVERIFY(peers.back()->attach(testsupport::computerOf(contact)));
        fat.append(testsupport::computerOf(contact)->connectionShare());
    }
    // A list that stops is asked for again after this long while it is updating.
    KConnectionShare::retryDelayMs = 500;
    for (int c = 0; c < 7; ++c) {
        KUserShare::requestChildren(KSharePath(fat.at(c)), QString(), 0);
        const QString root = KSharePath(fat.at(c)).toLocalPath();
        for (int f = 0; f < 8; ++f) {
            const ItemRecord folder{8000 + 10 * c + f, SHAREDTYPE_SHAREDFOLDER, QStringLiteral("f%1").arg(f), 3, text, QString(), text};
            peers.at(c)->send(new KCnxMsgOut(testsupport::objectList(root, 1, {folder})));
        }
        if (ended)
            peers.at(c)->send(new KCnxMsgOut(testsupport::objectList(root, 1, {})));
        QTRY_VERIFY(fat.at(c)->childCount() > 0);
    }
    waitUntilRead();
    QVERIFY(KListingBudget::totalUsed() > KListingBudget::totalMaxBytes * 3 / 4);

    KTrafficDownloadDirectory* folder = requestFolder(QStringLiteral("One"));
    list(tree(COMPUTER + QStringLiteral("\\One"), 2, 60, false));
    confirm(folder);
    QTRY_COMPARE(folder->fileCount(), qint64(120));
    QTRY_VERIFY(!folder->isCreatingDownloads());
    QCOMPARE(folder->error(), int(TRAFFICERROR_NONE));
    QVERIFY(KListingBudget::totalUsed() <= KListingBudget::totalMaxBytes);
    QCOMPARE(carols->childCount(), 1);
    int dropped = 0;
    for (const KConnectionShare* share : std::as_const(fat)) {
        if (share->childCount() == 0) {
            ++dropped;
            QVERIFY(!share->testState(SHAREDSTATE_UPDATING));
            QCOMPARE(share->childrenVersion(), 0u);
        }
    }
    QVERIFY(dropped > 0);

    // A dropped list is asked for whole when a view opens the computer, and taken.
    const qsizetype at = std::find_if(fat.cbegin(), fat.cend(), [](const KConnectionShare* share) {
                             return share->childCount() == 0;
                         }) - fat.cbegin();
    testsupport::PeerComputer* peer = peers.at(at).get();
    KConnectionShare* share = fat.at(at);
    askedVersions(peer);
    KUserShare::requestChildren(KSharePath(share), QString(), 0);
    QVERIFY(share->testState(SHAREDSTATE_UPDATING));
    // While the answer it dropped may still be coming, the ask waits for the computer's silence.
    QList<quint32> asked;
    QTRY_VERIFY(!(asked += askedVersions(peer)).isEmpty());
    QCOMPARE(asked.first(), 0u);
    const QString root = KSharePath(share).toLocalPath();
    list(peer, {{root, {{8900, SHAREDTYPE_SHAREDFOLDER, QStringLiteral("f0")}}}}, 2);
    QTRY_VERIFY(!share->testState(SHAREDSTATE_UPDATING));
    QCOMPARE(childNames(share), QStringList{QStringLiteral("f0")});
    QCOMPARE(share->childrenVersion(), 2u);
}

// Bob's own two open views of his folders hold his budget: his folder, which fits it alone, waits
// its turn queued, and is asked for again once the views closed; it is then taken whole.
void tst_ContactListings::foldersWaitForHerViews()
{
    KListingBudget::maxBytes = 100000;
    QList<KSharedItem*> views;
    for (const QString& name : {QStringLiteral("view1"), QStringLiteral("view2")}) {
        KSharedItem* viewed = testsupport::contactFolder(b1(), name, {});
        KUserShare::requestChildren(KSharePath(viewed), QString(), 0);
        QList<ItemRecord> records;
        for (int i = 0; i < 90; ++i)
            records.append({(name == QStringLiteral("view1") ? 7100 : 7300) + i, SHAREDTYPE_FILE, QStringLiteral("f%1.bin").arg(i)});
        list({{COMPUTER + u'\\' + name, records}});
        QTRY_VERIFY(!viewed->testState(SHAREDSTATE_UPDATING));
        viewed->addView();
        views.append(viewed);
    }
    QVERIFY(bobsListings() > KListingBudget::maxBytes * 3 / 4);

    KTrafficDownloadDirectory* folder = requestFolder(QStringLiteral("One"));
    list(tree(COMPUTER + QStringLiteral("\\One"), 1, 80, false));
    confirmQueued(folder);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(views.at(0)->childCount(), 90);
    QCOMPARE(views.at(1)->childCount(), 90);

    for (KSharedItem* viewed : std::as_const(views))
        viewed->removeView();
    QTRY_COMPARE(folder->state(), int(TRAFFICSTATE_REQUEST));
    list(tree(COMPUTER + QStringLiteral("\\One"), 1, 80, false));
    confirm(folder);
    QTRY_COMPARE(folder->fileCount(), qint64(80));
    QTRY_VERIFY(!folder->isCreatingDownloads());
    QCOMPARE(folder->error(), int(TRAFFICERROR_NONE));
    QVERIFY(bobsListings() <= KListingBudget::maxBytes);
}

void tst_ContactListings::pagesBelowWhatWasLeftOutAreDropped_data()
{
    QTest::addColumn<qint64>("budget");
    QTest::addColumn<int>("entries");
    // The folder's first page (sixteen directories) finds no room: the folder waits for room, or,
    // past what her budget holds alone, is cut; or its listing passes the entries a folder takes.
    QTest::newRow("first page past the budget, the folder waiting") << qint64(10000) << 0;
    QTest::newRow("first page past the budget, the folder cut") << qint64(4000) << 0;
    QTest::newRow("listing past its entries") << qint64(0) << 10;
}

// The pages of the directories a folder download did not take name nodes that are not there: they
// are dropped without a word, not each reported as a fault.
void tst_ContactListings::pagesBelowWhatWasLeftOutAreDropped()
{
    QFETCH(qint64, budget);
    QFETCH(int, entries);
    if (budget > 0)
        KListingBudget::maxBytes = budget;
    if (entries > 0)
        KTrafficDownloadDirectory::maxListingEntries = entries;
    KTrafficDownloadDirectory* folder = requestFolder(QStringLiteral("One"));
    MessageRecorder recorder;
    list(tree(COMPUTER + QStringLiteral("\\One"), 40, 2, false));
    waitUntilRead();
    confirm(folder);
    QTRY_VERIFY(folder->state() != TRAFFICSTATE_REQUEST);
    QCOMPARE(folder->fileCount(), qint64(0));
    const QStringList faults = assertionsLogged(recorder);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

void tst_ContactListings::placeholderTakesItsListing_data()
{
    QTest::addColumn<bool>("byView");
    QTest::addColumn<bool>("named");
    QTest::addColumn<bool>("namedAgain");
    QTest::newRow("folder download, the computer's list names the folder") << false << true << false;
    QTest::newRow("folder download, the list ends without it") << false << false << false;
    QTest::newRow("folder download, named again before the confirmation") << false << false << true;
    QTest::newRow("view, the list ends without it") << true << false << false;
}

// A folder asked for before her computer listed it (a download taken up at sign-in, from a link,
// or a view opened on its path) has a placeholder node that its listing fills. Her computer's
// list may end without naming it, and name it later: the placeholder stays while its listing
// comes, whatever pages came before the list ended, and the folder is taken whole, without a
// fault reported.
void tst_ContactListings::placeholderTakesItsListing()
{
    QFETCH(bool, byView);
    QFETCH(bool, named);
    QFETCH(bool, namedAgain);
    MessageRecorder recorder;
    KUserConnection* computer = _session->computer(_session->bob, 0);
    const QString one = COMPUTER + QStringLiteral("\\One");
    KTrafficDownloadDirectory* folder = nullptr;
    if (byView) {
        KSharePath path(one, computer);
        KSharedItem* node = path.create();
        QVERIFY(node);
        KUserShare::requestChildren(KSharePath(node), QString(), 0);
    } else {
        KNetworkTraffic* traffic = App->network->networkTraffic();
        folder = new KTrafficDownloadDirectory(_disk->filePath(QStringLiteral("One")), KSharePath(one, computer),
                                               computer, QString(), traffic);
        traffic->addTrafficItem(folder);
        connect(folder, &KTrafficDownloadDirectory::directoryReceived, folder,
                &KTrafficDownloadDirectory::createAllDownloads);
        folder->request();
        QCOMPARE(folder->state(), int(TRAFFICSTATE_REQUEST));
    }
    const QPointer<KSharedItem> placeholder = b1()->searchChild(QStringLiteral("One"));
    QVERIFY(placeholder);
    QCOMPARE(placeholder->id(), -1);

    QList<ItemRecord> files;
    for (int i = 0; i < 3 * PAGE; ++i)
        files.append({4000 + i, SHAREDTYPE_FILE, QStringLiteral("f%1.bin").arg(i)});
    const auto listFolders = [this](bool withOne) {
        QList<ItemRecord> folders{{4100, SHAREDTYPE_SHAREDFOLDER, QStringLiteral("films")}};
        if (withOne)
            folders.append({4101, SHAREDTYPE_SHAREDFOLDER, QStringLiteral("One")});
        KUserShare::requestChildren(KSharePath(b1()), QString(), 0);
        list({{COMPUTER, folders}});
        return QTest::qWaitFor([this] { return !b1()->testState(SHAREDSTATE_UPDATING); }, 20000);
    };
    // The folder's first page, then her computer's list, then the rest of the folder's pages.
    _peer->send(new KCnxMsgOut(testsupport::objectList(one, 1, files.mid(0, PAGE))));
    QVERIFY(listFolders(named));
    if (namedAgain)
        QVERIFY(listFolders(true));
    for (qsizetype at = PAGE; at < files.size(); at += PAGE)
        _peer->send(new KCnxMsgOut(testsupport::objectList(one, 1, files.mid(at, PAGE))));
    _peer->send(new KCnxMsgOut(testsupport::objectList(one, 1, {})));
    if (byView) {
        QTRY_VERIFY(placeholder && !placeholder->testState(SHAREDSTATE_UPDATING));
        QCOMPARE(placeholder->childCount(), int(files.size()));
    } else {
        confirm(folder);
        QTRY_COMPARE(folder->fileCount(), qint64(files.size()));
        QTRY_VERIFY(!folder->isCreatingDownloads());
        QVERIFY(folder->state() != TRAFFICSTATE_ABORTED);
        QCOMPARE(folder->error(), int(TRAFFICERROR_NONE));
    }
    // The node the listing filled, named by her list or still a placeholder.
    QVERIFY(placeholder);
    QCOMPARE(placeholder->id(), named || namedAgain ? 4101 : -1);
    const QStringList faults = assertionsLogged(recorder);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

void tst_ContactListings::resumedFolderAsksAgain_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("refused by the contact") << true;
    QTest::newRow("paused before its listing came") << false;
}

// A folder download that stopped before it took any file asks for its listing again when the user
// resumes it, and is then taken whole.
void tst_ContactListings::resumedFolderAsksAgain()
{
    QFETCH(bool, refused);
    KTrafficDownloadDirectory* folder = requestFolder(QStringLiteral("One"));
    QCOMPARE(sentOfType(TRAFFICMSG_REQUESTDIRECTORY), 1);
    if (refused) {
        auto* error = new KCnxMsgOut;
        *error << TRAFFICMSG_ERROR << qint32(folder->id()) << qint32(TRAFFICERROR_FILENOTFOUND);
        _peer->send(error);
        QTRY_COMPARE(folder->state(), int(TRAFFICSTATE_ABORTED));
        QCOMPARE(folder->error(), int(TRAFFICERROR_FILENOTFOUND | TRAFFICERROR_REMOTE));
    } else {
        QVERIFY(folder->doAction(TRAFFICITEMACTION_PAUSEDOWNLOAD, nullptr));
        // Its listing comes all the same, for nobody.
        list(tree(COMPUTER + QStringLiteral("\\One"), 1, 10, false));
        auto* done = new KCnxMsgOut;
        *done << TRAFFICMSG_REQUESTDIRECTORYOK << qint32(folder->id());
        _peer->send(done);
        waitUntilRead();
        QCOMPARE(folder->state(), int(TRAFFICSTATE_ABORTED));
        QCOMPARE(folder->error(), int(TRAFFICERROR_PAUSED));
    }
    QCOMPARE(folder->fileCount(), qint64(0));

    QVERIFY(folder->doAction(TRAFFICITEMACTION_RESUMEDOWNLOAD, nullptr));
    QCOMPARE(folder->state(), int(TRAFFICSTATE_REQUEST));
    QCOMPARE(sentOfType(TRAFFICMSG_REQUESTDIRECTORY), 1);
    list(tree(COMPUTER + QStringLiteral("\\One"), 1, 10, false));
    confirm(folder);
    QTRY_COMPARE(folder->fileCount(), qint64(10));
    QTRY_VERIFY(!folder->isCreatingDownloads());
    QCOMPARE(folder->error(), int(TRAFFICERROR_NONE));
}

// A computer whose folder list passes her budget, and which tells of a change as soon as it has
// sent it, is asked for it again on this client's own only after a wait that doubles with each
// drop, whole each time; the user opening the computer asks at once.
void tst_ContactListings::droppedFolderListWaitsLonger()
{
    KConnectionShare::requestDelayMs = 10;
    KConnectionShare::relistWaitMs = 300;
    // What her pages cost in time holds nothing back here.
    KListingBudget::burstMs = 3600000;
    KListingBudget::maxBytes = 60000;
    const QList<ItemRecord> fat = fatFolders(7000);
    // As at a link-up.
    b1()->OnRequestSharedFolders();
    QElapsedTimer sinceList;
    qint64 wait = 0;
    for (int drop = 0; drop < 4; ++drop) {
        QList<quint32> asked;
        QTRY_VERIFY_WITH_TIMEOUT(!(asked += askedVersions()).isEmpty(), 30000);
        QVERIFY2(drop == 0 || sinceList.elapsed() >= wait,
                 qPrintable(QStringLiteral("asked %1 ms after drop %2").arg(sinceList.elapsed()).arg(drop)));
        QCOMPARE(asked, QList<quint32>{0});
        // The last wait is one no test outlasts: the user's ask below goes before it ends.
        if (drop == 3)
            KConnectionShare::relistWaitMs = KConnectionShare::relistWaitMostMs;
        list({{COMPUTER, fat}});
        sinceList.start();
        wait = qMin<qint64>(KConnectionShare::relistWaitMostMs, qint64(KConnectionShare::relistWaitMs) << drop);
        auto* notice = new KCnxMsgOut;
        *notice << SHARINGMSG_OBJECTSMODIFIED << qint32(7000);
        _peer->send(notice);
        waitUntilRead();
        QVERIFY(bobsListings() <= KListingBudget::maxBytes);
    }
    QCOMPARE(askedVersions(), QList<quint32>());
    KUserShare::requestChildren(KSharePath(b1()), QString(), 0);
    QCOMPARE(askedVersions(), QList<quint32>{0});
}

// An answer to an ask for a computer's folder list is read no further than the folders a list
// takes: a page past them changes nothing, not even a folder held, and the list, not taken whole,
// keeps the version held and waits before it is asked for again on this client's own.
void tst_ContactListings::folderListReadNoFurtherThanItsFolders()
{
    KConnectionShare::maxFolders = 20;
    KConnectionShare::requestDelayMs = 10;
    QList<ItemRecord> folders;
    for (int i = 0; i < KConnectionShare::maxFolders; ++i)
        folders.append({3000 + i, SHAREDTYPE_SHAREDFOLDER, QStringLiteral("f%1").arg(i)});
    ItemRecord changed = folders.at(3);
    changed.access = 7;
    KUserShare::requestChildren(KSharePath(b1()), QString(), 0);
    list({{COMPUTER, folders + QList<ItemRecord>{changed}}}, 5);
    QTRY_VERIFY(!b1()->testState(SHAREDSTATE_UPDATING));
    QCOMPARE(b1()->childCount(), KConnectionShare::maxFolders);
    const auto* folder = qobject_cast<const KSharedFolder*>(b1()->searchChild(changed.name));
    QVERIFY(folder);
    QCOMPARE(folder->access(), 3);
    QCOMPARE(b1()->childrenVersion(), 0u);

    askedVersions();
    auto* notice = new KCnxMsgOut;
    *notice << SHARINGMSG_OBJECTSMODIFIED << qint32(3000);
    _peer->send(notice);
    waitUntilRead();
    QTest::qWait(20 * KConnectionShare::requestDelayMs);
    QCOMPARE(askedVersions(), QList<quint32>());
}

// A computer that sends pages past the folders a list takes, without end and faster than the
// interval in which an answer that stopped is found out, holds back no ask: the user's ask made
// meanwhile goes once the pages it reads stopped for that interval.
void tst_ContactListings::pagesPastTheFoldersHoldNoAskBack()
{
    KConnectionShare::maxFolders = 20;
    KConnectionShare::retryDelayMs = 300;
    QList<ItemRecord> folders;
    for (int i = 0; i < KConnectionShare::maxFolders; ++i)
        folders.append({3000 + i, SHAREDTYPE_SHAREDFOLDER, QStringLiteral("f%1").arg(i)});
    KUserShare::requestChildren(KSharePath(b1()), QString(), 0);
    QCOMPARE(askedVersions(), QList<quint32>{0});
    _peer->send(new KCnxMsgOut(testsupport::objectList(COMPUTER, 1, folders)));
    QTRY_COMPARE(b1()->childCount(), KConnectionShare::maxFolders);
    KUserShare::requestChildren(KSharePath(b1()), QString(), 0);
    QCOMPARE(askedVersions(), QList<quint32>());

    QList<quint32> asked;
    for (int page = 0; page < 600 && asked.isEmpty(); ++page) {
        const ItemRecord more{4000 + page, SHAREDTYPE_SHAREDFOLDER, QStringLiteral("g%1").arg(page)};
        _peer->send(new KCnxMsgOut(testsupport::objectList(COMPUTER, 1, {more})));
        QTest::qWait(20);
        asked += askedVersions();
    }
    QCOMPARE(asked, QList<quint32>{0});
    QCOMPARE(b1()->childCount(), KConnectionShare::maxFolders);
}

// What her pages cost in processor time, from either of her computers, holds back what this client
// does for her on its own: the asks her change notices bring, from both her computers, and what
// they start (views of her folders listing them again). Another contact's notice is acted on at
// once, and so is the user's own ask. Her pages here answer an ask of this client's own, as at a
// link-up: what the user asks for costs her nothing.
void tst_ContactListings::herPagesHoldBackWhatIsDoneForHer()
{
    QVERIFY(attachB2());
    testsupport::PeerComputer carolsPeer;
    QVERIFY(carolsPeer.attach(_session->computer(_session->carol, 0)));
    KConnectionShare::requestDelayMs = 10;
    KListingBudget::burstMs = 0;
    // A thousandth of a core: whatever her list cost, she waits a thousand times as long.
    KListingBudget::timeSharePerMille = 1;
    // Started before her pages are read: what they cost is paid back no sooner than the hold said
    // after them, which is rounded up by up to 2 ms.
    QElapsedTimer since;
    since.start();
    KUserShare::requestChildren(KSharePath(b1()), QString(), 0, false);
    list({{COMPUTER, {{60, SHAREDTYPE_SHAREDFOLDER, QStringLiteral("films")}}}});
    waitUntilRead();
    const qint64 held = _session->bob->listingBudget().paidBackInMs() - 2;
    QVERIFY(held > 0);
    askedVersions();

    // The user opens her second computer.
    KUserShare::requestChildren(KSharePath(b2()), QString(), 0);
    QCOMPARE(askedVersions(_peer2.get()), QList<quint32>{0});
    list(_peer2.get(), {{KSharePath(b2()).toLocalPath(), {}}}, 1);

    qint64 needed = -1;
    const QObject watch;
    connect(b1(), &KConnectionShare::rootChildNeedRequest, &watch, [&] { needed = since.elapsed(); });
    for (testsupport::PeerComputer* computer : {_peer.get(), _peer2.get()}) {
        auto* notice = new KCnxMsgOut;
        *notice << SHARINGMSG_OBJECTSMODIFIED << qint32(60);
        computer->send(notice);
    }
    auto* carols = new KCnxMsgOut;
    *carols << SHARINGMSG_OBJECTSMODIFIED << qint32(1);
    carolsPeer.send(carols);
    QList<quint32> asked;
    QTRY_VERIFY(!(asked += askedVersions(&carolsPeer)).isEmpty());
    for (testsupport::PeerComputer* computer : {_peer.get(), _peer2.get()}) {
        QList<quint32> hers;
        QTRY_VERIFY_WITH_TIMEOUT(!(hers += askedVersions(computer)).isEmpty(), int(held) + 60000);
        QVERIFY2(since.elapsed() >= held, qPrintable(QStringLiteral("%1 of %2 ms").arg(since.elapsed()).arg(held)));
    }
    QVERIFY2(needed >= held, qPrintable(QStringLiteral("%1 of %2 ms").arg(needed).arg(held)));
}

// The user opens her computer and a large folder of hers: what the listings cost is not counted
// against her, and a change she announces next is acted on at once, her folder list asked for
// after the usual delay. A burst of a millisecond: any listing of that folder would pass it.
void tst_ContactListings::whatTheUserAskedCostsHerNothing()
{
    KListingBudget::burstMs = 1;
    KConnectionShare::requestDelayMs = 10;
    KUserShare::requestChildren(KSharePath(b1()), QString(), 0);
    list({{COMPUTER, {{60, SHAREDTYPE_SHAREDFOLDER, QStringLiteral("films")}}}});
    QTRY_VERIFY(!b1()->testState(SHAREDSTATE_UPDATING));
    KSharedItem* films = b1()->searchChild(QStringLiteral("films"));
    QVERIFY(films);
    KUserShare::requestChildren(KSharePath(films), QString(), 0);
    QList<ItemRecord> files;
    for (int i = 0; i < 20000; ++i)
        files.append({100000 + i, SHAREDTYPE_FILE, QStringLiteral("file %1.bin").arg(i)});
    list({{FILMS, files}});
    QTRY_VERIFY_WITH_TIMEOUT(!films->testState(SHAREDSTATE_UPDATING), 60000);
    QCOMPARE(films->childCount(), 20000);
    QCOMPARE(_session->bob->listingBudget().paidBackInMs(), 0);
    askedVersions();

    QSignalSpy needed(b1(), &KConnectionShare::rootChildNeedRequest);
    auto* notice = new KCnxMsgOut;
    *notice << SHARINGMSG_OBJECTSMODIFIED << qint32(60);
    _peer->send(notice);
    QTRY_COMPARE(needed.size(), 1);
    QList<quint32> asked;
    QTRY_VERIFY(!(asked += askedVersions()).isEmpty());
    QCOMPARE(asked, QList<quint32>{1});
}

// Pages of her folder list nobody asked for, past the burst, hold her link unread: nothing is
// closed, the system's buffers hold the rest of them back, and each time she has paid back her
// link is read again, whatever its buffers hold, until her last message: what she was counted
// for stays within her share of the time it took. A tenth of a core, so that the test is quick.
void tst_ContactListings::unaskedPagesHoldHerLinks()
{
    KListingBudget::burstMs = 1;
    KListingBudget::timeSharePerMille = 100;
    const KCnxVpn* link = _session->computer(_session->bob, 0)->direct()->socket();
    QElapsedTimer since;
    since.start();
    // Far more than the socket's and the system's buffers hold.
    QList<ItemRecord> folders;
    for (int i = 0; i < 60000; ++i)
        folders.append({200000 + i, SHAREDTYPE_SHAREDFOLDER, QStringLiteral("unasked folder %1").arg(i)});
    list({{COMPUTER, folders}});
    // Read to the end: a notice sent behind them removes a node.
    QPointer<KSharedItem> marker = testsupport::contactFolder(b1(), QStringLiteral("marker"), {});
    auto* notice = new KCnxMsgOut;
    *notice << SHARINGMSG_OBJECTSDELETED << qint16(1) << qint32(marker->id());
    _peer->send(notice);
    QTRY_VERIFY_WITH_TIMEOUT(!marker, 300000);
    QCOMPARE(b1()->childCount(), 0);
    QCOMPARE(_session->computer(_session->bob, 0)->direct()->socket(), link);
    const qint64 share = KListingBudget::burstMs * 1000000LL + since.nsecsElapsed() / 10;
    const qint64 spent = _session->bob->listingBudget().spentNs();
    QVERIFY2(spent <= share + 5000000, qPrintable(QStringLiteral("%1 ns of %2").arg(spent).arg(share)));
}

// Two contacts' computers whose folder lists of the longest texts do not fit all contacts' total
// together: erin's, listed second, takes the room of bob's. Asked for again on this client's own
// after his notice, bob's list takes the room left and no more, so that erin's stays whole; the user
// opening bob's computer takes room from erin's list as before.
void tst_ContactListings::droppedListsTakeNoRoomBackOnTheirOwn()
{
    KConnectionShare::relistWaitMs = 50;
    KListingBudget::maxBytes = KListingBudget::totalMaxBytes = 200000;
    testsupport::PeerComputer erinsPeer;
    KConnectionShare* erins = attachErin(erinsPeer);
    QVERIFY(erins);
    const QString erinsRoot = KSharePath(erins).toLocalPath();
    KConnectionShare::requestDelayMs = 10;
    // Both as at their link-up.
    QList<quint32> asked;
    b1()->OnRequestSharedFolders();
    QTRY_VERIFY(!(asked += askedVersions()).isEmpty());
    list({{COMPUTER, fatFolders(7000)}});
    QTRY_COMPARE(b1()->childCount(), 8);
    erins->OnRequestSharedFolders();
    QTRY_VERIFY(!(asked += askedVersions(&erinsPeer)).isEmpty());
    list(&erinsPeer, {{erinsRoot, fatFolders(7100)}}, 1);
    QTRY_VERIFY(!erins->testState(SHAREDSTATE_UPDATING));
    QCOMPARE(erins->childCount(), 8);
    QCOMPARE(b1()->childCount(), 0);

    auto* notice = new KCnxMsgOut;
    *notice << SHARINGMSG_OBJECTSMODIFIED << qint32(7000);
    _peer->send(notice);
    asked.clear();
    QTRY_VERIFY(!(asked += askedVersions()).isEmpty());
    list({{COMPUTER, fatFolders(7000)}});
    waitUntilRead();
    QTRY_VERIFY(!b1()->testState(SHAREDSTATE_UPDATING));
    QVERIFY2(b1()->childCount() < 8, qPrintable(QString::number(b1()->childCount())));
    QCOMPARE(erins->childCount(), 8);
    QVERIFY(KListingBudget::totalUsed() <= KListingBudget::totalMaxBytes);

    KUserShare::requestChildren(KSharePath(b1()), QString(), 0);
    QCOMPARE(askedVersions(), QList<quint32>{0});
    list({{COMPUTER, fatFolders(7000)}});
    QTRY_VERIFY(!b1()->testState(SHAREDSTATE_UPDATING));
    QCOMPARE(b1()->childCount(), 8);
    QCOMPARE(erins->childCount(), 0);
}

// Carol's small folder list went to make room; bob's and erin's lists of the longest texts then
// fill all contacts' total. Asked for again after her change notice, carol's list stays within an
// equal share and takes the room of a list past it; bob's, asked for again after his, is past it
// and takes nothing back.
void tst_ContactListings::pushedOutListComesBackWithinItsShare()
{
    KConnectionShare::relistWaitMs = 50;
    KListingBudget::maxBytes = 150000;
    KListingBudget::totalMaxBytes = 280000;
    testsupport::PeerComputer carolsPeer;
    QVERIFY(carolsPeer.attach(_session->computer(_session->carol, 0)));
    KConnectionShare* carols = _session->computer(_session->carol, 0)->connectionShare();
    const QString carolsRoot = KSharePath(carols).toLocalPath();
    const QList<ItemRecord> small{{90, SHAREDTYPE_SHAREDFOLDER, QStringLiteral("a")},
                                  {91, SHAREDTYPE_SHAREDFOLDER, QStringLiteral("b")},
                                  {92, SHAREDTYPE_SHAREDFOLDER, QStringLiteral("c")}};
    KUserShare::requestChildren(KSharePath(carols), QString(), 0);
    list(&carolsPeer, {{carolsRoot, small}}, 1);
    QTRY_VERIFY(!carols->testState(SHAREDSTATE_UPDATING));
    QCOMPARE(carols->childCount(), 3);
    carols->dropFolderList(nullptr);
    QCOMPARE(carols->childCount(), 0);

    testsupport::PeerComputer erinsPeer;
    KConnectionShare* erins = holdBobsAndErinsFatLists(erinsPeer);
    QVERIFY(erins);
    KListingBudget::totalMaxBytes = KListingBudget::totalUsed() + 500;
    KConnectionShare::requestDelayMs = 10;
    askedVersions(&carolsPeer);
    askedVersions();

    auto* carolsNotice = new KCnxMsgOut;
    *carolsNotice << SHARINGMSG_OBJECTSMODIFIED << qint32(90);
    carolsPeer.send(carolsNotice);
    QList<quint32> asked;
    QTRY_VERIFY(!(asked += askedVersions(&carolsPeer)).isEmpty());
    QCOMPARE(asked, QList<quint32>{0});
    list(&carolsPeer, {{carolsRoot, small}}, 2);
    QTRY_VERIFY(!carols->testState(SHAREDSTATE_UPDATING));
    QCOMPARE(carols->childCount(), 3);
    QCOMPARE(b1()->childCount() + erins->childCount(), 8);
    QVERIFY(KListingBudget::totalUsed() <= KListingBudget::totalMaxBytes);

    KConnectionShare* pushedOut = b1()->childCount() == 0 ? b1() : erins;
    testsupport::PeerComputer* itsPeer = pushedOut == b1() ? _peer.get() : &erinsPeer;
    auto* notice = new KCnxMsgOut;
    *notice << SHARINGMSG_OBJECTSMODIFIED << qint32(pushedOut == b1() ? 7000 : 7100);
    itsPeer->send(notice);
    asked.clear();
    QTRY_VERIFY(!(asked += askedVersions(itsPeer)).isEmpty());
    list(itsPeer, {{KSharePath(pushedOut).toLocalPath(), fatFolders(pushedOut == b1() ? 7000 : 7100)}}, 2);
    QTRY_VERIFY(!pushedOut->testState(SHAREDSTATE_UPDATING));
    QCOMPARE(carols->childCount(), 3);
    QVERIFY(KListingBudget::totalUsed() <= KListingBudget::totalMaxBytes);
}

// Bob's and erin's folder lists of the longest texts fill all contacts' total but for less than a
// page. Bob's computer, told of a change, lists all its folders again, as it may: the pages need
// room only for what they add to the folders held, so that erin's list stays, and bob's is whole.
void tst_ContactListings::listsListedAgainNeedRoomForWhatTheyAdd()
{
    testsupport::PeerComputer erinsPeer;
    KConnectionShare* erins = holdBobsAndErinsFatLists(erinsPeer);
    QVERIFY(erins);
    KListingBudget::maxBytes = KListingBudget::totalMaxBytes = KListingBudget::totalUsed() + 8000;
    askedVersions();

    KConnectionShare::requestDelayMs = 10;
    auto* notice = new KCnxMsgOut;
    *notice << SHARINGMSG_OBJECTSMODIFIED << qint32(7000);
    _peer->send(notice);
    QList<quint32> asked;
    QTRY_VERIFY(!(asked += askedVersions()).isEmpty());
    QCOMPARE(asked, QList<quint32>{1});
    list({{COMPUTER, fatFolders(7000)}}, 2);
    QTRY_COMPARE(b1()->childrenVersion(), 2u);
    QCOMPARE(b1()->childCount(), 8);
    QCOMPARE(erins->childCount(), 8);
    QVERIFY(KListingBudget::totalUsed() <= KListingBudget::totalMaxBytes);
}

// Bob's computer sends on past his own budget, so that each of his pages finds no room; between
// two of carol's pages, his last look for room came last. Carol's folder, which fits her budget, is
// taken whole all the same: other contacts' folder lists give their room back to her.
void tst_ContactListings::herFruitlessLookStopsNobodyElse()
{
    KListingBudget::maxBytes = 60000;
    KListingBudget::totalMaxBytes = 115000;
    const QString text(KSharedCustom::MAX_TEXT, u't');
    KUserShare::requestChildren(KSharePath(b1()), QString(), 0);
    for (int i = 0; i < 8; ++i) {
        const ItemRecord folder{7000 + i, SHAREDTYPE_SHAREDFOLDER, QStringLiteral("f%1").arg(i), 3, text, QString(), text};
        _peer->send(new KCnxMsgOut(testsupport::objectList(COMPUTER, 1, {folder})));
    }
    waitUntilRead();
    QVERIFY(b1()->testState(SHAREDSTATE_UPDATING));
    QVERIFY(b1()->childCount() < 8);
    const qint64 bobs = bobsListings();
    QVERIFY(bobs > KListingBudget::maxBytes / 2);

    testsupport::PeerComputer carolsPeer;
    KUserConnection* carols = _session->computer(_session->carol, 0);
    QVERIFY(carolsPeer.attach(carols));
    const QString pile = KSharePath(carols->connectionShare()).toLocalPath() + QStringLiteral("\\pile");
    KSharedItem* node = testsupport::contactFolder(carols->connectionShare(), QStringLiteral("pile"), {});
    KUserShare::requestChildren(KSharePath(node), QString(), 0);
    QList<ItemRecord> files;
    for (int i = 0; i < 80; ++i)
        files.append({7300 + i, SHAREDTYPE_FILE, QStringLiteral("f%1.bin").arg(i)});
    carolsPeer.send(new KCnxMsgOut(testsupport::objectList(pile, 1, files.mid(0, PAGE))));
    QTRY_COMPARE(node->childCount(), PAGE);
    // Room for carol's first page beside bob's listings, not for all of her folder.
    KListingBudget::totalMaxBytes = KListingBudget::totalUsed() + 4000;
    const ItemRecord more{7008, SHAREDTYPE_SHAREDFOLDER, QStringLiteral("f8"), 3, text, QString(), text};
    _peer->send(new KCnxMsgOut(testsupport::objectList(COMPUTER, 1, {more})));
    waitUntilRead();
    QCOMPARE(bobsListings(), bobs);
    for (int first = PAGE; first < files.size(); first += PAGE)
        carolsPeer.send(new KCnxMsgOut(testsupport::objectList(pile, 1, files.mid(first, PAGE))));
    carolsPeer.send(new KCnxMsgOut(testsupport::objectList(pile, 1, {})));
    QTRY_VERIFY(!node->testState(SHAREDSTATE_UPDATING));
    QCOMPARE(node->childCount(), 80);
    QVERIFY(KListingBudget::totalUsed() <= KListingBudget::totalMaxBytes);
}

QUILLMESH_TEST_MAIN(tst_ContactListings)
#include "tst_ContactListings.moc"
