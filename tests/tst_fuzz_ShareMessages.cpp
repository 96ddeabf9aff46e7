#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <limits>
#include <memory>

#include "ChatSession.h"
#include "KConnectionShare.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KSharedFolderMe.h"
#include "KNetworkTraffic.h"
#include "KSharePath.h"
#include "KTrafficDownloadDirectory.h"
#include "KConnectionShareMe.h"
#include "KSharedCustom.h"
#include "KSharedDirectory.h"
#include "KSharedFile.h"
#include "KSharedFolder.h"
#include "KUserAccepted.h"
#include "KUserMe.h"
#include "KUserShare.h"
#include "PeerComputer.h"
#include "ShareSupport.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"
#include "utils/safeName.h"

namespace {
constexpr int kRounds = 4000;
const QString COMPUTER = QStringLiteral("\\\\bob\\01HZX5K7Q8R9S0T1V2W3X4Y5B1");

const QStringList NAMES{QStringLiteral("films"), QStringLiteral("d"), QStringLiteral("a.txt"), QStringLiteral(".."),
                        QStringLiteral("."), QString(), QStringLiteral("x/y"), QStringLiteral("x\\y"),
                        QStringLiteral("bell\x07"), QStringLiteral("nul") + QChar(0)};

// A directory of mine deep below my folder under long names, listed now and then: its path fills
// the head of every page.
QString deepPath;

// Messages the client built too large for a frame and so never sent.
int oversized = 0;
QtMessageHandler previousHandler = nullptr;
void countOversized(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.contains(QLatin1String("does not fit in one frame")))
        ++oversized;
    else
        previousHandler(type, context, text);
}

QString pick(const QStringList& list, QRandomGenerator& random)
{
    return list.at(int(random.bounded(list.size())));
}

QString randomPath(QRandomGenerator& random)
{
    const QStringList roots{COMPUTER, QStringLiteral("\\\\bob"), QStringLiteral("\\\\alice"),
                            QStringLiteral("\\\\alice\\01HZX5K7Q8R9S0T1V2W3X4Y5M1"), QStringLiteral("//alice")};
    QString path = pick(roots, random);
    for (int depth = int(random.bounded(4)); depth > 0; --depth)
        path += u'\\' + pick(NAMES, random);
    return path;
}

void addRecord(KCnxMsgOut& out, QRandomGenerator& random)
{
    const qint32 type = qint32(random.bounded(6));
    out << qint32(random.bounded(-2, 40)) << type << pick(NAMES, random);
    const QDateTime date = QDateTime::currentDateTimeUtc();
    if (type == SHAREDTYPE_FILE)
        out << qint64(random.generate64()) << date;
    else if (type == SHAREDTYPE_DIRECTORY)
        out << date << qint32(random.generate()) << qint64(random.generate64());
    else if (type == SHAREDTYPE_SHAREDFOLDER)
        out << qint32(random.generate()) << qint64(random.generate64()) << QString() << qint32(random.bounded(32))
            << qint64(random.bounded(1000));
    out << qint32(random.generate()) << date << quint32(random.bounded(2)) << qint32(random.bounded(2));
    if (random.bounded(2))
        out << date;
    const bool customised = random.bounded(2);
    out << qint32(customised);
    if (customised)
        out << qint32(random.generate()) << QStringLiteral("tags") << QStringLiteral("<p>comment</p>");
}

// A well-formed message of the sharing family, about nodes that often exist.
QByteArray validMessage(QRandomGenerator& random)
{
    const quint16 types[] = {SHARINGMSG_REQUESTOBJECTS, SHARINGMSG_OBJECTSMODIFIED, SHARINGMSG_OBJECTSDELETED,
                             SHARINGMSG_OBJECTLIST,     SHARINGMSG_OBJECTLISTPROTECTED, SHARINGMSG_OBJECTLISTNOTFOUND,
                             SHARINGMSG_DELETEOBJECTS,  SHARINGMSG_RENAMEOBJECT,   SHARINGMSG_RENAMEOBJECTERROR,
                             SHARINGMSG_CREATEDIRECTORY, SHARINGMSG_CREATEDIRECTORYERROR,
                             SHARINGMSG_DELETEOBJECTSERROR, SHARINGMSG_OBJECTPATH, 0x030D};
    const quint16 type = types[random.bounded(int(std::size(types)))];
    KCnxMsgOut out;
    out << type;
    switch (type) {
    case SHARINGMSG_OBJECTLIST: {
        const int count = int(random.bounded(5));
        out << quint32(random.bounded(20)) << randomPath(random) << qint32(count);
        for (int i = 0; i < count; ++i)
            addRecord(out, random);
        break;
    }
    case SHARINGMSG_OBJECTPATH: {
        const int count = int(random.bounded(5));
        out << qint32(count);
        for (int i = 0; i < count; ++i)
            addRecord(out, random);
        break;
    }
    case SHARINGMSG_OBJECTSDELETED:
        out << qint16(3);
        for (int i = 0; i < 3; ++i)
            out << (random.bounded(8) == 0 ? std::numeric_limits<qint32>::min() : qint32(random.bounded(-40, 40)));
        break;
    case SHARINGMSG_OBJECTSMODIFIED:
        out << qint32(random.bounded(60));
        break;
    case SHARINGMSG_REQUESTOBJECTS:
        out << quint32(random.bounded(3)) << (random.bounded(4) == 0 ? deepPath : randomPath(random)) << QString()
            << qint32(random.generate());
        break;
    case SHARINGMSG_DELETEOBJECTS:
    case SHARINGMSG_DELETEOBJECTSERROR:
        out << randomPath(random);
        if (type == SHARINGMSG_DELETEOBJECTS)
            out << QString();
        out << qint32(2) << qint32(random.bounded(40)) << qint32(random.bounded(40));
        break;
    default:
        out << randomPath(random) << pick(NAMES, random) << pick(NAMES, random);
        break;
    }
    return out.toByteArray();
}

