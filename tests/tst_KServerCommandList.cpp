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

QUILLMESH_TEST_MAIN(tst_KServerCommandList)
#include "tst_KServerCommandList.moc"
