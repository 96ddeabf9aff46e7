#include <QScopeGuard>
#include <QTest>

#include "CommandSupport.h"
#include "HttpsTestServer.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkUpdate.h"
#include "KServerCommand.h"
#include "KUser.h"
#include "KUserList.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "TestMain.h"
#include "net/ServiceEndpoint.h"

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
using Pair = QPair<EObjectType, qint32>;

// Collects array[0], array[1] and so on from a command, stopping at the first index whose
// parameter is empty. An empty value in the middle would therefore cut the list short.
QStringList sent(const KServerCommand* command, const char* array)
{
    QStringList values;
    for (int i = 0; !command->parameter(QStringLiteral("%1[%2]").arg(QLatin1String(array)).arg(i)).isEmpty(); ++i)
        values << command->parameter(QStringLiteral("%1[%2]").arg(QLatin1String(array)).arg(i));
    return values;
}
} // namespace

// The refresh queue: no duplicates, batches of eight, one command at a time, and its timers read
// through their intervals and fired by hand rather than waited for.
class tst_KNetworkUpdate : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Signing out after each test lets the next one sign in afresh with an empty queue.
    void cleanup() { testsupport::signOut(); }
    void waitsWithoutDuplicatesUntilOpened();
    void sendsBatchesOfEightInOrder();
    void failedBatchRetriesSooner();
    void refetchAskedForByAnAnswerIsMade();

private:
    testsupport::StandInService _service;
};

void tst_KNetworkUpdate::initTestCase()
{
    QVERIFY(_service.addUser(QStringLiteral("alice"), PASSWORD));
    QVERIFY(_service.addUser(QStringLiteral("bob"), PASSWORD));
    QVERIFY(_service.addContact(QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("accepted")));
    QVERIFY(_service.start());
    _service.useForClient();
}

void tst_KNetworkUpdate::waitsWithoutDuplicatesUntilOpened()
{
    KNetworkUpdate update(App->network);
    QCOMPARE(update.interval(), KNetworkUpdate::FULL_REFRESH_MS);
    QVERIFY(update.isTimerActive());
    // The two forms of the call, by enum and by service name, must meet in one entry: the second
    // request for user 42 adds nothing.
    update.addObjectToUpdate(OBJECTTYPE_USER, 42, 'a');
    update.addObjectToUpdate(QStringLiteral("USER"), 42, 'b');
    update.addAllToUpdate();
    // A timer firing asks for everything, as addAllToUpdate() just did, so a single
    // {OBJECTTYPE_UNKNOWN, 0} entry stands for both requests.
    update.updateTimeout();
    update.addObjectToUpdate(QStringLiteral("GROUP"), 3, 'c');
    QTest::ignoreMessage(QtWarningMsg, "KNetworkUpdate::addObjectToUpdate(): Unknown type to update 'USERSET'");
    update.addObjectToUpdate(QStringLiteral("USERSET"), 4, 'd');
    QCOMPARE(update.queue(), (QList<Pair> {{OBJECTTYPE_USER, 42}, {OBJECTTYPE_UNKNOWN, 0}, {OBJECTTYPE_GROUP, 3}}));
    QVERIFY(!update.command()->running());
}

void tst_KNetworkUpdate::sendsBatchesOfEightInOrder()
{
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    KNetworkUpdate* update = App->network->networkUpdate();
    KUser* bob = App->network->users()->userFromName(QStringLiteral("bob"));
    // The queue is open and idle after signing in, so bob is sent at once, alone. What follows has
    // to wait behind that running command.
    update->addObjectToUpdate(OBJECTTYPE_USER, bob->id(), 't');
    QVERIFY(update->command()->running());
    // Twenty users plus the full refresh make 21 waiting entries, which go out as 8, 8 and 5.
    for (int id = 1000; id < 1020; ++id)
        update->addObjectToUpdate(OBJECTTYPE_USER, id, 't');
    update->addAllToUpdate();

    QList<QStringList> batches;
    QStringList ids;
    while (update->command() != nullptr) {
        KServerCommand* command = update->command();
        batches << sent(command, "ids");
        QCOMPARE(sent(command, "types").size(), batches.last().size());
        QVERIFY(testsupport::waitDone(command));
        // Waits until the next batch, or nullptr once the queue has run dry, replaces the finished
        // command. Without this the loop could record the same batch twice.
        QTRY_VERIFY(update->command() != command);
    }
    QCOMPARE(batches.size(), 4);
    QCOMPARE(batches.at(0), QStringList {QString::number(bob->id())});
    QCOMPARE(batches.at(1).size(), 8);
    QCOMPARE(batches.at(1).first(), QStringLiteral("1000"));
    QCOMPARE(batches.at(2).size(), 8);
    // The full refresh comes behind the users that waited before it.
    QCOMPARE(batches.at(3), (QStringList {"1016", "1017", "1018", "1019", "0"}));
    QCOMPARE(update->interval(), KNetworkUpdate::FULL_REFRESH_MS);
    // Users the service does not know are taken out of the model; bob stays.
    QCOMPARE(App->network->users()->userFromId(bob->id()), bob);
}

