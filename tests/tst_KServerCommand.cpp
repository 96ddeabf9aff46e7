#include <QElapsedTimer>
#include <QLocale>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>
#include <memory>

#include "HttpsTestServer.h"
#include "KCommandCall.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTunnel.h"
#include "KServerCommand.h"
#include "KTranslator.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "TestMain.h"
#include "config.h"

using testsupport::HttpsTestServer;

namespace {
// Made of letters, digits, a hyphen and a dot, which percent-encoding leaves as they are. The
// password therefore reads the same in a request body as here, and the plain text search in
// logsHoldNoSecrets() would find it in either form.
const QString PASSWORD = QStringLiteral("Secret-pass.1");

// A command that shows what the base hands to its subclasses.
class TestCommand : public KServerCommand {
public:
    using KServerCommand::setReferer;
    // Holds the calls in the order they came, so applyRecords() can check the order of the records
    // as well as the layout flag.
    QList<QPair<QString, bool>> applied;
    void updateObjectFromXml(const QDomElement& element, bool attributeLayout) override
    {
        applied.append({element.tagName(), attributeLayout});
    }
};

// Builds the expected form of a value: UTF-8 bytes first, then percent-encoding. A blank becomes
// %20 rather than a plus sign, and é becomes %C3%A9.
QByteArray encoded(const QString& text)
{
    return text.toUtf8().toPercentEncoding();
}

// The standard pairs of a command sent while signed out.
QByteArray standardPairs()
{
    // Carries no & at either end, so the callers add the separators. Language and branding are
    // read from App at the time of the call, as they may differ from one run to another.
    return "ver=" + encoded(config::VERSION) + "&lg=" + encoded(App->translator->languageCode)
        + "&branding=" + encoded(App->branding) + "&privatebuild=" + encoded(config::PRIVATE_BUILD);
}

// Keeps every message logged while it exists, and hands each on to the handler in place.
class LogCapture {
public:
    LogCapture()
    {
        // Set before the handler is installed, so that a message arriving straight afterwards
        // already has a list to go to.
        s_lines = &_lines;
        s_previous = qInstallMessageHandler(keep);
    }
    ~LogCapture()
    {
        // The former handler goes back in place before the list is let go, the reverse of the
        // order in the constructor.
        qInstallMessageHandler(s_previous);
        s_lines = nullptr;
    }
    QString text() const { return _lines.join(QLatin1Char('\n')); }

private:
    static void keep(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // With no capture in place the message is not kept, but it still reaches the previous
        // handler below.
        if (s_lines != nullptr)
            s_lines->append(message);
        s_previous(type, context, message);
    }
    // A Qt message handler is a plain function with no object to work on, so the list and the
    // previous handler have to be static. This allows one capture at a time: a second would take
    // over the pointer, and its end would clear it.
    static inline QStringList* s_lines = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
    QStringList _lines;
};

// Starts the command and runs the event loop until it reports. True means that it reported exactly
// once in time, whatever the outcome, so callers check error() themselves. The spy is attached
// before the start so that no report is missed.
bool runToEnd(KServerCommand& command, const QString& name, int timeoutMs = 15000)
{
    QSignalSpy done(&command, &KServerCommand::done);
    command.start(name);
    // wait() returns true only for a signal that arrives while it waits. A done() emitted from
    // within start() itself would therefore count as a failure here.
    return done.wait(timeoutMs) && done.count() == 1;
}
} // namespace

class tst_KServerCommand : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void bodyAndHeaders_data();
    void bodyAndHeaders();
    void bodySignedIn();
    void statusDecoding_data();
    void statusDecoding();
    void everyStatusName();
    void abortRunning();
    void abortEndedBeforeReport();
    void abortIdleDoesNothing();
    void silentServerTimesOut();
    void certificateChecks_data();
    void certificateChecks();
    void twoCommandsRunAtOnce();
    void reuseAfterClear();
    void applyRecords();
    void sidNotFoundEndsOpenedSession();
    void logsHoldNoSecrets();
    void avatarAnswersAreNotLogged_data();
    void avatarAnswersAreNotLogged();

