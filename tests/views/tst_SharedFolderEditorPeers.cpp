/*
 * Shares folders by operating the editor's own controls, then asks a second client what arrived.
 * The accounts, the contact and the group are entered into the service before it starts, and the
 * two clients are linked before anything is shared. share() carries one folder from an empty
 * directory to the created object, and the test compares that object's groups and access before it
 * looks at bob's side.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QPushButton>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "KConnectionShareMe.h"
#include "KGroup.h"
#include "KGroupList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KSharedFolderMe.h"
#include "KUserAccepted.h"
#include "KUserMe.h"
#include "PeerSession.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "TestMain.h"
#include "net/KUserConnectionList.h"
#include "views/WGroupList.h"
#include "views/WSharedFolderEdit.h"

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
// In milliseconds, so 90 seconds, and it bounds each wait separately: the link, the editor's
// reading, the creation and the arrival at bob.
constexpr int LINK_MS = 90000;
} // namespace

// Two clients on loopback through the stand-in service: alice (this process) shares folders
// through the editor, one with her group "Readers" at read access and one with no group; bob (a
// second process, in that group) sees the first one and never the second.
class tst_SharedFolderEditorPeers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void bobSeesTheFolderOfHisGroup();

private:
    // Shares a folder through the editor with the given groups only; the new folder.
    KSharedFolderMe* share(const QString& name, const QList<int>& groups);

    testsupport::StandInService _service;
    QTemporaryDir _disk;
};

void tst_SharedFolderEditorPeers::initTestCase()
{
    QVERIFY(_service.addUser(QStringLiteral("alice"), PASSWORD));
    QVERIFY(_service.addUser(QStringLiteral("bob"), PASSWORD));
    QVERIFY(_service.addContact(QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("accepted")));
    QVERIFY(_service.addGroup(QStringLiteral("alice"), QStringLiteral("Readers")));
    QVERIFY(_service.addMember(QStringLiteral("alice"), QStringLiteral("Readers"), QStringLiteral("bob")));
    QVERIFY(_service.start());
    _service.useForClient();
}

void tst_SharedFolderEditorPeers::cleanupTestCase()
{
    testsupport::signOut();
}

// Each failure returns null for the caller to verify, as QVERIFY returns without a value and
// cannot be used in a function that has a result.
KSharedFolderMe* tst_SharedFolderEditorPeers::share(const QString& name, const QList<int>& groups)
{
    const QString source = _disk.filePath(name);
    QDir().mkpath(source);
    QFile file(source + QStringLiteral("/inside.txt"));
    if (!file.open(QIODevice::WriteOnly))
        return nullptr;
    file.write("hello");
    file.close();
    WSharedFolderEdit* editor = WSharedFolderEdit::createSharedFolder(source, nullptr);
    if (!editor || !QTest::qWaitFor([editor] { return editor->isReadFinished(); }, LINK_MS))
        return nullptr;
    // Cleared first, so that exactly the given ids end up checked; an empty list leaves no group
    // at all.
    editor->groups()->clearGroups();
    for (int id : groups)
        editor->groups()->checkGroup(id);
    // Nothing here sets the access, so this requires the editor to offer 3 by itself, the value
    // the test later expects of the folder.
    if (editor->groups()->isAllChecked() || editor->access()->checkedId() != 3)
        return nullptr;
    // The spy has to exist before the click, or a signal emitted during the click would be lost.
    QSignalSpy created(editor, &WSharedFolderEdit::sharedFolderCreated);
    editor->buttonBox()->button(QDialogButtonBox::Ok)->click();
    // wait() only notices a further emission, so a signal that already came must be looked for
    // first.
    if (created.isEmpty() && !created.wait(LINK_MS))
        return nullptr;
    return created.constFirst().constFirst().value<KSharedFolderMe*>();
}

void tst_SharedFolderEditorPeers::bobSeesTheFolderOfHisGroup()
{
    const qint64 bobId = _service.accountId(QStringLiteral("bob"));
    testsupport::PeerSession bob;
    QVERIFY(bob.start());
    QVERIFY(bob.open(QStringLiteral("bob"), PASSWORD));
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    KUserAccepted* contact = App->network->userAcceptedById(quint32(bobId));
    QVERIFY(contact);
    QTRY_VERIFY_WITH_TIMEOUT(contact->connections()->isConnected(), LINK_MS);
    const KGroup* readers = App->network->groups()->groupFromName(QStringLiteral("Readers"));
    QVERIFY(readers);

    // Shared before the other folder, so its absence once "Holiday" has reached bob carries more
    // weight than if it had been shared last.
    KSharedFolderMe* secret = share(QStringLiteral("Secret"), {});
    QVERIFY(secret);
    QVERIFY(!secret->forAllGroups());
    KSharedFolderMe* holiday = share(QStringLiteral("Holiday"), {readers->id()});
    QVERIFY(holiday);
    QCOMPARE(holiday->access(), 3);
    QCOMPARE(holiday->groups(), QList<KGroup*>{App->network->groups()->groupFromId(readers->id())});

    // Declared outside the wait so that the last list bob reported is still there for the exact
    // comparison, where a second entry would fail.
    QStringList seen;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     seen = bob.contactFolders(QStringLiteral("alice"));
                     return seen.contains(QStringLiteral("Holiday"));
                 },
                 LINK_MS),
             qPrintable(seen.join(u',')));
    QCOMPARE(seen, QStringList{"Holiday"});
    QVERIFY(bob.quit());
}

QUILLMESH_PEER_TEST_MAIN(tst_SharedFolderEditorPeers)
#include "tst_SharedFolderEditorPeers.moc"
