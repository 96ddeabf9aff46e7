// Password guessing against the stand-in's HTTPS front in this process, each attempt a real
// request from a loopback address of its own (127.0.0.x): wrong passwords lock out the address
// that gives them for that account, an account guessed at from many places, and an address that
// guesses at many accounts; the right password is then refused too, with a message that tells how
// long to wait. A user whom a stranger guesses against, or who shares an address with people who
// mistype, still signs in from where he signed in before. The lock-out is shortened for the test,
// and fewer failures lead to it: each one costs a slow hash.
#include <QDomDocument>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "CertificateAuthority.h"
#include "HttpsServer.h"
#include "Store.h"

using standin::HttpsServer;

namespace {
const QString PASSWORD = QStringLiteral("right-Pass.9");
// Long enough that the attempts right after a lock-out still meet it on a loaded machine; each
// lock-out is waited out.
constexpr qint64 LOCK_MS = 3000;
constexpr int WAIT_MS = 60000;
constexpr int PAIR_FAILURES = 3;
constexpr int ACCOUNT_FAILURES = 6;
constexpr int ADDRESS_FAILURES = 8;
const QString RIGHT = QStringLiteral("OK");
const QString WRONG = QStringLiteral("WRONG_PASSWORD");
const QString LOCKED = QStringLiteral("AUTOFORMATTED");

QHostAddress loopback(int last)
{
    return QHostAddress(QStringLiteral("127.0.0.%1").arg(last));
}

// What the client reads of an answer: its status, and for a message the root's first child.
struct Read {
    QString status;
    QString title = {};
    QString text = {};
};
} // namespace

class tst_PasswordGuard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void strangerDoesNotLockTheUserOut_data();
    void strangerDoesNotLockTheUserOut();
    void lockOutTellsHowLongToWait_data();
    void lockOutTellsHowLongToWait();
    void sharedAddressLocksOnlyNewcomers();

private:
    // The answer to one command with the password given for the account, sent from that address.
    // An address change that is let through changes the account: only refusals are asked for.
    Read attempt(const QString& name, const QString& password, const QHostAddress& from,
                 const QString& command = QStringLiteral("opennetwork"));
    QString status(const QString& name, const QString& password, const QHostAddress& from,
                   const QString& command = QStringLiteral("opennetwork"))
    {
        return attempt(name, password, from, command).status;
    }

    QTemporaryDir _dir;
    standin::Store _store;
    standin::CertificateFiles _files;
    std::unique_ptr<HttpsServer> _server;
};

void tst_PasswordGuard::initTestCase()
{
    QString error;
    QVERIFY2(standin::ensureCertificates(_dir.path(), &_files, &error), qPrintable(error));
    QVERIFY(_store.open(_dir.filePath(QStringLiteral("store.sqlite"))));
    for (const char* name : {"alice", "bob", "carol", "dave", "frank", "olga"}) {
        standin::Account account;
        account.name = QString::fromLatin1(name);
        // Olga's answers come in the child-element layout.
        account.format = account.name == QLatin1String("olga") ? 1 : 2;
        QVERIFY(_store.addAccount(account, PASSWORD));
    }
}

// Every test begins with a guard that has seen nothing.
void tst_PasswordGuard::init()
{
    HttpsServer::Limits limits;
    limits.passwords.lockMs = LOCK_MS;
    limits.passwords.pairFailures = PAIR_FAILURES;
    limits.passwords.accountFailures = ACCOUNT_FAILURES;
    limits.passwords.addressFailures = ADDRESS_FAILURES;
    _server = std::make_unique<HttpsServer>(_store, standin::serverConfiguration(_files), limits);
    QVERIFY(_server->listen(0));
}

Read tst_PasswordGuard::attempt(const QString& name, const QString& password, const QHostAddress& from,
                                const QString& command)
{
    QByteArray body = "u=" + name.toUtf8() + "&p=" + password.toUtf8();
    body += command == QLatin1String("opennetwork") ? QByteArray("&connectionId=01ARZ3NDEKTSV4RRFFQ69G5FAV")
                                                    : QByteArray("&email=new%40example.test");
    QSslSocket socket;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(QSslCertificate::fromPath(_files.caCertificate));
    socket.setSslConfiguration(configuration);
    if (!socket.bind(from))
        return {QStringLiteral("cannot bind")};
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), _server->port());
    if (!QTest::qWaitFor([&socket] { return socket.isEncrypted(); }, WAIT_MS))
        return {QStringLiteral("no handshake")};
    socket.write("POST /commands/cmd_" + command.toLatin1() + ".php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: "
                 + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray answer;
    const bool answered = QTest::qWaitFor([&] {
        answer += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    }, WAIT_MS);
    answer += socket.readAll();
    if (!answered)
        return {QStringLiteral("no answer")};
    QDomDocument document;
    if (!document.setContent(answer.mid(answer.indexOf("\r\n\r\n") + 4)))
        return {QStringLiteral("unreadable")};
    const QDomElement root = document.documentElement();
    const QDomElement first = root.firstChildElement();
    const QString status = root.attribute(QStringLiteral("format")) == QLatin1String("2")
        ? root.attribute(QStringLiteral("status"))
        : document.elementsByTagName(QStringLiteral("status")).item(0).toElement().text();
    return {status, first.attribute(QStringLiteral("title")), first.text()};
}