private:
    // The last call wins. In init() it follows useForClient(), so tests talk to the capture unless
    // they call useForClient() again.
    void useCapture(HttpsTestServer& server) { qputenv("QUILLMESH_SERVICE_HOST", server.hostPort().toUtf8()); }
    std::unique_ptr<HttpsTestServer> newCapture(const QHostAddress& address = QHostAddress::LocalHost);

    testsupport::StandInService _service;
    std::unique_ptr<HttpsTestServer> _capture;
};

// Returns null when the server can't listen, which callers must check before use. The preset reply
// is a valid OK answer, so a test that doesn't care about the answer ends with SERVERERROR_OK.
std::unique_ptr<HttpsTestServer> tst_KServerCommand::newCapture(const QHostAddress& address)
{
    auto server = std::make_unique<HttpsTestServer>(_service.serverCertificateFile(), _service.serverKeyFile());
    if (!server->listen(address))
        return nullptr;
    server->setReply(R"(<answer format="2" status="OK"/>)");
    return server;
}

void tst_KServerCommand::initTestCase()
{
    // Registered as Alice, while the tests sign in as ALICE or alice, so they rely on the service
    // accepting the name in another case.
    QVERIFY(_service.addUser(QStringLiteral("Alice"), PASSWORD));
    QVERIFY(_service.start());
}

void tst_KServerCommand::init()
{
    _service.useForClient();
    _capture = newCapture();
    QVERIFY(_capture);
    useCapture(*_capture);
}

// Also runs after a failed test, so nothing a test changed here may depend on that test reaching
// its last line.
void tst_KServerCommand::cleanup()
{
    testsupport::signOut();
    // silentServerTimesOut() lowers this to 300 ms. Left that low, it could cut off slower
    // exchanges in the tests that follow.
    KCommandCall::setTransferTimeout(30000);
    _capture.reset();
}

// The expected body is own, then the standard pairs, then tail. Hence own ends with an & and tail
// begins with one.
void tst_KServerCommand::bodyAndHeaders_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QVariantMap>("map");
    QTest::addColumn<QByteArray>("base64");
    QTest::addColumn<QByteArray>("own");
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<QByteArray>("path");

    QTest::newRow("text pairs, then the standard ones")
        << "Test" << QStringList {"u", "Ab c", "x", "1"} << QStringList() << QVariantMap() << QByteArray()
        << QByteArray("u=Ab%20c&x=1&") << QByteArray() << QByteArray("/commands/cmd_test.php");
    // The unreserved characters ~ . - _ stay as they are in the name, while é turns into two
    // escaped bytes and each reserved character into one, such as & into %26.
    QTest::newRow("utf-8 and reserved bytes")
        << "OpenNetwork" << QStringList {"n~a.m-e_", "é&=+/?#%"} << QStringList() << QVariantMap() << QByteArray()
        << QByteArray("n~a.m-e_=%C3%A9%26%3D%2B%2F%3F%23%25&") << QByteArray()
        << QByteArray("/commands/cmd_opennetwork.php");
    QTest::newRow("list as name[i]")
        << "GetObjects" << QStringList() << QStringList {"USER", "GROUP"} << QVariantMap() << QByteArray()
        << QByteArray("types%5B0%5D=USER&types%5B1%5D=GROUP&") << QByteArray()
        << QByteArray("/commands/cmd_getobjects.php");
    // The entries are given with OFFLINEMESSAGE first, but the body has INVITE_ACCEPT first, since
    // the map sorts its keys.
    QTest::newRow("map as name[key] in key order")
        << "ChangeDetails" << QStringList() << QStringList()
        << QVariantMap {{"OFFLINEMESSAGE", "EMAIL"}, {"INVITE_ACCEPT", "EMAIL|X"}} << QByteArray()
        << QByteArray("types%5BINVITE_ACCEPT%5D=EMAIL%7CX&types%5BOFFLINEMESSAGE%5D=EMAIL&") << QByteArray()
        << QByteArray("/commands/cmd_changedetails.php");
    // The bytes FB FF split into the six-bit groups 62, 63 and 60, giving +/8= in base64. Two
    // bytes thus cover both special characters and the padding, and are expected as %2B%2F8%3D.
    QTest::newRow("base64 pairs come last, + / = escaped")
        << "PutAvatar" << QStringList {"id", "7"} << QStringList() << QVariantMap() << QByteArray("\xfb\xff", 2)
        << QByteArray("id=7&") << QByteArray("&data=%2B%2F8%3D") << QByteArray("/commands/cmd_putavatar.php");
}

