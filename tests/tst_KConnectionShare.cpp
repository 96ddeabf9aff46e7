#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <numeric>

#include "ChatSession.h"
#include "KConnectionShare.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KSharedCustom.h"
#include "KSharedDirectory.h"
#include "KSharedFile.h"
#include "KSharedFolderMe.h"
#include "KUserAccepted.h"
#include "KUserMe.h"
#include "ShareSupport.h"
#include "TestMain.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"

using testsupport::SentMessage;

namespace {
const QString FILMS = QStringLiteral("\\\\alice\\films");

void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

struct ListPage {
    quint32 version = 0;
    QString path;
    QStringList names;
};

// The object lists among the answers, their records' names read.
QList<ListPage> pages(const QList<SentMessage>& sent)
{
    QList<ListPage> result;
    for (const SentMessage& one : sent) {
        if (one.type != SHARINGMSG_OBJECTLIST)
            continue;
        ListPage page;
        qint32 count = 0;
        *one.message >> page.version >> page.path >> count;
        for (qint32 i = 0; i < count; ++i) {
            qint32 id = 0;
            qint32 type = 0;
            QString name;
            *one.message >> id >> type >> name;
            page.names << name;
            KSharedFile scratch(name, false, id);
            if (type == SHAREDTYPE_FILE)
                scratch.updateFromMsg(one.message.get());
            else
                KSharedFolder(name, false, id).updateFromMsg(one.message.get());
        }
        result << page;
    }
    return result;
}

QList<int> counts(const QList<ListPage>& list)
{
    QList<int> result;
    for (const ListPage& page : list)
        result << int(page.names.size());
    return result;
}
} // namespace

// Serving a contact's requests for my shares: listings, renames, new directories and deletions
// on a real disk, with the contact's access level and the folder password, answered over a real
// loopback link to the contact's computer.
class tst_KConnectionShare : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void levels_data();
    void levels();
    void accessBeforePassword_data();
    void accessBeforePassword();
    void wrongPasswordsAreThrottled();
    void listingPages();
    void listingPackedByBytes();
    void listingUnderALongPath();
    void computerListsVisibleFoldersOnly();
    void folderSharedAfterAListingIsListed();
    void notFound_data();
    void notFound();
    void renameRefusals_data();
    void renameRefusals();
    void newDirectories();
    void deletions();

private:
    KSharedFolderMe* share(const QString& name, int level, const QString& more = QString());
    QString disk(const QString& relative) const { return _disk->filePath(relative); }
    // A request as bob's computer sends it, and what that computer receives in return.
    QList<SentMessage> serve(const KCnxMsgOut& request);

    std::unique_ptr<testsupport::ChatSession> _session;
    std::unique_ptr<QTemporaryDir> _disk;
    testsupport::LinkAcceptor* _far = nullptr;
    KUserConnection* _computer = nullptr;
};

void tst_KConnectionShare::init()
{
    _session = std::make_unique<testsupport::ChatSession>();
    _disk = std::make_unique<QTemporaryDir>();
    _far = _session->link(_session->bob, 0);
    _computer = _session->computer(_session->bob, 0);
    QVERIFY(_far);
}

void tst_KConnectionShare::cleanup()
{
    _session.reset();
    QDir(App->dataPath).removeRecursively();
    QDir().mkpath(App->dataPath);
}

// Shared with the group of bob and carol at that level; level 0 is shared with nobody. What is on
// disk by then is in the folder's tree once it is shared.
KSharedFolderMe* tst_KConnectionShare::share(const QString& name, int level, const QString& more)
{
    QDir(_disk->path()).mkpath(name);
    const QString groups = level == 0 ? QString() : QStringLiteral("<group>4</group>");
    return testsupport::shareFolder(
        testsupport::folderSettings(name, disk(name), level == 0 ? 7 : level, groups + more));
}

// Change notices of my folders' rescans are left out: only the answers count here.
QList<SentMessage> tst_KConnectionShare::serve(const KCnxMsgOut& request)
{
    const testsupport::Arrived arrived = testsupport::arrive(request, _computer);
    _computer->connectionShare()->msgEvent(arrived.type, arrived.message.get());
    QList<SentMessage> sent = testsupport::sentTo(_far, _computer);
    sent.removeIf([](const SentMessage& one) {
        return one.type == SHARINGMSG_OBJECTSMODIFIED || one.type == SHARINGMSG_OBJECTSDELETED;
    });
    return sent;
}

