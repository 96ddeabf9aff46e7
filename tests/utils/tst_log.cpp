#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryFile>
#include <QTest>
#include <QUrlQuery>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <tuple>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include "HttpsTestServer.h"
#include "KMain.h"
#include "KTranslator.h"
#include "PeerSession.h"
#include "StandInService.h"
#include "TestCertificates.h"
#include "TestMain.h"
#include "net/ServiceEndpoint.h"
#include "utils/DistantLogPace.h"
#include "utils/LogRepeats.h"
#include "utils/assert_log.h"
#include "utils/log.h"

class tst_log : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void fileTag_data();
    void fileTag();
    void consoleLine_data();
    void consoleLine();
    void terminalLine_data();
    void terminalLine();
    void noSecretLeavesThroughTheHandler_data();
    void noSecretLeavesThroughTheHandler();
    void controlCharactersBlanked_data();
    void controlCharactersBlanked();
    void warningOfTheRealProgram_data();
    void warningOfTheRealProgram();
    void whatIsSent_data();
    void whatIsSent();
    void assertLogsAndCarriesOn();
    void distantLogOverHttps_data();
    void distantLogOverHttps();
    void distantLogBurstIsBounded();
    void aFloodOfWarningsKeepsThePace();
    void repeatedWarningsAreWrittenOnceAWindow();
    void lastLinesReachTheServiceBeforeTheEnd_data();
    void lastLinesReachTheServiceBeforeTheEnd();
};

// Qt Test puts its own handler in place of the application's; these tests need the real one.
static QtMessageHandler testHandler = nullptr;

void tst_log::initTestCase()
{
    testHandler = qInstallMessageHandler(utils::msgHandler);
    // Each line is written and sent, but where a test looks at what a flood leaves.
    utils::LogRepeats::windowMs = 0;
    utils::DistantLogPace::requestMs = 0;
}

void tst_log::cleanupTestCase()
{
    qInstallMessageHandler(testHandler);
    utils::LogRepeats::windowMs = utils::LogRepeats::WINDOW_MS;
    utils::DistantLogPace::requestMs = utils::DistantLogPace::REQUEST_MS;
}

void tst_log::fileTag_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("tag");
    QTest::newRow("short") << QByteArray("/w/src/KMain.cpp") << "KMain           ";
    QTest::newRow("15 characters after src/") << QByteArray("/w/src/net/KCnxVpn.cpp") << "net/KCnxVpn     ";
    QTest::newRow("20 or more") << QByteArray("/w/src/views/WNetworkView.cpp") << "views/WNetworkVi";
    QTest::newRow("last src/ counts") << QByteArray("/src/a/src/KMain.cpp") << "KMain           ";
    QTest::newRow("no src/") << QByteArray("/usr/include/qt6/qobject.h") << "/usr/include/qt6/qobject.h";
    QTest::newRow("src/ at the start") << QByteArray("src/KMain.cpp") << "src/KMain.cpp";
    QTest::newRow("no file") << QByteArray() << "";
}

void tst_log::fileTag()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, tag);
    QCOMPARE(utils::logFileTag(file.isNull() ? nullptr : file.constData()), tag);
}

void tst_log::consoleLine_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("withContext");
    QTest::addColumn<QByteArray>("line");
    const QByteArray tag = "KMain           ";
    QTest::newRow("debug with context")
        << int(QtDebugMsg) << true
        << QByteArray("\x1b[39m12:34:56 D " + tag + "\x1b[32m cmd \x1b[39m\t\x1b[34mhello\x1b[90m\t[context: /w/src/KMain.cpp:42 "
                      "void f()]\x1b[49m\x1b[39m\n");
    QTest::newRow("warning without context")
        << int(QtWarningMsg) << false
        << QByteArray("\x1b[31m12:34:56 W [QT]            \x1b[32m cmd \x1b[31m\thello\x1b[49m\x1b[39m\n");
    QTest::newRow("critical") << int(QtCriticalMsg) << false
                              << QByteArray("\x1b[31m12:34:56 C [QT]            \x1b[32m cmd \x1b[31m\thello\x1b[49m\x1b[39m\n");
    QTest::newRow("fatal") << int(QtFatalMsg) << false
                           << QByteArray("\x1b[41m12:34:56 F [QT]            \x1b[32m cmd \x1b[41m\thello\x1b[49m\x1b[39m\n");
    QTest::newRow("info") << int(QtInfoMsg) << false
                          << QByteArray("\x1b[39m12:34:56 I [QT]            \x1b[32m cmd \x1b[39m\thello\x1b[49m\x1b[39m\n");
}

