#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "CommandSupport.h"
#include "HttpsTestServer.h"
#include "KCmdGetAvatar.h"
#include "KMain.h"
#include "KServerCommand.h"
#include "KServerCommandList.h"
#include "StandInService.h"
#include "TestMain.h"
#include "utils/log.h"

using testsupport::HttpsTestServer;

class tst_KServerCommandList : public QObject {
    Q_OBJECT
public:
    ~tst_KServerCommandList() override;

private slots:
    void initTestCase();
    void init();
    void shutdownAbortsAndWaitsForRunningCommands();
    void backgroundCommandsTakeTurns();
    void restartedFromItsReportHoldsOnePlace_data();
    void restartedFromItsReportHoldsOnePlace();
    void backingOffFetchesHoldNoPlace();
    void abortAllLeavesNothingRunning();
    // Last: what it leaves running is looked at once the run is over.
    void commandLeftRunningEndsBeforeTheLogCloses();

private:
    testsupport::StandInService _service;
    std::unique_ptr<HttpsTestServer> _capture;
    std::unique_ptr<KServerCommand> _leftRunning;
    bool _reportedWhileTestLogOpen = false;
};

// The test run is over: the command left running has been ended, and while Qt Test still logged,
// since its thread logs as it ends. Nothing can fail a test any more from here, so the run stops.
tst_KServerCommandList::~tst_KServerCommandList()
{
    if (_leftRunning && (_leftRunning->running() || !_reportedWhileTestLogOpen))
        qFatal("a service command ran on past the end of the test run");
}

void tst_KServerCommandList::initTestCase()
{
    QVERIFY(_service.start());
    _service.useForClient();
}

void tst_KServerCommandList::init()
{
    _capture = std::make_unique<HttpsTestServer>(_service.serverCertificateFile(), _service.serverKeyFile());
    QVERIFY(_capture->listen());
    _capture->setReply(R"(<answer format="2" status="OK"/>)");
    qputenv("QUILLMESH_SERVICE_HOST", _capture->hostPort().toUtf8());
}

void tst_KServerCommandList::shutdownAbortsAndWaitsForRunningCommands()
{
    _capture->setSilent(true);
    KServerCommandList* const appList = App->commands;
    App->commands = new KServerCommandList;
    KServerCommand first;
    KServerCommand second(true);
    QSignalSpy firstDone(&first, &KServerCommand::done);
    QSignalSpy secondDone(&second, &KServerCommand::done);
    first.start(QStringLiteral("First"));
    second.start(QStringLiteral("Second"));
    QVERIFY(_capture->waitForRequests(2));

    delete App->commands;
    App->commands = appList;
    for (const KServerCommand* command : {&first, &second}) {
        QVERIFY(!command->isRunning());
        QCOMPARE(command->error(), SERVERERROR_ABORTED);
    }
    QCOMPARE(firstDone.count(), 1);
    QCOMPARE(secondDone.count(), 1);
}

// A long contact list asks for its avatars all at once: only a few exchanges run at a time,
// foreground commands never wait behind them, and every one of them reports in the end.
void tst_KServerCommandList::backgroundCommandsTakeTurns()
{
    constexpr int count = 3 * KServerCommandList::MAX_BACKGROUND;
    std::vector<std::unique_ptr<KServerCommand>> background;
    int reported = 0;
    for (int i = 0; i < count; ++i) {
        background.push_back(std::make_unique<KServerCommand>(true));
        connect(background.back().get(), &KServerCommand::done, this, [&reported] { ++reported; });
        background.back()->start(QStringLiteral("Background"));
    }
    QCOMPARE(App->commands->runningBackground(), KServerCommandList::MAX_BACKGROUND);
    KServerCommand foreground;
    foreground.start(QStringLiteral("Foreground"));
    QVERIFY(foreground.isRunning() || foreground.isFinished());
    QTRY_COMPARE_WITH_TIMEOUT(reported, count, 30000);
    QCOMPARE(App->commands->runningBackground(), 0);
    QTRY_VERIFY(!foreground.running());
}