// A node of a contact's mirror, the computer's own included.
KSharedItem* randomNode(KSharedItem* computer, QRandomGenerator& random)
{
    QList<KSharedItem*> nodes{computer};
    for (qsizetype at = 0; at < nodes.size(); ++at)
        nodes += nodes.at(at)->children();
    return nodes.at(qsizetype(random.bounded(int(nodes.size()))));
}

// Listings are taken only when asked for: now and then a node is asked for, as a view asks, or a
// folder download waits for a folder's listing, within small limits.
void askForListings(KSharedItem* computer, KUserConnection* connection, const QString& folder,
                    QRandomGenerator& random)
{
    KSharedItem* node = randomNode(computer, random);
    if (random.bounded(2))
        node->changeState(SHAREDSTATE_UPDATING, true);
    if (random.bounded(40) == 0 && node->isContainer() && !node->isConnectionShare()) {
        KNetworkTraffic* traffic = App->network->networkTraffic();
        auto* download = new KTrafficDownloadDirectory(folder, KSharePath(node), connection, QString(), traffic);
        traffic->addTrafficItem(download);
        download->setState(TRAFFICSTATE_REQUEST, TRAFFICERROR_NONE);
    }
}

// Every node of a contact's mirror has a plain name and sits once in its father's list.
bool mirrorIsSound(const KSharedItem* node, QString* problem)
{
    for (const KSharedItem* child : node->children()) {
        if (child->father() != node || !utils::isSafeName(child->name())) {
            *problem = child->name();
            return false;
        }
        if (!mirrorIsSound(child, problem))
            return false;
    }
    return true;
}
} // namespace

// Random, mutated and truncated messages of the sharing family, as a contact's computer sends
// them: listings, paths and notices applied to my mirror of its shares, and requests served
// against my own folder on a real disk. Every reader stays inside the payload (AddressSanitizer
// watches), and the mirror never holds a node whose name could leave its folder.
class tst_fuzz_ShareMessages : public QObject {
    Q_OBJECT
private slots:
    void randomMessages();
    void folderDownloadPages();
};

void tst_fuzz_ShareMessages::randomMessages()
{
    QTemporaryDir disk;
    QDir(disk.path()).mkpath(QStringLiteral("films/d"));
    auto session = std::make_unique<testsupport::ChatSession>();
    KSharedFolderMe* films = testsupport::shareFolder(testsupport::folderSettings(
        QStringLiteral("films"), disk.filePath(QStringLiteral("films")), 7, QStringLiteral("<group>4</group>")));
    QVERIFY(films);
    testsupport::addDirectory(films, QStringLiteral("d"));
    testsupport::addFile(films, QStringLiteral("a.txt"), 1);
    KSharedItem* deep = films;
    for (int level = 0; level < 40; ++level)
        deep = testsupport::addDirectory(deep, QString(250, QLatin1Char('a' + level % 26)));
    deepPath = deep->path();
    const QString text(KSharedCustom::MAX_TEXT, QLatin1Char('w'));
    for (int i = 0; i < 16; ++i) {
        KSharedFile* file = testsupport::addFile(deep, QStringLiteral("f%1").arg(i), 1);
        file->setCustom(KSharedCustom::customText(QStringLiteral("2"), text, text));
    }
    oversized = 0;
    previousHandler = qInstallMessageHandler(countOversized);
    const auto restoreHandler = qScopeGuard([] { qInstallMessageHandler(previousHandler); });
    KUserConnection* computer = session->computer(session->bob, 0);
    KConnectionShare* node = computer->connectionShare();

    KTrafficDownloadDirectory::maxListingEntries = 20;
    const auto restoreLimit = qScopeGuard([] { KTrafficDownloadDirectory::maxListingEntries = 300000; });
    QRandomGenerator random = testsupport::fuzzRandom(0x0304);
    for (int round = 0, rounds = testsupport::fuzzRounds(kRounds); round < rounds; ++round) {
        askForListings(node, computer, disk.filePath(QStringLiteral("downloads")), random);
        KCnxMsgIn message(testsupport::mutatedMessage(validMessage(random), random));
        message.setConnection(computer);
        qint16 type = 0;
        message >> type;
        QVERIFY(node->msgEvent(type, &message));
        QString problem;
        QVERIFY2(mirrorIsSound(session->bob->userShare(), &problem), qPrintable(problem));
        // My own folder is never touched by what a contact sends about its tree.
        QCOMPARE(films->father(), static_cast<KSharedItem*>(session->me->connectionShareMe()));
    }
    // Every answer fit in a frame, the pages of the deep directory included.
    QCOMPARE(oversized, 0);
    KNetworkTraffic* traffic = App->network->networkTraffic();
    for (KTrafficItem* download : traffic->items())
        traffic->deleteTrafficItem(download);
    session.reset();
    QDir(App->dataPath).removeRecursively();
    QDir().mkpath(App->dataPath);
}

