#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QRegularExpression>
#include <QTest>
#include <limits>
#include <memory>

#include "ChatSession.h"
#include "KActionList.h"
#include "KConnectionShare.h"
#include "KConnectionShareMe.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KSharePath.h"
#include "KSharedCustom.h"
#include "KSharedDirectory.h"
#include "KSharedFile.h"
#include "KSharedFolderMe.h"
#include "KTrafficDownloadDirectory.h"
#include "KTrafficDownloadFile.h"
#include "KTrafficDownloadSource.h"
#include "KTrafficUserUpload.h"
#include "KUserAccepted.h"
#include "KUserMe.h"
#include "KUserShare.h"
#include "OpenedUrls.h"
#include "ShareSupport.h"
#include "TestMain.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"

using testsupport::SentMessage;

using testsupport::childNames;

namespace {
const QString B1 = QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5B1");
const QString COMPUTER = QStringLiteral("\\\\bob\\") + B1;
const QString FILMS = COMPUTER + QStringLiteral("\\films");

using Record = testsupport::ItemRecord;
using testsupport::objectList;
} // namespace

// Browsing a contact's shares: the mirror of the contact's tree kept in step by the listings and
// notices its computers send, the requests made from it, and the actions its nodes and mine offer.
class tst_ShareBrowsing : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void listingKeepsTheMirrorInStep();
    void waitingTransfersTakeUpTheirNode();
    void unsafeNamesAreSkipped_data();
    void unsafeNamesAreSkipped();
    void answersOfAnotherComputerAreDropped_data();
    void answersOfAnotherComputerAreDropped();
    void protectedFolderAsksForItsPassword();
    void notFound();
    void notices();
    void deletionNoticeNamingNestedNodes();
    void folderListIsAskedOnConnection();
    void computerGoneBeforeItsFolderListIsAsked();
    void requestsGoToConnectedComputers();
    void contactIsUpdatingWhileItsComputersAre();
    void objectPath();
    void actions_data();
    void actions();
    void requests();
    void shareLink();

private:
    void deliver(const KCnxMsgOut& out, int computer = 0);
    // bob's first computer, connected, listing films (level 7) with a.txt, d/ and e.txt.
    KSharedItem* listFilms(int access = SHAREDACCESS_FULL);
    KConnectionShare* b1() const { return _session->computer(_session->bob, 0)->connectionShare(); }

    std::unique_ptr<testsupport::ChatSession> _session;
};

void tst_ShareBrowsing::init()
{
    _session = std::make_unique<testsupport::ChatSession>();
}

void tst_ShareBrowsing::cleanup()
{
    _session.reset();
    QDir(App->dataPath).removeRecursively();
    QDir().mkpath(App->dataPath);
}

// A listing arrives as the answer to a request, which marks its node as waiting for it.
void tst_ShareBrowsing::deliver(const KCnxMsgOut& out, int computer)
{
    KUserConnection* from = _session->computer(_session->bob, computer);
    const testsupport::Arrived arrived = testsupport::arrive(out, from);
    if (quint16(arrived.type) == SHARINGMSG_OBJECTLIST) {
        KCnxMsgIn peek(*arrived.message);
        quint16 type = 0;
        quint32 version = 0;
        QString path;
        peek >> type >> version >> path;
        if (KSharedItem* node = KSharePath(path, from).target())
            node->changeState(SHAREDSTATE_UPDATING, true);
    }
    QVERIFY(from->connectionShare()->msgEvent(arrived.type, arrived.message.get()));
}

KSharedItem* tst_ShareBrowsing::listFilms(int access)
{
    deliver(objectList(COMPUTER, 3, {{50, SHAREDTYPE_SHAREDFOLDER, "films", access}}));
    deliver(objectList(COMPUTER, 3, {}));
    deliver(objectList(FILMS, 9,
                       {{51, SHAREDTYPE_FILE, "a.txt"}, {52, SHAREDTYPE_DIRECTORY, "d"}, {53, SHAREDTYPE_FILE, "e.txt"}}));
    deliver(objectList(FILMS, 9, {}));
    return b1()->searchChild(QStringLiteral("films"));
}