void tst_KServerCommand::bodyAndHeaders()
{
    QFETCH(QString, name);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, list);
    QFETCH(QVariantMap, map);
    QFETCH(QByteArray, base64);
    QFETCH(QByteArray, own);
    QFETCH(QByteArray, tail);
    QFETCH(QByteArray, path);

    KServerCommand command;
    // Takes the list two by two, name then value. The bound i + 1 keeps a last name without a
    // value from reading past the end.
    for (qsizetype i = 0; i + 1 < texts.size(); i += 2)
        command.addParameter(texts.at(i), texts.at(i + 1));
    if (!list.isEmpty())
        command.addParameters(QStringLiteral("types"), list);
    if (!map.isEmpty()) {
        // The data column can only hold a QVariantMap conveniently, while the command takes a map
        // of strings, so the values are converted one by one.
        QMap<QString, QString> values;
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            values.insert(it.key(), it.value().toString());
        command.addParameters(QStringLiteral("types"), values);
    }
    // Rows without a base64 pair pass a null array, which is told apart from an empty one: an
    // empty value would still be added.
    if (!base64.isNull())
        command.addParameterBase64(QStringLiteral("data"), base64);
    QVERIFY(runToEnd(command, name));
    QCOMPARE(command.error(), SERVERERROR_OK);

    QCOMPARE(_capture->requestsUnder("/commands/").size(), 1);
    const HttpsTestServer::Request request = _capture->requestsUnder("/commands/").first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target, path);
    QCOMPARE(request.body, own + standardPairs() + tail);
    QCOMPARE(request.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(request.headers.value("content-length"), QByteArray::number(request.body.size()));
    QCOMPARE(request.headers.value("user-agent"),
        QStringLiteral("Quillmesh %1 (%2 %3)")
            .arg(config::VERSION, QSysInfo::productType(), QSysInfo::productVersion())
            .toUtf8());
    // The expected value has no port, although the capture's own address, as given by hostPort(),
    // does.
    QCOMPARE(request.headers.value("host"), QByteArray("127.0.0.1"));
    // Only the language part of the system locale counts: de_DE would give de.
    QCOMPARE(request.headers.value("accept-language"), QLocale::system().name().section('_', 0, 0).toUtf8());
    QVERIFY(!request.headers.contains("referer"));
}

// Shows what a session adds to a request: the sid pair after the standard pairs but still before
// the base64 pairs, and the user's name as referer.
void tst_KServerCommand::bodySignedIn()
{
    _service.useForClient();
    QVERIFY(testsupport::signIn(QStringLiteral("ALICE"), PASSWORD));
    QVERIFY(!App->network->sid().isEmpty());
    // The switch comes after signing in, because the capture gives the same canned reply to
    // whatever it is sent and could not open a session.
    useCapture(*_capture);

    KServerCommand command;
    command.addParameter(QStringLiteral("x"), QStringLiteral("1"));
    command.addParameterBase64(QStringLiteral("data"), QByteArray("ab"));
    QVERIFY(runToEnd(command, QStringLiteral("Test")));
    const HttpsTestServer::Request request = _capture->requestsUnder("/commands/").first();
    // The bytes ab are YWI= in base64, and the padding is escaped to %3D.
    QCOMPARE(request.body, "x=1&" + standardPairs() + "&sid=" + encoded(App->network->sid()) + "&data=YWI%3D");
    // The referer is expected in lower case although the sign-in used ALICE.
    QCOMPARE(request.headers.value("referer"), QByteArray("alice"));
}

