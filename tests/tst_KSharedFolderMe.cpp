#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "ChatSession.h"
#include "KActionList.h"
#include "KConnectionShareMe.h"
#include "KGroup.h"
#include "KGroupList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KSharePath.h"
#include "KSharedFolderMe.h"
#include "KUserMe.h"
#include "KUserShare.h"
#include "LinkAcceptor.h"
#include "MemoryCredentialStore.h"
#include "ShareSupport.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"
#include "utils/CredentialStore.h"

using testsupport::folderSettings;
using testsupport::sentTypes;

namespace {
// Whether this test has a real credential store (run_keyring.sh says so).
bool realStore()
{
    // Only the exact text 1 selects the real store; an unset variable or any other value takes the
    // branch without one.
    return qEnvironmentVariable("QUILLMESH_KEYRING") == QLatin1String("1");
}

// Gives a null element when the file is missing, cannot be opened or is not valid XML. A null
// element has no children and empty text, so a check that some child is absent also passes on an
// unreadable file; pair it with a check that something is present.
QDomElement settingsRoot(const QString& file)
{
    QFile in(file);
    QDomDocument document;
    if (!in.open(QIODevice::ReadOnly) || !document.setContent(&in))
        return QDomElement();
    return document.documentElement();
}

// Looks at direct children only and keeps document order and repeats, so comparing the result with
// a list also checks the order in which the elements were written.
QStringList childTexts(const QDomElement& root, const QString& name)
{
    QStringList texts;
    for (QDomElement e = root.firstChildElement(name); !e.isNull(); e = e.nextSiblingElement(name))
        texts << e.text();
    return texts;
}

// What the credential store holds under a key, waiting for its answer.
utils::CredentialStore::Result stored(const QString& key)
{
    // The callback writes into these locals by reference, so it must not run after this function
    // has returned. The wait below therefore lasts twice the store's own timeout, which leaves
    // room for a late failure to be reported.
    utils::CredentialStore::Result answer;
    bool answered = false;
    QObject context;
    utils::CredentialStore::read(key, &context, [&](const utils::CredentialStore::Result& result) {
        answer = result;
        answered = true;
    });
    if (!QTest::qWaitFor([&] { return answered; }, 2 * utils::CredentialStore::timeout()))
        qWarning("the credential store never answered");
    return answer;
}

// The key ends in the folder's name, for example 3/sharedfolder/safe, so renaming a folder means
// moving its entry to another key.
QString passwordKey(const QString& folder)
{
    return QStringLiteral("3/sharedfolder/") + folder;
}
} // namespace

// My own shared folders: their settings files, names, changes and removal, who may see them at
// which level and who is told what, and their passwords in the credential store.
class tst_KSharedFolderMe : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void settingsRoundTrip();
    void settingsValues_data();
    void settingsValues();
    void newFolderIsDatedNow();
    void validateName_data();
    void validateName();
    void fileNames_data();
    void fileNames();
    void renameMovesTheFiles();
    void renameThatChangesNothing();
    void changeSettingsTellsContacts();
    void unshare();
    void failedSaveKeepsTheOldFile();
    void accessTable_data();
    void accessTable();
    void setGroupsNotices_data();
    void setGroupsNotices();
    void joiningAGroup();
    void leavingAGroup();
    void deletedGroup();
    void groupsText();
    void passwordIsStoredNotWritten();
    void olderFileWithClearPassword_data();
    void olderFileWithClearPassword();
    void storeThatCannotAnswer();

private:
    // The last parameter is raw XML put among the folder's settings, so any special characters in
    // it must already be escaped. The folder is not saved: a test that needs the settings file
    // calls saveSettings() itself.
    KSharedFolderMe* share(const QString& name, int access, const QString& more = QString());
    KGroup* addGroup(int id, const QString& name);

    std::unique_ptr<testsupport::ChatSession> _session;
    std::unique_ptr<QTemporaryDir> _disk;
    // Set anew by init() for each test. deletedGroup() removes this group from the list, so the
    // pointer must not be used after that call.
    KGroup* _work = nullptr;
};

void tst_KSharedFolderMe::initTestCase()
{
    // passwordIsStoredNotWritten() checks different things with and without a real store, so the
    // log has to tell which of the two was run.
    qInfo("credential store: %s", realStore() ? "a private keyring" : "none (its failure path)");
}

void tst_KSharedFolderMe::init()
{
    // The session comes first, as the group made further down goes into the network's group list.
    _session = std::make_unique<testsupport::ChatSession>();
    _disk = std::make_unique<QTemporaryDir>();
    QDir().mkpath(KUserShare::scanDataPath());
    // Work: dave.
    _work = addGroup(5, QStringLiteral("Work"));
    // The settings snippets name groups by id: 4 is Friends, with bob and carol, and 5 is Work,
    // with dave alone. The expected notices and access levels in the tables below depend on
    // exactly this membership.
    _work->addUser(_session->dave);
}

void tst_KSharedFolderMe::cleanup()
{
    // The session goes before the files, so that no folder of the finished test is still there
    // when its data is removed. The data directory is then made again, empty, and the next test
    // finds no settings left over from this one.
    _session.reset();
    QDir(App->dataPath).removeRecursively();
    QDir().mkpath(App->dataPath);
}

KGroup* tst_KSharedFolderMe::addGroup(int id, const QString& name)
{
    // The group is built from an XML element, which lets a test choose its id; that id is what a
    // group element in a folder's settings refers to.
    return App->network->groups()->createGroupFromXml(
        testsupport::xmlElement(QStringLiteral("<group id='%1' name='%2'/>").arg(id).arg(name)), true);
}