void tst_KNetworkUpdate::failedBatchRetriesSooner()
{
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    KNetworkUpdate* update = App->network->networkUpdate();
    _service.stop();
    update->addObjectToUpdate(OBJECTTYPE_USER, 7, 't');
    QVERIFY(testsupport::waitDone(update->command()));
    QTRY_COMPARE(update->interval(), KNetworkUpdate::RETRY_MS);
    // The failed entry is not put back in the queue; user 7 is covered by the full refresh that
    // the shorter interval brings.
    QVERIFY(update->queue().isEmpty());
    // The timer's firing asks for everything again.
    update->updateTimeout();
    QVERIFY(update->command()->running());
    QVERIFY(testsupport::waitDone(update->command()));
    QTRY_COMPARE(update->interval(), KNetworkUpdate::RETRY_MS);
    QVERIFY(_service.start());
    _service.useForClient();
    // One successful refresh is enough to return the timer to its normal interval.
    update->updateTimeout();
    QVERIFY(testsupport::waitDone(update->command()));
    QTRY_COMPARE(update->interval(), KNetworkUpdate::FULL_REFRESH_MS);
}

// A record that asks to be fetched again comes while its answer is applied: the refetch gets a
// command of its own, is sent, and its answer is applied in turn.
void tst_KNetworkUpdate::refetchAskedForByAnAnswerIsMade()
{
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    testsupport::HttpsTestServer server(_service.serverCertificateFile(), _service.serverKeyFile());
    QVERIFY(server.listen());
    const auto refreshes = [&server] { return server.requestsUnder("/commands/cmd_getobjects.php"); };
    server.setReply(R"(<answer format="2" status="OK"><accepteduser id="42" name="zed"><needupdate>1</needupdate></accepteduser></answer>)");
    // The first refresh has been answered once its request is seen: the next ones get the record.
    connect(&server, &testsupport::HttpsTestServer::requestReceived, &server, [&server, &refreshes] {
        // Counting the refreshes keeps other requests from swapping the reply. The new record
        // lacks needupdate, so applying it asks for no third fetch.
        if (refreshes().size() == 1)
            server.setReply(R"(<answer format="2" status="OK"><accepteduser id="42" name="zed" gender="M"/></answer>)");
    });
    qputenv(net::SERVICE_HOST_ENV, server.hostPort().toUtf8());
    // Points the client back at the shared service even when a check returns early. Declared after
    // the server, the guard runs before the server is destroyed.
    const auto restoreService = qScopeGuard([this] { _service.useForClient(); });

    KNetworkUpdate* update = App->network->networkUpdate();
    update->addObjectToUpdate(OBJECTTYPE_USER, 42, 't');
    QTRY_VERIFY_WITH_TIMEOUT(App->network->users()->userFromId(42) != nullptr, 15000);
    QCOMPARE(App->network->users()->userFromId(42)->name(), QStringLiteral("zed"));
    // The count below is meaningful once no command is left, as a third refetch would still be
    // under way otherwise.
    QTRY_COMPARE(update->command(), nullptr);
    const QList<testsupport::HttpsTestServer::Request> sentRefreshes = refreshes();
    QCOMPARE(sentRefreshes.size(), 2);
    // The brackets arrive percent-encoded: types[0]=USER and ids[0]=42 in both requests.
    for (const testsupport::HttpsTestServer::Request& request : sentRefreshes)
        QVERIFY2(request.body.startsWith("types%5B0%5D=USER&ids%5B0%5D=42&"), request.body.constData());
    QCOMPARE(update->interval(), KNetworkUpdate::FULL_REFRESH_MS);
}

// The test class is declared in a .cpp, so its moc output has to be included after it, below.
QUILLMESH_TEST_MAIN(tst_KNetworkUpdate)
#include "tst_KNetworkUpdate.moc"
