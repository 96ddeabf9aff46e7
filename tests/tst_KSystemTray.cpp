/*
 * Runs the tray icon against the application's shared network object on a desktop that has no
 * tray. A test builds its own KSystemTray, moves the network to a session state or lets messages
 * arrive, then reads the tool tip, the blinking flag and the current icon. Timer ticks and clicks
 * are made by calling the tray's slots directly, so nothing waits for the blink interval or needs
 * a mouse. The network outlives each test, which is why its state is put back to closed between
 * them.
 */
#include <QAction>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "ChatSession.h"
#include "KActionList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KSystemTray.h"
#include "KTranslator.h"
#include "KUserAccepted.h"
#include "KUserList.h"
#include "KUserSet.h"
#include "PeerComputer.h"
#include "TestMain.h"
#include "TestTrafficItem.h"
#include "chat/KChatMessage.h"
#include "chat/KNetworkChat.h"
#include "chat/KPublicChat.h"
#include "chat/KUserChat.h"
#include "net/KCnxMsgOut.h"
#include "net/KCnxVpn.h"
#include "net/KUserConnection.h"

namespace {
// The handler that was in place before the tests. The filter passes messages on to it, and
// cleanupTestCase() puts it back.
QtMessageHandler logged = nullptr;

// The offscreen platform can tell no tray's coming: the toolkit says so each time an icon is made
// visible there. Every other message goes on to the log.
void withoutOffscreenTrayNotice(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // Matches on a part of the text, whatever the message type; if the toolkit worded the notice
    // differently, it would simply reach the log.
    if (!text.contains(QLatin1String("QPlatformNativeInterface::systemTrayWindowChanged")))
        logged(type, context, text);
}
} // namespace

// The tray icon on a desktop without a tray: visible, waiting for a tray that may come, and its
// state, blinking, tool tips and clicks behave.
class tst_KSystemTray : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { logged = qInstallMessageHandler(withoutOffscreenTrayNotice); }
    void cleanupTestCase() { qInstallMessageHandler(logged); }
    // Runs after each data row too, even when a check failed. The test's local tray is already
    // destroyed by then, so the next one starts from a closed session.
    void cleanup() { App->network->setState(NETWORK_CLOSED); }

    void followsSessionState_data();
    void followsSessionState();
    void unreadMessagesBlinkOnlyWhileSignedIn();
    void clicks_data();
    void clicks();
    void chatAlertsBlinkAndOpenTheChat();
    void notificationShowsSenderAndPlainText();
    void speedLine();
};

void tst_KSystemTray::followsSessionState_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<bool>("blinking");
    QTest::newRow("signed out") << int(NETWORK_CLOSED) << "Disconnected" << false;
    QTest::newRow("signing in") << int(NETWORK_OPENING) << "Connecting..." << true;
    // The opened state has no row here: the tests that set it call createSessionModel() first.
    QTest::newRow("signing out") << int(NETWORK_CLOSING) << "Disconnecting..." << true;
}

// The tray is built before the state is set, so it has to follow the change and cannot just read
// the state once in its constructor.
void tst_KSystemTray::followsSessionState()
{
    QFETCH(int, state);
    QFETCH(QString, toolTip);
    QFETCH(bool, blinking);
    KSystemTray tray(App->network);
    // Visible from the start, though no tray is there: a tray that comes up later docks it.
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    QVERIFY(tray.trayIcon()->isVisible());
    App->network->setState(ENetworkState(state));
    QCOMPARE(tray.trayIcon()->toolTip(), toolTip);
    QCOMPARE(tray.isBlinking(), blinking);
    QCOMPARE(tray.blinkTimer()->isActive(), blinking);
    // The checks below tick the blink timer by hand, which means something only for a blinking
    // icon.
    if (!blinking)
        return;
    QCOMPARE(tray.blinkTimer()->interval(), KSystemTray::BLINK_INTERVAL);
    // Equal cache keys mean the same icon. One tick has to swap the main icon for another, and the
    // second tick has to bring back the very same one.
    const qint64 mainKey = tray.currentIcon().cacheKey();
    tray.on_mTimer_timeout();
    QVERIFY(tray.currentIcon().cacheKey() != mainKey);
    tray.on_mTimer_timeout();
    QCOMPARE(tray.currentIcon().cacheKey(), mainKey);
}

