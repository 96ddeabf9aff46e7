/*
 * Builds share paths from text, from tree nodes and from local disk names, and checks what they
 * print, what they resolve to and what they refuse. Before a test or table row runs, init() opens
 * a fresh ChatSession, shares two folders from a temporary disk and gives two of bob's computers a
 * folder of the same name; cleanup() ends the session. QTest builds a table before init() has run
 * for its rows, so the rows hold text keys, and node() and via() turn those into pointers once the
 * tree exists. The tests then compare pointers, so a path that finds a node of the right name in
 * the wrong tree fails.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "ChatSession.h"
#include "KConnectionShare.h"
#include "KConnectionShareMe.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KSharePath.h"
#include "KSharedDirectory.h"
#include "KSharedFile.h"
#include "KSharedFolderMe.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "KUserShare.h"
#include "ShareSupport.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"

namespace {
// These ids have to match the ones ChatSession gives its computers. BOB1 is bob's computer at
// index 0 and BOB2 the one at index 1, as the rows that go through "bob1" and "bob2" expect.
const QString ME = QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5M1");
const QString BOB1 = QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5B1");
const QString BOB2 = QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5B2");
} // namespace

// Share paths: their text forms in both directions, what they resolve to in my tree and in my
// mirrors of contacts' trees, the owner's access check, and that nothing a peer sends leads out of
// a shared folder.
class tst_KSharePath : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void parseAndPrint_data();
    void parseAndPrint();
    void pathsOfNodesRoundTrip();
    void wireFormByReceiver_data();
    void wireFormByReceiver();
    void traversal_data();
    void traversal();
    void escapingLinkIsRefused();
    void createBuildsPlaceholders();
    void access_data();
    void access();
    void localPaths();
    void filenames_data();
    void filenames();

private:
    KSharedItem* node(const QString& key) const;
    KUserConnection* via(const QString& key) const;

    std::unique_ptr<testsupport::ChatSession> _session;
    // One directory serves the whole run, so init() has to put back what a test took away:
    // localPaths() deletes clip.avi and the next init() creates it again.
    QTemporaryDir _disk;
    QTemporaryDir _outside;
    // These nodes belong to the tree of the current session. Each init() sets them anew, and they
    // are not for use after cleanup().
    KSharedFolderMe* _films = nullptr;
    KSharedFolderMe* _secret = nullptr;
    KSharedDirectory* _directory = nullptr;
    KSharedFile* _clip = nullptr;
    KSharedFolder* _music1 = nullptr;
    KSharedFolder* _music2 = nullptr;
};

void tst_KSharePath::init()
{
    _session = std::make_unique<testsupport::ChatSession>();
    auto* users = App->network->users();
    // Three users who are known by name but are not accepted contacts. Their rows in
    // parseAndPrint_data() expect the same error as a name nobody has.
    for (const char* record : {"<inviteduser id='30' name='ivan'/>", "<invitemeuser id='31' name='irene'/>",
                               "<banneduser id='32' name='boris'/>"})
        QVERIFY(users->createUserFromXml(testsupport::xmlElement(QLatin1String(record)), true));

    // films, readable by the group Friends (bob and carol): d/clip.avi, as on disk.
    QDir root(_disk.path());
    // mkpath() also succeeds when the directory is already there, which matters because _disk
    // outlives a single test. The .hidden directory is for the traversal row about an entry that
    // is on disk but not listed.
    QVERIFY(root.mkpath(QStringLiteral("films/d")) && root.mkpath(QStringLiteral("films/.hidden")));
    QVERIFY(root.mkpath(QStringLiteral("secret")));
    // Opening for writing creates the file, or empties the one left by the previous test. It has
    // to exist before shareFolder(), or the scan would find no clip.avi.
    QFile clip(root.filePath(QStringLiteral("films/d/clip.avi")));
    QVERIFY(clip.open(QIODevice::WriteOnly));
    clip.close();
    const QString friends = QStringLiteral("<forallgroups>0</forallgroups><group>4</group>");
    _films = testsupport::shareFolder(testsupport::folderSettings(QStringLiteral("films"), root.filePath(QStringLiteral("films")),
                                                                 SHAREDACCESS_READ, friends));
    // The second folder has the same group but a higher level and a password. In access_data() its
    // level lets a request for 5 through and stops one for 7, while films allows 3 and stops 5.
    _secret = testsupport::shareFolder(testsupport::folderSettings(
        QStringLiteral("secret"), root.filePath(QStringLiteral("secret")), SHAREDACCESS_READWRITE,
        friends + QStringLiteral("<password>pw</password>")));
    // A failed check leaves init() at once and QTest then skips the test itself, so the tests can
    // use these pointers without checking them again.
    QVERIFY(_films && _secret);
    // The nodes come from the folder's scan of the disk.
    _directory = qobject_cast<KSharedDirectory*>(_films->searchChild(QStringLiteral("d")));
    QVERIFY(_directory);
    _clip = qobject_cast<KSharedFile*>(_directory->searchChild(QStringLiteral("clip.avi")));
    QVERIFY(_clip);

    // Each of bob's computers lists a folder "music".
    for (int i = 0; i < 2; ++i) {
        auto* music = new KSharedFolder(QStringLiteral("music"), false, 50 + i);
        // A top folder is its own shared folder. createBuildsPlaceholders() checks the same rule
        // on the folder that create() makes.
        music->setSharedFolder(music);
        // Both computers get a folder of the same name, so "music" alone is ambiguous. The
        // computer id in a path, or else the connection it came through, has to decide between
        // them.
        _session->computer(_session->bob, i)->connectionShare()->addChild(music);
        (i == 0 ? _music1 : _music2) = music;
    }
}

void tst_KSharePath::cleanup()
{
    _session.reset();
}

// The map is built on each call because init() replaces the nodes. An unknown key gives a null
// pointer, which is what rows with an empty target rely on; a mistyped key would therefore look
// like "resolves to nothing".
KSharedItem* tst_KSharePath::node(const QString& key) const
{
    const QMap<QString, KSharedItem*> nodes{
        {QStringLiteral("me"), _session->me->connectionShareMe()},
        {QStringLiteral("my root"), _session->me->userShare()},
        {QStringLiteral("films"), _films},
        {QStringLiteral("d"), _directory},
        {QStringLiteral("clip"), _clip},
        {QStringLiteral("bob1 music"), _music1},
        {QStringLiteral("bob2 music"), _music2},
        {QStringLiteral("bob1"), _session->computer(_session->bob, 0)->connectionShare()},
        {QStringLiteral("bob root"), _session->bob->userShare()},
    };
    return nodes.value(key);
}

// An empty key gives a null connection, which stands for a path that came from no peer.
KUserConnection* tst_KSharePath::via(const QString& key) const
{
    if (key == QLatin1String("bob1"))
        return _session->computer(_session->bob, 0);
    if (key == QLatin1String("bob2"))
        return _session->computer(_session->bob, 1);
    return nullptr;
}

// The last two columns are the expected texts of toLocalPath(), with the computer id, and
// toDistantPath(), without it. An error of 1 means that the user, the computer or the shared
// folder could not be settled; a name missing below a known folder is no error and just leaves the
// target empty.
void tst_KSharePath::parseAndPrint_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("via");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("withComputer");
    QTest::addColumn<QString>("withoutComputer");
    const QString films = QStringLiteral("\\\\alice\\") + ME + QStringLiteral("\\films");
    QTest::newRow("forward slashes") << "//alice/films" << "" << 1 << "" << "" << "";
    QTest::newRow("two backslashes alone") << "\\\\" << "" << 1 << "" << "" << "";
    QTest::newRow("unknown user") << "\\\\nobody\\films" << "" << 1 << "" << "" << "";
    QTest::newRow("invited user") << "\\\\ivan" << "" << 1 << "" << "" << "";
    QTest::newRow("user who invited me") << "\\\\irene" << "" << 1 << "" << "" << "";
    QTest::newRow("blocked user") << "\\\\boris" << "" << 1 << "" << "" << "";
    QTest::newRow("me alone") << "\\\\alice" << "" << 0 << "my root" << "\\\\alice" << "\\\\alice";
    // Leaving out the computer changes what the text means on reading: the short form "\\alice"
    // names my root, one level above the computer.
    QTest::newRow("my computer") << "\\\\alice\\" + ME << "" << 0 << "me" << "\\\\alice\\" + ME << "\\\\alice";
    // The user name is matched without regard to case, and the printed form takes the spelling of
    // the user list, so ALICE comes back as alice.
    QTest::newRow("my folder, capitals") << "\\\\ALICE\\" + ME + "\\films" << "" << 0 << "films" << films
                                         << "\\\\alice\\films";
    // Three backslashes after the user, two after the id and two at the end all count as single
    // separators or as nothing, so the printed form has one between names and none at the end.
    QTest::newRow("repeated backslashes") << "\\\\alice\\\\\\" + ME + "\\\\films\\\\" << "" << 0 << "films" << films
                                          << "\\\\alice\\films";
    // The text names no computer, yet it resolves, because it came through a connection. The
    // printed local form then gains my computer's id.
    QTest::newRow("my file from a peer of one computer")
        << "\\\\alice\\films\\d\\clip.avi" << "bob1" << 0 << "clip" << films + "\\d\\clip.avi"
        << "\\\\alice\\films\\d\\clip.avi";
    // The same short form without a connection has nothing to settle the computer by, so it fails,
    // and both printed forms go without an id.
    QTest::newRow("no computer and no connection") << "\\\\alice\\films" << "" << 1 << "" << "\\\\alice\\films"
                                                   << "\\\\alice\\films";
    // A final dot resolves to the directory before it, but it is kept in both printed forms.
    QTest::newRow("last name is a dot") << films + "\\d\\." << "" << 0 << "d" << films + "\\d\\." << "\\\\alice\\films\\d\\.";
    // The folder films is known, so parsing succeeds although the last name has no node. Compare
    // the row for a contact's folder that is not listed yet, where the folder itself is missing
    // and the error is 1.
    QTest::newRow("missing file") << films + "\\d\\other" << "" << 0 << "" << films + "\\d\\other"
                                  << "\\\\alice\\films\\d\\other";
    // An id in the text wins over the connection: the path arrives through bob's first computer
    // and still finds the folder of the second.
    QTest::newRow("contact's computer named") << "\\\\bob\\" + BOB2 + "\\music" << "bob1" << 0 << "bob2 music"
                                              << "\\\\bob\\" + BOB2 + "\\music" << "\\\\bob\\music";
    // This row and the next one give the same text and differ in the connection alone, which
    // decides both the node found and the id printed.
    QTest::newRow("contact's folder through its connection") << "\\\\bob\\music" << "bob2" << 0 << "bob2 music"
                                                             << "\\\\bob\\" + BOB2 + "\\music" << "\\\\bob\\music";
    QTest::newRow("contact's folder through the other one") << "\\\\bob\\music" << "bob1" << 0 << "bob1 music"
                                                            << "\\\\bob\\" + BOB1 + "\\music" << "\\\\bob\\music";
    QTest::newRow("contact without computer") << "\\\\bob" << "" << 0 << "bob root" << "\\\\bob" << "\\\\bob";
    QTest::newRow("contact's folder not listed yet")
        << "\\\\bob\\" + BOB1 + "\\new\\x" << "" << 1 << "" << "\\\\bob\\" + BOB1 + "\\new\\x" << "\\\\bob\\new\\x";
}

void tst_KSharePath::parseAndPrint()
{
    QFETCH(QString, text);
    QFETCH(QString, via);
    QFETCH(int, error);
    QFETCH(QString, target);
    QFETCH(QString, withComputer);
    QFETCH(QString, withoutComputer);
    // The local variable via hides the method of that name, hence this->.
    const KSharePath path(text, this->via(via));
    QCOMPARE(path.parseError(), error);
    // The text given is kept as it was, also when it does not parse.
    QCOMPARE(path.parsed(), text);
    QCOMPARE(path.target(), node(target));
    QCOMPARE(path.toLocalPath(), withComputer);
    QCOMPARE(path.toDistantPath(), withoutComputer);
    // Rows with an error end here, since their printed form may be empty or lack a computer and
    // would not parse again.
    if (error != 0)
        return;
    // The canonical form names the same node from anywhere.
    const KSharePath again(path.toLocalPath(), nullptr);
    // Reading again works without a connection because toLocalPath() has put the id in.
    // "\\alice\films\d\clip.avi" through bob1 prints with my id, and that longer text finds the
    // clip by itself.
    QCOMPARE(again.parseError(), 0);
    QCOMPARE(again.target(), path.target());
    QCOMPARE(again.toLocalPath(), withComputer);
}

void tst_KSharePath::pathsOfNodesRoundTrip()
{
    const QList<KSharedItem*> nodes{_session->me->connectionShareMe(), _films, _directory, _clip, _music1, _music2};
    for (KSharedItem* item : nodes) {
        const KSharePath path(item);
        QCOMPARE(path.toLocalPath(), item->path());
        QCOMPARE(path.toPrettyPath(), item->prettyPath());
        // The node's own text carries the computer id, so each of the two "music" folders comes
        // back to itself although no connection is given.
        QCOMPARE(KSharePath(item->path(), nullptr).target(), item);
    }
    QCOMPARE(KSharePath(_clip).filename(), QStringLiteral("clip.avi"));
    QCOMPARE(KSharePath(_clip).toDistantPath(), QStringLiteral("\\\\alice\\films\\d\\clip.avi"));
}

// The two versions lie on either side of the change in path form, and the flag says whether the
// text sent should hold a computer id.
void tst_KSharePath::wireFormByReceiver_data()
{
    QTest::addColumn<quint32>("version");
    QTest::addColumn<bool>("withComputer");
    QTest::newRow("several computers per user") << 0x030816u << true;
    QTest::newRow("one computer per user") << 0x030700u << false;
}

// A path goes to a peer in the form its version reads, and resolves there as it was meant.
void tst_KSharePath::wireFormByReceiver()
{
    QFETCH(quint32, version);
    QFETCH(bool, withComputer);
    KCnxMsgOut message(12, proto::unmarshallULID(BOB1), version, false);
    // The path is written by an operator that picks the form from the version the message was made
    // with, so the message has to know its receiver before anything is put in.
    message << KSharePath(_clip);
    KCnxMsgIn received(message.toByteArray());
    QString text;
    received >> text;
    QCOMPARE(text, withComputer ? KSharePath(_clip).toLocalPath() : KSharePath(_clip).toDistantPath());
    // Reading through bob's connection is what makes the short form resolve; the long form would
    // also do without it.
    QCOMPARE(KSharePath(text, via(QStringLiteral("bob1"))).target(), _clip);
}

// The rows carry no expected outcome. traversal() checks limits that hold whether a text resolves
// or not, so a new hostile text needs just one more line here.
void tst_KSharePath::traversal_data()
{
    QTest::addColumn<QString>("text");
    const QString films = QStringLiteral("\\\\alice\\films\\");
    QTest::newRow("up and out") << films + "..\\..\\etc";
    QTest::newRow("up and back in") << films + "d\\..\\d\\clip.avi";
    QTest::newRow("dot dot last") << films + "d\\..";
    QTest::newRow("slash in a name") << films + "d/clip.avi";
    QTest::newRow("absolute name") << films + "/etc/passwd";
    // The NUL is added as a QChar because a plain char literal would end at it, and the rest of
    // the name would be lost.
    QTest::newRow("NUL in a name") << films + QStringLiteral("d") + QChar(0) + QStringLiteral("x\\clip.avi");
    QTest::newRow("control character") << films + "d\nx";
    QTest::newRow("on disk, not listed") << films + ".hidden";
    QTest::newRow("folder named dot dot") << "\\\\alice\\..\\films";
    QTest::newRow("folder named dot") << "\\\\alice\\.\\films\\d";
}

// Whatever a peer sends, the path resolves to nothing, or to a node inside the named folder whose
// disk file lies inside the folder's source.
void tst_KSharePath::traversal()
{
    QFETCH(QString, text);
    const KSharePath path(text, via(QStringLiteral("bob1")));
    KSharedItem* target = path.target();
    QVERIFY(!target || target == _films || _films->isAncestorOf(target));
    const QString disk = path.localPathFromPath();
    // Both sides are compared in canonical form, so a temporary directory that is itself reached
    // through a link does not upset the check.
    const QString source = QDir(_films->source()).canonicalPath();
    // For a file that does not exist canonicalFilePath() is empty, so a disk path that names a
    // missing file fails here too.
    QVERIFY2(disk.isEmpty() || QFileInfo(disk).canonicalFilePath().startsWith(source), qPrintable(disk));
    QVERIFY(path.filename().isEmpty() || !path.filename().contains(u'/'));
    // create() can change the path it is called on, so it gets an object of its own. In my tree it
    // may hand back the node already found, but no new one.
    KSharePath placeholder(text, via(QStringLiteral("bob1")));
    KSharedItem* made = placeholder.create();
    QVERIFY(!made || made == target);
}

// A node whose disk entry is a link out of the folder gives no disk path.
void tst_KSharePath::escapingLinkIsRefused()
{
    // The link points to a second temporary directory, so its real place lies outside the folder's
    // source although its name lies inside.
    QVERIFY(QFile::link(_outside.path(), QDir(_films->source()).filePath(QStringLiteral("out"))));
    // The node is added by hand because the scan ran in init(), before the link was made. It does
    // resolve as a target; just its disk path is withheld, while the plain directory beside it
    // still gives one.
    KSharedDirectory* out = testsupport::addDirectory(_films, QStringLiteral("out"));
    const KSharePath path(out);
    QCOMPARE(path.target(), out);
    QCOMPARE(path.localPathFromPath(), QString());
    QCOMPARE(KSharePath(_directory).localPathFromPath(), _films->source() + QStringLiteral("/d"));
}

void tst_KSharePath::createBuildsPlaceholders()
{
    const QString text = QStringLiteral("\\\\bob\\") + BOB1 + QStringLiteral("\\pictures\\2024\\summer");
    KSharePath path(text, nullptr);
    // The folder is not listed yet, so parsing fails, but the user, the computer and the names
    // below are kept. create() needs them to build the missing nodes.
    QCOMPARE(path.parseError(), 1);
    QCOMPARE(path.user(), _session->bob);
    QCOMPARE(path.connexionShare(), node(QStringLiteral("bob1")));
    QCOMPARE(path.subpath(), (QStringList{"pictures", "2024", "summer"}));
    // Only while that computer is connected.
    QCOMPARE(path.create(), nullptr);
    _session->connect(_session->bob, 0);
    KSharedItem* made = path.create();
    QVERIFY(made && made->isDirectory());
    // An id of -1 marks a node that was made from a path and not from a listing.
    QCOMPARE(made->id(), -1);
    QCOMPARE(made->name(), QStringLiteral("summer"));
    // create() also updates the path itself: the error of 1 seen above is now 0, and folder() is
    // set.
    QCOMPARE(path.parseError(), 0);
    QVERIFY(path.folder() && path.folder()->name() == QLatin1String("pictures"));
    QCOMPARE(made->sharedFolder(), path.folder());
    QCOMPARE(path.folder()->sharedFolder(), path.folder());
    // A new path from the same text finds the same node, so the placeholders really hang in bob's
    // tree.
    QCOMPARE(KSharePath(text, nullptr).target(), made);
    QCOMPARE(path.toLocalPath(), text);

    // Names that could not be names of files are never made into nodes.
    KSharePath hostile(QStringLiteral("\\\\bob\\") + BOB1 + QStringLiteral("\\pictures\\..\\x"), nullptr);
    QCOMPARE(hostile.create(), nullptr);
    // My own tree gets no placeholders.
    KSharePath mine(QStringLiteral("\\\\alice\\") + ME + QStringLiteral("\\films\\new"), nullptr);
    QCOMPARE(mine.create(), nullptr);
    QCOMPARE(_films->searchChild(QStringLiteral("new")), nullptr);
}

// The results are 0 for allowed, 1 for no access, 2 for a wrong password and 3 for a level that is
// too low. Membership is judged before the password, so dave gets 1 with "PW" and with "pw" alike
// and cannot tell which is right.
void tst_KSharePath::access_data()
{
    QTest::addColumn<QString>("contact");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("result");
    const QString films = QStringLiteral("\\\\alice\\") + ME + QStringLiteral("\\films\\d");
    const QString secret = QStringLiteral("\\\\alice\\") + ME + QStringLiteral("\\secret");
    QTest::newRow("reader") << "bob" << films << 3 << "" << 0;
    // A folder without a password ignores one that is given. Where there is one, case counts: "PW"
    // does not open what "pw" opens.
    QTest::newRow("no password needed, any given") << "carol" << films << 3 << "guess" << 0;
    QTest::newRow("level too low") << "bob" << films << 5 << "" << 3;
    QTest::newRow("not in the folder's groups") << "dave" << films << 1 << "" << 1;
    QTest::newRow("password") << "bob" << secret << 5 << "pw" << 0;
    QTest::newRow("wrong password") << "bob" << secret << 1 << "PW" << 2;
    QTest::newRow("no access before the password") << "dave" << secret << 1 << "PW" << 1;
    QTest::newRow("no access, right password") << "dave" << secret << 1 << "pw" << 1;
    QTest::newRow("full access needed") << "bob" << secret << 7 << "pw" << 3;
    // A computer's root lies above the shared folders, so there is no folder whose settings could
    // grant anything, and the answer is 1.
    QTest::newRow("above folder level") << "bob" << QStringLiteral("\\\\alice\\") + ME << 1 << "" << 1;
    QTest::newRow("another user's tree") << "bob" << "\\\\bob\\" + BOB1 + "\\music" << 1 << "" << 1;
    QTest::newRow("does not parse") << "bob" << "\\\\alice\\" + ME + "\\nothing" << 1 << "" << 1;
}

void tst_KSharePath::access()
{
    QFETCH(QString, contact);
    QFETCH(QString, text);
    QFETCH(int, level);
    QFETCH(QString, password);
    QFETCH(int, result);
    auto* user = qobject_cast<KUserAccepted*>(App->network->users()->userFromName(contact));
    QVERIFY(user);
    QCOMPARE(KSharePath(text, nullptr).userIsAllowed(user, level, password), result);
}

void tst_KSharePath::localPaths()
{
    QCOMPARE(KSharePath(_clip).localPathFromPath(), _films->source() + QStringLiteral("/d/clip.avi"));
    QCOMPARE(KSharePath(_films).localPathFromPath(), _films->source());
    // A node whose file went from the disk has no disk path any more.
    QVERIFY(QFile::remove(_clip->localPath()));
    QCOMPARE(KSharePath(_clip).localPathFromPath(), QString());
    // A contact's node has no place on my disk.
    QCOMPARE(KSharePath(_music1).localPathFromPath(), QString());

    // The second argument picks the constructor: true makes a plain disk path that is not looked
    // up in the trees, so it has neither target nor user.
    const KSharePath local(QStringLiteral("/home/someone/video.mkv"), true);
    QVERIFY(local.isLocal());
    QCOMPARE(local.toLocalPath(), QStringLiteral("/home/someone/video.mkv"));
    QCOMPARE(local.localPathFromPath(), QStringLiteral("/home/someone/video.mkv"));
    QCOMPARE(local.filename(), QStringLiteral("video.mkv"));
    QCOMPARE(local.target(), nullptr);
    QCOMPARE(local.user(), nullptr);
}

// For a local path the name starts after the later of the last slash and the last backslash. In
// "/x\y/z.txt" these are at positions 4 and 2, so the name is z.txt.
void tst_KSharePath::filenames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("local");
    QTest::addColumn<QString>("name");
    QTest::newRow("last name") << "\\\\alice\\" + ME + "\\films\\d\\clip.avi" << false << "clip.avi";
    QTest::newRow("backslash raw") << "C:\\videos\\a.mkv" << true << "a.mkv";
    QTest::newRow("later of the two") << "/x\\y/z.txt" << true << "z.txt";
    // A separator at position 0 gives no name, whereas a text with no separator at all, in the
    // next row, is a name as a whole.
    QTest::newRow("separator first only") << "/z.txt" << true << "";
    QTest::newRow("plain") << "z.txt" << true << "z.txt";
    QTest::newRow("dot dot") << "/x/.." << true << "";
    QTest::newRow("dot dot last name") << "\\\\bob\\" + BOB1 + "\\music\\.." << false << "";
    QTest::newRow("control character") << "/x/a\tb" << true << "";
}

void tst_KSharePath::filenames()
{
    QFETCH(QString, text);
    QFETCH(bool, local);
    QFETCH(QString, name);
    const KSharePath path = local ? KSharePath(text, true) : KSharePath(text, nullptr);
    QCOMPARE(path.filename(), name);
}

// The class with Q_OBJECT is declared in a .cpp, so the moc output is included after it.
QUILLMESH_TEST_MAIN(tst_KSharePath)
#include "tst_KSharePath.moc"