// The expected numbers are the values of EServerCommandError. Answers that can't be understood
// share 1003, whether the XML, the root element or the status name is at fault.
void tst_KServerCommand::statusDecoding_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<int>("expected");

    QTest::newRow("format 2, status attribute") << QByteArray(R"(<answer format="2" status="OK"/>)") << 200 << 0;
    QTest::newRow("no format, status element") << QByteArray("<answer><status>OK</status></answer>") << 200 << 0;
    // The nested status comes first in the document, so WRONG_PASSWORD (1009) wins over the OK
    // that is a direct child of the root.
    QTest::newRow("format 1, first status element in document order")
        << QByteArray("<answer><r><status>WRONG_PASSWORD</status></r><status>OK</status></answer>") << 200 << 1009;
    // The attribute counts for format 2 alone. Here its OK is passed over and the element gives
    // USER_SUSPENDED, 1008.
    QTest::newRow("format other than 2 reads the element")
        << QByteArray(R"(<answer format="3" status="OK"><status>USER_SUSPENDED</status></answer>)") << 200 << 1008;
    QTest::newRow("format 2 ignores a status element")
        << QByteArray(R"(<answer format="2"><status>OK</status></answer>)") << 200 << 1003;
    QTest::newRow("root Answer") << QByteArray(R"(<Answer format="2" status="OK"/>)") << 200 << 1003;
    QTest::newRow("empty answer") << QByteArray() << 200 << 1003;
    QTest::newRow("not XML") << QByteArray("OK") << 200 << 1003;
    QTest::newRow("status with a leading blank") << QByteArray(R"(<answer format="2" status=" OK"/>)") << 200 << 1003;
    QTest::newRow("status in lower case") << QByteArray(R"(<answer format="2" status="ok"/>)") << 200 << 1003;
    QTest::newRow("unknown status") << QByteArray(R"(<answer format="2" status="NOPE"/>)") << 200 << 1003;
    // This name and USER_ALREADY_EXISTS below both lead to 1017, so decoding can't be undone to
    // the exact name.
    QTest::newRow("GROUP_ALREADY_EXISTS") << QByteArray(R"(<answer format="2" status="GROUP_ALREADY_EXISTS"/>)")
                                          << 200 << 1017;
    QTest::newRow("USER_ALREADY_EXISTS") << QByteArray("<answer><status>USER_ALREADY_EXISTS</status></answer>")
                                         << 200 << 1017;
    QTest::newRow("INITIALIZED") << QByteArray(R"(<answer format="2" status="INITIALIZED"/>)") << 200 << 1000;
    QTest::newRow("SID_NOT_FOUND while signed out") << QByteArray(R"(<answer format="2" status="SID_NOT_FOUND"/>)")
                                                    << 200 << 1010;
    QTest::newRow("AUTOFORMATTED")
        << QByteArray(R"(<answer title="T" href="https://x.test/"><message>Closed</message><status>AUTOFORMATTED</status></answer>)")
        << 200 << 1020;
    // The body decides, not the HTTP status: a 500 with a valid OK answer gives 0, while the 404
    // page below fails for its root element.
    QTest::newRow("HTTP error with a valid answer") << QByteArray(R"(<answer format="2" status="OK"/>)") << 500 << 0;
    QTest::newRow("HTTP error page") << QByteArray("<html><body>Not found</body></html>") << 404 << 1003;
}

void tst_KServerCommand::statusDecoding()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, httpStatus);
    QFETCH(int, expected);
    _capture->setReply(answer, httpStatus);
    KServerCommand command;
    QVERIFY(runToEnd(command, QStringLiteral("Test")));
    QCOMPARE(int(command.error()), expected);
    // Holds for the SID_NOT_FOUND row too: with no session open there is nothing to end.
    QCOMPARE(KNetwork::state(), int(NETWORK_CLOSED));
    // The answer stays readable whatever its status, as long as it could be parsed.
    QCOMPARE(command.document().isNull(), !QDomDocument().setContent(answer));
}

// Turns each code into its name and decodes an answer with that name back into the code, so the
// two directions can't drift apart. A new code has to be added to the list by hand.
void tst_KServerCommand::everyStatusName()
{
    const QList<int> codes = {0, 1000, 1001, 1002, 1003, 1004, 1005, 1007, 1008, 1009, 1010, 1011, 1012, 1013, 1014,
        1015, 1016, 1017, 1018, 1019, 1020, 1021};
    for (int code : codes) {
        const QString name = KServerCommand::errorName(EServerCommandError(code));
        QVERIFY2(!name.isEmpty(), qPrintable(QString::number(code)));
        QDomDocument document;
        const QByteArray answer = "<answer format=\"2\" status=\"" + name.toLatin1() + "\"/>";
        QCOMPARE(int(KServerCommand::decodeAnswer(answer, document)), code);
    }
    // 1006 is a gap in the codes and has no name, which is why the list above leaves it out.
    QCOMPARE(KServerCommand::errorName(EServerCommandError(1006)), QString());
}