void tst_log::consoleLine()
{
    QFETCH(int, type);
    QFETCH(bool, withContext);
    QFETCH(QByteArray, line);
    const QMessageLogContext context(withContext ? "/w/src/KMain.cpp" : nullptr, withContext ? 42 : 0,
                                     withContext ? "void f()" : nullptr, "cmd ");
    const QString tag = utils::logFileTag(context.file);
    QCOMPARE(utils::consoleLine(QtMsgType(type), context, "hello", "12:34:56", tag), line);
}

// On a terminal, where the user reads it, a message is the same console line as in a file or a
// pipe: coloured, with its source, its secrets masked and its control characters blanked.
void tst_log::terminalLine_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("warning") << int(QtWarningMsg) << "disk full" << "disk full";
    QTest::newRow("critical") << int(QtCriticalMsg) << "broken" << "broken";
    QTest::newRow("debug asked for") << int(QtDebugMsg) << "state" << "state";
    QTest::newRow("line breaks, tabs and escapes") << int(QtWarningMsg) << "a\nb\tc\x1b[31md\u0085e" << "a b c [31md e";
    QTest::newRow("not ASCII") << int(QtWarningMsg) << "caf\u00e9" << "caf\u00e9";
    QTest::newRow("a secret") << int(QtWarningMsg) << "u=alice&p=w0rd&port=3728" << "u=alice&p=********&port=3728";
}

void tst_log::terminalLine()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    int master = -1;
    int slave = -1;
    QVERIFY(openpty(&master, &slave, nullptr, nullptr, nullptr) == 0);
    std::fflush(stdout);
    const int console = dup(STDOUT_FILENO);
    dup2(slave, STDOUT_FILENO);
    const char* const file = "/w/src/KMain.cpp";
    const char* const function = "void f()";
    QMessageLogger logger(file, 42, function, "cmd ");
    if (type == QtDebugMsg)
        logger.debug().noquote() << text;
    else if (type == QtWarningMsg)
        logger.warning().noquote() << text;
    else
        logger.critical().noquote() << text;
    std::fflush(stdout);
    dup2(console, STDOUT_FILENO);
    close(console);
    close(slave);
    QByteArray printed;
    pollfd ready {master, POLLIN, 0};
    char chunk[4096];
    while (!printed.contains('\n') && poll(&ready, 1, 10000) > 0) {
        const ssize_t got = read(master, chunk, sizeof chunk);
        if (got <= 0)
            break;
        printed += QByteArray(chunk, int(got));
    }
    close(master);
    const QString time = QRegularExpression(QStringLiteral("\\d\\d:\\d\\d:\\d\\d")).match(QString::fromUtf8(printed)).captured();
    const QMessageLogContext context(file, 42, function, "cmd ");
    QByteArray expected = utils::consoleLine(QtMsgType(type), context, shown, time, utils::logFileTag(file));
    // The terminal ends its lines with a carriage return.
    expected.insert(expected.size() - 1, '\r');
    QCOMPARE(printed, expected);
}

namespace {
// What the handler prints while `log` runs: the console is a file meanwhile.
QByteArray printedBy(const std::function<void()>& log)
{
    QTemporaryFile file;
    if (!file.open())
        return QByteArrayLiteral("no temporary file");
    std::fflush(stdout);
    const int console = dup(STDOUT_FILENO);
    dup2(file.handle(), STDOUT_FILENO);
    log();
    std::fflush(stdout);
    dup2(console, STDOUT_FILENO);
    close(console);
    file.seek(0);
    return file.readAll();
}

// A link to the service's web site as the client makes it while signed in.
QString signedInLink(const QString& page, const QString& sid)
{
    return KTranslator::url(page) + QStringLiteral("&param_user_name=alice&param_community=&param_sid=") + sid;
}
} // namespace