void tst_KConnectionShare::levels_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("level");
    QTest::addColumn<quint16>("answer"); // 0: done, nothing answered
    const struct {
        const char* operation;
        quint16 refusal;
        int needed;
    } operations[] = {{"list", SHARINGMSG_OBJECTLISTNOTFOUND, 1},
                      {"create directory", SHARINGMSG_CREATEDIRECTORYERROR, 5},
                      {"rename", SHARINGMSG_RENAMEOBJECTERROR, 7},
                      {"delete", SHARINGMSG_DELETEOBJECTSERROR, 7}};
    for (const auto& operation : operations) {
        for (const int level : {0, 1, 3, 5, 7}) {
            const quint16 allowed = QLatin1String(operation.operation) == QLatin1String("list") ? SHARINGMSG_OBJECTLIST : 0;
            QTest::addRow("%s at level %d", operation.operation, level)
                << QString::fromLatin1(operation.operation) << level
                << (level != 0 && level >= operation.needed ? allowed : operation.refusal);
        }
    }
}

// Who may do what: listing needs any access, a new directory read/write, renaming and deleting
// full access; at read level a contact may only list (and download).
void tst_KConnectionShare::levels()
{
    QFETCH(QString, operation);
    QFETCH(int, level);
    QFETCH(quint16, answer);
    touch(disk("films/a.txt"));
    KSharedFolderMe* films = share(QStringLiteral("films"), level);
    QVERIFY(films);
    KSharedItem* file = films->searchChild(QStringLiteral("a.txt"));
    QVERIFY(file);

    KCnxMsgOut request;
    if (operation == QLatin1String("list"))
        request << SHARINGMSG_REQUESTOBJECTS << quint32(0) << FILMS << QString() << qint32(0);
    else if (operation == QLatin1String("create directory"))
        request << SHARINGMSG_CREATEDIRECTORY << FILMS << QString();
    else if (operation == QLatin1String("rename"))
        request << SHARINGMSG_RENAMEOBJECT << FILMS + "\\a.txt" << QString() << QStringLiteral("b.txt");
    else
        request << SHARINGMSG_DELETEOBJECTS << FILMS << QString() << qint32(1) << qint32(file->id());
    const QList<SentMessage> sent = serve(request);
    QCOMPARE(sent.isEmpty() ? quint16(0) : sent.first().type, answer);

    const bool done = answer == 0 || answer == SHARINGMSG_OBJECTLIST;
    if (operation == QLatin1String("create directory"))
        QCOMPARE(QFileInfo(disk("films/New folder")).isDir(), done);
    else if (operation == QLatin1String("rename"))
        QCOMPARE(QFileInfo::exists(disk("films/b.txt")), done);
    else if (operation == QLatin1String("delete"))
        QCOMPARE(QFileInfo::exists(disk("films/a.txt")), !done);
}

void tst_KConnectionShare::accessBeforePassword_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("password");
    QTest::addColumn<quint16>("answer");
    QTest::newRow("no access, right password") << 0 << "secret1" << quint16(SHARINGMSG_OBJECTLISTNOTFOUND);
    QTest::newRow("no access, wrong password") << 0 << "guess1" << quint16(SHARINGMSG_OBJECTLISTNOTFOUND);
    QTest::newRow("access, no password") << 3 << "" << quint16(SHARINGMSG_OBJECTLISTPROTECTED);
    QTest::newRow("access, wrong password") << 3 << "guess1" << quint16(SHARINGMSG_OBJECTLISTPROTECTED);
    QTest::newRow("access, right password") << 3 << "secret1" << quint16(SHARINGMSG_OBJECTLIST);
}

// A contact without access learns nothing of a protected folder, whatever password it tries.
void tst_KConnectionShare::accessBeforePassword()
{
    QFETCH(int, level);
    QFETCH(QString, password);
    QFETCH(quint16, answer);
    KSharedFolderMe* films = share(QStringLiteral("films"), level);
    films->setPassword(QStringLiteral("secret1"));
    const QList<SentMessage> sent =
        serve(KCnxMsgOut() << SHARINGMSG_REQUESTOBJECTS << quint32(0) << FILMS << password << qint32(4));
    QVERIFY(!sent.isEmpty());
    QCOMPARE(sent.first().type, answer);
    if (answer == SHARINGMSG_OBJECTLIST)
        return;
    QString path;
    *sent.first().message >> path;
    if (answer == SHARINGMSG_OBJECTLISTPROTECTED) {
        qint32 tries = 0;
        *sent.first().message >> tries;
        QCOMPARE(tries, 4);
    }
    QCOMPARE(path, FILMS);
}

