/*
 * Tests the network object that holds the process-wide sign-in state, takes invitation links,
 * checks passwords, stores connection settings and translates between paths and users, groups or
 * sets. Most tests are table-driven and work on the shared App->network, so what they change has
 * to be put back by cleanup() or by scope guards. Link tests rely on a timer that answers message
 * boxes while the call under test is still waiting on them. Path tests build a small signed-in
 * circle of contacts first, then resolve paths in it or build paths from it.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

#include "KGroup.h"
#include "KGroupList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KTrafficItem.h"
#include "KTranslator.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "KUserSet.h"
#include "SessionSupport.h"
#include "SignalLog.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "views/WOpenNetwork.h"

namespace {
// Answers every question box with `answer` (a box without that button with Ok) and keeps
// their texts.
class QuestionAnswerer : public QObject {
public:
    QuestionAnswerer(QMessageBox::StandardButton answer)
        : m_answer(answer)
    {
        // A modal box keeps its caller waiting in a nested event loop, where this timer still
        // fires. That is how a box gets answered before the call that opened it returns. Hidden
        // boxes are skipped, so one that was already answered is not recorded again.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (box && box->isVisible()) {
                    text = box->text();
                    title = box->windowTitle();
                    texts << text;
                    // button() returns null when the box lacks the wanted button. An error box
                    // offering just Ok is therefore closed too, even when the answer is Yes.
                    QAbstractButton* button = box->button(m_answer);
                    (button ? button : box->button(QMessageBox::Ok))->click();
                }
            }
        });
        m_timer.start(10);
    }
    // Holds the latest box only and stays empty when none appeared, which is how a test sees that
    // no question was asked.
    QString text;
    QString title;
    QStringList texts;

private:
    QMessageBox::StandardButton m_answer;
    QTimer m_timer;
};
} // namespace

class tst_KNetwork : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void stateIsProcessWide();
    void sameStateOnlyReplacesTheError();
    void sessionEndedWhileItOpens();
    void inviteUserAtConnect_data();
    void inviteUserAtConnect();
    void executeInvitationAtConnect_data();
    void executeInvitationAtConnect();
    void validatePassword_data();
    void validatePassword();
    void networkSettings_data();
    void networkSettings();
    void objectFromPath_data();
    void objectFromPath();
    void pathFromUser_data();
    void pathFromUser();
    void pathsWhileSignedOut();

private:
    // A signed-in circle to resolve paths in: me (alice, 3); bob (9) in Friends (5); carol (11)
    // in no group; dave (12), named "Da/ve" by me, in Work (7); the registered sets -1 and -3.
    void buildCircle();
    void dropCircle();

    // Owned here, while the network is handed plain pointers to them. They must stay alive from
    // buildCircle() until dropCircle() has unregistered them.
    std::unique_ptr<KUserSet> _all;
    std::unique_ptr<KUserSet> _blocked;
};

void tst_KNetwork::cleanup()
{
    // Runs after each data row. The state is shared by the whole process, so a row that signed in
    // would otherwise leave the next one signed in.
    App->network->setState(NETWORK_CLOSED);
    // Rows of inviteUserAtConnect() check whether this window is visible. Deleting it keeps a
    // sign-in offered by one row from showing up in a later row that expects none.
    delete WOpenNetwork::openNetwork(false, false, nullptr);
}

void tst_KNetwork::stateIsProcessWide()
{
    // A second instance that is never changed directly. It must follow the state set through
    // App->network.
    KNetwork other;
    QSignalSpy changed(App->network, &KNetwork::stateChanged);
    App->GetSettings()->setValue("Branding", "acme");
    App->network->setState(NETWORK_OPENED);
    QCOMPARE(KNetwork::state(), int(NETWORK_OPENED));
    QVERIFY(other.isOpened());
    QCOMPARE(changed.size(), 1);
    // The setting already says "acme", but opening the network does not pick it up; the value
    // appears only after the state goes back to closed.
    QCOMPARE(App->branding, QString());
    App->network->setState(NETWORK_CLOSED, SERVERERROR_SIDNOTFOUND);
    QVERIFY(!other.isOpened());
    QCOMPARE(changed.size(), 2);
    QCOMPARE(App->branding, QStringLiteral("acme")); // read again once signed out
    // Removing the key alone would leave the brand already read in App->branding, so it is reset
    // as well.
    App->GetSettings()->remove("Branding");
    App->resetBranding();
}

void tst_KNetwork::sameStateOnlyReplacesTheError()
{
    QSignalSpy changed(App->network, &KNetwork::stateChanged);
    QSignalSpy closed(App->network, &KNetwork::closed);
    // The network is already closed at this point, so the call changes the error code and nothing
    // else: neither signal may fire.
    App->network->setState(NETWORK_CLOSED, SERVERERROR_WRONGPASSWORD);
    QCOMPARE(App->network->error(), SERVERERROR_WRONGPASSWORD);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(closed.size(), 0);
}

// A receiver of opened() that ends the session: its own change announces the end once, and the
// build-up stops.
void tst_KNetwork::sessionEndedWhileItOpens()
{
    App->network->createSessionModel();
    testsupport::SignalLog log;
    log.watch(App->network, QStringLiteral("session"));
    // Serves as the context of the connection. When it is destroyed at the end of the test the
    // connection goes too, so later tests that open the network are not aborted.
    QObject probe;
    connect(App->network, &KNetwork::opened, &probe, [] { App->network->abort(SERVERERROR_SIDNOTFOUND); });
    App->network->sharedFoldersRead();
    QCOMPARE(KNetwork::state(), int(NETWORK_CLOSED));
    QCOMPARE(App->network->error(), SERVERERROR_SIDNOTFOUND);
    // The first three signals belong to opening. abort() runs inside the third, and its own three
    // follow. Nothing may come after "closed", which would show that the interrupted opening had
    // carried on.
    QCOMPARE(log.take(),
        QStringList({"session:stateChanged", "session:openedChanged", "session:opened", "session:stateChanged",
            "session:openedChanged", "session:closed"}));
    // Ending the session also drops the user list, so a receiver of opened() cannot count on it
    // once another receiver has aborted.
    QCOMPARE(App->network->users(), nullptr);
}

void tst_KNetwork::inviteUserAtConnect_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("question"); // empty: no question asked
    QTest::addColumn<bool>("remembered");
    QTest::newRow("invitation") << "quillmesh://alice" << true << "Do you want to invite <b>alice</b> ?" << true;
    QTest::newRow("invitation declined") << "quillmesh://alice" << false << "Do you want to invite <b>alice</b> ?" << false;
    QTest::newRow("with a message") << "quillmesh://alice:hello%20you" << true
                                    << "Do you want to invite <b>alice</b> with this message:<br><b>hello you</b> ?" << true;
    // The escape is decoded before the link is cut up, so "hi%2Fthere" becomes "hi/there" and only
    // "hi" remains as the message.
    QTest::newRow("message cut at a slash") << "quillmesh://alice:hi%2Fthere" << true
                                            << "Do you want to invite <b>alice</b> with this message:<br><b>hi</b> ?" << true;
    QTest::newRow("download") << "quillmesh://alice/Music/song%20one.mp3" << true
                              << "Do you want to download <b>song one.mp3</b> from <b>alice</b> ?" << true;
    // The trailing slash leaves no file name to download, so the link falls back to inviting its
    // user.
    QTest::newRow("folder is an invitation") << "quillmesh://alice/Music/" << true << "Do you want to invite <b>alice</b> ?" << true;
    QTest::newRow("hashtag path") << "quillmesh://hashtag/music" << true << "" << true;
    QTest::newRow("hashtag fragment") << "quillmesh://hashtag#m\u00fasica" << true << "" << true;
    // "a b" contains a blank and is not accepted as a hashtag. The word "hashtag" is then read as
    // an ordinary user name, and a question is asked.
    QTest::newRow("bad hashtag invites a user") << "quillmesh://hashtag#a%20b" << false
                                                << "Do you want to invite <b>hashtag</b> ?" << false;
    // In a regular expression, $ also matches just before a final line feed. This row makes sure
    // "music\n" does not pass as the hashtag "music"; it is treated as a file of a user named
    // hashtag.
    QTest::newRow("hashtag ending in a line feed is asked about") << "quillmesh://hashtag/music%0A" << false
                                                                  << "Do you want to download <b>music\n</b> from <b>hashtag</b> ?"
                                                                  << false;
    // The question is rich text, so characters from the link must be escaped. "%3Ci%3Ex" decodes
    // to "<i>x" and has to appear as "&lt;i&gt;x" rather than switch to italics.
    QTest::newRow("markup is shown as text") << "quillmesh://alice:%3Ci%3Ex" << false
                                             << "Do you want to invite <b>alice</b> with this message:<br><b>&lt;i&gt;x</b> ?"
                                             << false;
    // A malformed link is dropped silently: no question, nothing remembered and no sign-in window,
    // although the answerer would say Yes.
    QTest::newRow("too many colons") << "quillmesh://alice:a:b" << true << "" << false;
    QTest::newRow("no user") << "quillmesh:///x" << true << "" << false;
}

void tst_KNetwork::inviteUserAtConnect()
{
    QFETCH(QString, link);
    QFETCH(bool, yes);
    QFETCH(QString, question);
    QFETCH(bool, remembered);
    KNetwork network;
    QuestionAnswerer answerer(yes ? QMessageBox::Yes : QMessageBox::No);
    // Returns only after the answerer has closed the box, so the recorded text can be compared
    // straight away.
    network.inviteUserAtConnect(link);
    QCOMPARE(answerer.text, question);
    if (!question.isEmpty())
        QCOMPARE(answerer.title, KTranslator::expandPlaceholders("${FULLPRODUCTNAME}"));
    QCOMPARE(network.hasUserToInviteAtConnect(), remembered);
    // Once a request is taken, signing in is offered at once.
    QCOMPARE(WOpenNetwork::openNetwork(false, false, nullptr)->isVisible(), remembered);
}

void tst_KNetwork::executeInvitationAtConnect_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("refusal"); // the error box after the question, if any
    QTest::addColumn<QString>("invited"); // "name|message" handed to the invitation wizard
    QTest::addColumn<QString>("accepted"); // the user whose invitation is to be answered
    QTest::addColumn<QString>("download"); // the user of the download handed to the scheduler
    QTest::newRow("a stranger") << "quillmesh://zed:hello" << "" << "zed|hello" << "" << "";
    // The refusal names the contact as stored, "bob", not as typed in the link, which shows that
    // the lookup ignores case.
    QTest::newRow("a contact, whatever the case") << "quillmesh://BOB" << "bob is already in your network" << "" << ""
                                                  << "";
    QTest::newRow("myself") << "quillmesh://alice" << "You cannot invite yourself" << "" << "" << "";
    QTest::newRow("download from myself") << "quillmesh://alice/Music/a.mp3" << "You cannot download a file from yourself"
                                          << "" << "" << "";
    QTest::newRow("download from a contact") << "quillmesh://bob/Music/a.mp3" << "" << "" << "" << "bob";
    // Both parts are tried: the wizard opens for zed with an empty message, and the download is
    // handed on but ends in a logged assertion without creating a transfer.
    QTest::newRow("download from a stranger") << "quillmesh://zed/Music/a.mp3" << "" << "zed|" << "" << "zed";
    QTest::newRow("invited by me") << "quillmesh://ivy" << "" << "ivy|" << "" << "";
    QTest::newRow("blocked") << "quillmesh://ben:again" << "" << "ben|again" << "" << "";
    // Mia has already sent an invitation, so the link leads to answering hers instead of opening
    // the wizard for a new one.
    QTest::newRow("invites me") << "quillmesh://mia" << "" << "" << "mia" << "";
    QTest::newRow("hashtag") << "quillmesh://hashtag/music" << "" << "#music|" << "" << "";
}

void tst_KNetwork::executeInvitationAtConnect()
{
    QFETCH(QString, link);
    QFETCH(QString, refusal);
    QFETCH(QString, invited);
    QFETCH(QString, accepted);
    QFETCH(QString, download);
    App->network->createSessionModel();
    testsupport::createMe(QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5Z9"), QStringLiteral("00aa"));
    // Bob is signed in on one computer, which a download from him goes through.
    for (const char* record : {"<accepteduser id='9' name='bob'><connection connectionId='01HZX5K7Q8R9S0T1V2W3X4Y5A1'"
                               " version='3.08.022'/></accepteduser>",
             "<inviteduser id='20' name='ivy'/>",
             "<invitemeuser id='21' name='mia'/>", "<banneduser id='22' name='ben'/>"})
        QVERIFY(App->network->users()->createUserFromXml(testsupport::xmlElement(QString::fromLatin1(record)), true));
    // With the network open, the link is carried out inside inviteUserAtConnect() instead of
    // waiting for a sign-in. The results can therefore be checked right after that call.
    App->network->setState(NETWORK_OPENED);
    App->network->networkTraffic()->readSettings();

    QStringList wizards;
    QStringList answers;
    // Declared after the two lists, so it is destroyed before them. That cuts the connections
    // while the lists captured by reference still exist.
    QObject probe;
    connect(App->network, &KNetwork::inviteUserRequested, &probe,
        [&](const QString& name, const QString& message) { wizards << name + u'|' + message; });
    connect(App->network, &KNetwork::acceptInvitationRequested, &probe,
        [&](KUser* user) { answers << user->name(); });
    // A link from somebody who is no contact names no computer to download from.
    if (download == QLatin1String("zed"))
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("ASSERT: false")));
    QuestionAnswerer answerer(QMessageBox::Yes);
    App->network->inviteUserAtConnect(link);

    QCOMPARE(answerer.texts.size(), (link.contains(QLatin1String("hashtag")) ? 0 : 1) + (refusal.isEmpty() ? 0 : 1));
    if (!refusal.isEmpty()) {
        QCOMPARE(answerer.texts.last(), refusal);
        QCOMPARE(answerer.title, KTranslator::expandPlaceholders("${FULLPRODUCTNAME}"));
    }
    QCOMPARE(wizards, invited.isEmpty() ? QStringList() : QStringList {invited});
    QCOMPARE(answers, accepted.isEmpty() ? QStringList() : QStringList {accepted});
    // The download of the link: from bob's computer into the download folder.
    const QList<KTrafficItem*> transfers = App->network->networkTraffic()->items();
    if (download == QLatin1String("bob")) {
        QCOMPARE(transfers.size(), 2); // the file download and its source
        // The path names the user, then the computer by its connection id, then the file, with the
        // link's slashes turned into backslashes.
        QCOMPARE(transfers.first()->path(), QStringLiteral("\\\\bob\\01HZX5K7Q8R9S0T1V2W3X4Y5A1\\Music\\a.mp3"));
    } else {
        // Covers the stranger's download as well: the attempt for zed must leave no half-made
        // entry behind.
        QCOMPARE(transfers.size(), 0);
    }
    // Carried out once: a later sign-in does not do it again.
    QVERIFY(!App->network->hasUserToInviteAtConnect());
    App->network->executeInvitationAtConnect();
    // The lists still hold the first run's signals, so an unchanged total proves the second call
    // did nothing. For zed's download link it stays at 1 + 0.
    QCOMPARE(wizards.size() + answers.size(), int(!invited.isEmpty()) + int(!accepted.isEmpty()));
}

void tst_KNetwork::validatePassword_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("5 characters") << "abc12" << false;
    QTest::newRow("6 characters") << "abc123" << true;
    QTest::newRow("16 characters") << QString(16, u'z') << true;
    QTest::newRow("17 characters") << QString(17, u'z') << false;
    QTest::newRow("every allowed kind") << "aZ9.*-_x0Q" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("a blank") << "abc de" << false;
    QTest::newRow("a letter outside ASCII") << QStringLiteral("abcd\u00e91") << false;
    QTest::newRow("a slash") << "abc/def" << false;
    // Seven characters, so the length is fine and only the line feed can cause the refusal.
    // Together with the next row it guards against a pattern whose $ accepts a final line feed.
    QTest::newRow("6 characters and a line feed") << "abcdef\n" << false;
    QTest::newRow("16 characters and a line feed") << "abcdefghijklmnop\n" << false;
}

void tst_KNetwork::validatePassword()
{
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    const QString rule = QStringLiteral("The password must have between 6 and 16 characters. It can only contains "
                                        "letters, digits or the following characters: -.*_");
    // Success is an empty string. Each refusal gives the same full rule, whether the length or a
    // character was at fault.
    QCOMPARE(KNetwork::validatePassword(password), accepted ? QString() : rule);
}

void tst_KNetwork::networkSettings_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("mode");
    QTest::newRow("none stored") << QVariant() << int(KNetwork::CNXMODE_AUTOMATIC);
    QTest::newRow("automatic") << QVariant(0) << int(KNetwork::CNXMODE_AUTOMATIC);
    QTest::newRow("direct only") << QVariant(1) << int(KNetwork::CNXMODE_DIRECT);
    // An unknown value is used as automatic but not replaced: after saving, the settings must
    // still hold 2.
    QTest::newRow("2 reads as automatic") << QVariant(2) << int(KNetwork::CNXMODE_AUTOMATIC);
}

// The mode is read from the settings; saving writes it back as stored, with the port and the
// multi-search flag, which is never read back.
void tst_KNetwork::networkSettings()
{
    QFETCH(QVariant, stored);
    QFETCH(int, mode);
    // A failing QCOMPARE returns from the function at once, so the clean-up sits in a guard. The
    // settings are read again after the keys are removed, which takes the shared network object
    // back to its defaults too.
    const auto restore = qScopeGuard([] {
        App->GetSettings()->remove(QStringLiteral("Network/NetworkMode"));
        App->GetSettings()->remove(QStringLiteral("Network/MultiSearch"));
        App->network->ReadNetworkSettings();
        App->network->setMultiSearch(true);
    });
    // An invalid variant stands for a missing key. Nothing is written then, and the later save is
    // expected to store 0.
    if (stored.isValid())
        App->GetSettings()->setValue(QStringLiteral("Network/NetworkMode"), stored);
    App->GetSettings()->setValue(QStringLiteral("Network/MultiSearch"), false);
    const quint16 port = App->network->getServerPort();
    App->network->ReadNetworkSettings();
    QCOMPARE(App->network->networkMode(), mode);
    QVERIFY(App->network->hasMultiSearch());
    QCOMPARE(App->network->getServerPort(), port);
    // Reading must leave no settings group open, or later keys written through the same object
    // would land under that group.
    QCOMPARE(App->GetSettings()->group(), QString());

    App->network->setMultiSearch(false);
    App->network->SaveNetworkSettings();
    const QSettings saved;
    QCOMPARE(saved.value(QStringLiteral("Network/NetworkMode")).toUInt(), stored.isValid() ? stored.toUInt() : 0u);
    QCOMPARE(saved.value(QStringLiteral("Network/Port")).toUInt(), uint(port));
    QCOMPARE(saved.value(QStringLiteral("Network/MultiSearch")).toBool(), false);
}

void tst_KNetwork::buildCircle()
{
    App->network->createSessionModel();
    _all = std::make_unique<KUserSet>(KUserSet::USERSET_CONTACTS, nullptr);
    _all->setName(QStringLiteral("All"));
    _blocked = std::make_unique<KUserSet>(KUserSet::USERSET_BANNED, nullptr);
    _blocked->setName(QStringLiteral("Blocked"));
    App->network->registerUserSet(_all.get());
    App->network->registerUserSet(_blocked.get());
    testsupport::createMe(QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5Z9"), QStringLiteral("00aa"));
    // The groups are created before the users, whose records refer to them by id: bob's
    // <group>5</group> means Friends.
    KGroupList* groups = App->network->groups();
    groups->createGroupFromXml(testsupport::xmlElement(QStringLiteral("<group id='5' name='Friends'/>")), true);
    groups->createGroupFromXml(testsupport::xmlElement(QStringLiteral("<group id='7' name='Work'/>")), true);
    KUserList* users = App->network->users();
    for (const char* record : {"<accepteduser id='9' name='bob'><group>5</group></accepteduser>",
             "<accepteduser id='11' name='carol'/>",
             "<accepteduser id='12' name='dave' surname='Da/ve'><group>7</group></accepteduser>"})
        QVERIFY(users->createUserFromXml(testsupport::xmlElement(QString::fromLatin1(record)), true));
}

void tst_KNetwork::dropCircle()
{
    // The sets are unregistered while they still exist and destroyed last, so the network is never
    // left pointing at freed objects.
    App->network->unregisterUserSet(_all.get());
    App->network->unregisterUserSet(_blocked.get());
    App->network->deleteSessionModel();
    _all.reset();
    _blocked.reset();
}

void tst_KNetwork::objectFromPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("found"); // "user 9", "group 5", "set -3", or empty for none
    QTest::addColumn<QStringList>("rest");   // what the caller's list holds afterwards
    // A marker that tells a list left alone from one that was emptied. In these rows the caller's
    // list is replaced only when a user was found and more segments follow.
    const QStringList untouched = {QStringLiteral("untouched")};

    // Only the number before the colon counts. User 9 is bob, and the wrong name after it is
    // ignored.
    QTest::newRow("news page, whatever the name says") << "news://?/?/9:Someone Else" << "user 9" << untouched;
    QTest::newRow("the signed-in user's own form") << "profile://?:?/?:?/3:Alice" << "user 3" << untouched;
    // The most specific segment given wins. A lone "?" in the user position means none was given,
    // so the group before it is returned.
    QTest::newRow("group with no user") << "users://-1:A/5:B/?" << "group 5" << untouched;
    QTest::newRow("group as the last segment") << "users://-1:A/5:B" << "group 5" << untouched;
    // A negative id in the second position is looked up among the registered sets, not among the
    // groups.
    QTest::newRow("set in the group position") << "users://-1:A/-3:B" << "set -3" << untouched;
    QTest::newRow("set alone") << "users://-1:A/?/?" << "set -1" << untouched;
    QTest::newRow("set as the only segment") << "users://-1:A" << "set -1" << untouched;
    QTest::newRow("nothing given") << "users://?/?/?" << "" << untouched;
    QTest::newRow("no segment") << "users://" << "" << untouched;
    QTest::newRow("no scheme separator") << "users:/-1:A/5:B/9:X" << "" << untouched;
    QTest::newRow("user with further segments") << "folder://-1:A/5:B/9:X/sub/dir" << "user 9" << QStringList({"sub", "dir"});
    // Empty segments are dropped before positions are counted, so 9:X is still third and "sub" is
    // the only one left over.
    QTest::newRow("doubled and trailing slashes") << "folder://-1:A//5:B//9:X//sub/" << "user 9" << QStringList({"sub"});
    // Bob belongs to group 5, not 7. The user is found by id alone, without checking membership of
    // the group in the path.
    QTest::newRow("user outside the group named") << "profile://-1:A/7:Work/9:bob" << "user 9" << untouched;
    QTest::newRow("id without a name") << "users://-1/5" << "group 5" << untouched;
    // An id that is given but unknown yields nothing; there is no fallback to group 5, which does
    // exist. The same holds for the unknown group in the next row.
    QTest::newRow("unknown user") << "profile://-1:A/5:B/99:X" << "" << untouched;
    QTest::newRow("unknown group") << "users://-1:A/42:B" << "" << untouched;
    QTest::newRow("set nobody registered") << "users://-1:A/-9:B" << "" << untouched;
    QTest::newRow("id that is no number reads as 0") << "users://x:A" << "" << untouched;
    // Unlike a lone "?", this segment counts as given. It reads as id 0, which matches no user, so
    // group 5 is not returned either.
    QTest::newRow("question mark with a name reads as 0") << "profile://-1:A/5:B/?:?" << "" << untouched;
}

void tst_KNetwork::objectFromPath()
{
    QFETCH(QString, path);
    QFETCH(QString, found);
    QFETCH(QStringList, rest);
    buildCircle();
    // Drops the circle even when a comparison fails and returns early; otherwise the sets would
    // stay registered for the next row.
    const auto drop = qScopeGuard([this] { dropCircle(); });
    QStringList segments = {QStringLiteral("untouched")};
    const KObject* object = KNetwork::objectFromPath(path, &segments);
    // Null is checked first, and whatever is neither a user nor a group is labelled a set, so a
    // negative id prints as "set -3".
    const QString kind = !object ? QString()
        : object->type() == OBJECTTYPE_USER ? QStringLiteral("user")
        : object->type() == OBJECTTYPE_GROUP ? QStringLiteral("group")
        : QStringLiteral("set");
    QCOMPARE(object ? kind + u' ' + QString::number(object->id()) : QString(), found);
    QCOMPARE(segments, rest);
}

void tst_KNetwork::pathFromUser_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<int>("userId");
    QTest::addColumn<int>("setId"); // negative: a registered set; otherwise a group
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("assertion");

    // The signed-in user gets "?:?" in place of both the set and the group, whichever set is
    // passed in.
    QTest::newRow("me") << "profile" << 3 << -1 << "profile://?:?/?:?/3:Alice" << false;
    // The set of all contacts says nothing about a group, so the user's first group is used: for
    // bob that is 5, Friends.
    QTest::newRow("all users: the first group") << "profile" << 9 << -1 << "profile://-1:All/5:Friends/9:Bob" << false;
    QTest::newRow("another set") << "chat" << 9 << -3 << "chat://-1:All/-3:Blocked/9:Bob" << false;
    // The given group is used even though bob is not a member of it.
    QTest::newRow("a group as it is") << "folder" << 9 << 7 << "folder://-1:All/7:Work/9:Bob" << false;
    // Carol has no group to stand in, so the set of all contacts fills both positions and an
    // assertion is logged.
    QTest::newRow("in no group") << "profile" << 11 << -1 << "profile://-1:All/-1:All/11:Carol" << true;
    // A slash kept in the name would split it into two segments, so "Da/ve" is written as "Da ve".
    QTest::newRow("a slash in a name stays in its segment") << "profile" << 12 << -1 << "profile://-1:All/7:Work/12:Da ve"
                                                             << false;
}

// Every path built reads back as its user.
void tst_KNetwork::pathFromUser()
{
    QFETCH(QString, scheme);
    QFETCH(int, userId);
    QFETCH(int, setId);
    QFETCH(QString, path);
    QFETCH(bool, assertion);
    buildCircle();
    const auto drop = qScopeGuard([this] { dropCircle(); });
    KUser* user = App->network->users()->userFromId(userId);
    KUserSet* set = setId < 0 ? App->network->usersetFromId(setId) : App->network->groups()->groupFromId(setId);
    QVERIFY(user && set);
    if (assertion)
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^ASSERT: set != all in file"));
    QCOMPARE(KNetwork::pathFromUser(scheme, user, set), path);
    // The extra segment checks that a built path can be extended and still leads to the same user,
    // here without a list to receive the rest.
    QCOMPARE(KNetwork::objectFromPath(path + QStringLiteral("/more")), user);
}

void tst_KNetwork::pathsWhileSignedOut()
{
    // One path for each kind of lookup: user, group and set. With nobody signed in there are no
    // lists to search, and each must give null.
    QCOMPARE(KNetwork::objectFromPath(QStringLiteral("news://?/?/3:Alice")), nullptr);
    QCOMPARE(KNetwork::objectFromPath(QStringLiteral("users://-1:A/5:B")), nullptr);
    QCOMPARE(KNetwork::objectFromPath(QStringLiteral("users://-1:A")), nullptr);
}

QUILLMESH_TEST_MAIN(tst_KNetwork)
#include "tst_KNetwork.moc"