// Whatever writes a secret into a message (the toolkit's own warnings too), the console and the
// remote log get it masked, and the rest of the message as it was.
void tst_log::noSecretLeavesThroughTheHandler_data()
{
    QTest::addColumn<std::function<void()>>("log");
    QTest::addColumn<QStringList>("secrets");
    QTest::addColumn<QStringList>("kept");
    const QString sid = QStringLiteral("9f3c1e77d2a04b58");
    QTest::newRow("the toolkit cannot open a web page")
        << std::function<void()>([sid] { QDesktopServices::openUrl(QUrl(signedInLink(QStringLiteral("help_error!WRONG_PASSWORD"), sid))); })
        << QStringList {sid} << QStringList {"param_sid=********", "param_page=help_error", "param_user_name=alice"};
    QTest::newRow("a link in a link, encoded twice")
        << std::function<void()>([sid] {
               qWarning().noquote() << KTranslator::url(QStringLiteral("share_facebook!")
                                                        + QString::fromLatin1(QUrl::toPercentEncoding(signedInLink("news", sid))));
           })
        << QStringList {sid} << QStringList {"param_sid%253D********", "param_page=share_facebook"};
    QTest::newRow("a sign-in form")
        << std::function<void()>([] { qCritical().noquote() << "u=alice&p=pa%26ss%3Dw0rd&auth=4f2a9c0d&port=3728"; })
        << QStringList {"pa%26ss", "w0rd", "4f2a9c0d"} << QStringList {"u=alice&p=********&auth=********&port=3728"};
    QTest::newRow("a new password")
        << std::function<void()>([] { qWarning().noquote() << "currentpassword=0ld-Pa55&newpassword=n3w-Pa55&sid=abc"; })
        << QStringList {"0ld-Pa55", "n3w-Pa55", "sid=abc"}
        << QStringList {"currentpassword=********&newpassword=********&sid=********"};
    QTest::newRow("the service's answers")
        << std::function<void()>([sid] {
               qWarning().noquote() << "<answer format=\"2\" sid=\"" + sid + "\" status=\"OK\"/><answer><sid>" + sid
                           + "</sid><password>pw1</password></answer>";
           })
        << QStringList {sid, "pw1"} << QStringList {"status=\"OK\"", "<sid>********</sid>"};
    QTest::newRow("look-alike names stay") << std::function<void()>([] { qWarning() << "keyword=k&sidebar=1&port=2&up=3"; })
                                           << QStringList {} << QStringList {"keyword=k&sidebar=1&port=2&up=3"};
}

void tst_log::noSecretLeavesThroughTheHandler()
{
    QFETCH(std::function<void()>, log);
    QFETCH(QStringList, secrets);
    QFETCH(QStringList, kept);
    QSignalSpy sent(App, &KMain::distantLog);
    const QString console = QString::fromUtf8(printedBy(log));
    QCOMPARE(sent.size(), 1);
    const QString distant = sent.at(0).at(0).toString();
    for (const QString& secret : secrets) {
        QVERIFY2(!console.contains(secret), qPrintable(console));
        QVERIFY2(!distant.contains(secret), qPrintable(distant));
    }
    for (const QString& part : kept) {
        QVERIFY2(console.contains(part), qPrintable(console));
        QVERIFY2(distant.contains(part), qPrintable(distant));
    }
}

// A message may carry text from other people (a contact's name, a file's): wherever the line goes,
// a terminal, a file or a pipe that a terminal shows later, it stays one line, and it drives
// nothing; every other character of it is kept in its place.
void tst_log::controlCharactersBlanked_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("escape sequences") << QStringLiteral("name\x1b[2J\x1b]0;title\x07" "end") << "name [2J ]0;title end";
    QTest::newRow("carriage return and backspaces") << "ok\rfake\b\bline" << "ok fake  line";
    QTest::newRow("line break and tab") << "first\nsecond\tthird" << "first second third";
    QTest::newRow("NUL, delete and C1")
        << (QStringLiteral("a") + QChar(0) + QStringLiteral("b\u007f" "c\u009b" "31md\u0085" "e\u0090" "f")) << "a b c 31md e f";
    QTest::newRow("not ASCII") << QStringLiteral("caf\u00e9 \u2192 \u00ff") << QStringLiteral("caf\u00e9 \u2192 \u00ff");
}

