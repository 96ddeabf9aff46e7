// A French user's first start of the client as the README's run command builds it, on a real
// display (an X server of the test's own, run_xvfb.sh). scripts/run.sh builds the client's own
// target, not everything: the client runs here from a folder that holds only what the build of
// that target makes (the build's commands for it, as Ninja lists them), so that a file the client
// needs at run time but gets only from a build of everything is missed here as it is there. The
// toolkit's own texts must be French too: "Oui" and "Non" on the first question, "Annuler" on the
// sign-in dialog. What is on screen is read from the screen itself.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "KMain.h"
#include "PeerSupport.h"
#include "ScreenDriver.h"
#include "TestMain.h"

namespace {
using namespace testsupport;

// The client as the test build made it, and its file name.
QString clientProgram()
{
    return qEnvironmentVariable("QUILLMESH_CLIENT_BIN");
}

QString clientName()
{
    return QFileInfo(clientProgram()).fileName();
}

bool copyFile(const QString& from, const QString& to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    return QFile::copy(from, to);
}
} // namespace

class tst_FrenchStartOnDisplay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void toolkitTextsAreFrench();

private:
    // Copies into `folder` the executable and every file below the build's bin/ that the build
    // of the client's target writes; an error text, empty when all went well.
    static QString copyClientAsBuiltAlone(const QString& folder);

    QTemporaryDir _root;
    QProcess _client;
};

void tst_FrenchStartOnDisplay::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY2(xdotool({QStringLiteral("version")}), "xdotool is missing: run scripts/setup.sh");
    QVERIFY(_root.isValid());
}

void tst_FrenchStartOnDisplay::cleanup()
{
    if (_client.state() != QProcess::NotRunning) {
        _client.kill();
        _client.waitForFinished(SCREEN_WAIT_MS);
    }
}

QString tst_FrenchStartOnDisplay::copyClientAsBuiltAlone(const QString& folder)
{
    const QString bin = QDir(qEnvironmentVariable("QUILLMESH_BIN_DIR")).absolutePath() + u'/';
    QProcess ninja;
    ninja.start(qEnvironmentVariable("QUILLMESH_MAKE_PROGRAM"),
                {QStringLiteral("-C"), bin + QStringLiteral(".."), QStringLiteral("-t"), QStringLiteral("commands"), clientName()});
    if (!ninja.waitForFinished(SCREEN_WAIT_MS) || ninja.exitCode() != 0)
        return QStringLiteral("the build's commands could not be listed (a Ninja build is needed): ") + ninja.readAllStandardError();
    const QString commands = QString::fromUtf8(ninja.readAllStandardOutput());
    if (!copyFile(clientProgram(), folder + u'/' + clientName()))
        return QStringLiteral("the client could not be copied");
    // What a command writes below bin/ is named by its absolute path: a file, or a folder that a
    // copy fills.
    for (const QString& word : commands.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        if (!word.startsWith(bin))
            continue;
        const QFileInfo made(word);
        const QStringList files = made.isDir() ? QDir(word).entryList(QDir::Files | QDir::Hidden) : QStringList {made.fileName()};
        const QString from = made.isDir() ? word : made.absolutePath();
        for (const QString& file : files) {
            const QString to = folder + u'/' + QDir(bin).relativeFilePath(from + u'/' + file);
            if (!QFileInfo::exists(to) && !copyFile(from + u'/' + file, to))
                return QStringLiteral("could not copy ") + from + u'/' + file;
        }
    }
    return QString();
}

void tst_FrenchStartOnDisplay::toolkitTextsAreFrench()
{
    const QString folder = _root.filePath(QStringLiteral("bin"));
    const QString error = copyClientAsBuiltAlone(folder);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // A new user's home (the test's own application object has used the test's), on a French
    // system: the language of its messages says so.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString home = _root.filePath(QStringLiteral("home"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    QVERIFY(giveClientAFreePort(home + QStringLiteral("/.config")));
    environment.remove(QStringLiteral("LC_ALL"));
    environment.remove(QStringLiteral("LANGUAGE"));
    environment.insert(QStringLiteral("LC_MESSAGES"), QStringLiteral("fr_FR.UTF-8"));
    _client.setProcessEnvironment(environment);
    _client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _client.setStandardOutputFile(QProcess::nullDevice());
    _client.start(folder + u'/' + clientName(), {});
    QVERIFY(_client.waitForStarted(SCREEN_WAIT_MS));

    // The program's own catalogue names the windows; the toolkit's names their standard buttons.
    const QFont font = QApplication::font();
    const QString question = waitForWindow(QStringLiteral("^Premier lancement$"));
    QVERIFY2(!question.isEmpty(), "no French first-run question");
    const QRect questionArea = geometryOf(question);
    // Its buttons are drawn once either word is there.
    const auto shows = [&font](const QRect& area, const char* word) {
        return screenShowsWord(area, QLatin1String(word), font);
    };
    QVERIFY2(QTest::qWaitFor([&] { return shows(questionArea, "&Oui") || shows(questionArea, "&Yes"); }, SCREEN_WAIT_MS),
             "the question's buttons cannot be read");
    QVERIFY(shows(questionArea, "&Oui"));
    QVERIFY(shows(questionArea, "&Non"));
    QVERIFY(!shows(questionArea, "&Yes"));
    QVERIFY(typeInto(question, {QStringLiteral("{Return}")}));
    QTRY_VERIFY_WITH_TIMEOUT(windowTitled(QStringLiteral("^Premier lancement$")).isEmpty(), SCREEN_WAIT_MS);

    const QString dialog = windowTitled(QStringLiteral("^Connexion$"));
    QVERIFY(!dialog.isEmpty());
    const QRect dialogArea = geometryOf(dialog);
    QVERIFY2(QTest::qWaitFor([&] { return shows(dialogArea, "Annuler") || shows(dialogArea, "Cancel"); }, SCREEN_WAIT_MS),
             "the sign-in dialog's buttons cannot be read");
    QVERIFY(shows(dialogArea, "Annuler"));
    QVERIFY(!shows(dialogArea, "Cancel"));
}

QUILLMESH_TEST_MAIN(tst_FrenchStartOnDisplay)
#include "tst_FrenchStartOnDisplay.moc"
