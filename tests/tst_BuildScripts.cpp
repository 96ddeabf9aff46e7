// The README's commands say what they are about to do before a long build: scripts/run.sh before
// its first build, scripts/test.sh before every run, in one line that says how long it takes. The
// scripts run here from a copy of the checkout whose build tools only report being called. The
// wrapper every test runs in gives it the language it expects, whatever the shell's.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "PeerSupport.h"

namespace {
bool writeScript(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("#!/usr/bin/env bash\n" + text) > 0
        && file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}
} // namespace

class tst_BuildScripts : public QObject {
    Q_OBJECT
private slots:
    void longBuildIsAnnounced_data();
    void longBuildIsAnnounced();
    void testsRunInEnglishFromAnyShell_data();
    void testsRunInEnglishFromAnyShell();
};

void tst_BuildScripts::longBuildIsAnnounced_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("announcement");
    QTest::newRow("run.sh, first build") << "run.sh" << "^run: first build of the client.*minutes";
    QTest::newRow("test.sh") << "test.sh" << "^test: builds everything .* runs every test.* \\d+ minutes";
}

void tst_BuildScripts::longBuildIsAnnounced()
{
    QFETCH(QString, script);
    QFETCH(QString, announcement);
    const QString original = QFINDTESTDATA("../scripts/" + script);
    QVERIFY(!original.isEmpty());
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir checkout(root.filePath(QStringLiteral("checkout")));
    const QDir tools(root.filePath(QStringLiteral("tools")));
    QVERIFY(checkout.mkpath(QStringLiteral("scripts")) && tools.mkpath(QStringLiteral(".")));
    QVERIFY(QFile::copy(original, checkout.filePath("scripts/" + script)));
    QVERIFY(writeScript(checkout.filePath(QStringLiteral("scripts/setup.sh")), "exit 0\n"));
    QVERIFY(writeScript(checkout.filePath(QStringLiteral("scripts/demo.sh")), "echo demo\n"));
    QVERIFY(writeScript(tools.filePath(QStringLiteral("cmake")),
                        "if [ \"$1\" = --build ]; then echo \"building $*\"; exit 0; fi\n"
                        "while [ $# -gt 0 ]; do if [ \"$1\" = -B ]; then mkdir -p \"$2\"; fi; shift; done\n"));
    QVERIFY(writeScript(tools.filePath(QStringLiteral("ctest")), "echo testing\n"));

    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), tools.path() + u':' + environment.value(QStringLiteral("PATH")));
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral("bash"), {checkout.filePath("scripts/" + script)});
    QVERIFY(run.waitForFinished(60000));
    const QString output = QString::fromUtf8(run.readAll());
    QCOMPARE(run.exitCode(), 0);
    const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    const auto firstLine = [&lines](const QString& pattern) {
        const QRegularExpression expression(pattern);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (expression.match(lines.at(i)).hasMatch())
                return i;
        }
        return qsizetype(-1);
    };
    const qsizetype said = firstLine(announcement);
    const qsizetype built = firstLine(QStringLiteral("^building "));
    QVERIFY2(said >= 0, qPrintable(output));
    QVERIFY2(said < built, qPrintable(output));
}

void tst_BuildScripts::testsRunInEnglishFromAnyShell_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("value");
    QTest::newRow("LANG") << "LANG" << "fr_FR.UTF-8";
    QTest::newRow("LANGUAGE") << "LANGUAGE" << "fr";
    QTest::newRow("LC_MESSAGES") << "LC_MESSAGES" << "fr_FR.UTF-8";
    QTest::newRow("LC_ALL") << "LC_ALL" << "fr_FR.UTF-8";
}

// The client started in the tests' wrapper from a French shell loads English.
void tst_BuildScripts::testsRunInEnglishFromAnyShell()
{
    QFETCH(QString, variable);
    QFETCH(QString, value);
    const QString wrapper = QFINDTESTDATA("run_isolated.sh");
    QVERIFY(!wrapper.isEmpty());
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(variable, value);
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("default.info=true"));
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    // Started as at a login, in a home where it does not sign in then, the client ends once its
    // language is loaded.
    // It listens from its start: on a port of its own, never the one of the user's own client.
    const QString client = QStringLiteral(
        "mkdir -p \"$XDG_CONFIG_HOME/Brimvale\" && printf '[General]\\nConnectAtBoot=false\\n[Network]\\nPort=%1\\n'"
        " >\"$XDG_CONFIG_HOME/Brimvale/Quillmesh.conf\" && exec \"$0\" -system:startup").arg(testsupport::freePort());
    run.start(QStringLiteral("bash"), {wrapper, QStringLiteral("bash"), QStringLiteral("-c"), client,
                                      qEnvironmentVariable("QUILLMESH_CLIENT_BIN")});
    QVERIFY(run.waitForFinished(60000));
    const QString output = QString::fromUtf8(run.readAll());
    const QRegularExpressionMatch loaded = QRegularExpression(QStringLiteral("Local loaded: ([A-Za-z_]+)")).match(output);
    QVERIFY2(loaded.hasMatch(), qPrintable(output));
    QCOMPARE(loaded.captured(1), QStringLiteral("en"));
}

QTEST_GUILESS_MAIN(tst_BuildScripts)
#include "tst_BuildScripts.moc"