void tst_log::controlCharactersBlanked()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    // Marked, to be told from a line that another thread may print meanwhile.
    const QByteArray printed = printedBy([&text] { qInfo().noquote() << u'{' + text + u'}'; });
    const QList<QByteArray> lines = printed.split('\n');
    const auto line = std::find_if(lines.cbegin(), lines.cend(), [](const QByteArray& each) { return each.contains('{'); });
    QVERIFY2(line != lines.cend() && line->contains((u'{' + shown + u'}').toUtf8()), printed.constData());
    // The line's own colour switches aside, it holds no control character but its tab separators.
    const QString rest = QString::fromUtf8(*line).remove(QRegularExpression(QStringLiteral("\x1b\\[\\d+m")));
    for (const QChar c : rest)
        QVERIFY2(c == u'\t' || c.category() != QChar::Other_Control, printed.constData());
}

// The real program warns at once when another program holds its port, in the same detailed line
// on a terminal as where the output goes to a file, its log.
void tst_log::warningOfTheRealProgram_data()
{
    QTest::addColumn<bool>("terminal");
    QTest::newRow("on a terminal") << true;
    QTest::newRow("into a file") << false;
}

void tst_log::warningOfTheRealProgram()
{
    QFETCH(bool, terminal);
    QTcpServer other;
    QVERIFY(other.listen(QHostAddress::Any));
    App->GetSettings()->setValue(QStringLiteral("Network/Port"), other.serverPort());
    App->GetSettings()->sync();

    int master = -1;
    int slave = -1;
    QTemporaryFile file;
    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (terminal) {
        QVERIFY(openpty(&master, &slave, nullptr, nullptr, nullptr) == 0);
        client.setChildProcessModifier([slave] { dup2(slave, STDOUT_FILENO); });
        client.setStandardOutputFile(QProcess::nullDevice());
    } else {
        QVERIFY(file.open());
        client.setStandardOutputFile(file.fileName());
    }
    client.start(qEnvironmentVariable("QUILLMESH_CLIENT_BIN"), {});
    QVERIFY(client.waitForStarted(30000));
    if (slave >= 0)
        close(slave);

    const QString warning = QStringLiteral("cannot listen on port %1").arg(other.serverPort());
    QByteArray output;
    const QDeadlineTimer deadline(120000);
    while (!output.contains(warning.toUtf8()) && !deadline.hasExpired() && client.state() == QProcess::Running) {
        if (terminal) {
            pollfd ready {master, POLLIN, 0};
            char chunk[4096];
            const ssize_t got = poll(&ready, 1, 100) > 0 ? read(master, chunk, sizeof chunk) : 0;
            output += QByteArray(chunk, got > 0 ? int(got) : 0);
        } else {
            QTest::qWait(100);
            file.seek(0);
            output = file.readAll();
        }
    }
    client.kill();
    client.waitForFinished(30000);
    if (master >= 0)
        close(master);
    const QByteArray line = output.mid(output.lastIndexOf('\n', output.indexOf(warning.toUtf8())) + 1).split('\n').first();
    QVERIFY2(line.contains(warning.toUtf8()), output.constData());
    // The same detailed line on a terminal as in a file; the terminal ends it with a carriage
    // return.
    QVERIFY2(line.startsWith("\x1b[31m"), line.constData());
    QVERIFY2(line.contains(" W KNetworkServer "), line.constData());
    QVERIFY2(line.contains("[context: ") && line.contains("KNetworkServer.cpp:"), line.constData());
    QVERIFY2(line.endsWith(terminal ? "\x1b[49m\x1b[39m\r" : "\x1b[49m\x1b[39m"), line.constData());
}

