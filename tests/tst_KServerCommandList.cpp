#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "HttpsTestServer.h"
#include "KMain.h"
#include "KServerCommand.h"
#include "KServerCommandList.h"
#include "StandInService.h"
#include "TestMain.h"

using testsupport::HttpsTestServer;

class tst_KServerCommandList : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void shutdownAbortsAndWaitsForRunningCommands();
    void backgroundCommandsTakeTurns();

private:
    testsupport::StandInService _service;
    std::unique_ptr<HttpsTestServer> _capture;
};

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

QUILLMESH_TEST_MAIN(tst_KServerCommandList)
#include "tst_KServerCommandList.moc"