void tst_PasswordGuard::strangerDoesNotLockTheUserOut_data()
{
    QTest::addColumn<QString>("guessedWith");
    QTest::newRow("sign-in") << QStringLiteral("opennetwork");
    QTest::newRow("address change") << QStringLiteral("changeemail");
}

// Alice signed in from .1 before. A stranger at .5 guesses at her password, then at .6 and .7:
// each of his addresses is locked out of her account, and so is every address she never signed in
// from once the guesses add up, her right password included; from .1 she still signs in, and his
// guesses from there would count for .1 alone. Bob signs in from the stranger's first address.
// The lock-outs end by themselves.
void tst_PasswordGuard::strangerDoesNotLockTheUserOut()
{
    QFETCH(QString, guessedWith);
    const QString alice = QStringLiteral("alice");
    QCOMPARE(status(alice, PASSWORD, loopback(1)), RIGHT);
    for (int i = 0; i < PAIR_FAILURES; ++i)
        QCOMPARE(status(alice, QStringLiteral("guess%1").arg(i), loopback(5), guessedWith), WRONG);
    QCOMPARE(status(alice, PASSWORD, loopback(5)), LOCKED);
    // Not yet as many as lock the account: another address signs in.
    QCOMPARE(status(alice, PASSWORD, loopback(6)), RIGHT);
    for (int i = 0; i < ACCOUNT_FAILURES - PAIR_FAILURES; ++i)
        QCOMPARE(status(alice, QStringLiteral("more%1").arg(i), loopback(7), guessedWith), WRONG);
    QCOMPARE(status(alice, PASSWORD, loopback(8)), LOCKED);
    QCOMPARE(status(alice, PASSWORD, loopback(8), QStringLiteral("changeemail")), LOCKED);
    QCOMPARE(status(alice, PASSWORD, loopback(1)), RIGHT);
    QCOMPARE(status(alice, PASSWORD, loopback(6)), RIGHT);
    QCOMPARE(status(QStringLiteral("bob"), PASSWORD, loopback(5)), RIGHT);
    QTRY_COMPARE_WITH_TIMEOUT(status(alice, PASSWORD, loopback(5)), RIGHT, WAIT_MS);
}

void tst_PasswordGuard::lockOutTellsHowLongToWait_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("attribute layout") << QStringLiteral("carol");
    QTest::newRow("child-element layout") << QStringLiteral("olga");
}

// The answer to a locked-out attempt is the service's own message, first in the answer as the
// client reads it: how many seconds are left. A further failure after it doubles the wait.
void tst_PasswordGuard::lockOutTellsHowLongToWait()
{
    QFETCH(QString, name);
    for (int i = 0; i < PAIR_FAILURES; ++i)
        QCOMPARE(status(name, QStringLiteral("guess%1").arg(i), loopback(9)), WRONG);
    const Read locked = attempt(name, PASSWORD, loopback(9));
    QCOMPARE(locked.status, LOCKED);
    QCOMPARE(locked.title, QStringLiteral("Too many attempts"));
    const QRegularExpression wait(QStringLiteral("^Too many wrong passwords were given for this account\\. "
                                                 "Try again in (\\d+) seconds\\.$"));
    QRegularExpressionMatch match = wait.match(locked.text);
    QVERIFY2(match.hasMatch(), qPrintable(locked.text));
    QVERIFY(match.captured(1).toInt() >= 1 && match.captured(1).toInt() <= LOCK_MS / 1000);

    // Tried once more each time: a wrong password counts.
    QString again;
    QVERIFY(QTest::qWaitFor([&] { return (again = status(name, QStringLiteral("again"), loopback(9))) != LOCKED; }, WAIT_MS));
    QCOMPARE(again, WRONG);
    match = wait.match(attempt(name, PASSWORD, loopback(9)).text);
    QVERIFY(match.hasMatch());
    QVERIFY(match.captured(1).toInt() > LOCK_MS / 1000);
}

// Several users behind .7: two of them signed in from there before, then the failures of all of
// them lock the address out. The two still sign in from there; Frank, new there, waits, or signs
// in from elsewhere. The pairs that failed are locked out for themselves only.
void tst_PasswordGuard::sharedAddressLocksOnlyNewcomers()
{
    const QHostAddress office = loopback(7);
    for (const char* name : {"alice", "bob"})
        QCOMPARE(status(QString::fromLatin1(name), PASSWORD, office), RIGHT);
    for (const char* name : {"carol", "dave", "olga", "alice"}) {
        for (int i = 0; i < ADDRESS_FAILURES / 4; ++i)
            QCOMPARE(status(QString::fromLatin1(name), QStringLiteral("typo%1").arg(i), office), WRONG);
    }
    QCOMPARE(status(QStringLiteral("frank"), PASSWORD, office), LOCKED);
    QCOMPARE(status(QStringLiteral("carol"), PASSWORD, office), LOCKED);
    QCOMPARE(status(QStringLiteral("alice"), PASSWORD, office), RIGHT);
    QCOMPARE(status(QStringLiteral("bob"), PASSWORD, office), RIGHT);
    QCOMPARE(status(QStringLiteral("frank"), PASSWORD, loopback(8)), RIGHT);
    QCOMPARE(status(QStringLiteral("carol"), PASSWORD, loopback(8)), RIGHT);
    QTRY_COMPARE_WITH_TIMEOUT(status(QStringLiteral("frank"), PASSWORD, office), RIGHT, WAIT_MS);
}

QTEST_GUILESS_MAIN(tst_PasswordGuard)
#include "tst_PasswordGuard.moc"