KSharedFolderMe* tst_KSharedFolderMe::share(const QString& name, int access, const QString& more)
{
    // The source directory has to exist for the folder to have something to share; it gets the
    // same name as the share, so one test can hold several folders side by side.
    QDir(_disk->path()).mkpath(name);
    return testsupport::shareFolder(folderSettings(name, _disk->filePath(name), access, more));
}

// A folder saved and read back has the same settings.
void tst_KSharedFolderMe::settingsRoundTrip()
{
    // The name and the source path both hold characters that XML reserves, so a missing escape on
    // writing or a double one on reading shows up as a changed string. The excluded paths are
    // escaped by hand below because they are inserted as raw XML.
    const QString odd = QStringLiteral("A & B <c>");
    const QString source = _disk->filePath(QStringLiteral("x&<y>"));
    QDir().mkpath(source);
    auto* folder = testsupport::shareFolder(folderSettings(
        odd, source, SHAREDACCESS_READWRITE,
        QStringLiteral("<recursive>0</recursive><excludedfolder>%1</excludedfolder><excludedfolder>%2</excludedfolder>"
                       "<forallgroups>0</forallgroups><group>4</group><group>5</group><formyotherdevices>1</formyotherdevices>"
                       "<availablefromhttp>1</availablefromhttp><quota>1073741824</quota>"
                       "<creationdate>2024-05-06T07:08:09Z</creationdate>")
            .arg((source + QStringLiteral("/sub&1")).toHtmlEscaped(), (source + QStringLiteral("/two")).toHtmlEscaped())));
    QVERIFY(folder);
    QVERIFY(folder->saveSettings());
    // The second folder is built from what is on disk and not from the text above, so the
    // comparison covers the writing as well as the reading.
    const QDomElement root = settingsRoot(folder->settingsFile());
    QVERIFY(!root.isNull());
    auto* again = new KSharedFolderMe(root);
    // The spy can only be attached once the constructor has returned, so readFinished has to come
    // later, from the event loop. If the constructor emitted it directly, the wait below would
    // time out.
    QSignalSpy read(again, &KSharedFolderMe::readFinished);
    QVERIFY(read.wait());
    QCOMPARE(again->name(), odd);
    QCOMPARE(again->source(), source);
    QCOMPARE(again->recursive(), false);
    // Both lists are compared in order: the excluded folders and the groups must come back in the
    // order in which the file gave them.
    QCOMPARE(again->excludedFolders(), (QStringList{source + "/sub&1", source + "/two"}));
    QCOMPARE(again->forAllGroups(), false);
    QCOMPARE(again->groups(), (QList<KGroup*>{_session->friends, _work}));
    QCOMPARE(again->forMyOtherDevices(), true);
    QCOMPARE(again->availableFromHttp(), true);
    QCOMPARE(again->access(), int(SHAREDACCESS_READWRITE));
    QCOMPARE(again->quota(), Q_INT64_C(1073741824));
    QCOMPARE(again->creationDate(), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC));
    QVERIFY(again->canBrowse());
    QCOMPARE(again->data(ITEMROLE_ACCESS).toString(), QStringLiteral("Read/write (Available from private area)"));
    // This copy was never added to the tree of shared items, so the test deletes it itself.
    delete again;
}

void tst_KSharedFolderMe::settingsValues_data()
{
    QTest::addColumn<QString>("more");
    QTest::addColumn<bool>("recursive");
    QTest::addColumn<QStringList>("writtenGroups");
    QTest::addColumn<bool>("writesMyDevices");
    QTest::addColumn<bool>("writesQuota");
    QTest::newRow("no recursive element") << "" << true << QStringList() << true << false;
    QTest::newRow("recursive 0") << "<recursive>0</recursive>" << false << QStringList() << true << false;
    // Text that is no number counts as 0 here, which differs from a missing element: that one
    // means recursive, as the first row shows.
    QTest::newRow("recursive not a number") << "<recursive>yes</recursive>" << false << QStringList() << true << false;
    // No group has the id 99, so it is dropped while reading and the next save writes 4 alone.
    QTest::newRow("deleted group dropped") << "<group>4</group><group>99</group>" << true << QStringList{"4"} << true
                                           << false;
    // Sharing with all groups makes the list and the flag for my own devices meaningless, so
    // neither is written back even though the input has both. In the other rows the flag's element
    // is written whether or not it was given.
    QTest::newRow("for all groups ignores groups")
        << "<forallgroups>1</forallgroups><group>4</group><formyotherdevices>1</formyotherdevices>" << true
        << QStringList() << false << false;
    QTest::newRow("quota") << "<quota>5</quota>" << true << QStringList() << true << true;
    // A quota of 0 is the same as no quota, and its element is left out; 5 in the row above is
    // written.
    QTest::newRow("quota 0") << "<quota>0</quota>" << true << QStringList() << true << false;
}