void tst_log::whatIsSent_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("sent");
    QTest::newRow("debug") << int(QtDebugMsg) << "quiet" << false;
    QTest::newRow("info") << int(QtInfoMsg) << "quiet" << false;
    QTest::newRow("warning") << int(QtWarningMsg) << "disk full" << true;
    QTest::newRow("critical") << int(QtCriticalMsg) << "broken" << true;
    QTest::newRow("demoted QNetwork") << int(QtWarningMsg) << "QNetworkReply: gone" << false;
    QTest::newRow("demoted libpng") << int(QtCriticalMsg) << "libpng warning: iCCP" << false;
    QTest::newRow("demotion is case-sensitive") << int(QtWarningMsg) << "qnetwork" << true;
}

void tst_log::whatIsSent()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(bool, sent);
    QSignalSpy spy(App, &KMain::distantLog);
    QMessageLogger logger(__FILE__, __LINE__, Q_FUNC_INFO, "user");
    if (type == QtDebugMsg)
        logger.debug().noquote() << text;
    else if (type == QtInfoMsg)
        logger.info().noquote() << text;
    else if (type == QtWarningMsg)
        logger.warning().noquote() << text;
    else
        logger.critical().noquote() << text;
    QCOMPARE(spy.size(), sent ? 1 : 0);
    if (sent) {
        QCOMPARE(spy.at(0).at(1).toInt(), type);
        QVERIFY(spy.at(0).at(0).toString().contains("\tuser\t" + text + "\t" __FILE__ ":"));
    }
}

void tst_log::assertLogsAndCarriesOn()
{
    QSignalSpy spy(App, &KMain::distantLog);
    const void* me = nullptr;
    bool carriedOn = false;
    const int line = __LINE__ + 1;
    ASSERT_LOG(me != nullptr);
    carriedOn = true;
    QVERIFY(carriedOn);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(1).toInt(), int(QtCriticalMsg));
    const QString sent = spy.at(0).at(0).toString();
    const QString expected = QStringLiteral("\tdebg\tASSERT: me != nullptr in file %1 , line %2\t%1:%2\t").arg(__FILE__).arg(line);
    QVERIFY2(sent.contains(expected), qPrintable(sent));
    QVERIFY(sent.endsWith("assertLogsAndCarriesOn()"));
}

void tst_log::distantLogOverHttps_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::newRow("development CA trusted") << true;
    QTest::newRow("certificate nobody vouches for") << false;
}

void tst_log::distantLogOverHttps()
{
    QFETCH(bool, trusted);
    testsupport::TestCertificates certs;
    QVERIFY2(certs.isValid(), qPrintable(certs.error()));
    testsupport::HttpsTestServer server(certs.certFile(), certs.keyFile());
    QVERIFY2(server.listen(), qPrintable(server.errorString()));
    qputenv(net::SERVICE_HOST_ENV, server.hostPort().toUtf8());
    if (trusted)
        qputenv(net::DEV_CA_FILE_ENV, certs.caFile().toUtf8());
    QSignalSpy received(&server, &testsupport::HttpsTestServer::requestReceived);
    QSignalSpy failed(&server, &testsupport::HttpsTestServer::connectionFailed);

    const int line = __LINE__ + 1;
    qCWarning(utils::log::command).noquote() << "disk full & 100% used\tnow";
    QVERIFY((trusted ? received : failed).wait(10000));
    qunsetenv(net::SERVICE_HOST_ENV);
    qunsetenv(net::DEV_CA_FILE_ENV);
    QCOMPARE(server.requests.size(), trusted ? 1 : 0);
    if (!trusted)
        return;

    const auto& request = server.requests.first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.headers.value("user-agent"), utils::userAgent().toUtf8());
    // Everything outside the unreserved characters is percent-encoded.
    QVERIFY2(QRegularExpression("^/rest/distantlogs\\?line=[A-Za-z0-9%._~-]+&severity=1$").match(request.target).hasMatch(),
             request.target.constData());
    const QUrlQuery query(QUrl::fromEncoded(request.target).query(QUrl::FullyEncoded));
    QCOMPARE(query.queryItems().size(), 2);
    const QString sentLine = query.queryItemValue("line", QUrl::FullyDecoded);
    const QRegularExpression format(QStringLiteral("^QUILLMESH\\t\\d\\d:\\d\\d:\\d\\d\\tcmd \\tdisk full & 100% used\\tnow\\t%1:%2\\t.*distantLogOverHttps\\(\\)$")
                                        .arg(QRegularExpression::escape(__FILE__))
                                        .arg(line));
    QVERIFY2(format.match(sentLine).hasMatch(), qPrintable(sentLine));
}

