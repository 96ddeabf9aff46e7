// The README's commands say what they are about to do before a long build: scripts/run.sh before
// its first build, scripts/test.sh before every run, in one line that says how long it takes. The
// scripts run here from a copy of the checkout whose build tools only report being called.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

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

QTEST_GUILESS_MAIN(tst_BuildScripts)
#include "tst_BuildScripts.moc"