void tst_KSharedFolderMe::settingsValues()
{
    QFETCH(QString, more);
    QFETCH(bool, recursive);
    QFETCH(QStringList, writtenGroups);
    QFETCH(bool, writesMyDevices);
    QFETCH(bool, writesQuota);
    KSharedFolderMe* folder = share(QStringLiteral("F"), SHAREDACCESS_READ, more);
    QVERIFY(folder);
    QCOMPARE(folder->recursive(), recursive);
    QVERIFY(folder->saveSettings());
    const QDomElement root = settingsRoot(folder->settingsFile());
    QCOMPARE(root.tagName(), QStringLiteral("sharedfolder"));
    QCOMPARE(childTexts(root, QStringLiteral("group")), writtenGroups);
    QCOMPARE(!root.firstChildElement(QStringLiteral("formyotherdevices")).isNull(), writesMyDevices);
    QCOMPARE(!root.firstChildElement(QStringLiteral("quota")).isNull(), writesQuota);
    QVERIFY(root.firstChildElement(QStringLiteral("password")).isNull());
    // Tag names are collected in file order and repeats are dropped, so two group elements count
    // as one. Tags this row does not write are then taken out of the expected list. What remains
    // must match exactly, so both a wrong order and a tag missing from the expected list fail.
    QStringList order;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        order << e.tagName();
    order.removeDuplicates();
    QStringList expected{"name", "source", "recursive", "forallgroups", "group", "formyotherdevices", "access",
                         "availablefromhttp", "quota", "creationdate"};
    expected.removeIf([&](const QString& tag) { return !order.contains(tag); });
    QCOMPARE(order, expected);
}

void tst_KSharedFolderMe::newFolderIsDatedNow()
{
    // The lower bound is moved back by a second so that a date cut to whole seconds, which can lie
    // up to 999 ms before now, would still be accepted.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    // The date given cannot be parsed, so the folder must take the current time, just as a new
    // folder does.
    KSharedFolderMe* folder = share(QStringLiteral("F"), SHAREDACCESS_READ, QStringLiteral("<creationdate>soon</creationdate>"));
    QVERIFY(folder->creationDate() >= before && folder->creationDate() <= QDateTime::currentDateTimeUtc());
    QVERIFY(folder->saveSettings());
    // The file holds whole seconds while the folder in memory keeps milliseconds. A folder dated
    // 07:08:09.250 is written as 07:08:09, so the 250 ms are subtracted before comparing.
    QCOMPARE(QDateTime::fromString(settingsRoot(folder->settingsFile()).firstChildElement("creationdate").text(), Qt::ISODate),
             folder->creationDate().addMSecs(-folder->creationDate().time().msec()));
}

void tst_KSharedFolderMe::validateName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ofTheFolder");
    QTest::addColumn<QString>("error");
    const QString length = QStringLiteral("Name must have between 1 and 200 characters");
    const QString characters = QStringLiteral("The name cannot contain these characters: /\\:*?\"<>|");
    QTest::newRow("empty") << "" << false << length;
    // The two rows stand on either side of the limit: 200 characters pass and 201 do not.
    QTest::newRow("201 characters") << QString(201, u'a') << false << length;
    QTest::newRow("200 characters") << QString(200, u'a') << false << "";
    // Each forbidden character gets its own row, placed between two letters, so a failure names
    // the one character that was let through.
    for (QChar c : QStringLiteral("/\\:*?\"<>|"))
        QTest::addRow("holds %c", c.toLatin1()) << QStringLiteral("a") + c + QStringLiteral("b") << false << characters;
    QTest::newRow("dot") << "." << false << "This name is not allowed";
    QTest::newRow("dot dot") << ".." << false << "This name is not allowed";
    // A tab is not among the characters listed in the other message, so it gets the general
    // refusal, like the two dot names.
    QTest::newRow("control character") << "a\tb" << false << "This name is not allowed";
    // validateName() shares a folder called films before it asks, so FILMS clashes when letter
    // case is ignored. The next row passes that same folder along: it must not clash with itself,
    // or nobody could change just the case of a name.
    QTest::newRow("taken, other case") << "FILMS" << false << "This name is already used";
    QTest::newRow("own name, other case") << "FILMS" << true << "";
    QTest::newRow("fine") << "Music 2" << false << "";
}

void tst_KSharedFolderMe::validateName()
{
    QFETCH(QString, name);
    QFETCH(bool, ofTheFolder);
    QFETCH(QString, error);
    KSharedFolderMe* films = share(QStringLiteral("films"), SHAREDACCESS_READ);
    // A null folder stands for a name not tied to an existing folder, so it is compared with every
    // shared folder; otherwise the given folder is left out of the comparison.
    QCOMPARE(KSharedFolderMe::validateName(name, ofTheFolder ? films : nullptr), error);
}

void tst_KSharedFolderMe::fileNames_data()
{
    // The two answers are separate: valid covers names in my own folder, writable those a contact
    // may write. Every name refused as invalid is also refused for writing, but a valid name may
    // still be closed to contacts.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("writable");
    QTest::newRow("plain") << "a.txt" << true << true;
    QTest::newRow("dot") << "." << false << false;
    QTest::newRow("dot dot") << ".." << false << false;
    // Capitals do not help a link: it is refused altogether. Capitals in the download suffixes
    // further down only take away the right to write.
    QTest::newRow("link") << "x.LNK" << false << false;
    QTest::newRow("partial download") << "x.avi.downloading" << false << false;
    // Listed as the download arriving; never a name a contact gives.
    QTest::newRow("download state") << "x.avi.downloading.state" << true << false;
    QTest::newRow("download state being written") << "x.avi.downloading.state.writing" << false << false;
    QTest::newRow("folder download list") << "films.downloading.list" << false << false;
    QTest::newRow("folder download list being written") << "films.downloading.list.writing" << false << false;
    // Other letter cases are my own files like any other, but no contact writes them.
    QTest::newRow("partial download, capitals") << "x.avi.DOWNLOADING" << true << false;
    QTest::newRow("download state, other case") << "x.avi.Downloading.State" << true << false;
    QTest::newRow("download state being written, other case") << "x.avi.downloading.state.Writing" << true << false;
    QTest::newRow("folder download list, other case") << "films.downloading.LIST" << true << false;
    // The ending counts only as part of the longer download names; on its own it is an ordinary
    // file name.
    QTest::newRow("written, nothing more") << "notes.writing" << true << true;
    QTest::newRow("hidden") << ".profile" << true << false;
}