// After a few wrong guesses a minute, even the right password is refused unread; another
// folder is not affected.
void tst_KConnectionShare::wrongPasswordsAreThrottled()
{
    share(QStringLiteral("films"), 3)->setPassword(QStringLiteral("secret1"));
    share(QStringLiteral("music"), 3)->setPassword(QStringLiteral("secret2"));
    const auto answer = [this](const QString& path, const QString& password) {
        const QList<SentMessage> sent =
            serve(KCnxMsgOut() << SHARINGMSG_REQUESTOBJECTS << quint32(0) << path << password << qint32(0));
        return sent.isEmpty() ? quint16(0) : sent.first().type;
    };
    for (int i = 0; i < 5; ++i)
        QCOMPARE(answer(FILMS, QStringLiteral("guess%1").arg(i)), quint16(SHARINGMSG_OBJECTLISTPROTECTED));
    QCOMPARE(answer(FILMS, QStringLiteral("secret1")), quint16(SHARINGMSG_OBJECTLISTPROTECTED));
    QCOMPARE(answer(QStringLiteral("\\\\alice\\music"), QStringLiteral("secret2")), quint16(SHARINGMSG_OBJECTLIST));
}

// 35 children go in pages of 16, 16 and 3 and a closing page, all naming the folder at the same
// version; asked again at that version, only the closing page comes.
void tst_KConnectionShare::listingPages()
{
    KSharedFolderMe* films = share(QStringLiteral("films"), 3);
    for (int i = 0; i < 35; ++i)
        testsupport::addFile(films, QStringLiteral("f%1.avi").arg(i, 2, 10, QLatin1Char('0')), 10);
    const QList<ListPage> first = pages(
        serve(KCnxMsgOut() << SHARINGMSG_REQUESTOBJECTS << quint32(0) << FILMS << QString() << qint32(0)));
    QCOMPARE(counts(first), (QList<int>{16, 16, 3, 0}));
    QStringList names;
    for (const ListPage& page : first) {
        QCOMPARE(page.version, films->childrenVersion());
        QCOMPARE(page.path, QStringLiteral("\\\\alice\\01HZX5K7Q8R9S0T1V2W3X4Y5M1\\films"));
        names += page.names;
    }
    QCOMPARE(names.first(), QStringLiteral("f00.avi"));
    QCOMPARE(names.last(), QStringLiteral("f34.avi"));
    const QList<ListPage> again = pages(serve(KCnxMsgOut() << SHARINGMSG_REQUESTOBJECTS << films->childrenVersion()
                                                           << FILMS << QString() << qint32(0)));
    QCOMPARE(counts(again), QList<int>{0});
}

// Long comments and tags make fewer records fit in a message; every record still arrives.
void tst_KConnectionShare::listingPackedByBytes()
{
    KSharedFolderMe* films = share(QStringLiteral("films"), 3);
    const QString longText(KSharedCustom::MAX_TEXT + 100, QLatin1Char('w'));
    for (int i = 0; i < 16; ++i) {
        KSharedFile* file = testsupport::addFile(films, QStringLiteral("f%1.avi").arg(i), 10);
        file->setCustom(KSharedCustom::customText(QStringLiteral("3"), longText, longText));
        QCOMPARE(file->custom()->comments().size(), KSharedCustom::MAX_TEXT);
    }
    const QList<ListPage> listed = pages(
        serve(KCnxMsgOut() << SHARINGMSG_REQUESTOBJECTS << quint32(0) << FILMS << QString() << qint32(0)));
    const QList<int> sizes = counts(listed);
    QVERIFY2(sizes.size() > 2, qPrintable(QString::number(sizes.size())));
    QCOMPARE(sizes.last(), 0);
    QCOMPARE(std::accumulate(sizes.begin(), sizes.end(), 0), 16);
}

// The head of each page repeats the listed directory's path, which grows with its depth and names:
// pages full of long records under a long path still fit in a frame, and every record arrives.
void tst_KConnectionShare::listingUnderALongPath()
{
    KSharedFolderMe* films = share(QStringLiteral("films"), 3);
    KSharedItem* deep = films;
    QString path = FILMS;
    for (int level = 0; level < 40; ++level) {
        const QString name = QString(250, QLatin1Char('a' + level % 26));
        deep = testsupport::addDirectory(deep, name);
        path += u'\\' + name;
    }
    const QString longText(KSharedCustom::MAX_TEXT, QLatin1Char('w'));
    for (int i = 0; i < 16; ++i) {
        KSharedFile* file = testsupport::addFile(deep, QStringLiteral("f%1.avi").arg(i), 10);
        file->setCustom(KSharedCustom::customText(QStringLiteral("3"), longText, longText));
    }
    const QList<ListPage> listed =
        pages(serve(KCnxMsgOut() << SHARINGMSG_REQUESTOBJECTS << quint32(0) << path << QString() << qint32(0)));
    const QList<int> sizes = counts(listed);
    QVERIFY2(!sizes.isEmpty() && sizes.last() == 0, qPrintable(QString::number(sizes.size())));
    QCOMPARE(std::accumulate(sizes.begin(), sizes.end(), 0), 16);
}