void tst_KServerCommand::abortRunning()
{
    _capture->setSilent(true);
    KServerCommand command;
    QSignalSpy done(&command, &KServerCommand::done);
    command.start(QStringLiteral("Test"));
    // Once the request has arrived at the silent server, the command is certain to be in the
    // middle of its exchange when it is aborted.
    QVERIFY(_capture->waitForRequests(1));

    QElapsedTimer timer;
    timer.start();
    command.abort(false);
    // Checked without running the event loop, so abort() must have reported before it returned.
    QCOMPARE(done.count(), 1);
    QCOMPARE(command.error(), SERVERERROR_ABORTED);
    QVERIFY(!command.isRunning());
    // Half the transfer timeout, 15 of 30 seconds by default, is far more than an abort needs, yet
    // short enough to show that it didn't just wait for the timeout.
    QVERIFY(timer.elapsed() < KCommandCall::transferTimeout() / 2);
    // Runs the event loop for a moment, so that a second report still queued would show up in the
    // count.
    QTest::qWait(50);
    QCOMPARE(done.count(), 1);

    // The same object runs again after clear(), to its end.
    _capture = newCapture();
    useCapture(*_capture);
    command.clear();
    QVERIFY(runToEnd(command, QStringLiteral("Test")));
    QCOMPARE(command.error(), SERVERERROR_OK);
}

void tst_KServerCommand::abortEndedBeforeReport()
{
    // The stand-in runs in its own process, so the exchange can end while this thread waits.
    _service.useForClient();
    KServerCommand command;
    QSignalSpy done(&command, &KServerCommand::done);
    command.start(QStringLiteral("GetObjects"));
    // Blocks without delivering the report: the exchange is over, but done() has not been emitted
    // yet. An abort in this gap must still give ABORTED, and the pending report must not follow as
    // a second one.
    QVERIFY(command.wait(15000));
    QCOMPARE(done.count(), 0);

    command.abort(false);
    QCOMPARE(done.count(), 1);
    QCOMPARE(command.error(), SERVERERROR_ABORTED);
    QTest::qWait(50);
    QCOMPARE(done.count(), 1);
}

void tst_KServerCommand::abortIdleDoesNothing()
{
    KServerCommand command;
    QSignalSpy done(&command, &KServerCommand::done);
    // A command that was never started has nothing to report, so its error stays at the initial
    // value and no done() is emitted.
    command.abort(true);
    QCOMPARE(done.count(), 0);
    QCOMPARE(command.error(), SERVERERROR_INITIALIZED);
}

void tst_KServerCommand::silentServerTimesOut()
{
    KCommandCall::setTransferTimeout(300);
    _capture->setSilent(true);
    KServerCommand command;
    QVERIFY(runToEnd(command, QStringLiteral("Test"), 10000));
    QCOMPARE(command.error(), SERVERERROR_DOESNOTRESPOND);
    // A single request shows that a timeout is not followed by another attempt.
    QCOMPARE(_capture->requestsUnder("/commands/").size(), 1);
}

void tst_KServerCommand::certificateChecks_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("devAuthority");
    QTest::addColumn<QString>("hostName");
    QTest::addColumn<int>("expected");

    QTest::newRow("trusted authority, address in the certificate") << "127.0.0.1" << true << "127.0.0.1" << 0;
    QTest::newRow("trusted authority, name in the certificate") << "127.0.0.1" << true << "localhost" << 0;
    QTest::newRow("system store only") << "127.0.0.1" << false << "127.0.0.1" << 1003;
    // The server really listens on this second loopback address, so the failure comes from the
    // certificate and not from a refused connection.
    QTest::newRow("address not in the certificate") << "127.0.0.2" << true << "127.0.0.2" << 1003;
}

