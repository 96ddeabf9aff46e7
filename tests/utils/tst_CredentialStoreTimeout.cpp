/*
 * Checks that a write to the credential store ends in a single failure once its time-out has
 * passed, on a session bus that never replies. initTestCase() starts that bus, points the
 * environment at it and shortens the time-out, all before the test makes its call.
 */
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include "TestMain.h"
#include "utils/CredentialStore.h"

using utils::CredentialStore;

// A credential store that never answers, as a locked keyring waiting for a prompt that nobody
// sees: the session bus here takes connections and says nothing.
class tst_CredentialStoreTimeout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void silentStoreIsGivenUp();

private:
    QTemporaryDir _folder;
    QLocalServer _silentBus;
    // Keeps track of the accepted connections; the server stays the owner of the sockets.
    QList<QLocalSocket*> _callers;
};

void tst_CredentialStoreTimeout::initTestCase()
{
    const QString socket = _folder.filePath(QStringLiteral("bus"));
    QVERIFY(_silentBus.listen(socket));
    connect(&_silentBus, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* caller = _silentBus.nextPendingConnection())
            _callers << caller;
    });
    // Set before the store is first used: a bus connection already open would not move to a new
    // address.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socket.toUtf8());
    CredentialStore::setTimeout(500);
}

void tst_CredentialStoreTimeout::silentStoreIsGivenUp()
{
    QObject context;
    int calls = 0;
    CredentialStore::Result answer;
    CredentialStore::write(QStringLiteral("3/test/silent"), QStringLiteral("s3cret"), &context,
                           [&](const CredentialStore::Result& result) {
                               ++calls;
                               answer = result;
                           });
    // Twenty times the 500 ms set above, to leave room for a slow machine; the wait ends as soon
    // as the answer comes.
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 10000);
    QCOMPARE(answer.status, CredentialStore::Status::Failed);
    QCOMPARE(answer.error, QStringLiteral("The desktop's credential store did not answer in time."));
}

QUILLMESH_TEST_MAIN(tst_CredentialStoreTimeout)
#include "tst_CredentialStoreTimeout.moc"