// Notices are remembered while signed out and shown once signed in; a private message goes before
// a public one.
void tst_KSystemTray::unreadMessagesBlinkOnlyWhileSignedIn()
{
    KSystemTray tray(App->network);
    // Still signed out, so nothing blinks yet. The notice is not lost, though: it is the tool tip
    // expected right after the state becomes opened.
    tray.on_message(CHATTYPE_PUBLIC);
    QVERIFY(!tray.isBlinking());
    App->network->createSessionModel();
    App->network->setState(NETWORK_OPENED);
    QCOMPARE(tray.trayIcon()->toolTip(), QStringLiteral("New public message"));
    tray.on_message(CHATTYPE_PRIVATE);
    QCOMPARE(tray.trayIcon()->toolTip(), QStringLiteral("New private message"));
    // Reading the public messages leaves the private notice standing, so the tool tip must not
    // change here.
    tray.on_allMessRead(CHATTYPE_PUBLIC);
    QCOMPARE(tray.trayIcon()->toolTip(), QStringLiteral("New private message"));
    tray.on_allMessRead(CHATTYPE_PRIVATE);
    QVERIFY(!tray.isBlinking());
    // With nothing unread the tool tip falls back to the contacts line. Comparing a part of it
    // keeps the check independent of the number of contacts.
    QVERIFY(tray.trayIcon()->toolTip().contains(QStringLiteral("connected user")));
}

// The two numbers of a row are how often the open action and the doubleClicked signal must fire
// for that click.
void tst_KSystemTray::clicks_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<int>("opened");
    QTest::addColumn<int>("doubleClicked");
    QTest::newRow("click") << int(QSystemTrayIcon::Trigger) << 1 << 0;
    // A double click does both: it triggers the open action once and also emits the signal.
    QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick) << 1 << 1;
    QTest::newRow("context menu") << int(QSystemTrayIcon::Context) << 0 << 0;
    QTest::newRow("middle click") << int(QSystemTrayIcon::MiddleClick) << 0 << 0;
}

void tst_KSystemTray::clicks()
{
    QFETCH(int, reason);
    QFETCH(int, opened);
    QFETCH(int, doubleClicked);
    // Signing in: the open action then does nothing but can still be counted.
    App->network->setState(NETWORK_OPENING);
    KSystemTray tray(App->network);
    // The spies count from here on, so they must exist before the click is delivered.
    QSignalSpy openSpy(aOpen, &QAction::triggered);
    QSignalSpy doubleSpy(&tray, &KSystemTray::doubleClicked);
    tray.on_mIcon_activated(QSystemTrayIcon::ActivationReason(reason));
    QCOMPARE(openSpy.size(), opened);
    QCOMPARE(doubleSpy.size(), doubleClicked);
}

// A public message, then a private one from contacts who write to the session: the private
// overlay wins and a double click opens the private chat; once that is read, the public overlay
// and target come back.
void tst_KSystemTray::chatAlertsBlinkAndOpenTheChat()
{
    KSystemTray tray(App->network);
    testsupport::ChatSession session;
    KUserSet allContacts(-1, nullptr);
    allContacts.setName(QStringLiteral("All users"));
    App->network->registerUserSet(&allContacts);
    QSignalSpy paths(session.hub, &KNetworkChat::pathRequested);
    // Plays one message from Bob through the receiving code: type and text are written, read back
    // as they would arrive on his computer, and handed to msgEvent(). The tray learns of it from
    // the chats, as this test never calls on_message().
    auto receive = [&](unsigned short type) {
        session.connect(session.bob, 0);
        KCnxMsgOut out;
        out << type << QStringLiteral("hi");
        const testsupport::Arrived in = testsupport::arrive(out, session.computer(session.bob, 0));
        session.bob->msgEvent(in.type, in.message.get(), nullptr);
    };
    receive(CHATMSG_PUBLICMESSAGE);
    QCOMPARE(tray.trayIcon()->toolTip(), QStringLiteral("New public message"));
    receive(CHATMSG_PRIVATEMESSAGE);
    QCOMPARE(tray.trayIcon()->toolTip(), QStringLiteral("New private message"));
    QVERIFY(tray.isBlinking());
    tray.on_mIcon_activated(QSystemTrayIcon::DoubleClick);
    QCOMPARE(paths.size(), 1);
    // Each step is an id and a name: the set, then group 4, then contact 12.
    QCOMPARE(paths.last().first().toString(), QStringLiteral("chat://-1:All users/4:Friends/12:Bob"));

    // Clearing the chat's unread flag is enough to move the tray on to the public message.
    session.bob->userChat()->setHasUnreadMessages(false);
    QCOMPARE(tray.trayIcon()->toolTip(), QStringLiteral("New public message"));
    tray.on_mIcon_activated(QSystemTrayIcon::DoubleClick);
    QCOMPARE(paths.size(), 2);
    QCOMPARE(paths.last().first().toString(), QStringLiteral("chat://-1:All users"));
    session.hub->publicChat()->setHasUnreadMessages(false);
    QVERIFY(!tray.isBlinking());
    tray.on_mIcon_activated(QSystemTrayIcon::DoubleClick);
    // With both chats read there is no chat to open, so the count stays at 2.
    QCOMPARE(paths.size(), 2);
    // The set is a local variable, so the network has to let go of it before it is destroyed.
    App->network->unregisterUserSet(&allContacts);
}