// Records update nodes of the same name and type (a placeholder takes the id), replace a node of
// another type and build new ones; the closing list drops the placeholders nobody listed.
void tst_ShareBrowsing::listingKeepsTheMirrorInStep()
{
    _session->connect(_session->bob, 0);
    KSharedItem* films = listFilms();
    QVERIFY(films);
    QCOMPARE(films->childrenVersion(), 9u);
    QCOMPARE(childNames(films, true), (QStringList{"a.txt", "d", "e.txt"}));

    // Folders not listed yet get placeholders when browsed to; a listing gives them their ids.
    KUserConnection* computer = _session->computer(_session->bob, 0);
    KSharePath placeholder(COMPUTER + "\\music\\sub", computer);
    KSharePath unlisted(COMPUTER + "\\unlisted", computer);
    QCOMPARE(placeholder.create()->id(), -1);
    QVERIFY(unlisted.create());
    QSignalSpy updated(b1(), &KSharedItem::childrenUpdated);
    deliver(objectList(COMPUTER, 4, {{55, SHAREDTYPE_SHAREDFOLDER, "music"}}));
    QCOMPARE(childNames(b1(), true), (QStringList{"films", "music", "unlisted"}));
    QCOMPARE(updated.size(), 0);
    deliver(objectList(COMPUTER, 4, {}));
    QCOMPARE(updated.size(), 1);
    QCOMPARE(childNames(b1(), true), (QStringList{"films", "music"}));
    QCOMPARE(b1()->searchChild(QStringLiteral("music"))->id(), 55);

    deliver(objectList(FILMS, 10,
                       {{61, SHAREDTYPE_DIRECTORY, "a.txt"},
                        {62, SHAREDTYPE_FILE, "f.txt", 3, QStringLiteral("<p style=\"x\">Hello</p>")}}));
    QCOMPARE(childNames(films, true), (QStringList{"a.txt", "d", "e.txt", "f.txt"}));
    QVERIFY(films->searchChild(QStringLiteral("a.txt"))->isDirectory());
    QCOMPARE(films->searchChild(QStringLiteral("a.txt"))->id(), 61);

    KSharedItem* f = films->searchChild(QStringLiteral("f.txt"));
    QCOMPARE(f->custom()->comments(), QStringLiteral("Hello"));
    QCOMPARE(f->custom()->tags(), QStringLiteral("Two Words"));
    QCOMPARE(f->custom()->rating(), 4);
    // A record without customisation leaves the one the node has.
    deliver(objectList(FILMS, 11, {{62, SHAREDTYPE_FILE, "f.txt"}}));
    QCOMPARE(f->custom()->comments(), QStringLiteral("Hello"));
}