void tst_KServerCommand::certificateChecks()
{
    QFETCH(QString, address);
    QFETCH(bool, devAuthority);
    QFETCH(QString, hostName);
    QFETCH(int, expected);
    std::unique_ptr<HttpsTestServer> server = newCapture(QHostAddress(address));
    QVERIFY(server);
    qputenv("QUILLMESH_SERVICE_HOST", QStringLiteral("%1:%2").arg(hostName).arg(server->hostPort().section(':', 1)).toUtf8());
    if (!devAuthority)
        qunsetenv("QUILLMESH_DEV_CA_FILE");

    KServerCommand command;
    QVERIFY(runToEnd(command, QStringLiteral("Test")));
    QCOMPARE(int(command.error()), expected);
    // A refused certificate means nothing was sent at all.
    QCOMPARE(server->requestsUnder("/commands/").size(), expected == 0 ? 1 : 0);
}

void tst_KServerCommand::twoCommandsRunAtOnce()
{
    // Neither is answered before both requests have arrived.
    _capture->setHoldUntil(2);
    KServerCommand first;
    KServerCommand second(true);
    QSignalSpy firstDone(&first, &KServerCommand::done);
    QSignalSpy secondDone(&second, &KServerCommand::done);
    first.start(QStringLiteral("First"));
    second.start(QStringLiteral("Second"));
    QVERIFY(secondDone.wait(15000) || secondDone.count() == 1);
    // The count is looked at first here, since the first command may have reported during the wait
    // for the second. Waiting for a signal that has already come would last the full 15 seconds
    // and fail.
    QVERIFY(firstDone.count() == 1 || firstDone.wait(15000));
    QCOMPARE(first.error(), SERVERERROR_OK);
    QCOMPARE(second.error(), SERVERERROR_OK);
}

void tst_KServerCommand::reuseAfterClear()
{
    TestCommand command;
    // Set once and expected in the second request as well: clear() drops the parameters, the error
    // and the document, but keeps the referer.
    command.setReferer("bob");
    command.addParameter(QStringLiteral("a"), QStringLiteral("1"));
    QVERIFY(runToEnd(command, QStringLiteral("Test")));
    _capture->setReply(R"(<answer format="2" status="WRONG_PASSWORD"/>)");
    command.clear();
    QCOMPARE(command.error(), SERVERERROR_INITIALIZED);
    QVERIFY(command.document().isNull());
    command.addParameter(QStringLiteral("b"), QStringLiteral("2"));
    QVERIFY(runToEnd(command, QStringLiteral("Test")));
    QCOMPARE(command.error(), SERVERERROR_WRONGPASSWORD);

    const HttpsTestServer::Request second = _capture->requestsUnder("/commands/").at(1);
    QCOMPARE(second.body, "b=2&" + standardPairs());
    QCOMPARE(second.headers.value("referer"), QByteArray("bob"));
}

void tst_KServerCommand::applyRecords()
{
    _capture->setReply(R"(<answer format="2" status="WRONG_PASSWORD"><user/></answer>)");
    TestCommand refused;
    QVERIFY(runToEnd(refused, QStringLiteral("Test")));
    // After a refused answer this applies nothing and leaves the document in place, so it can
    // still be read.
    refused.updateObjectsFromXml();
    QVERIFY(refused.applied.isEmpty());
    QVERIFY(!refused.document().isNull());

    _capture->setReply(R"(<answer format="2" status="OK"><group/>text<me/></answer>)");
    TestCommand accepted;
    QVERIFY(runToEnd(accepted, QStringLiteral("Test")));
    accepted.updateObjectsFromXml();
    // The text between the two elements is skipped, and the flag is true because the answer has
    // format 2. After being applied, the document is released.
    const QList<QPair<QString, bool>> expected = {{"group", true}, {"me", true}};
    QCOMPARE(accepted.applied, expected);
    QVERIFY(accepted.document().isNull());
}