void tst_KSharedFolderMe::fileNames()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QFETCH(bool, writable);
    QCOMPARE(KSharedFolderMe::isFileNameValid(name), valid);
    QCOMPARE(KSharedFolderMe::isWritableName(name), writable);
}

void tst_KSharedFolderMe::renameMovesTheFiles()
{
    KSharedFolderMe* folder = share(QStringLiteral("old"), SHAREDACCESS_READ);
    QVERIFY(folder->saveSettings());
    const QString scanData = KUserShare::scanDataPath();
    QVERIFY(QDir().mkpath(scanData + QStringLiteral("/old")));
    // The cache carries the folder's name twice, in its directory and in its file, and a rename
    // has to change both: old/old.dat becomes new/new.dat.
    QFile cache(scanData + QStringLiteral("/old/old.dat"));
    QVERIFY(cache.open(QIODevice::WriteOnly));
    cache.close();
    KSharedItem* computer = folder->father();
    // Taken just before the rename, so the checks below show that it raises the version exactly
    // once and that the folder itself receives the new number.
    const quint32 version = computer->childrenVersion();
    folder->changeName(QStringLiteral("new"));
    QCOMPARE(folder->name(), QStringLiteral("new"));
    QVERIFY(!QFile::exists(KSharedFolderMe::settingsFile(QStringLiteral("old"))));
    QCOMPARE(settingsRoot(KSharedFolderMe::settingsFile(QStringLiteral("new"))).firstChildElement("name").text(),
             QStringLiteral("new"));
    QVERIFY(QFile::exists(scanData + QStringLiteral("/new/new.dat")));
    QVERIFY(!QFile::exists(scanData + QStringLiteral("/old")));
    QCOMPARE(computer->childrenVersion(), version + 1);
    QCOMPARE(folder->itemVersion(), version + 1);
    // A rename must not leave rescans paused, or the folder would stop following its disk.
    QVERIFY(!folder->isUpdatePaused());
}

void tst_KSharedFolderMe::renameThatChangesNothing()
{
    KSharedFolderMe* folder = share(QStringLiteral("films"), SHAREDACCESS_READ, QStringLiteral("<forallgroups>1</forallgroups>"));
    share(QStringLiteral("music"), SHAREDACCESS_READ);
    // The folder is open to all groups and bob is connected, so he would receive something if any
    // of the refused renames went through.
    testsupport::LinkAcceptor* far = _session->link(_session->bob, 0);
    QVERIFY(far);
    const quint32 version = folder->itemVersion();
    // Three reasons to do nothing: the name it already has, the name of another folder, and a name
    // that is not allowed.
    for (const QString& name : {QStringLiteral("films"), QStringLiteral("music"), QStringLiteral("..")})
        folder->changeName(name);
    QCOMPARE(folder->name(), QStringLiteral("films"));
    QCOMPARE(folder->itemVersion(), version);
    // share() never saves, so a settings file here could only come from a rename that went ahead
    // and saved.
    QVERIFY(!QFile::exists(folder->settingsFile()));
    QCOMPARE(sentTypes(far, _session->computer(_session->bob, 0)), QList<quint16>());
}

// Every connected computer of every contact with access drops the folder and asks for it again.
void tst_KSharedFolderMe::changeSettingsTellsContacts()
{
    KSharedFolderMe* folder = share(QStringLiteral("films"), SHAREDACCESS_READ, QStringLiteral("<group>4</group>"));
    testsupport::LinkAcceptor* bob1 = _session->link(_session->bob, 0);
    testsupport::LinkAcceptor* bob2 = _session->link(_session->bob, 1);
    testsupport::LinkAcceptor* dave = _session->link(_session->dave, 0);
    QVERIFY(bob1 && bob2 && dave);
    // The edited settings keep the name and the source but raise the access level and add a
    // password, so the notices come from a change of settings and not from a move.
    QDomElement edited = testsupport::xmlElement(folderSettings(
        QStringLiteral("films"), folder->source(), SHAREDACCESS_FULL,
        QStringLiteral("<group>4</group><recursive>1</recursive><password>pw</password>")));
    folder->changeSettings(edited);
    // The order matters: a computer first forgets the folder and then learns that there is
    // something to fetch. Dave is only in Work, which the folder does not list, so he must hear
    // nothing.
    const QList<quint16> dropAndAsk{SHARINGMSG_OBJECTSDELETED, SHARINGMSG_OBJECTSMODIFIED};
    QCOMPARE(sentTypes(bob1, _session->computer(_session->bob, 0)), dropAndAsk);
    QCOMPARE(sentTypes(bob2, _session->computer(_session->bob, 1)), dropAndAsk);
    QCOMPARE(sentTypes(dave, _session->computer(_session->dave, 0)), QList<quint16>());
    QCOMPARE(folder->access(), int(SHAREDACCESS_FULL));
    // The new password has to work right away from memory, whether or not this run has a
    // credential store.
    QVERIFY(folder->passwordMatches(QStringLiteral("pw")));
    QVERIFY(!folder->isUpdatePaused());
}