// Transfers asked for before their node was listed (a link, a search result, a folder picked in
// a search, a file pushed into a folder) find it once a listing brings it, whatever the case of the
// names in their paths; one whose node is there takes it at once. A push upload shows on the file
// that arrives, then on the whole file once it is complete.
void tst_ShareBrowsing::waitingTransfersTakeUpTheirNode()
{
    _session->connect(_session->bob, 0);
    KUserConnection* computer = _session->computer(_session->bob, 0);
    QTemporaryDir disk;
    KNetworkTraffic* traffic = App->network->networkTraffic();
    auto* download = new KTrafficDownloadFile(disk.filePath(QStringLiteral("late.txt")),
                                              KSharePath(COMPUTER + QStringLiteral("\\FILMS\\Late.txt"), computer),
                                              computer, 100, QDateTime(), QString(), traffic);
    traffic->addTrafficItem(download);
    KTrafficDownloadSource* source = download->sources().value(0);
    QVERIFY(source);
    auto* folder = new KTrafficDownloadDirectory(disk.filePath(QStringLiteral("d")),
                                                 KSharePath(COMPUTER + QStringLiteral("\\Films\\D"), computer), computer,
                                                 QString(), traffic);
    traffic->addTrafficItem(folder);
    const QString local = disk.filePath(QStringLiteral("p.txt"));
    {
        QFile file(local);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("pushed") == 6);
    }
    traffic->uploadItems({{local, FILMS}}, QString());
    KTrafficUserUpload* push = traffic->userUploadFromPath(local);
    QVERIFY(push);

    KSharedItem* films = listFilms();
    QVERIFY(films->searchChild(QStringLiteral("a.txt"))->trafficItems().isEmpty());
    QCOMPARE(films->searchChild(QStringLiteral("d"))->trafficItems(), QList<KTrafficItem*>{folder});
    deliver(objectList(FILMS, 10, {{70, SHAREDTYPE_FILE, "late.txt"}, {71, SHAREDTYPE_FILE, "p.txt.downloading.state"}}));
    KSharedItem* late = films->searchChild(QStringLiteral("late.txt"));
    QVERIFY(late);
    QCOMPARE(late->trafficItems(), QList<KTrafficItem*>{source});
    KSharedItem* arriving = films->searchChild(QStringLiteral("p.txt.downloading.state"));
    QVERIFY(arriving);
    QCOMPARE(arriving->trafficItems(), QList<KTrafficItem*>{push});

    // Registered while its node is there, a folder download is on it at once.
    auto* whole = new KTrafficDownloadDirectory(disk.filePath(QStringLiteral("films")), KSharePath(FILMS, computer),
                                                computer, QString(), traffic);
    traffic->addTrafficItem(whole);
    QCOMPARE(films->trafficItems(), QList<KTrafficItem*>{whole});

    deliver(objectList(FILMS, 11, {{72, SHAREDTYPE_FILE, "p.txt"}}));
    KSharedItem* arrived = films->searchChild(QStringLiteral("p.txt"));
    QVERIFY(arrived && arrived->trafficItems().isEmpty());
    push->setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
    QVERIFY(arriving->trafficItems().isEmpty());
    QCOMPARE(arrived->trafficItems(), QList<KTrafficItem*>{push});
    QCOMPARE(traffic->userUploadFromDestination(FILMS + QStringLiteral("\\P.TXT")), push);
    QCOMPARE(traffic->userUploadFromDestination(FILMS + QStringLiteral("\\p.txt.downloading.state")), nullptr);

    for (KTrafficItem* item : QList<KTrafficItem*>{download, folder, whole, push})
        traffic->deleteTrafficItem(item);
    for (const KSharedItem* node : {late, arrived, films, films->searchChild(QStringLiteral("d"))})
        QVERIFY(node->trafficItems().isEmpty());
}

void tst_ShareBrowsing::unsafeNamesAreSkipped_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << QString();
    QTest::newRow("dot") << ".";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("slash") << "a/b";
    QTest::newRow("backslash") << "a\\b";
    QTest::newRow("nul") << QString(QStringLiteral("a%1b")).arg(QChar(0));
    QTest::newRow("control character") << "a\x07";
}

// A name that could leave its folder, or name two levels at once, never becomes a node; the
// records after it are still read.
void tst_ShareBrowsing::unsafeNamesAreSkipped()
{
    QFETCH(QString, name);
    KSharedItem* films = listFilms();
    deliver(objectList(FILMS, 10,
                       {{70, SHAREDTYPE_DIRECTORY, name, 3, QStringLiteral("long comment")},
                        {71, SHAREDTYPE_FILE, "next.txt"}}));
    QCOMPARE(childNames(films, true), (QStringList{"a.txt", "d", "e.txt", "next.txt"}));
}

void tst_ShareBrowsing::answersOfAnotherComputerAreDropped_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("list") << objectList(FILMS, 20, {{80, SHAREDTYPE_FILE, "intruder.txt"}}).toByteArray();
    QTest::newRow("closing list") << objectList(FILMS, 20, {}).toByteArray();
    QTest::newRow("protected") << (KCnxMsgOut() << SHARINGMSG_OBJECTLISTPROTECTED << FILMS << qint32(0)).toByteArray();
    QTest::newRow("not found") << (KCnxMsgOut() << SHARINGMSG_OBJECTLISTNOTFOUND << FILMS).toByteArray();
}