// A burst of warnings (a contact's messages can cause one) while the service does not answer:
// only a few lines wait on their way, the rest are dropped instead of piling up.
void tst_log::distantLogBurstIsBounded()
{
    testsupport::TestCertificates certs;
    QVERIFY2(certs.isValid(), qPrintable(certs.error()));
    testsupport::HttpsTestServer server(certs.certFile(), certs.keyFile());
    server.setSilent(true);
    QVERIFY2(server.listen(), qPrintable(server.errorString()));
    qputenv(net::SERVICE_HOST_ENV, server.hostPort().toUtf8());
    qputenv(net::DEV_CA_FILE_ENV, certs.caFile().toUtf8());
    for (int n = 0; n < 4 * KMain::DISTANT_LOG_IN_FLIGHT; ++n)
        qCWarning(utils::log::command).noquote() << "warning" << n;
    QVERIFY(server.waitForRequests(1));
    QTest::qWait(200);
    qunsetenv(net::SERVICE_HOST_ENV);
    qunsetenv(net::DEV_CA_FILE_ENV);
    const qsizetype waiting = App->findChildren<QNetworkReply*>().size();
    QVERIFY2(waiting <= KMain::DISTANT_LOG_IN_FLIGHT, qPrintable(QString::number(waiting)));
    QVERIFY(waiting > 0);
}

namespace {
// The lines the remote log got, as sent.
QStringList distantLines(const testsupport::HttpsTestServer& server)
{
    QStringList lines;
    for (const auto& request : server.requestsUnder("/rest/distantlogs")) {
        const QUrlQuery query(QUrl::fromEncoded(request.target).query(QUrl::FullyEncoded));
        lines << query.queryItemValue("line", QUrl::FullyDecoded);
    }
    return lines;
}

// The service that the remote log reaches while the test runs.
struct DistantLogService {
    testsupport::TestCertificates certs;
    std::unique_ptr<testsupport::HttpsTestServer> server;

    bool start()
    {
        if (!certs.isValid())
            return false;
        server = std::make_unique<testsupport::HttpsTestServer>(certs.certFile(), certs.keyFile());
        if (!server->listen())
            return false;
        qputenv(net::SERVICE_HOST_ENV, server->hostPort().toUtf8());
        qputenv(net::DEV_CA_FILE_ENV, certs.caFile().toUtf8());
        return true;
    }
    ~DistantLogService()
    {
        qunsetenv(net::SERVICE_HOST_ENV);
        qunsetenv(net::DEV_CA_FILE_ENV);
    }
};
} // namespace

// A thousand warnings of as many kinds, as fast as they come: the remote log gets the burst's ten
// requests and one more a second, the lines past them counted and sent as one line; whatever the
// machine's speed, every line is either sent or counted.
void tst_log::aFloodOfWarningsKeepsThePace()
{
    utils::DistantLogPace::requestMs = utils::DistantLogPace::REQUEST_MS;
    const auto noPace = qScopeGuard([] { utils::DistantLogPace::requestMs = 0; });
    DistantLogService service;
    QVERIFY(service.start());
    // Lines that the tests before left unsent are told first.
    QTRY_VERIFY_WITH_TIMEOUT(App->distantLogsUnsent() == 0 && App->distantLogsInFlight() == 0, 30000);
    const qsizetype before = service.server->requestsUnder("/rest/distantlogs").size();
    constexpr int WARNINGS = 1000;
    QElapsedTimer clock;
    clock.start();
    for (int n = 0; n < WARNINGS; ++n)
        QMessageLogger("/w/src/KFlood.cpp", n + 1, "void flood()", "conn").warning().noquote() << "flood" << n;
    const QRegularExpression flood(QStringLiteral("\\tconn\\tflood \\d+\\t/w/src/KFlood\\.cpp:"));
    const QRegularExpression notSent(QStringLiteral("\\tdebg\\t(\\d+) log lines not sent$"));
    int sent = 0;
    int counted = 0;
    const auto tally = [&] {
        sent = 0;
        counted = 0;
        for (const QString& line : distantLines(*service.server).mid(before)) {
            sent += flood.match(line).hasMatch() ? 1 : 0;
            counted += notSent.match(line).captured(1).toInt();
        }
        return sent + counted;
    };
    QTRY_COMPARE_WITH_TIMEOUT(tally(), WARNINGS, 60000);
    const qint64 seconds = clock.elapsed() / 1000;
    const qsizetype requests = service.server->requestsUnder("/rest/distantlogs").size() - before;
    QVERIFY2(requests <= utils::DistantLogPace::BURST + seconds + 1,
             qPrintable(QStringLiteral("%1 requests in %2 s").arg(requests).arg(seconds)));
    QVERIFY2(sent <= utils::DistantLogPace::BURST + seconds && counted > 0,
             qPrintable(QStringLiteral("%1 sent, %2 counted in %3 s").arg(sent).arg(counted).arg(seconds)));
}