void tst_KServerCommandList::restartedFromItsReportHoldsOnePlace_data()
{
    QTest::addColumn<int>("commands");
    QTest::addColumn<int>("restarts");
    QTest::newRow("one command restarted eight times") << 1 << KServerCommandList::MAX_BACKGROUND;
    QTest::newRow("eight commands restarted once each") << KServerCommandList::MAX_BACKGROUND << 1;
}

// An owner that starts its background command again from its done() (an avatar fetch whose
// user changed meanwhile) hears the report before the list does: each run still holds one place,
// and once they are over every place is free again.
void tst_KServerCommandList::restartedFromItsReportHoldsOnePlace()
{
    QFETCH(int, commands);
    QFETCH(int, restarts);
    std::vector<std::unique_ptr<KServerCommand>> restarting;
    int over = 0;
    for (int i = 0; i < commands; ++i) {
        restarting.push_back(std::make_unique<KServerCommand>(true));
        KServerCommand* command = restarting.back().get();
        connect(command, &KServerCommand::done, this, [command, restarts, &over, runs = 0]() mutable {
            QVERIFY(App->commands->runningBackground() <= KServerCommandList::MAX_BACKGROUND);
            if (++runs > restarts) {
                ++over;
                return;
            }
            command->clear();
            command->start(QStringLiteral("Again"));
        });
        command->start(QStringLiteral("Restarting"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(over, commands, 30000);
    for (const auto& command : restarting)
        QVERIFY(!command->running());
    QCOMPARE(App->commands->runningBackground(), 0);

    // Every place is there to take: as many fetches as may run start at once.
    _capture->setSilent(true);
    std::vector<std::unique_ptr<KServerCommand>> further;
    for (int i = 0; i < KServerCommandList::MAX_BACKGROUND; ++i) {
        further.push_back(std::make_unique<KServerCommand>(true));
        further.back()->start(QStringLiteral("Further"));
        QVERIFY(further.back()->isRunning() || further.back()->isFinished());
    }
    QCOMPARE(App->commands->runningBackground(), KServerCommandList::MAX_BACKGROUND);
    App->commands->abortAll();
    QCOMPARE(App->commands->runningBackground(), 0);
}

// Avatar fetches that back off from a refusing service hold neither a place nor a thread while
// they wait: a fresh fetch runs at once and reports, the back-off still spaces each fetch's runs,
// and fetches whose wait is over take their turns within the cap as before.
void tst_KServerCommandList::backingOffFetchesHoldNoPlace()
{
    using Fetches = std::vector<std::unique_ptr<KCmdGetAvatar>>;
    constexpr int count = KServerCommandList::MAX_BACKGROUND + 1;
    const auto start = [](const Fetches& fetches) {
        for (const auto& fetch : fetches)
            fetch->start(QStringLiteral("nobody"));
    };
    const auto requests = [this] { return _capture->requestsUnder("/commands/cmd_getavatar.php").size(); };
    _capture->setReply(R"(<answer format="2" status="USER_NOT_FOUND"/>)");
    Fetches firstSet;
    Fetches secondSet;
    for (int i = 0; i < count; ++i) {
        firstSet.push_back(std::make_unique<KCmdGetAvatar>());
        secondSet.push_back(std::make_unique<KCmdGetAvatar>());
    }
    start(firstSet);
    start(secondSet);
    for (const Fetches* fetches : {&firstSet, &secondSet}) {
        for (const auto& fetch : *fetches) {
            QVERIFY(testsupport::waitDone(fetch.get(), 30000));
            QCOMPARE(fetch->failures(), 1);
        }
    }

    QElapsedTimer backingOff;
    backingOff.start();
    start(firstSet);
    QCOMPARE(App->commands->runningBackground(), 0);
    KCmdGetAvatar fresh;
    fresh.start(QStringLiteral("nobody"));
    QVERIFY(fresh.isRunning() || fresh.isFinished());
    QVERIFY(testsupport::waitDone(&fresh));
    QCOMPARE(fresh.error(), SERVERERROR_USERNOTFOUND);
    for (const auto& fetch : firstSet) {
        QVERIFY(testsupport::waitDone(fetch.get(), 30000));
        QCOMPARE(fetch->error(), SERVERERROR_USERNOTFOUND);
        QCOMPARE(fetch->failures(), 2);
    }
    QVERIFY2(backingOff.elapsed() >= KCmdGetAvatar::backOffMs(1), qPrintable(QString::number(backingOff.elapsed())));
    QCOMPARE(requests(), 3 * count + 1);

    // Held by a silent service once their wait is over: as many run as may, the last waits.
    _capture->setSilent(true);
    start(secondSet);
    QCOMPARE(App->commands->runningBackground(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(App->commands->runningBackground(), KServerCommandList::MAX_BACKGROUND, 30000);
    const auto started = std::count_if(secondSet.cbegin(), secondSet.cend(), [](const auto& fetch) { return fetch->isRunning(); });
    QCOMPARE(int(started), KServerCommandList::MAX_BACKGROUND);
    App->commands->abortAll();
    for (const auto& fetch : secondSet) {
        QVERIFY(!fetch->running());
        QCOMPARE(fetch->error(), SERVERERROR_ABORTED);
    }
}

// Aborted together, waiting and running commands all report once, and so does one that a report
// starts meanwhile; no thread runs afterwards, and the list serves the next command as before.
void tst_KServerCommandList::abortAllLeavesNothingRunning()
{
    _capture->setSilent(true);
    std::vector<std::unique_ptr<KServerCommand>> commands;
    QList<std::shared_ptr<QSignalSpy>> reports;
    const auto make = [&](bool background) {
        commands.push_back(std::make_unique<KServerCommand>(background));
        reports << std::make_shared<QSignalSpy>(commands.back().get(), &KServerCommand::done);
        return commands.back().get();
    };
    KServerCommand* foreground = make(false);
    // One more than may run: the last waits its turn.
    for (int i = 0; i <= KServerCommandList::MAX_BACKGROUND; ++i)
        make(true)->start(QStringLiteral("Background"));
    KServerCommand* startedByAReport = make(false);
    connect(foreground, &KServerCommand::done, this, [&] { startedByAReport->start(QStringLiteral("Late")); });
    foreground->start(QStringLiteral("Foreground"));
    QVERIFY(_capture->waitForRequests(KServerCommandList::MAX_BACKGROUND + 1));

    App->commands->abortAll();
    for (qsizetype i = 0; i < qsizetype(commands.size()); ++i) {
        QVERIFY(!commands[i]->isRunning());
        QVERIFY(!commands[i]->running());
        QCOMPARE(commands[i]->error(), SERVERERROR_ABORTED);
        QCOMPARE(reports[i]->count(), 1);
    }
    QCOMPARE(App->commands->runningBackground(), 0);

    _capture->setSilent(false);
    KServerCommand next;
    QSignalSpy nextDone(&next, &KServerCommand::done);
    next.start(QStringLiteral("Next"));
    QVERIFY(nextDone.wait(30000));
    QCOMPARE(next.error(), SERVERERROR_OK);
}

// A test that ends with an exchange under way (a session's refresh, the answer to a request it
// waited for) leaves the command's thread running; the run ends it before Qt Test's log closes,
// which a thread that logs then would crash.
void tst_KServerCommandList::commandLeftRunningEndsBeforeTheLogCloses()
{
    _capture->setSilent(true);
    _leftRunning = std::make_unique<KServerCommand>();
    connect(_leftRunning.get(), &KServerCommand::done, this, [this] {
        const QtMessageHandler current = qInstallMessageHandler(nullptr);
        qInstallMessageHandler(current);
        _reportedWhileTestLogOpen = current != &utils::msgHandler;
    });
    _leftRunning->start(QStringLiteral("LeftRunning"));
    QVERIFY(_capture->waitForRequests(1));
}

QUILLMESH_TEST_MAIN(tst_KServerCommandList)
#include "tst_KServerCommandList.moc"