// Only the computer a node lives on may change it.
void tst_ShareBrowsing::answersOfAnotherComputerAreDropped()
{
    QFETCH(QByteArray, message);
    KSharedItem* films = listFilms();
    films->changeState(SHAREDSTATE_UPDATING, true);
    QSignalSpy protectedSpy(films, &KSharedItem::childrenProtected);
    KUserConnection* other = _session->computer(_session->bob, 1);
    KCnxMsgIn received(message);
    received.setConnection(other);
    qint16 type = 0;
    received >> type;
    other->connectionShare()->msgEvent(type, &received);
    QCOMPARE(b1()->searchChild(QStringLiteral("films")), films);
    QCOMPARE(childNames(films, true), (QStringList{"a.txt", "d", "e.txt"}));
    QCOMPARE(films->childrenVersion(), 9u);
    QVERIFY(films->testState(SHAREDSTATE_UPDATING));
    QCOMPARE(protectedSpy.size(), 0);
}

// The owner refuses without the password; the password typed is sent with the next request and
// kept for the folder.
void tst_ShareBrowsing::protectedFolderAsksForItsPassword()
{
    testsupport::LinkAcceptor* far = _session->link(_session->bob, 0);
    KUserConnection* computer = _session->computer(_session->bob, 0);
    QVERIFY(far);
    deliver(objectList(COMPUTER, 3, {{50, SHAREDTYPE_SHAREDFOLDER, "films", 3, QString(), "SharedFolderIsProtected"}}));
    KSharedItem* films = b1()->searchChild(QStringLiteral("films"));
    QVERIFY(films);
    QCOMPARE(films->fileCount(), 2);

    const auto request = [&](const QString& password, qint32 tries) {
        KUserShare::requestChildren(KSharePath(FILMS, computer), password, tries);
        const QList<SentMessage> sent = testsupport::sentTo(far, computer);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().type, quint16(SHARINGMSG_REQUESTOBJECTS));
        quint32 version = 0;
        QString path;
        QString sentPassword;
        qint32 sentTries = 0;
        *sent.first().message >> version >> path >> sentPassword >> sentTries;
        QCOMPARE(sentPassword, password.isEmpty() ? QStringLiteral("SharedFolderIsProtected") : password);
        QCOMPARE(sentTries, tries);
    };
    request(QString(), 0);
    QVERIFY(films->testState(SHAREDSTATE_UPDATING));
    QSignalSpy asked(films, &KSharedItem::childrenProtected);
    deliver(KCnxMsgOut() << SHARINGMSG_OBJECTLISTPROTECTED << FILMS << qint32(0));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().first().toInt(), 0);
    QVERIFY(!films->testState(SHAREDSTATE_UPDATING));

    request(QStringLiteral("open-sesame"), 1);
    QCOMPARE(films->passwordForMsg(), QStringLiteral("open-sesame"));
}

// A folder the owner no longer has goes; the computer itself stays, its list no longer awaited.
void tst_ShareBrowsing::notFound()
{
    KSharedItem* films = listFilms();
    QVERIFY(films);
    b1()->changeState(SHAREDSTATE_UPDATING, true);
    deliver(KCnxMsgOut() << SHARINGMSG_OBJECTLISTNOTFOUND << COMPUTER);
    QCOMPARE(b1()->childCount(), 1);
    QCOMPARE(b1()->state(), 0u);
    deliver(KCnxMsgOut() << SHARINGMSG_OBJECTLISTNOTFOUND << FILMS);
    QCOMPARE(b1()->childCount(), 0);
}