// Random and mutated pages of the listing a folder download waits for, about the folder and the
// nodes below it, with names of every length: the folder's part of my mirror never holds a name
// that its file could not have here, nor a contact's tags or comments, and every reader stays
// inside the payload.
void tst_fuzz_ShareMessages::folderDownloadPages()
{
    QTemporaryDir disk;
    auto session = std::make_unique<testsupport::ChatSession>();
    KUserConnection* computer = session->computer(session->bob, 0);
    testsupport::PeerComputer peer;
    QVERIFY(peer.attach(computer));
    KSharedFolder* folder = testsupport::contactFolder(computer->connectionShare(), QStringLiteral("films"), {});
    KNetworkTraffic* traffic = App->network->networkTraffic();
    const QStringList names = NAMES + QStringList{QString(229, u'n'), QString(230, u'n'), QString(115, u'\u00e9'),
                                                  QString(20000, u'n')};
    QRandomGenerator random = testsupport::fuzzRandom(0x0305);
    KTrafficDownloadDirectory* download = nullptr;
    for (int round = 0, rounds = testsupport::fuzzRounds(kRounds); round < rounds; ++round) {
        // A new folder download now and then, asking for the folder's listing again.
        if (!download || !download->awaitsListing() || random.bounded(200) == 0) {
            if (download)
                traffic->deleteTrafficItem(download);
            download = new KTrafficDownloadDirectory(disk.filePath(QStringLiteral("films")), KSharePath(folder),
                                                     computer, QString(), traffic);
            traffic->addTrafficItem(download);
            download->request();
            QVERIFY(download->awaitsListing());
        }
        QString path = folder->path();
        for (KSharedItem* node = folder; node->childCount() > 0 && random.bounded(2);) {
            node = node->children().at(qsizetype(random.bounded(int(node->childCount()))));
            path += u'\\' + node->name();
        }
        KCnxMsgOut out;
        const int count = int(random.bounded(5));
        out << SHARINGMSG_OBJECTLIST << quint32(random.bounded(20)) << path << qint32(count);
        for (int i = 0; i < count; ++i) {
            const qint32 type = qint32(random.bounded(1, 4));
            out << qint32(random.bounded(40)) << type << pick(names, random);
            const QDateTime date = QDateTime::currentDateTimeUtc();
            if (type == SHAREDTYPE_FILE)
                out << qint64(random.bounded(1000)) << date;
            else if (type == SHAREDTYPE_DIRECTORY)
                out << date << qint32(1) << qint64(1);
            else
                out << qint32(1) << qint64(1) << QString() << qint32(3) << qint64(0);
            out << qint32(0) << date << quint32(0) << qint32(0) << qint32(1) << qint32(random.bounded(6))
                << QStringLiteral("tags") << QStringLiteral("comments");
        }
        KCnxMsgIn message(testsupport::mutatedMessage(out.toByteArray(), random));
        message.setConnection(computer);
        qint16 type = 0;
        message >> type;
        QVERIFY(computer->connectionShare()->msgEvent(type, &message));
        QList<const KSharedItem*> below{folder};
        for (qsizetype at = 0; at < below.size(); ++at) {
            for (const KSharedItem* child : below.at(at)->children()) {
                QVERIFY2(utils::fitsFileName(child->name()), qPrintable(QString::number(child->name().size())));
                QVERIFY(!child->custom());
                below.append(child);
            }
        }
    }
    traffic->deleteTrafficItem(download);
    session.reset();
    QDir(App->dataPath).removeRecursively();
    QDir().mkpath(App->dataPath);
}

QUILLMESH_TEST_MAIN(tst_fuzz_ShareMessages)
#include "tst_fuzz_ShareMessages.moc"