// The folder list of my computer holds the folders the contact may see and can open.
void tst_KConnectionShare::computerListsVisibleFoldersOnly()
{
    QVERIFY(share(QStringLiteral("films"), 1));
    QVERIFY(share(QStringLiteral("private"), 0));
    QVERIFY(testsupport::shareFolder(testsupport::folderSettings(QStringLiteral("gone"), disk("gone"), 7,
                                                                 QStringLiteral("<group>4</group>"))));
    for (const QString& path : {QStringLiteral("\\\\alice"), QStringLiteral("\\\\alice\\01HZX5K7Q8R9S0T1V2W3X4Y5M1")}) {
        const QList<ListPage> listed = pages(
            serve(KCnxMsgOut() << SHARINGMSG_REQUESTOBJECTS << quint32(0) << path << QString() << qint32(0)));
        QCOMPARE(counts(listed), (QList<int>{1, 0}));
        QCOMPARE(listed.first().names, QStringList{"films"});
    }
}

// A contact that holds my computer's list at some version asks only for what changed since: a
// folder shared after that listing is among it, whatever version the folder had while it was read.
void tst_KConnectionShare::folderSharedAfterAListingIsListed()
{
    KSharedFolderMe* films = share(QStringLiteral("films"), 1);
    QVERIFY(films);
    // A change in the folder raises the versions up to the computer.
    testsupport::addFile(films, QStringLiteral("a.txt"), 1)->setCustom(KSharedCustom::customText(
        QStringLiteral("3"), QStringLiteral("tag"), QStringLiteral("about")));
    const QString computer = QStringLiteral("\\\\alice\\01HZX5K7Q8R9S0T1V2W3X4Y5M1");
    const QList<ListPage> first =
        pages(serve(KCnxMsgOut() << SHARINGMSG_REQUESTOBJECTS << quint32(0) << computer << QString() << qint32(0)));
    QCOMPARE(first.first().names, QStringList{"films"});
    const quint32 held = first.first().version;
    QVERIFY(held > 0);

    QVERIFY(share(QStringLiteral("music"), 1));
    const QList<ListPage> again =
        pages(serve(KCnxMsgOut() << SHARINGMSG_REQUESTOBJECTS << held << computer << QString() << qint32(0)));
    QVERIFY(!again.isEmpty());
    QVERIFY2(again.first().names.contains(QStringLiteral("music")), qPrintable(again.first().names.join(u',')));
    QVERIFY(again.first().version > held);
}

void tst_KConnectionShare::notFound_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("a file") << FILMS + "\\a.txt";
    QTest::newRow("a missing directory") << FILMS + "\\nothing";
    QTest::newRow("another user's tree") << QStringLiteral("\\\\bob\\films");
    QTest::newRow("not a path") << QStringLiteral("films");
}

void tst_KConnectionShare::notFound()
{
    QFETCH(QString, path);
    KSharedFolderMe* films = share(QStringLiteral("films"), 7);
    testsupport::addFile(films, QStringLiteral("a.txt"), 1);
    const QList<SentMessage> sent =
        serve(KCnxMsgOut() << SHARINGMSG_REQUESTOBJECTS << quint32(0) << path << QString() << qint32(0));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().type, quint16(SHARINGMSG_OBJECTLISTNOTFOUND));
    QString answered;
    *sent.first().message >> answered;
    QCOMPARE(answered, path);
}

void tst_KConnectionShare::renameRefusals_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("name");
    QTest::newRow("slash") << "a.txt" << "x/y.txt";
    QTest::newRow("backslash") << "a.txt" << "x\\y.txt";
    QTest::newRow("dot dot") << "a.txt" << "..";
    QTest::newRow("empty") << "a.txt" << "";
    QTest::newRow("hidden") << "a.txt" << ".a.txt";
    QTest::newRow("control character") << "a.txt" << "a\x01.txt";
    QTest::newRow("filtered suffix") << "a.txt" << "a.lnk";
    QTest::newRow("existing file") << "a.txt" << "b.txt";
    QTest::newRow("existing empty directory") << "d" << "e";
    QTest::newRow("the shared folder itself") << "" << "cinema";
}