// Deletion notices remove nodes anywhere below the computer or end a pending deletion; a change
// notice names a folder and has the computer's folders listed again.
void tst_ShareBrowsing::notices()
{
    testsupport::LinkAcceptor* far = _session->link(_session->bob, 0);
    KUserConnection* computer = _session->computer(_session->bob, 0);
    QVERIFY(far);
    KSharedItem* films = listFilms();
    KSharedItem* d = films->searchChild(QStringLiteral("d"));
    d->changeState(SHAREDSTATE_DELETING, true);
    deliver(KCnxMsgOut() << SHARINGMSG_OBJECTSDELETED << qint16(0));
    deliver(KCnxMsgOut() << SHARINGMSG_OBJECTSDELETED << qint16(3) << qint32(51) << qint32(-52) << qint32(999));
    // The lowest value has no id to name once negated.
    deliver(KCnxMsgOut() << SHARINGMSG_OBJECTSDELETED << qint16(1) << std::numeric_limits<qint32>::min());
    QCOMPARE(childNames(films, true), (QStringList{"d", "e.txt"}));
    QVERIFY(!d->testState(SHAREDSTATE_DELETING));

    QSignalSpy needed(b1(), &KConnectionShare::rootChildNeedRequest);
    testsupport::sentTo(far, computer);
    KConnectionShare::requestDelayMs = 10;
    deliver(KCnxMsgOut() << SHARINGMSG_OBJECTSMODIFIED << qint32(50));
    // A burst of notices asks once: an ask still to come covers every notice before it.
    for (int i = 0; i < 100; ++i)
        deliver(KCnxMsgOut() << SHARINGMSG_OBJECTSMODIFIED << qint32(12345));
    QCOMPARE(needed.size(), 1);
    QCOMPARE(needed.first().first().value<KSharedItem*>(), films);
    // Due after every ask the notices may have made.
    bool past = false;
    QTimer::singleShot(20 * KConnectionShare::requestDelayMs, this, [&past] { past = true; });
    QTRY_VERIFY(past);
    QCOMPARE(testsupport::sentTypes(far, computer), QList<quint16>{SHARINGMSG_REQUESTOBJECTS});
}

// One notice may name a directory and what it holds, in either order, and the same node twice:
// each goes once.
void tst_ShareBrowsing::deletionNoticeNamingNestedNodes()
{
    KSharedItem* films = listFilms();
    QVERIFY(films);
    deliver(objectList(FILMS + QStringLiteral("\\d"), 2, {{70, SHAREDTYPE_FILE, "inner.txt"}, {71, SHAREDTYPE_FILE, "other.txt"}}));
    QCOMPARE(films->searchChild(QStringLiteral("d"))->childCount(), 2);
    deliver(KCnxMsgOut() << SHARINGMSG_OBJECTSDELETED << qint16(5) << qint32(70) << qint32(52) << qint32(71)
                         << qint32(52) << qint32(-71));
    QCOMPARE(childNames(films, true), (QStringList{"a.txt", "e.txt"}));
}

// A computer that connects has its folders asked for, and once more later while no list came;
// going away empties its node.
void tst_ShareBrowsing::folderListIsAskedOnConnection()
{
    KConnectionShare::requestDelayMs = 10;
    KConnectionShare::retryDelayMs = 200;
    testsupport::LinkAcceptor* far = _session->link(_session->bob, 0);
    QVERIFY(far);
    QTRY_COMPARE(far->types.count(SHARINGMSG_REQUESTOBJECTS), 1);
    QVERIFY(b1()->testState(SHAREDSTATE_UPDATING));
    QTRY_COMPARE(far->types.count(SHARINGMSG_REQUESTOBJECTS), 2);

    deliver(objectList(COMPUTER, 3, {{50, SHAREDTYPE_SHAREDFOLDER, "films"}}));
    b1()->searchChild(QStringLiteral("films"))->changeState(SHAREDSTATE_UPDATING, true);
    _session->disconnect(_session->bob, 0);
    QCOMPARE(b1()->childCount(), 0);
    QCOMPARE(b1()->childrenVersion(), 0u);
    QCOMPARE(b1()->state(), 0u);
}

// A computer that goes before its folder list was asked for is neither asked nor marked as waiting
// for it, also while another computer of the contact stays.
void tst_ShareBrowsing::computerGoneBeforeItsFolderListIsAsked()
{
    QVERIFY(_session->link(_session->bob, 0));
    KConnectionShare::requestDelayMs = 10;
    KConnectionShare::retryDelayMs = 20;
    _session->connect(_session->bob, 1);
    _session->disconnect(_session->bob, 1);
    // Due after the ask and its retry.
    bool past = false;
    QTimer::singleShot(20 * KConnectionShare::retryDelayMs, this, [&past] { past = true; });
    QTRY_VERIFY(past);
    QCOMPARE(_session->computer(_session->bob, 1)->connectionShare()->state(), 0u);
}