void tst_KSharedFolderMe::unshare()
{
    KSharedFolderMe* folder = share(QStringLiteral("films"), SHAREDACCESS_READ, QStringLiteral("<forallgroups>1</forallgroups>"));
    // A file in the source directory shows that unsharing removes the settings and the cache but
    // leaves my own files alone.
    QFile kept(folder->source() + QStringLiteral("/kept.txt"));
    QVERIFY(kept.open(QIODevice::WriteOnly));
    kept.close();
    QVERIFY(folder->saveSettings());
    QVERIFY(QDir().mkpath(folder->cacheFolder()));
    // Both paths are noted before the action, as the folder leaves the tree with it and should not
    // be asked afterwards.
    const QString settings = folder->settingsFile();
    const QString cache = folder->cacheFolder();
    testsupport::LinkAcceptor* carol = _session->link(_session->carol, 0);
    QVERIFY(carol);
    QVERIFY(folder->doAction(SHAREDITEMACTION_UNSHARE, nullptr));
    QVERIFY(_session->me->connectionShareMe()->children().isEmpty());
    QVERIFY(!QFile::exists(settings));
    QVERIFY(!QFile::exists(cache));
    QVERIFY(QDir(KUserShare::scanDataPath()).exists());
    QVERIFY(kept.exists());
    QCOMPARE(sentTypes(carol, _session->computer(_session->carol, 0)), QList<quint16>{SHARINGMSG_OBJECTSDELETED});
}

// A settings file that cannot be replaced stays as it is; the folder says why and keeps its
// settings in memory.
void tst_KSharedFolderMe::failedSaveKeepsTheOldFile()
{
    KSharedFolderMe* folder = share(QStringLiteral("films"), SHAREDACCESS_READ);
    // What stands where the file goes cannot be replaced by a file.
    QVERIFY(QDir().mkpath(folder->settingsFile() + QStringLiteral("/in the way")));
    QSignalSpy errors(folder, &KSharedFolderMe::settingsError);
    QVERIFY(!folder->saveSettings());
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors.first().first().toString().contains(QStringLiteral("films")));
    // The obstacle is a directory with something in it, and it must survive the failed save
    // untouched.
    QVERIFY(QFileInfo(folder->settingsFile() + QStringLiteral("/in the way")).isDir());
    QCOMPARE(folder->access(), int(SHAREDACCESS_READ));
}

void tst_KSharedFolderMe::accessTable_data()
{
    QTest::addColumn<QString>("groups");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("without");
    QTest::addColumn<QString>("given");
    QTest::addColumn<int>("access");
    // The last column is the answer of userIsAllowed(): in these rows 0 means let in, 1 no access
    // at the level asked for, and 2 a password that does not match.
    QTest::addColumn<int>("allowed");
    const QString all = QStringLiteral("<forallgroups>1</forallgroups>");
    const QString both = QStringLiteral("<group>4</group><group>5</group>");
    QTest::newRow("all groups: a contact") << all << 5 << "" << "dave" << "" << "" << 5 << 0;
    QTest::newRow("all groups: my other devices, flag off") << all << 3 << "" << "me" << "" << "" << 3 << 0;
    // An empty user name is not in the map and gives a null user; a folder for all groups still
    // answers with its level.
    QTest::newRow("all groups: nobody named") << all << 3 << "" << "" << "" << "" << 3 << 0;
    QTest::newRow("member of a listed group") << both << 5 << "" << "dave" << "" << "" << 5 << 0;
    // The named group is left out of the reckoning, which answers what a user would have without
    // it. Dave has Work alone and drops to 0, while carol in the next row keeps 5 through Friends.
    QTest::newRow("without that group") << both << 5 << "" << "dave" << "Work" << "" << 0 << 0;
    QTest::newRow("in another listed group") << both << 5 << "" << "carol" << "Work" << "" << 5 << 0;
    QTest::newRow("in no listed group") << "<group>5</group>" << 5 << "" << "bob" << "" << "" << 0 << 1;
    QTest::newRow("level 0") << all << 0 << "" << "bob" << "" << "" << 0 << 1;
    QTest::newRow("my other devices") << "<formyotherdevices>1</formyotherdevices>" << 7 << "" << "me" << "" << ""
                                      << 7 << 0;
    QTest::newRow("not for my other devices") << "<group>4</group>" << 7 << "" << "me" << "" << "" << 0 << 1;
    QTest::newRow("password given") << both << 3 << "pw" << "bob" << "" << "pw" << 3 << 0;
    // The password is compared with its letter case. The level stays 3, because accessForUser()
    // does not look at the password at all.
    QTest::newRow("wrong password") << both << 3 << "pw" << "bob" << "" << "Pw" << 3 << 2;
    // Missing access is reported before a wrong password, so the answer is 1 and not 2, and the
    // contact does not learn that a password exists.
    QTest::newRow("password, no access") << "<group>5</group>" << 3 << "pw" << "bob" << "" << "Pw" << 0 << 1;
}

// Who gets which level: the folder's one level for everyone it is shared with, checked with the
// password as the owner checks a contact's request for visible access.
void tst_KSharedFolderMe::accessTable()
{
    QFETCH(QString, groups);
    QFETCH(int, level);
    QFETCH(QString, password);
    QFETCH(QString, user);
    QFETCH(QString, without);
    QFETCH(QString, given);
    QFETCH(int, access);
    QFETCH(int, allowed);
    const QString secret = password.isEmpty() ? QString() : QStringLiteral("<password>%1</password>").arg(password);
    KSharedFolderMe* folder = share(QStringLiteral("F"), level, groups + secret);
    const QMap<QString, KUserAccepted*> users{{"me", _session->me}, {"bob", _session->bob}, {"carol", _session->carol},
                                              {"dave", _session->dave}};
    KUserAccepted* who = users.value(user);
    KGroup* except = without.isEmpty() ? nullptr : App->network->groups()->groupFromName(without);
    QCOMPARE(folder->accessForUser(who, except), access);
    // The second check has no way to leave a group out, so it runs only in rows that name none.
    if (!except)
        QCOMPARE(KSharePath(folder).userIsAllowed(who, SHAREDACCESS_VISIBLE, given), allowed);
}

