// The README's demo (scripts/demo.sh, which scripts/run.sh runs once it has built the programs)
// on a display of its own without a session bus, as under Xvfb or on a server: the demo account
// signs in with "Save password" ticked, and the password is kept; the terminal shows the demo's
// own lines and nothing of the client; bob's log starts clean.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <csignal>
#include <unistd.h>

#include "ScreenDriver.h"
#include "TestSupport.h"

namespace {
using namespace testsupport;
const QString ALICE_PASSWORD = QStringLiteral("alice-demo.1");

QString clientSettingsFile()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Brimvale/Quillmesh.conf");
}

QString rememberedEntry()
{
    return QSettings(clientSettingsFile(), QSettings::IniFormat).value(QStringLiteral("WOpenNetwork/users/alice")).toString();
}
} // namespace

class tst_DemoOnDisplay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void demoSession();

private:
    QProcess _demo;
};

void tst_DemoOnDisplay::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY2(xdotool({QStringLiteral("version")}), "xdotool is missing: run scripts/setup.sh");
    QVERIFY2(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "the test stands for a machine without a session bus");
}

// A demo cut short goes whole: the service, bob, the bus and the keyring are in its process group.
void tst_DemoOnDisplay::cleanup()
{
    if (_demo.state() != QProcess::NotRunning) {
        ::kill(-pid_t(_demo.processId()), SIGKILL);
        _demo.waitForFinished(SCREEN_WAIT_MS);
    }
}

void tst_DemoOnDisplay::demoSession()
{
    const QString script = QFINDTESTDATA("../scripts/demo.sh");
    QVERIFY(!script.isEmpty());
    // The state folder named as a user may name it, relative to the checkout.
    const QDir checkout(QFileInfo(script).absolutePath() + QStringLiteral("/.."));
    const QString state = checkout.relativeFilePath(QDir::temp().filePath(QStringLiteral("standin")));
    QVERIFY(QDir::isRelativePath(state));
    QVERIFY(giveClientAFreePort(qEnvironmentVariable("XDG_CONFIG_HOME")));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    setTestLanguage(environment);
    environment.insert(QStringLiteral("QUILLMESH_STANDIN_STATE"), state);
    _demo.setProcessEnvironment(environment);
    _demo.setProcessChannelMode(QProcess::MergedChannels);
    _demo.setChildProcessModifier([] { ::setsid(); });
    _demo.start(QStringLiteral("bash"), {script});
    QVERIFY(_demo.waitForStarted(SCREEN_WAIT_MS));

    // A fresh home: No to the first-run question, then alice's name and password, "Save password"
    // ticked (Tab from the password), and Return.
    const QString question = waitForWindow(QStringLiteral("^First run$"));
    QVERIFY2(!question.isEmpty(), _demo.readAll().constData());
    QVERIFY(typeInto(question, {QStringLiteral("{Return}")}));
    QTRY_VERIFY_WITH_TIMEOUT(windowTitled(QStringLiteral("^First run$")).isEmpty(), SCREEN_WAIT_MS);
    const QString dialog = windowTitled(QStringLiteral("^Connection$"));
    QVERIFY(!dialog.isEmpty());
    QVERIFY(typeInto(dialog, {QStringLiteral("alice"), QStringLiteral("{Tab}"), QStringLiteral("{Tab}"), ALICE_PASSWORD,
                              QStringLiteral("{Tab}"), QStringLiteral("{space}"), QStringLiteral("{Return}")}));
    QVERIFY2(!waitForWindow(QStringLiteral("^alice - ")).isEmpty(), "the main window did not open");

    // The demo's own credential store kept the password: the entry says so, and no message says
    // otherwise.
    QVERIFY(QTest::qWaitFor([] { return rememberedEntry() == QLatin1String("yes;"); }, SCREEN_WAIT_MS));
    QVERIFY(windowTitled(QStringLiteral("^Password not saved$")).isEmpty());

    QProcess quit;
    quit.start(qEnvironmentVariable("QUILLMESH_CLIENT_BIN"), {QStringLiteral("-system:quit")});
    QVERIFY(quit.waitForFinished(SCREEN_WAIT_MS));
    QVERIFY(_demo.waitForFinished(SCREEN_WAIT_MS));
    const QString terminal = QString::fromUtf8(_demo.readAll());
    QCOMPARE(_demo.exitCode(), 0);
    // Nothing went wrong: the terminal has the demo's own lines only.
    for (const QString& line : terminal.split(u'\n', Qt::SkipEmptyParts))
        QVERIFY2(line.startsWith(QLatin1String("run: ")), qPrintable(terminal));

    QFile bobLog(checkout.filePath(state + QStringLiteral("/bob.log")));
    QVERIFY(bobLog.open(QIODevice::ReadOnly));
    QStringList faults;
    for (const QString& line : QString::fromUtf8(bobLog.readAll()).split(u'\n')) {
        if (line.contains(QLatin1String("ASSERT")) || line.contains(QLatin1String("home directory")))
            faults << line;
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

QTEST_MAIN(tst_DemoOnDisplay)
#include "tst_DemoOnDisplay.moc"
