// The life of a session against the stand-in service: signing in, cancelling, signing out with
// the transfer totals, signing in again, and the actions that sign out before they act.
#include <QAction>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

#include "HttpsTestServer.h"
#include "KActionList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "SessionSupport.h"
#include "SignalLog.h"
#include "StandInService.h"
#include "TestMain.h"
#include "net/ServiceEndpoint.h"
#include "utils/log.h"
#include "views/WOpenNetwork.h"

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
const QStringList STATE_SIGNALS = {QStringLiteral("session:stateChanged"), QStringLiteral("session:openedChanged"),
    QStringLiteral("session:opened"), QStringLiteral("session:closed"), QStringLiteral("session:commandStepChanged")};

QStringList stateSignals(testsupport::SignalLog& log)
{
    QStringList entries = log.take();
    entries.removeIf([](const QString& entry) { return !STATE_SIGNALS.contains(entry); });
    return entries;
}

bool waitForState(ENetworkState state)
{
    QSignalSpy changes(App->network, &KNetwork::stateChanged);
    while (KNetwork::state() != state) {
        if (!changes.wait(15000))
            return KNetwork::state() == state;
    }
    return true;
}
} // namespace

class tst_SignInSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void signInAndOutInOrder();
    void signOutBody_data();
    void signOutBody();
    void cancelBeforeTheAnswer();
    void secondOpenIsIgnored();
    void reopenSignsOutAndInAgain();
    void disconnectActionSignsOut();
    void quitSignsOutFirst();
    void remoteLogNamesTheSignedInUser();

private:
    // The sign-outs the service recorded: user id, direct, the two sizes, the two speeds.
    QList<QStringList> signOuts();
    // Points the client at a listener that records what it is sent and answers `reply`.
    testsupport::HttpsTestServer* capture(const QByteArray& reply);

    testsupport::StandInService _service;
    std::unique_ptr<testsupport::HttpsTestServer> _capture;
    qint64 _aliceId = 0;
};

void tst_SignInSession::initTestCase()
{
    QVERIFY(_service.addUser(QStringLiteral("alice"), PASSWORD, 2, {QStringLiteral("--branding"), QStringLiteral("acme")}));
    QVERIFY(_service.addUser(QStringLiteral("bob"), PASSWORD, 1));
    QVERIFY(_service.addContact(QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("accepted")));
    QVERIFY(_service.start());
    const QList<QStringList> ids = _service.rows(QStringLiteral("SELECT id FROM accounts WHERE name = 'alice'"));
    QCOMPARE(ids.size(), 1);
    _aliceId = ids.first().first().toLongLong();
}

void tst_SignInSession::init()
{
    _service.useForClient();
}

void tst_SignInSession::cleanup()
{
    testsupport::signOut();
    _capture.reset();
    delete WOpenNetwork::openNetwork(false, false, nullptr);
    App->network->setNetworkMode(KNetwork::CNXMODE_AUTOMATIC);
}

QList<QStringList> tst_SignInSession::signOuts()
{
    return _service.rows(QStringLiteral(
        "SELECT user_id, direct, download_size, upload_size, upload_speed, download_speed FROM sign_outs ORDER BY id"));
}

testsupport::HttpsTestServer* tst_SignInSession::capture(const QByteArray& reply)
{
    _capture = std::make_unique<testsupport::HttpsTestServer>(_service.serverCertificateFile(), _service.serverKeyFile());
    if (!_capture->listen())
        return nullptr;
    _capture->setReply(reply);
    qputenv(net::SERVICE_HOST_ENV, _capture->hostPort().toUtf8());
    return _capture.get();
}