void tst_KSharedFolderMe::setGroupsNotices_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("all");
    QTest::addColumn<bool>("mine");
    QTest::addColumn<QStringList>("groups");
    // The names must be in alphabetical order, since the list of those reached is sorted before
    // the comparison.
    QTest::addColumn<QStringList>("told");
    // Bob and carol keep the folder through Friends, so only dave and my other devices lose it.
    QTest::newRow("from all groups to Friends") << "<forallgroups>1</forallgroups>" << false << false
                                                << QStringList{"Friends"} << QStringList{"dave", "me"};
    QTest::newRow("same groups, other order") << "<group>5</group><group>4</group>" << false << false
                                              << QStringList{"Friends", "Work"} << QStringList();
    // Being shared with all groups already covers my other devices, so turning their flag off
    // takes nothing away.
    QTest::newRow("my devices off while for all groups") << "<forallgroups>1</forallgroups>" << true << false
                                                         << QStringList() << QStringList();
    // Dave still has the folder through Work and hears nothing; bob and carol had it through
    // Friends alone.
    QTest::newRow("Friends dropped") << "<group>4</group><group>5</group>" << false << false << QStringList{"Work"}
                                     << QStringList{"bob", "carol"};
    QTest::newRow("my devices dropped") << "<group>4</group><formyotherdevices>1</formyotherdevices>" << false << false
                                        << QStringList{"Friends"} << QStringList{"me"};
    QTest::newRow("to all groups") << "<group>4</group>" << true << false << QStringList() << QStringList();
}

// setGroups tells only those who lose access; those who gain it hear from the save that follows.
void tst_KSharedFolderMe::setGroupsNotices()
{
    QFETCH(QString, before);
    QFETCH(bool, all);
    QFETCH(bool, mine);
    QFETCH(QStringList, groups);
    QFETCH(QStringList, told);
    KSharedFolderMe* folder = share(QStringLiteral("F"), SHAREDACCESS_READ, before);
    const QMap<QString, KUserAccepted*> users{{"me", _session->me}, {"bob", _session->bob}, {"carol", _session->carol},
                                              {"dave", _session->dave}};
    QMap<QString, testsupport::LinkAcceptor*> far;
    for (auto it = users.cbegin(); it != users.cend(); ++it) {
        far.insert(it.key(), _session->link(it.value(), 0));
        QVERIFY(far.value(it.key()));
    }
    QList<KGroup*> chosen;
    for (const QString& name : groups)
        chosen << App->network->groups()->groupFromName(name);
    folder->setGroups(all, mine, chosen);
    QStringList reached;
    for (auto it = users.cbegin(); it != users.cend(); ++it) {
        const QList<quint16> sent = sentTypes(far.value(it.key()), _session->computer(it.value(), 0));
        // Exactly one deletion notice counts as being told. Anything else must be no message at
        // all, so a doubled notice or one of another type fails here and is not just left out of
        // the list.
        if (sent == QList<quint16>{SHARINGMSG_OBJECTSDELETED})
            reached << it.key();
        else
            QCOMPARE(sent, QList<quint16>());
    }
    reached.sort();
    QCOMPARE(reached, told);
}

void tst_KSharedFolderMe::joiningAGroup()
{
    KSharedFolderMe* folder = share(QStringLiteral("F"), SHAREDACCESS_READ, QStringLiteral("<group>5</group><group>4</group>"));
    KGroup* other = addGroup(6, QStringLiteral("Other"));
    testsupport::LinkAcceptor* bob = _session->link(_session->bob, 0);
    QVERIFY(bob);
    // The version is compared after each step below, which shows that only a contact who really
    // gains the folder raises it.
    const quint32 version = folder->father()->childrenVersion();
    // Dave is not connected: nothing happens.
    _session->friends->addUser(_session->dave);
    QCOMPARE(folder->father()->childrenVersion(), version);
    // Bob already sees the folder through Friends.
    _work->addUser(_session->bob);
    QCOMPARE(sentTypes(bob, _session->computer(_session->bob, 0)), QList<quint16>());
    QCOMPARE(folder->father()->childrenVersion(), version);
    // Carol gains it through Work.
    testsupport::LinkAcceptor* carol = _session->link(_session->carol, 0);
    QVERIFY(carol);
    // Friends was her only way to the folder, so she loses it here. Reading the deletion notice
    // now also clears it away before the next step is checked.
    _session->friends->removeUser(_session->carol);
    QCOMPARE(sentTypes(carol, _session->computer(_session->carol, 0)), QList<quint16>{SHARINGMSG_OBJECTSDELETED});
    _work->addUser(_session->carol);
    QCOMPARE(sentTypes(carol, _session->computer(_session->carol, 0)), QList<quint16>{SHARINGMSG_OBJECTSMODIFIED});
    // The whole sequence adds one: neither the joins that gave nothing new nor the loss of access
    // moved the version, only carol's gain did.
    QCOMPARE(folder->father()->childrenVersion(), version + 1);
    QCOMPARE(folder->itemVersion(), version + 1);
    // A group the folder does not list changes nothing.
    other->addUser(_session->carol);
    QCOMPARE(sentTypes(carol, _session->computer(_session->carol, 0)), QList<quint16>());
}