// A path naming the contact alone asks each connected computer; a contact none of whose
// computers is connected, or a computer that is not, is not asked and nothing is marked.
void tst_ShareBrowsing::requestsGoToConnectedComputers()
{
    testsupport::LinkAcceptor* first = _session->link(_session->bob, 0);
    testsupport::LinkAcceptor* second = _session->link(_session->bob, 1);
    QVERIFY(first && second);
    KUserShare::requestChildren(KSharePath(QStringLiteral("\\\\bob"), nullptr), QString(), 0);
    for (int index : {0, 1}) {
        const QList<SentMessage> sent =
            testsupport::sentTo(index == 0 ? first : second, _session->computer(_session->bob, index));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().type, quint16(SHARINGMSG_REQUESTOBJECTS));
        QVERIFY(_session->computer(_session->bob, index)->connectionShare()->testState(SHAREDSTATE_UPDATING));
    }
    KUserShare::requestChildren(KSharePath(QStringLiteral("\\\\carol"), nullptr), QString(), 0);
    for (KSharedItem* computer : _session->carol->userShare()->children())
        QCOMPARE(computer->state(), 0u);

    // Nor is a computer that went, while another computer of the contact stays: asked by its own
    // path or by the contact's, it is left with no listing to wait for.
    _session->disconnect(_session->bob, 1);
    KConnectionShare* gone = _session->computer(_session->bob, 1)->connectionShare();
    KUserShare::requestChildren(KSharePath(gone), QString(), 0);
    QCOMPARE(gone->state(), 0u);
    b1()->changeState(SHAREDSTATE_UPDATING, false);
    KUserShare::requestChildren(KSharePath(QStringLiteral("\\\\bob"), nullptr), QString(), 0);
    QVERIFY(b1()->testState(SHAREDSTATE_UPDATING));
    QCOMPARE(gone->state(), 0u);
}

// Asking a contact for her folders marks each of her computers asked as updating until its list
// comes; the contact herself is not marked.
void tst_ShareBrowsing::contactIsUpdatingWhileItsComputersAre()
{
    QVERIFY(_session->link(_session->bob, 0) && _session->link(_session->bob, 1));
    KUserShare* root = _session->bob->userShare();
    KUserShare::requestChildren(KSharePath(QStringLiteral("\\\\bob"), nullptr), QString(), 0);
    const QList<KSharedItem*> computers = root->children();
    QCOMPARE(computers.size(), 2);
    for (const KSharedItem* computer : computers)
        QVERIFY(computer->testState(SHAREDSTATE_UPDATING));
    QCOMPARE(root->state(), 0u);
    QVERIFY(!root->nameString().contains(QStringLiteral("Updating")));

    deliver(objectList(COMPUTER, 3, {}));
    QVERIFY(!b1()->testState(SHAREDSTATE_UPDATING));
    QCOMPARE(root->state(), 0u);
    _session->disconnect(_session->bob, 1);
    QCOMPARE(root->state(), 0u);
    // The computer that went still counts among bob's.
    QVERIFY(root->nameString().endsWith(QStringLiteral("(2)")));

    // Nobody asked, nothing to wait for.
    KUserShare::requestChildren(KSharePath(QStringLiteral("\\\\carol"), nullptr), QString(), 0);
    QCOMPARE(_session->carol->userShare()->state(), 0u);
}

// The chain of a found node makes its folder and directories in the mirror, never listed before.
void tst_ShareBrowsing::objectPath()
{
    KCnxMsgOut out;
    out << SHARINGMSG_OBJECTPATH << qint32(4) << Record {1000000000, SHAREDTYPE_CONNECTIONSHARE, B1}
        << Record {50, SHAREDTYPE_SHAREDFOLDER, "films"} << Record {52, SHAREDTYPE_DIRECTORY, "d"}
        << Record {54, SHAREDTYPE_FILE, "deep.avi"};
    deliver(out);
    KSharedItem* films = b1()->searchChild(QStringLiteral("films"));
    QVERIFY(films);
    QCOMPARE(films->id(), 50);
    KSharedItem* deep = KSharePath(FILMS + "\\d\\deep.avi", _session->computer(_session->bob, 0)).target();
    QVERIFY(deep);
    QCOMPARE(deep->id(), 54);
    QCOMPARE(deep->sharedFolder(), films);

    // A contact's path of no records is logged with the invariant's own text and changes nothing.
    KCnxMsgOut empty;
    empty << SHARINGMSG_OBJECTPATH << qint32(0);
    const qsizetype before = b1()->children().size();
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^ASSERT: n > 0 in file"));
    deliver(empty);
    QCOMPARE(b1()->children().size(), before);
}

