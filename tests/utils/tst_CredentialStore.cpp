#include <QObject>
#include <QTest>
#include <memory>

#include "MemoryCredentialStore.h"
#include "MessageRecorder.h"
#include "TestMain.h"
#include "utils/CredentialStore.h"

using utils::CredentialStore;

namespace {
bool realStore()
{
    return qEnvironmentVariable("QUILLMESH_KEYRING") == QLatin1String("1");
}

// Runs one call of the store and waits for its one answer.
struct Answer {
    int calls = 0;
    CredentialStore::Result result;
};

std::shared_ptr<Answer> ask(const std::function<void(QObject*, CredentialStore::Callback)>& call, QObject* context)
{
    auto answer = std::make_shared<Answer>();
    call(context, [answer](const CredentialStore::Result& result) {
        ++answer->calls;
        answer->result = result;
    });
    return answer;
}
} // namespace

// The credential store: a real one inside a private keyring session where this machine has one,
// and its failure path otherwise; either way one answer per call, in time, never in the clear.
class tst_CredentialStore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void roundTrip();
    void noAnswerOnceTheContextIsGone();
    void failureIsSaidOnceInAShortLine();
};

void tst_CredentialStore::initTestCase()
{
    qInfo("credential store: %s", realStore() ? "a private keyring" : "none (its failure path)");
}

void tst_CredentialStore::roundTrip()
{
    QObject context;
    const QString key = QStringLiteral("3/test/round trip");
    auto written = ask([&](QObject* c, auto done) { CredentialStore::write(key, QStringLiteral("s3cret"), c, done); }, &context);
    QTRY_COMPARE_WITH_TIMEOUT(written->calls, 1, 2 * CredentialStore::timeout());
    if (!realStore()) {
        QCOMPARE(written->result.status, CredentialStore::Status::Failed);
        QVERIFY(written->result.error.contains(QStringLiteral("credential store")));
        auto read = ask([&](QObject* c, auto done) { CredentialStore::read(key, c, done); }, &context);
        QTRY_COMPARE_WITH_TIMEOUT(read->calls, 1, 2 * CredentialStore::timeout());
        QCOMPARE(read->result.status, CredentialStore::Status::Failed);
        QVERIFY(read->result.secret.isEmpty());
        return;
    }
    QVERIFY2(written->result.ok(), qPrintable(written->result.error));
    auto read = ask([&](QObject* c, auto done) { CredentialStore::read(key, c, done); }, &context);
    QTRY_COMPARE(read->calls, 1);
    QCOMPARE(read->result.secret, QStringLiteral("s3cret"));
    auto removed = ask([&](QObject* c, auto done) { CredentialStore::remove(key, c, done); }, &context);
    QTRY_COMPARE(removed->calls, 1);
    QVERIFY(removed->result.ok());
    auto missing = ask([&](QObject* c, auto done) { CredentialStore::read(key, c, done); }, &context);
    QTRY_COMPARE(missing->calls, 1);
    QCOMPARE(missing->result.status, CredentialStore::Status::NotFound);
    QVERIFY(missing->result.error.isEmpty());
    auto removedAgain = ask([&](QObject* c, auto done) { CredentialStore::remove(key, c, done); }, &context);
    QTRY_COMPARE(removedAgain->calls, 1);
    QVERIFY(removedAgain->result.ok());
    // The answer came once: neither the job's late end nor the time-out calls again.
    auto probe = ask([&](QObject* c, auto done) { CredentialStore::read(key, c, done); }, &context);
    QTRY_COMPARE(probe->calls, 1);
    QCOMPARE(read->calls, 1);
}

void tst_CredentialStore::noAnswerOnceTheContextIsGone()
{
    auto context = std::make_unique<QObject>();
    auto answer = ask([&](QObject* c, auto done) { CredentialStore::read(QStringLiteral("3/test/gone"), c, done); },
                      context.get());
    context.reset();
    // A later call is answered; the one whose context went never is.
    QObject other;
    auto later = ask([&](QObject* c, auto done) { CredentialStore::read(QStringLiteral("3/test/gone"), c, done); }, &other);
    QTRY_COMPARE_WITH_TIMEOUT(later->calls, 1, 2 * CredentialStore::timeout());
    QCOMPARE(answer->calls, 0);
}

// A store that cannot be used costs the terminal one short line in the whole run, without the
// place in the code; the detail of every failure stays a debug message of "debg".
void tst_CredentialStore::failureIsSaidOnceInAShortLine()
{
    MemoryCredentialStore store;
    store.setReachable(false);
    MessageRecorder recorder;
    QObject context;
    for (int call = 0; call < 2; ++call) {
        auto answer = ask([&](QObject* c, auto done) { CredentialStore::read(QStringLiteral("3/test/said"), c, done); },
                          &context);
        QTRY_COMPARE(answer->calls, 1);
        QCOMPARE(answer->result.status, CredentialStore::Status::Failed);
    }
    const QList<MessageRecorder::Message> warnings = recorder.warnings();
    // Said already in this run when an earlier test met a store that could not be used.
    QVERIFY(warnings.size() <= 1);
    for (const MessageRecorder::Message& warning : warnings) {
        QVERIFY2(!warning.context && warning.text.size() <= 100, qPrintable(warning.text));
        QCOMPARE(warning.category, QByteArray("debg"));
    }
    int details = 0;
    for (const MessageRecorder::Message& message : recorder.messages())
        details += message.type == QtDebugMsg && message.category == "debg"
                && message.text.contains(QStringLiteral("The credential store cannot be reached."));
    QCOMPARE(details, 2);
}

QUILLMESH_TEST_MAIN(tst_CredentialStore)
#include "tst_CredentialStore.moc"