// A refused rename is answered with the path and name as sent, and changes nothing on disk.
void tst_KConnectionShare::renameRefusals()
{
    QFETCH(QString, target);
    QFETCH(QString, name);
    touch(disk("films/a.txt"));
    touch(disk("films/b.txt"));
    QDir(_disk->path()).mkpath(QStringLiteral("films/d"));
    QDir(_disk->path()).mkpath(QStringLiteral("films/e"));
    KSharedFolderMe* films = share(QStringLiteral("films"), 7);
    QCOMPARE(films->childCount(), 4);
    const QString path = target.isEmpty() ? FILMS : FILMS + u'\\' + target;
    const QList<SentMessage> sent =
        serve(KCnxMsgOut() << SHARINGMSG_RENAMEOBJECT << path << QString() << name);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().type, quint16(SHARINGMSG_RENAMEOBJECTERROR));
    QString answeredPath;
    QString answeredName;
    *sent.first().message >> answeredPath >> answeredName;
    QCOMPARE(answeredPath, path);
    QCOMPARE(answeredName, name);
    QCOMPARE(QDir(disk("films")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             (QStringList{"a.txt", "b.txt", "d", "e"}));
    QVERIFY(QDir(disk("films/e")).isEmpty());
    QVERIFY(QDir(disk("films/d")).exists());
}

// New directories take the next free name; a folder shared without its subfolders takes none.
void tst_KConnectionShare::newDirectories()
{
    share(QStringLiteral("films"), 5);
    share(QStringLiteral("flat"), 5, QStringLiteral("<recursive>0</recursive>"));
    const KCnxMsgOut create = KCnxMsgOut() << SHARINGMSG_CREATEDIRECTORY << FILMS << QString();
    QVERIFY(serve(create).isEmpty());
    QVERIFY(serve(create).isEmpty());
    QCOMPARE(QDir(disk("films")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             (QStringList{"New folder", "New folder (2)"}));
    const QList<SentMessage> refused =
        serve(KCnxMsgOut() << SHARINGMSG_CREATEDIRECTORY << QStringLiteral("\\\\alice\\flat") << QString());
    QCOMPARE(refused.size(), 1);
    QCOMPARE(refused.first().type, quint16(SHARINGMSG_CREATEDIRECTORYERROR));
    QVERIFY(QDir(disk("flat")).isEmpty());
}

// Deleted are what my tree holds: a file already gone and a directory that keeps a file my tree
// does not hold come back in the answer, whose path names the folder followed by ".".
void tst_KConnectionShare::deletions()
{
    for (const char* name : {"films/a.txt", "films/b.txt", "films/c.txt", "films/d/held.txt", "films/d/x.downloading",
                             "films/e/f.txt"})
        touch(disk(QLatin1String(name)));
    KSharedFolderMe* films = share(QStringLiteral("films"), 7);
    const auto idOf = [films](const char* name) {
        const KSharedItem* node = films->searchChild(QLatin1String(name));
        return node ? node->id() : -1;
    };
    const int gone = idOf("b.txt");
    const int d = idOf("d");
    QVERIFY(gone > 0 && d > 0 && films->searchChild(QStringLiteral("d"))->childCount() == 1);
    QVERIFY(QFile::remove(disk("films/b.txt")));
    const QList<int> ids{idOf("a.txt"), gone, idOf("c.txt"), d, idOf("e"), 999999};
    const QList<SentMessage> sent = serve(KCnxMsgOut() << SHARINGMSG_DELETEOBJECTS << FILMS << QString()
                                                       << qint32(ids.size()) << ids);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().type, quint16(SHARINGMSG_DELETEOBJECTSERROR));
    QString path;
    qint32 count = 0;
    *sent.first().message >> path >> count;
    QList<int> left;
    for (qint32 i = 0; i < count; ++i) {
        qint32 id = 0;
        *sent.first().message >> id;
        left << id;
    }
    QCOMPARE(path, FILMS + "\\.");
    QCOMPARE(left, (QList<int>{gone, d, 999999}));
    QCOMPARE(QDir(disk("films")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"d"});
    QCOMPARE(QDir(disk("films/d")).entryList(QDir::Files), QStringList{"x.downloading"});
}

QUILLMESH_TEST_MAIN(tst_KConnectionShare)
#include "tst_KConnectionShare.moc"