void tst_ShareBrowsing::actions_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<int>("access");
    QTest::addColumn<QList<int>>("expected");
    const QList<int> download{SHAREDITEMACTION_STARTDOWNLOAD};
    const QList<int> all{SHAREDITEMACTION_STARTDOWNLOAD, SHAREDITEMACTION_RENAME, SHAREDITEMACTION_DELETE};
    QTest::newRow("contact's file, visible") << "films/a.txt" << 1 << QList<int>{};
    QTest::newRow("contact's file, read") << "films/a.txt" << 3 << download;
    QTest::newRow("contact's file, read/write") << "films/a.txt" << 5 << download;
    QTest::newRow("contact's file, full") << "films/a.txt" << 7 << all;
    QTest::newRow("contact's directory, full") << "films/d" << 7 << all;
    QTest::newRow("contact's folder, full") << "films" << 7 << download;
    QTest::newRow("contact's computer") << "" << 7 << QList<int>{};
    QTest::newRow("my folder") << "mine" << 3
                               << QList<int>{ITEMACTION_OPEN, SHAREDITEMACTION_EDITSHAREDFOLDER,
                                             ITEMACTION_SHAREONFACEBOOK, SHAREDITEMACTION_UNSHARE};
    QTest::newRow("my folder without source") << "gone" << 3
                                              << QList<int>{SHAREDITEMACTION_EDITSHAREDFOLDER,
                                                            ITEMACTION_SHAREONFACEBOOK, SHAREDITEMACTION_UNSHARE};
    QTest::newRow("my picture") << "mine/cat.jpg" << 3
                                << QList<int>{ITEMACTION_OPEN, SHAREDITEMACTION_CUSTOMIZE,
                                              SHAREDITEMACTION_SETASFOLDERTHUMBNAIL, ITEMACTION_SHAREONFACEBOOK};
    QTest::newRow("my computer") << "me" << 3
                                 << QList<int>{ITEMACTION_SHAREONFACEBOOK, SHAREDITEMACTION_RENAME_DEVICE};
}

void tst_ShareBrowsing::actions()
{
    QFETCH(QString, node);
    QFETCH(int, access);
    QFETCH(QList<int>, expected);
    QTemporaryDir disk;
    QDir(disk.path()).mkpath(QStringLiteral("mine"));
    KSharedFolderMe* mine = testsupport::shareFolder(
        testsupport::folderSettings(QStringLiteral("mine"), disk.filePath(QStringLiteral("mine")), access));
    QVERIFY(testsupport::shareFolder(
        testsupport::folderSettings(QStringLiteral("gone"), disk.filePath(QStringLiteral("gone")), access)));
    testsupport::addFile(mine, QStringLiteral("cat.jpg"), 10);
    listFilms(access);

    KSharedItem* item = nullptr;
    if (node == QLatin1String("me"))
        item = _session->me->connectionShareMe();
    else if (node.startsWith(QLatin1String("mine")) || node == QLatin1String("gone"))
        item = KSharePath(QStringLiteral("\\\\alice\\") + QString(node).replace(u'/', u'\\'), nullptr,
                          _session->me->connectionShareMe())
                   .target();
    else
        item = KSharePath(COMPUTER + (node.isEmpty() ? QString() : u'\\' + QString(node).replace(u'/', u'\\')),
                          _session->computer(_session->bob, 0))
                   .target();
    QVERIFY(item);
    QCOMPARE(item->actions(), expected);
    QVERIFY(!item->doAction(SHAREDITEMACTION_CUSTOMIZE + 100, nullptr));
}