// Two kinds of warning that a contact's lists can cause, and one place that names the contact a
// line is about, for two contacts, a thousand lines of each: the console and the remote log keep
// the first line of each kind and of each contact, then one line a window in place of those that
// follow, with their count and the text of the last.
void tst_log::repeatedWarningsAreWrittenOnceAWindow()
{
    utils::LogRepeats::windowMs = 2000;
    const auto everyLine = qScopeGuard([] { utils::LogRepeats::windowMs = 0; });
    DistantLogService service;
    QVERIFY(service.start());
    constexpr int EACH = 1000;
    const QRegularExpression summary(QStringLiteral("^(.*) \\(the last of (\\d+) such lines since \\d\\d:\\d\\d:\\d\\d\\)$"));
    // Per kind: the lines written as they came, and the lines the summaries stand for, each with
    // the text of the last of them.
    struct Tally {
        QStringList written;
        int counted = 0;
        QStringList last;
    };
    const auto tally = [&summary](const QStringList& texts, const QString& kind) {
        Tally each;
        for (const QString& text : texts) {
            if (!text.startsWith(kind))
                continue;
            const QRegularExpressionMatch match = summary.match(text);
            if (match.hasMatch()) {
                each.counted += match.captured(2).toInt();
                each.last << match.captured(1);
            } else
                each.written << text;
        }
        return each;
    };
    const auto distantTexts = [&service] {
        QStringList texts;
        for (const QString& line : distantLines(*service.server))
            texts << line.section(u'\t', 3, 3);
        return texts;
    };
    bool allCounted = false;
    const QByteArray console = printedBy([&] {
        for (int n = 0; n < EACH; ++n) {
            QMessageLogger("/w/src/KPages.cpp", 10, "void page()", "conn").warning().noquote()
                << QStringLiteral("page %1 of alice's list dropped").arg(n);
            // A name a contact chose may hold what looks like a placeholder.
            QMessageLogger("/w/src/KPages.cpp", 20, "void record()", "user").critical().noquote()
                << QStringLiteral("record ") + QString::number(n) + QStringLiteral(" of %1%2 refused");
            for (const auto& [id, name] : {std::pair(7, "mallory"), std::pair(8, "carol")}) {
                const utils::LogRepeats::About about(id);
                QMessageLogger("/w/src/KPages.cpp", 30, "void source()", "debg").warning().noquote()
                    << QStringLiteral("%1 sent other bytes of part %2").arg(QLatin1String(name)).arg(n);
            }
        }
        allCounted = QTest::qWaitFor(
            [&] {
                const QStringList texts = distantTexts();
                return tally(texts, "page ").counted == EACH - 1 && tally(texts, "record ").counted == EACH - 1
                    && tally(texts, "mallory ").counted == EACH - 1 && tally(texts, "carol ").counted == EACH - 1;
            },
            60000);
    });
    QVERIFY2(allCounted, qPrintable(distantTexts().join(u'\n')));
    QStringList consoleTexts;
    for (const QByteArray& line : console.split('\n')) {
        const QString text = QString::fromUtf8(line).remove(QRegularExpression(QStringLiteral("\x1b\\[\\d+m")));
        if (text.contains(QLatin1String("KPages")))
            consoleTexts << text.section(u'\t', 1, 1);
    }
    // Each kind: its first line, and what the text of each line of it looks like.
    const QList<std::tuple<QString, QString, QString>> kinds {
        {"page ", "page 0 of alice's list dropped", "^page \\d+ of alice's list dropped$"},
        {"record ", "record 0 of %1%2 refused", "^record \\d+ of %1%2 refused$"},
        {"mallory ", "mallory sent other bytes of part 0", "^mallory sent other bytes of part \\d+$"},
        {"carol ", "carol sent other bytes of part 0", "^carol sent other bytes of part \\d+$"},
    };
    for (const QStringList& texts : {consoleTexts, distantTexts()}) {
        for (const auto& [kind, first, pattern] : kinds) {
            const Tally each = tally(texts, kind);
            QVERIFY2(each.written == QStringList{first}, qPrintable(texts.join(u'\n')));
            QCOMPARE(each.counted, EACH - 1);
            const QRegularExpression ofTheKind(pattern);
            for (const QString& text : each.last)
                QVERIFY2(ofTheKind.match(text).hasMatch(), qPrintable(text));
        }
    }
}