// The title is the sender's name. The body loses its tags and has its entities decoded, so "&amp;"
// becomes "&".
void tst_KSystemTray::notificationShowsSenderAndPlainText()
{
    testsupport::ChatSession session;
    std::unique_ptr<KChatMessage> message(
        KChatMessage::createToMe(session.bob, QStringLiteral("<p><b>Hi</b> there &amp; <i>you</i></p>"), false));
    QCOMPARE(KSystemTray::notificationTitle(message.get()), QStringLiteral("bob"));
    QCOMPARE(KSystemTray::notificationBody(message.get()), QStringLiteral("Hi there & you"));
    KSystemTray tray(App->network);
    // Nothing is compared afterwards: the call only has to return on a desktop without a tray.
    tray.showNotification(CHATTYPE_PRIVATE, message.get());
}

// Signed in with two connected contacts: the contacts line, then both speeds, redrawn when the
// scheduler's speeds change.
void tst_KSystemTray::speedLine()
{
    // The expected contacts line is English text, so the language is fixed first.
    QVERIFY(testsupport::useLanguage(QStringLiteral("english")));
    App->network->createSessionModel();
    // Holds the last contact's computer after the loop; the traffic item below is bound to it.
    KUserConnection* computer = nullptr;
    const QList<QPair<int, QString>> contacts{{12, QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5A1")},
                                              {13, QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5B2")}};
    for (const auto& [id, connectionId] : contacts) {
        computer = testsupport::computerOf(testsupport::createContact(id, QStringLiteral("u%1").arg(id), connectionId));
        computer->direct()->accept(new KCnxVpn(nullptr));
    }
    KSystemTray tray(App->network);
    App->network->setState(NETWORK_OPENED);
    const QString contactsLine = QStringLiteral("2 connected users");
    // Builds the expected text with the translator's own speed format, so the test checks which
    // speeds are shown and where, not how a number is written.
    auto toolTip = [&](double download, double upload) {
        return contactsLine + QStringLiteral("\nDownload: %1, Upload: %2")
                                  .arg(KTranslator::trafficSpeedString(download), KTranslator::trafficSpeedString(upload));
    };
    QCOMPARE(tray.trayIcon()->toolTip(), toolTip(0, 0));

    KNetworkTraffic* traffic = App->network->networkTraffic();
    auto* source = new testsupport::TestTrafficItem(TRAFFICTYPE_SOURCE, computer, traffic);
    traffic->addTrafficItem(source);
    source->setState(TRAFFICSTATE_DOWNLOAD, TRAFFICERROR_NONE);
    for (int second = 0; second < 3; ++second) {
        // 20480 is 20 times 1024, which is why the tool tip is expected to show a download speed
        // of 20. The upload stays 0 because the item only downloads.
        source->addSpeedSample(20480);
        traffic->animateBusyItems();
        traffic->animateBusyItems();
    }
    QCOMPARE(tray.trayIcon()->toolTip(), toolTip(20, 0));
    // The traffic object belongs to the shared network, so the item is not left there in the
    // downloading state.
    source->setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
}

QUILLMESH_TEST_MAIN(tst_KSystemTray)
#include "tst_KSystemTray.moc"