// The session is opened before the contacts exist, and the answer is processed after that; the
// sign-out tears everything down once the service has answered, and keeps the data folder.
void tst_SignInSession::signInAndOutInOrder()
{
    testsupport::SignalLog log;
    log.watch(App->network, QStringLiteral("session"));
    int usersWhenOpened = -1;
    QObject probe;
    connect(App->network, &KNetwork::opened, &probe,
        [&usersWhenOpened] { usersWhenOpened = int(App->network->users()->allUsers().size()); });
    const int before = int(signOuts().size());

    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    QCOMPARE(stateSignals(log),
        QStringList({"session:stateChanged", "session:stateChanged", "session:openedChanged", "session:opened",
            "session:commandStepChanged"}));
    QCOMPARE(usersWhenOpened, 1); // only the signed-in user
    QCOMPARE(App->network->users()->allUsers().size(), 2);
    QCOMPARE(App->network->commandStep(), 2);
    QCOMPARE(App->branding, QStringLiteral("acme"));
    QCOMPARE(App->network->GetSettings()->group(), QString::number(_aliceId));
    const QString dataPath = App->network->dataPath();
    QVERIFY(dataPath.endsWith(u'/' + QString::number(_aliceId)));

    App->network->close();
    QCOMPARE(KNetwork::state(), int(NETWORK_CLOSING));
    QVERIFY(App->network->users()); // until the service has answered
    QVERIFY(waitForState(NETWORK_CLOSED));
    QCOMPARE(stateSignals(log),
        QStringList({"session:stateChanged", "session:openedChanged", "session:stateChanged", "session:closed"}));
    QCOMPARE(App->network->error(), SERVERERROR_OK);
    QCOMPARE(App->network->users(), nullptr);
    QCOMPARE(App->network->groups(), nullptr);
    QCOMPARE(App->network->tunnel(), nullptr);
    QCOMPARE(App->network->networkUpdate(), nullptr);
    QCOMPARE(App->network->networkCache(), nullptr);
    QCOMPARE(App->network->networkChat(), nullptr);
    QCOMPARE(App->network->thumbnails(), nullptr);
    QCOMPARE(App->network->networkTraffic(), nullptr);
    QCOMPARE(App->network->networkSearch(), nullptr);
    QCOMPARE(App->network->dataPath(), dataPath);
    QCOMPARE(App->network->GetSettings()->group(), QString());
    QCOMPARE(App->branding, QString());

    const QList<QStringList> reported = signOuts();
    QCOMPARE(reported.size(), before + 1);
    QCOMPARE(reported.last(), QStringList({QString::number(_aliceId), "NO", "0", "0", "0", "0"}));
}

void tst_SignInSession::signOutBody_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("direct");
    QTest::newRow("automatic") << int(KNetwork::CNXMODE_AUTOMATIC) << QByteArray("NO");
    QTest::newRow("direct only") << int(KNetwork::CNXMODE_DIRECT) << QByteArray("YES");
}

// The totals follow "direct" in their order, with the session id; the sign-out ends closed with
// no error whatever the service answers.
void tst_SignInSession::signOutBody()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, direct);
    App->network->setNetworkMode(KNetwork::ECnxMode(mode));
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    const QByteArray sid = App->network->sid().toLatin1();
    testsupport::HttpsTestServer* server = capture(R"(<answer format="2" status="SID_NOT_FOUND"/>)");
    QVERIFY(server);

    App->network->close();
    QVERIFY(waitForState(NETWORK_CLOSED));
    QCOMPARE(App->network->error(), SERVERERROR_OK);
    const QList<testsupport::HttpsTestServer::Request> requests
        = server->requestsUnder("/commands/cmd_closenetwork.php");
    QCOMPARE(requests.size(), 1);
    const QByteArray body = requests.first().body;
    QVERIFY2(body.startsWith("direct=" + direct + "&dwnlSize=0&uplSize=0&uplSpeed=0&dwnlSpeed=0&ver="), body.constData());
    QVERIFY(body.endsWith("&sid=" + sid));
}

// Cancel stops the sign-in at once: closed with ABORTED, nothing to tear down, and the account
// typed is still known, so signing in again needs nothing more.
void tst_SignInSession::cancelBeforeTheAnswer()
{
    testsupport::HttpsTestServer* server = capture("");
    QVERIFY(server);
    server->setSilent(true);
    testsupport::SignalLog log;
    log.watch(App->network, QStringLiteral("session"));
    App->network->open(QStringLiteral("alice"), PASSWORD);
    QVERIFY(server->waitForRequests(1));
    App->branding = QStringLiteral("untouched"); // a teardown would read it again from the settings

    App->network->cancelOpen();
    QCOMPARE(KNetwork::state(), int(NETWORK_CLOSED));
    QCOMPARE(App->network->error(), SERVERERROR_ABORTED);
    QCOMPARE(stateSignals(log), QStringList({"session:stateChanged", "session:stateChanged", "session:closed"}));
    QCOMPARE(App->branding, QStringLiteral("untouched"));

    _service.useForClient();
    App->network->reopen();
    QVERIFY(waitForState(NETWORK_OPENED));
    QCOMPARE(KUserMe::me()->name(), QStringLiteral("alice"));
}