void tst_KSharedFolderMe::leavingAGroup()
{
    share(QStringLiteral("F"), SHAREDACCESS_READ, QStringLiteral("<group>4</group><group>5</group>"));
    testsupport::LinkAcceptor* bob = _session->link(_session->bob, 0);
    QVERIFY(bob);
    // Bob is now in both listed groups, so leaving Friends costs him nothing and must stay silent.
    // Only leaving the last one, Work, takes the folder away and sends the notice.
    _work->addUser(_session->bob);
    _session->friends->removeUser(_session->bob);
    QCOMPARE(sentTypes(bob, _session->computer(_session->bob, 0)), QList<quint16>());
    _work->removeUser(_session->bob);
    QCOMPARE(sentTypes(bob, _session->computer(_session->bob, 0)), QList<quint16>{SHARINGMSG_OBJECTSDELETED});
}

// A deleted group leaves the folder's list without a save; its members leave it first, and one
// who loses access by that is told.
void tst_KSharedFolderMe::deletedGroup()
{
    // This group keeps the folder's list shorter than the list of all groups. Without it Friends
    // would be the only group left after the removal, and a folder listing every group shows All
    // and not Friends, as groupsText() checks.
    addGroup(6, QStringLiteral("Other"));
    KSharedFolderMe* folder = share(QStringLiteral("F"), SHAREDACCESS_READ, QStringLiteral("<group>4</group><group>5</group>"));
    QVERIFY(folder->saveSettings());
    testsupport::LinkAcceptor* dave = _session->link(_session->dave, 0);
    QVERIFY(dave);
    App->network->groups()->removeGroup(_work);
    QCOMPARE(folder->groups(), QList<KGroup*>{_session->friends});
    QCOMPARE(folder->groupsString(), QStringLiteral("Friends"));
    // The file still names group 5 at this point; only the save that follows brings it in line
    // with the folder in memory.
    QCOMPARE(childTexts(settingsRoot(folder->settingsFile()), QStringLiteral("group")), (QStringList{"4", "5"}));
    QVERIFY(folder->saveSettings());
    QCOMPARE(childTexts(settingsRoot(folder->settingsFile()), QStringLiteral("group")), QStringList{"4"});
    QCOMPARE(sentTypes(dave, _session->computer(_session->dave, 0)), QList<quint16>{SHARINGMSG_OBJECTSDELETED});
}

void tst_KSharedFolderMe::groupsText()
{
    addGroup(6, QStringLiteral("beta"));
    addGroup(7, QStringLiteral("Alpha"));
    // With Friends gone the groups are Work, beta and Alpha. The first folder lists all three and
    // so reads All, although it is not marked as shared with all groups. The second lists beta
    // before Alpha by id, but its text is sorted by name.
    App->network->groups()->removeGroup(_session->friends);
    QCOMPARE(share(QStringLiteral("a"), 3, QStringLiteral("<group>5</group><group>6</group><group>7</group>"))->groupsString(),
             QStringLiteral("All"));
    QCOMPARE(share(QStringLiteral("b"), 3, QStringLiteral("<group>6</group><group>7</group>"))->groupsString(),
             QStringLiteral("Alpha, beta"));
    QCOMPARE(share(QStringLiteral("c"), 3)->groupsString(), QStringLiteral("None"));
    QCOMPARE(share(QStringLiteral("d"), 3, QStringLiteral("<forallgroups>1</forallgroups>"))->groupsString(),
             QStringLiteral("All"));
}

