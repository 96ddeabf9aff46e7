// Password guessing against the stand-in, through its real command handlers and store in this
// process: after a few wrong passwords for an account, or from an address, the right password is
// refused too for a while, as if wrong (the guesser learns nothing), other accounts and addresses
// go on signing in, and the lock-out ends by itself. The lock-out is shortened for the test, and
// fewer failures lead to it: each one costs a slow hash.
#include <QDomDocument>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include "HttpRequest.h"
#include "HttpsServer.h"
#include "Store.h"

using standin::HttpsServer;

namespace {
const QString PASSWORD = QStringLiteral("right-Pass.9");
const QHostAddress GUESSER(QStringLiteral("127.0.0.5"));
const QHostAddress ELSEWHERE(QStringLiteral("127.0.0.6"));
// Far longer than two attempts in a row take; each lock-out is waited out.
constexpr qint64 LOCK_MS = 2000;
constexpr int WAIT_MS = 60000;
constexpr int ACCOUNT_FAILURES = 3;
// Two each for four accounts.
constexpr int ADDRESS_FAILURES = 8;
} // namespace

class tst_PasswordGuard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void accountLockedOut_data();
    void accountLockedOut();
    void addressLockedOut();

private:
    // The status of the answer to one command with the password given for the account.
    QString attempt(const QString& command, const QString& name, const QString& password,
                    const QHostAddress& from = GUESSER);

    QTemporaryDir _dir;
    standin::Store _store;
    std::unique_ptr<HttpsServer> _server;
};

void tst_PasswordGuard::initTestCase()
{
    QVERIFY(_store.open(_dir.filePath(QStringLiteral("store.sqlite"))));
    for (const char* name : {"alice", "bob", "carol", "dave", "frank"}) {
        standin::Account account;
        account.name = QString::fromLatin1(name);
        QVERIFY(_store.addAccount(account, PASSWORD));
    }
}

// Every test begins with a guard that has seen nothing.
void tst_PasswordGuard::init()
{
    HttpsServer::Limits limits;
    limits.passwords.lockMs = LOCK_MS;
    limits.passwords.accountFailures = ACCOUNT_FAILURES;
    limits.passwords.addressFailures = ADDRESS_FAILURES;
    _server = std::make_unique<HttpsServer>(_store, QSslConfiguration(), limits);
}

QString tst_PasswordGuard::attempt(const QString& command, const QString& name, const QString& password,
                                   const QHostAddress& from)
{
    QByteArray body = "u=" + name.toUtf8() + "&p=" + password.toUtf8();
    body += command == QLatin1String("opennetwork") ? QByteArray("&connectionId=01ARZ3NDEKTSV4RRFFQ69G5FAV")
                                                    : QByteArray("&email=new%40example.test");
    standin::HttpRequest request;
    request.feed("POST /commands/cmd_" + command.toLatin1() + ".php HTTP/1.1\r\nContent-Length: "
                 + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QDomDocument answer;
    if (request.state() != standin::HttpRequest::State::Complete || !answer.setContent(_server->answer(request, from).body))
        return QStringLiteral("unreadable");
    return answer.documentElement().attribute(QStringLiteral("status"));
}

void tst_PasswordGuard::accountLockedOut_data()
{
    QTest::addColumn<QString>("guessedWith");
    QTest::newRow("sign-in") << QStringLiteral("opennetwork");
    QTest::newRow("address change") << QStringLiteral("changeemail");
}

// Wrong passwords for alice, by either command that takes one: her right password is refused
// as wrong, from any address, until the lock-out ends, while bob signs in from the same address.
// Once she is in again her count starts over.
void tst_PasswordGuard::accountLockedOut()
{
    QFETCH(QString, guessedWith);
    const QString wrong = QStringLiteral("WRONG_PASSWORD");
    for (int i = 0; i < ACCOUNT_FAILURES; ++i)
        QCOMPARE(attempt(guessedWith, QStringLiteral("alice"), QStringLiteral("guess%1").arg(i)), wrong);
    QCOMPARE(attempt(QStringLiteral("opennetwork"), QStringLiteral("alice"), PASSWORD), wrong);
    QCOMPARE(attempt(QStringLiteral("changeemail"), QStringLiteral("alice"), PASSWORD, ELSEWHERE), wrong);
    QCOMPARE(attempt(QStringLiteral("opennetwork"), QStringLiteral("bob"), PASSWORD), QStringLiteral("OK"));
    QTRY_COMPARE_WITH_TIMEOUT(attempt(QStringLiteral("opennetwork"), QStringLiteral("alice"), PASSWORD),
                              QStringLiteral("OK"), WAIT_MS);

    for (int i = 0; i < ACCOUNT_FAILURES - 1; ++i)
        QCOMPARE(attempt(guessedWith, QStringLiteral("alice"), QStringLiteral("again%1").arg(i)), wrong);
    QCOMPARE(attempt(QStringLiteral("opennetwork"), QStringLiteral("alice"), PASSWORD), QStringLiteral("OK"));
}

// Two wrong passwords each for four accounts from one address: no account is locked out, but
// that address is, for every account, while another address signs in. Signing in once the
// lock-out has ended does not clear the address's count: its next failure locks it out again.
void tst_PasswordGuard::addressLockedOut()
{
    const QString wrong = QStringLiteral("WRONG_PASSWORD");
    const QString signIn = QStringLiteral("opennetwork");
    for (const char* name : {"alice", "bob", "carol", "dave"}) {
        for (int i = 0; i < ADDRESS_FAILURES / 4; ++i)
            QCOMPARE(attempt(signIn, QString::fromLatin1(name), QStringLiteral("guess%1").arg(i)), wrong);
    }
    QCOMPARE(attempt(signIn, QStringLiteral("frank"), PASSWORD), wrong);
    QCOMPARE(attempt(signIn, QStringLiteral("frank"), PASSWORD, ELSEWHERE), QStringLiteral("OK"));
    QCOMPARE(attempt(signIn, QStringLiteral("alice"), PASSWORD, ELSEWHERE), QStringLiteral("OK"));
    QTRY_COMPARE_WITH_TIMEOUT(attempt(signIn, QStringLiteral("frank"), PASSWORD), QStringLiteral("OK"), WAIT_MS);

    QCOMPARE(attempt(signIn, QStringLiteral("bob"), QStringLiteral("one-more")), wrong);
    QCOMPARE(attempt(signIn, QStringLiteral("frank"), PASSWORD), wrong);
}

QTEST_GUILESS_MAIN(tst_PasswordGuard)
#include "tst_PasswordGuard.moc"