void tst_SignInSession::secondOpenIsIgnored()
{
    App->network->open(QStringLiteral("alice"), PASSWORD);
    App->network->open(QStringLiteral("bob"), QStringLiteral("wrong"));
    QVERIFY(waitForState(NETWORK_OPENED));
    QCOMPARE(KUserMe::me()->name(), QStringLiteral("alice"));
}

void tst_SignInSession::reopenSignsOutAndInAgain()
{
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    const QString firstSid = App->network->sid();
    const int before = int(signOuts().size());
    QSignalSpy closed(App->network, &KNetwork::closed);

    App->network->reopen();
    QCOMPARE(KNetwork::state(), int(NETWORK_CLOSING));
    QVERIFY(waitForState(NETWORK_OPENED));
    QCOMPARE(closed.size(), 1);
    QCOMPARE(KUserMe::me()->name(), QStringLiteral("alice"));
    QVERIFY(App->network->sid() != firstSid);
    QCOMPARE(signOuts().size(), before + 1);

    // Reopened once: the next sign-out stays signed out (a kept request would sign in again
    // as soon as the session closes).
    App->network->close();
    QVERIFY(waitForState(NETWORK_CLOSED));
}

// The tray's sign-out: the service gets the sign-out, then the sign-in dialog comes back.
void tst_SignInSession::disconnectActionSignsOut()
{
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    const int before = int(signOuts().size());
    QVERIFY(aCloseNetwork->isEnabled());
    aCloseNetwork->trigger();
    QVERIFY(waitForState(NETWORK_CLOSED));
    QTRY_VERIFY(WOpenNetwork::openNetwork(false, false, nullptr)->isVisible());
    QCOMPARE(signOuts().size(), before + 1);
}

// Quit while signed in leaves the event loop only once the service has the sign-out.
void tst_SignInSession::quitSignsOutFirst()
{
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    const int before = int(signOuts().size());
    int stateAtQuit = -1;
    QObject probe;
    connect(App, &QCoreApplication::aboutToQuit, &probe, [&stateAtQuit] { stateAtQuit = KNetwork::state(); });
    QTimer::singleShot(0, aQuit, &QAction::trigger);
    QTimer guard; // never hang the suite
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, App, [] { QCoreApplication::exit(1); });
    guard.start(20000);
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(stateAtQuit, int(NETWORK_CLOSED));
    QCOMPARE(signOuts().size(), before + 1);
}

// A remote-log line carries the user id while signed in, and none otherwise.
void tst_SignInSession::remoteLogNamesTheSignedInUser()
{
    const QtMessageHandler testHandler = qInstallMessageHandler(utils::msgHandler);
    const auto restoreHandler = qScopeGuard([testHandler] { qInstallMessageHandler(testHandler); });
    const auto uidsOf = [this](const QString& marker) {
        QList<QString> uids;
        for (const QStringList& row : _service.rows(
                 QStringLiteral("SELECT uid FROM distant_logs WHERE line LIKE '%%1%' ORDER BY id").arg(marker)))
            uids.append(row.first());
        return uids;
    };
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    qCWarning(utils::log::debug) << "signed-in-marker";
    QTRY_COMPARE_WITH_TIMEOUT(uidsOf(QStringLiteral("signed-in-marker")), QList<QString>({QString::number(_aliceId)}), 10000);
    testsupport::signOut();
    qCWarning(utils::log::debug) << "signed-out-marker";
    QTRY_COMPARE_WITH_TIMEOUT(uidsOf(QStringLiteral("signed-out-marker")), QList<QString>({QString()}), 10000);
}

QUILLMESH_TEST_MAIN(tst_SignInSession)
#include "tst_SignInSession.moc"
