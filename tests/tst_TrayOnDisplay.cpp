// The real program on a real display (an X server of the test's own, run_xvfb.sh) whose tray
// comes up after it, as a panel started after a client that starts at login: the program's icon
// docks in the tray once the tray is there. What the tray shows is read from the screen itself.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRect>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

#include "PeerSupport.h"
#include "ScreenDriver.h"
#include "TestSupport.h"
#include "utils/resources.h"

namespace {
using namespace testsupport;
// Only a failure waits this long (three times, as the toolkit looks again to say whether waiting
// longer would have helped).
constexpr int DOCKED_MS = 60000;

// Whether the picture shows somewhere in an area of the screen, at its own size: every pixel of
// it that covers what lies below (its opaque pixels) is on screen as it is in the picture.
bool screenShowsPicture(const QRect& area, const QImage& picture)
{
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(area).convertToFormat(
        QImage::Format_RGB32);
    const QImage drawn = picture.convertToFormat(QImage::Format_ARGB32);
    for (int top = 0; top + drawn.height() <= screen.height(); ++top) {
        for (int left = 0; left + drawn.width() <= screen.width(); ++left) {
            bool same = true;
            for (int y = 0; same && y < drawn.height(); ++y) {
                for (int x = 0; same && x < drawn.width(); ++x) {
                    const QRgb pixel = drawn.pixel(x, y);
                    same = qAlpha(pixel) < 255 || (screen.pixel(left + x, top + y) & RGB_MASK) == (pixel & RGB_MASK);
                }
            }
            if (same)
                return true;
        }
    }
    return false;
}
} // namespace

class tst_TrayOnDisplay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void iconDocksInATrayThatComesLater();

private:
    QProcess _client;
    QProcess _tray;
};

void tst_TrayOnDisplay::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY2(xdotool({QStringLiteral("version")}), "xdotool is missing: run scripts/setup.sh");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty(), "trayer is missing: run scripts/setup.sh");
    QVERIFY(giveClientAFreePort(qEnvironmentVariable("XDG_CONFIG_HOME")));
    utils::initResources();
}

void tst_TrayOnDisplay::cleanup()
{
    for (QProcess* process : {&_tray, &_client}) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(SCREEN_WAIT_MS);
        }
    }
}

void tst_TrayOnDisplay::iconDocksInATrayThatComesLater()
{
    // Signed out, the tray shows this picture, steady.
    const QImage signedOut(QStringLiteral(":/tray/closed_16x16.png"));
    QVERIFY(!signedOut.isNull());
    QVERIFY(startClient(_client));
    // A fresh home: the first-run question is the program's first window, shown once its icon
    // was made.
    QVERIFY(!waitForWindow(QStringLiteral("^First run$")).isEmpty());

    _tray.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _tray.setStandardOutputFile(QProcess::nullDevice());
    _tray.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top")});
    QVERIFY(_tray.waitForStarted(SCREEN_WAIT_MS));
    const QString panel = waitForWindow(QStringLiteral("^panel$"));
    QVERIFY2(!panel.isEmpty(), "the tray did not come up");
    const QRect area = geometryOf(panel);
    QVERIFY(area.height() >= signedOut.height());
    QTRY_VERIFY2_WITH_TIMEOUT(screenShowsPicture(area, signedOut), "the icon is not in the tray", DOCKED_MS);
    QCOMPARE(_client.state(), QProcess::Running);
}

QTEST_MAIN(tst_TrayOnDisplay)
#include "tst_TrayOnDisplay.moc"