// The settings file only records that a password is set; the password is in the credential store.
void tst_KSharedFolderMe::passwordIsStoredNotWritten()
{
    KSharedFolderMe* folder = share(QStringLiteral("safe"), SHAREDACCESS_READ, QStringLiteral("<password>s3cret</password>"));
    QSignalSpy errors(folder, &KSharedFolderMe::settingsError);
    QVERIFY(folder->saveSettings());
    QFile file(folder->settingsFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The raw bytes are searched and not the parsed tree, so the password would be found wherever
    // it stood. The opening bracket in the next check matters: without it the haspassword tag
    // would match as well.
    QVERIFY(!text.contains("s3cret"));
    QVERIFY(!text.contains("<password>"));
    QVERIFY(text.contains("<haspassword>1</haspassword>"));

    if (realStore()) {
        QCOMPARE(stored(passwordKey(QStringLiteral("safe"))).secret, QStringLiteral("s3cret"));
        // Read back from the file and the store.
        auto* again = new KSharedFolderMe(settingsRoot(folder->settingsFile()));
        QSignalSpy read(again, &KSharedFolderMe::readFinished);
        QVERIFY(read.wait());
        QVERIFY(again->passwordMatches(QStringLiteral("s3cret")));
        // An empty password must not open a protected folder, even once the real one has been
        // read.
        QVERIFY(!again->passwordMatches(QString()));
        delete again;
        // A rename takes the entry along; unsharing removes it.
        folder->changeName(QStringLiteral("vault"));
        // The old entry disappears some time after the rename returns, hence the retry. The new
        // entry is then checked without one: by the time the old key is empty, the password must
        // already be under the new key.
        QTRY_COMPARE(stored(passwordKey(QStringLiteral("safe"))).status, utils::CredentialStore::Status::NotFound);
        QCOMPARE(stored(passwordKey(QStringLiteral("vault"))).secret, QStringLiteral("s3cret"));
        folder->doAction(SHAREDITEMACTION_UNSHARE, nullptr);
        QTRY_COMPARE(stored(passwordKey(QStringLiteral("vault"))).status, utils::CredentialStore::Status::NotFound);
        QCOMPARE(errors.size(), 0);
    } else {
        // Without a store the password is kept nowhere: the file still says nothing of it.
        QTRY_COMPARE(errors.size(), 1);
        QVERIFY(errors.first().first().toString().contains(QStringLiteral("safe")));
    }
}

void tst_KSharedFolderMe::olderFileWithClearPassword_data()
{
    QTest::addColumn<bool>("reachable");
    QTest::newRow("the store takes it") << true;
    QTest::newRow("the store cannot be reached") << false;
}

// An older file's clear password leaves the file at once and goes into the store. A store that
// cannot be reached leaves it in memory only, where it still protects the folder, and is asked
// again until it takes it.
void tst_KSharedFolderMe::olderFileWithClearPassword()
{
    QFETCH(bool, reachable);
    // No folder is handed this store; it takes the desktop store's place while it exists, so it
    // has to be made before the folders are read.
    MemoryCredentialStore store;
    store.setReachable(reachable);
    // The retry delay is shared by all folders. At 50 ms the repeated attempt falls well within
    // the wait at the end, and the guard puts the old value back even if a check fails and leaves
    // the test early.
    const int retry = std::exchange(KSharedFolderMe::storeRetryMs, 50);
    const auto restore = qScopeGuard([retry] { KSharedFolderMe::storeRetryMs = retry; });
    QDir().mkpath(KUserShare::settingsPath());
    const QString source = _disk->filePath(QStringLiteral("old"));
    QDir().mkpath(source);
    const QString file = KSharedFolderMe::settingsFile(QStringLiteral("old"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(folderSettings(QStringLiteral("old"), source, 3, QStringLiteral("<password>clear</password>")).toUtf8());
    // Closing writes the buffered text out, so that the reading below finds the complete file.
    out.close();
    if (!reachable) {
        // This has to be set before the reading that causes the warning. It also makes the test
        // fail if the warning never comes.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("The password of the shared folder old could not be moved into the "
                                                "desktop's credential store"));
    }
    // Attached before the reading starts, since the signal may come during the call itself; the
    // later check accepts that case as well as one that has to be waited for.
    QSignalSpy read(_session->me->userShare(), &KUserShare::sharedFoldersRead);
    _session->me->userShare()->readSharedFolders();
    // These checks come before any waiting, so the clear password must be gone from the file when
    // the call returns. The mark checked next proves that the file could be read, since a null
    // root would pass this first check too.
    QCOMPARE(settingsRoot(file).firstChildElement(QStringLiteral("password")).isNull(), true);
    QCOMPARE(settingsRoot(file).firstChildElement(QStringLiteral("haspassword")).text(), QStringLiteral("1"));
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(!written.readAll().contains("clear"));
    QVERIFY(read.size() == 1 || read.wait());
    auto* folder = qobject_cast<KSharedFolderMe*>(_session->me->connectionShareMe()->searchChild(QStringLiteral("old")));
    QVERIFY(folder);
    QVERIFY(folder->isProtected());
    QVERIFY(folder->passwordMatches(QStringLiteral("clear")));
    QVERIFY(!folder->passwordMatches(QString()));
    if (!reachable) {
        // Nothing may have reached the store yet. Making it reachable is all the test does; the
        // folder's own retry has to deliver the password.
        QCOMPARE(store.secret(passwordKey(QStringLiteral("old"))), QString());
        store.setReachable(true);
    }
    QTRY_COMPARE(store.secret(passwordKey(QStringLiteral("old"))), QStringLiteral("clear"));
    // Moving the password into the store must not make the folder forget it in memory.
    QVERIFY(folder->passwordMatches(QStringLiteral("clear")));
}

// A folder whose password the store cannot give is still ready, still protected, and opens to
// no password; the reason is told.
void tst_KSharedFolderMe::storeThatCannotAnswer()
{
    // The settings claim a password, but nothing has put one for this folder into the store, so
    // reading it must fail.
    auto* folder = new KSharedFolderMe(testsupport::xmlElement(
        folderSettings(QStringLiteral("lost"), _disk->path(), 3, QStringLiteral("<haspassword>1</haspassword>"))));
    QSignalSpy errors(folder, &KSharedFolderMe::settingsError);
    QSignalSpy read(folder, &KSharedFolderMe::readFinished);
    // The folder reports that it is ready only once the store has answered or given up, so the
    // wait is longer than the store's timeout.
    QVERIFY(read.wait(2 * utils::CredentialStore::timeout()));
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors.first().first().toString().contains(QStringLiteral("lost")));
    QVERIFY(folder->isProtected());
    QVERIFY(folder->isPasswordUnavailable());
    // The empty text is tried on its own: a folder that merely held an empty password in place of
    // the unknown one would open to it.
    QVERIFY(!folder->passwordMatches(QString()));
    QVERIFY(!folder->passwordMatches(QStringLiteral("anything")));
    QCOMPARE(folder->data(ITEMROLE_ACCESS).toString(), QStringLiteral("Read only (Protected by password)"));
    // Saving keeps the mark, and writes no password.
    KUserMe::me()->connectionShareMe()->addChild(folder);
    QVERIFY(folder->saveSettings());
    // If the mark were lost in this save, the next reading would take the folder for one without a
    // password and open it to everyone it is shared with.
    QCOMPARE(settingsRoot(folder->settingsFile()).firstChildElement(QStringLiteral("haspassword")).text(), QStringLiteral("1"));
    QVERIFY(settingsRoot(folder->settingsFile()).firstChildElement(QStringLiteral("password")).isNull());
}

// The include after this line is needed because the class with Q_OBJECT is defined in a source
// file and not in a header, so its generated code has to be compiled here.
QUILLMESH_TEST_MAIN(tst_KSharedFolderMe)
#include "tst_KSharedFolderMe.moc"