// Requests go to the node's computer and mark the nodes until the answer comes; a pending rename
// or deletion offers nothing.
void tst_ShareBrowsing::requests()
{
    testsupport::LinkAcceptor* far = _session->link(_session->bob, 0);
    KUserConnection* computer = _session->computer(_session->bob, 0);
    QVERIFY(far);
    KSharedItem* films = listFilms();
    KSharedItem* a = films->searchChild(QStringLiteral("a.txt"));
    KSharedItem* d = films->searchChild(QStringLiteral("d"));
    KSharedItem* e = films->searchChild(QStringLiteral("e.txt"));
    testsupport::sentTo(far, computer);

    a->requestRename(QStringLiteral("b.txt"));
    QCOMPARE(a->nameString(), QStringLiteral("Renaming..."));
    QVERIFY(a->actions().isEmpty());
    QList<SentMessage> sent = testsupport::sentTo(far, computer);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().type, quint16(SHARINGMSG_RENAMEOBJECT));
    QString path;
    QString password;
    QString name;
    *sent.first().message >> path >> password >> name;
    QCOMPARE(path, FILMS + "\\a.txt");
    QCOMPARE(name, QStringLiteral("b.txt"));
    deliver(KCnxMsgOut() << SHARINGMSG_RENAMEOBJECTERROR << path << name);
    QCOMPARE(a->nameString(), QStringLiteral("a.txt"));
    QVERIFY(!a->actions().isEmpty());

    films->requestDeleteChildren({a, d, e});
    for (KSharedItem* item : {a, d, e})
        QCOMPARE(item->nameString(), QStringLiteral("Deleting..."));
    sent = testsupport::sentTo(far, computer);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().type, quint16(SHARINGMSG_DELETEOBJECTS));
    qint32 count = 0;
    QList<int> ids;
    *sent.first().message >> path >> password >> count;
    for (qint32 i = 0; i < count; ++i) {
        qint32 id = 0;
        *sent.first().message >> id;
        ids << id;
    }
    QCOMPARE(path, FILMS);
    QCOMPARE(ids, (QList<int>{51, 52, 53}));
    deliver(KCnxMsgOut() << SHARINGMSG_DELETEOBJECTSERROR << FILMS + "\\." << qint32(1) << qint32(52));
    QVERIFY(!d->testState(SHAREDSTATE_DELETING));
    QVERIFY(a->testState(SHAREDSTATE_DELETING));

    d->requestCreateDirectory();
    QVERIFY(d->testState(SHAREDSTATE_CREATINGDIRECTORY));
    sent = testsupport::sentTo(far, computer);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().type, quint16(SHARINGMSG_CREATEDIRECTORY));
    deliver(objectList(FILMS + "\\d", 2, {}));
    QVERIFY(!d->testState(SHAREDSTATE_CREATINGDIRECTORY));

    // Without a connected computer nothing is sent and nothing is marked.
    _session->disconnect(_session->bob, 0);
    KSharedFile orphan(QStringLiteral("x.txt"), false, 5);
    orphan.requestRename(QStringLiteral("y.txt"));
    QVERIFY(!orphan.testState(SHAREDSTATE_RENAMING));
}

// The link of my directory names it with slashes and a final slash, fully encoded.
void tst_ShareBrowsing::shareLink()
{
    QTemporaryDir disk;
    QDir(disk.path()).mkpath(QStringLiteral("F/d"));
    KSharedFolderMe* folder = testsupport::shareFolder(
        testsupport::folderSettings(QStringLiteral("F"), disk.filePath(QStringLiteral("F")), 3));
    KSharedItem* d = testsupport::addDirectory(folder, QStringLiteral("d"));
    OpenedUrls opened;
    QVERIFY(d->doAction(ITEMACTION_SHAREONFACEBOOK, nullptr));
    QCOMPARE(opened.urls.size(), 1);
    const QString expected = QString::fromLatin1(QUrl::toPercentEncoding(
        QStringLiteral("quillmesh://alice/01HZX5K7Q8R9S0T1V2W3X4Y5M1/F/d/")));
    const QString query = opened.urls.first().query(QUrl::FullyDecoded);
    QVERIFY2(query.contains(QStringLiteral("share_facebook!") + expected), qPrintable(query));
}

QUILLMESH_TEST_MAIN(tst_ShareBrowsing)
#include "tst_ShareBrowsing.moc"