void tst_log::lastLinesReachTheServiceBeforeTheEnd_data()
{
    QTest::addColumn<int>("kinds");
    QTest::addColumn<int>("count");
    QTest::newRow("a repeated warning") << 1 << 3;
    // More first lines than the pace lets go at once: those it holds back go as a count.
    QTest::newRow("past the pace") << utils::DistantLogPace::BURST + 2 << 2;
}

// A program that warns again and again, then quits within the window: before it ends, the
// service has what the window counted, and the count of the lines the pace held back.
void tst_log::lastLinesReachTheServiceBeforeTheEnd()
{
    QFETCH(int, kinds);
    QFETCH(int, count);
    testsupport::StandInService service;
    QVERIFY(service.start());
    service.useForClient();
    const auto forgetService = qScopeGuard([] {
        qunsetenv(net::SERVICE_HOST_ENV);
        qunsetenv(net::DEV_CA_FILE_ENV);
    });
    testsupport::PeerSession program;
    QVERIFY(program.start());
    const QString marker = QStringLiteral("last-lines-%1").arg(kinds);
    QVERIFY(program.warn(kinds, count, marker));
    QVERIFY(program.quit());

    // Read at once: the program is over.
    QStringList lines;
    qint64 notSent = 0;
    const QRegularExpression held(QStringLiteral("^(\\d+) log lines not sent$"));
    for (const QStringList& row : service.rows(QStringLiteral("SELECT line FROM distant_logs ORDER BY id"))) {
        const QString text = row.first().section(u'\t', 3, 3);
        if (text.startsWith(marker))
            lines << text;
        notSent += held.match(text).captured(1).toLongLong();
    }
    const QRegularExpression summary(QStringLiteral("^%1 (\\d+) %2 \\(the last of %3 such lines since \\d\\d:\\d\\d:\\d\\d\\)$")
                                         .arg(marker)
                                         .arg(count - 1)
                                         .arg(count - 1));
    // Both may be on their way at once: the service takes them in either order.
    if (kinds == 1) {
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.contains(QStringLiteral("%1 0 0").arg(marker)), qPrintable(lines.join(u'\n')));
        QVERIFY2(summary.match(lines.first()).hasMatch() || summary.match(lines.last()).hasMatch(),
                 qPrintable(lines.join(u'\n')));
        return;
    }
    // Each kind's first line and summary went, or were counted; whatever the machine's speed,
    // the pace held some back.
    const auto summaries = std::count_if(lines.cbegin(), lines.cend(),
                                         [&summary](const QString& line) { return summary.match(line).hasMatch(); });
    QVERIFY2(lines.size() - summaries <= kinds && lines.size() + notSent >= 2 * kinds && notSent > 0,
             qPrintable(QStringLiteral("%1 not sent; sent:\n%2").arg(notSent).arg(lines.join(u'\n'))));
}

QUILLMESH_PEER_TEST_MAIN(tst_log)
#include "tst_log.moc"
