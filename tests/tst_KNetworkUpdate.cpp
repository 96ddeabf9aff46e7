#include <QTest>

#include "CommandSupport.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkUpdate.h"
#include "KServerCommand.h"
#include "KUser.h"
#include "KUserList.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "TestMain.h"

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
using Pair = QPair<EObjectType, qint32>;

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
    void cleanup() { testsupport::signOut(); }
    void waitsWithoutDuplicatesUntilOpened();
    void sendsBatchesOfEightInOrder();
    void failedBatchRetriesSooner();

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
    update.addObjectToUpdate(OBJECTTYPE_USER, 42, 'a');
    update.addObjectToUpdate(QStringLiteral("USER"), 42, 'b');
    update.addAllToUpdate();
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
    update->addObjectToUpdate(OBJECTTYPE_USER, bob->id(), 't');
    QVERIFY(update->command()->running());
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
    QVERIFY(update->queue().isEmpty());
    // The timer's firing asks for everything again.
    update->updateTimeout();
    QVERIFY(update->command()->running());
    QVERIFY(testsupport::waitDone(update->command()));
    QTRY_COMPARE(update->interval(), KNetworkUpdate::RETRY_MS);
    QVERIFY(_service.start());
    _service.useForClient();
    update->updateTimeout();
    QVERIFY(testsupport::waitDone(update->command()));
    QTRY_COMPARE(update->interval(), KNetworkUpdate::FULL_REFRESH_MS);
}

QUILLMESH_TEST_MAIN(tst_KNetworkUpdate)
#include "tst_KNetworkUpdate.moc"