void tst_KServerCommand::sidNotFoundEndsOpenedSession()
{
    _service.useForClient();
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    // The relay identifies the session before the service forgets it: a relay reached only
    // afterwards refuses the session itself and ends it before any command can.
    QTRY_VERIFY(App->network->tunnel()->IsIdentified());

    // The service forgets the session; the next command meets SID_NOT_FOUND.
    KServerCommand signOut;
    // Sent as a bare command, CloseNetwork ends the session at the service while the client still
    // believes it is open.
    QVERIFY(runToEnd(signOut, QStringLiteral("CloseNetwork")));
    QCOMPARE(signOut.error(), SERVERERROR_OK);
    QCOMPARE(KNetwork::state(), int(NETWORK_OPENED));

    KServerCommand command;
    command.addParameters(QStringLiteral("types"), QList<QString> {QStringLiteral("UNKNOWN")});
    command.addParameters(QStringLiteral("ids"), QList<QString> {QStringLiteral("0")});
    int stateSeenByListener = -1;
    // Records the state at the moment of the report. Listeners still find the session open, and it
    // is closed by the time runToEnd() returns. The initial -1 would show that the listener was
    // not called.
    connect(&command, &KServerCommand::done, this, [&] { stateSeenByListener = KNetwork::state(); });
    QVERIFY(runToEnd(command, QStringLiteral("GetObjects")));
    QCOMPARE(command.error(), SERVERERROR_SIDNOTFOUND);
    QCOMPARE(stateSeenByListener, int(NETWORK_OPENED));
    QCOMPARE(KNetwork::state(), int(NETWORK_CLOSED));
    QCOMPARE(App->network->error(), SERVERERROR_SIDNOTFOUND);
}

void tst_KServerCommand::logsHoldNoSecrets()
{
    // In place before signing in, so the lines logged while the password is sent are searched too.
    const LogCapture log;
    _service.useForClient();
    const bool signedIn = testsupport::signIn(QStringLiteral("alice"), PASSWORD);
    const QString sid = App->network->sid();
    KServerCommand command;
    command.addParameters(QStringLiteral("types"), QList<QString> {QStringLiteral("USER")});
    command.addParameters(QStringLiteral("ids"), QList<QString> {QStringLiteral("1")});
    // Gives 4000 base64 characters. The check at the end looks for 200 of them from position 100,
    // so a short beginning of the value may be logged but not a long stretch.
    const QByteArray picture = QByteArray(3000, 'x');
    command.addParameterBase64(QStringLiteral("data"), picture);
    const bool ran = runToEnd(command, QStringLiteral("GetObjects"));
    const QString all = log.text();
    QVERIFY(signedIn && ran);
    QCOMPARE(command.error(), SERVERERROR_OK);

    const QString key = App->network->GetOpenNetworkAnswer()
                            .documentElement()
                            .firstChildElement("me")
                            .firstChildElement("address")
                            .attribute("key");
    // A missing element or attribute yields an empty text rather than an error, so the key is
    // checked to exist before the log is searched for it.
    QVERIFY(!key.isEmpty());
    for (const QString& secret : {PASSWORD, sid, key})
        QVERIFY2(!all.contains(secret), qPrintable(secret.left(3)));
    // The masked forms must be present, in the request body and in the XML answer. This shows that
    // those lines were logged with the secret replaced, not simply left out.
    QVERIFY(all.contains(QStringLiteral("p=********")));
    QVERIFY(all.contains(QStringLiteral("sid=\"********\"")));
    QVERIFY(!all.contains(QString::fromLatin1(picture.toBase64().mid(100, 200))));
}

void tst_KServerCommand::avatarAnswersAreNotLogged_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("logged");

    QTest::newRow("GetAvatar") << "GetAvatar" << false;
    QTest::newRow("other commands") << "GetObjects" << true;
}

void tst_KServerCommand::avatarAnswersAreNotLogged()
{
    QFETCH(QString, name);
    QFETCH(bool, logged);
    // Both rows get the same answer, so the command's name alone makes the difference. The
    // GetObjects row also proves that the capture sees answers, without which the GetAvatar row
    // would pass for nothing.
    _capture->setReply("<answer><status>OK</status><data>UGljdHVyZUJ5dGVz</data></answer>");
    const LogCapture log;
    KServerCommand command;
    const bool ran = runToEnd(command, name);
    const QString text = log.text();
    QVERIFY(ran);
    QCOMPARE(text.contains(QStringLiteral("UGljdHVyZUJ5dGVz")), logged);
}

QUILLMESH_TEST_MAIN(tst_KServerCommand)
#include "tst_KServerCommand.moc"
