// The real program on a real display (an X server of the test's own, run_xvfb.sh), used as a new
// user uses it, through the keyboard: a fresh home, No to the first-run question, a name and a
// wrong password typed into the sign-in dialog and the balloon that says so, then the right
// password and the main window at a size to work in; signed in again, the window comes back
// where it was. Windows are found and typed into with xdotool; what is on screen is read from
// the screen itself.
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRect>
#include <QScreen>
#include <QTest>

#include "ScreenDriver.h"
#include "StandInService.h"
#include "TestSupport.h"

namespace {
using namespace testsupport;
constexpr int WAIT_MS = SCREEN_WAIT_MS;
const QString NAME = QStringLiteral("alice");
const QString PASSWORD = QStringLiteral("alice-pass.1");
// The error balloon's body (the colour table's red).
const QRgb BALLOON = qRgb(0xC9, 0x1B, 0x00);

QString toText(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The pixels of the balloon's colour in an area of the screen.
int balloonPixels(const QRect& area)
{
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    int count = 0;
    for (int y = std::max(0, area.top()); y <= std::min(screen.height() - 1, area.bottom()); ++y) {
        for (int x = std::max(0, area.left()); x <= std::min(screen.width() - 1, area.right()); ++x)
            count += screen.pixel(x, y) == BALLOON ? 1 : 0;
    }
    return count;
}

// What the screen shows in an area.
QImage screenArea(const QRect& area)
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(area).convertToFormat(QImage::Format_RGB32);
}

// The first row of an image with the balloon's colour; -1 when there is none.
int firstBalloonRow(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == BALLOON)
                return y;
        }
    }
    return -1;
}

// The last row of an image with the balloon's colour; -1 when there is none.
int lastBalloonRow(const QImage& image)
{
    for (int y = image.height() - 1; y >= 0; --y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == BALLOON)
                return y;
        }
    }
    return -1;
}

// Whether the rows of `moved` from `top + shift` on show what the rows of `original` from `top` on
// showed.
bool showsRowsMoved(const QImage& original, const QImage& moved, int top, int shift)
{
    if (original.width() != moved.width() || original.height() + shift != moved.height())
        return false;
    for (int y = top; y < original.height(); ++y) {
        for (int x = 0; x < original.width(); ++x) {
            if (original.pixel(x, y) != moved.pixel(x, y + shift))
                return false;
        }
    }
    return true;
}

// In the middle of the screen, within a tolerance (a dialog is placed before its last layout).
bool centredOn(const QRect& window, const QRect& screen, int tolerance)
{
    return qAbs(window.center().x() - screen.center().x()) <= tolerance
        && qAbs(window.center().y() - screen.center().y()) <= tolerance;
}
} // namespace

class tst_FirstRunOnDisplay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void newUserSignsIn();

private:
    // Starts the client with the test's home and the stand-in service.
    void startClient();
    // Types the password into the sign-in dialog on screen and waits for the main window; its
    // geometry.
    void signIn(const QString& dialog, const QString& password, QRect* mainWindow);

    testsupport::StandInService _service;
    QProcess _client;
};

void tst_FirstRunOnDisplay::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY2(xdotool({QStringLiteral("version")}), "xdotool is missing: run scripts/setup.sh");
    QVERIFY(_service.addUser(NAME, PASSWORD));
    QVERIFY(_service.start());
    _service.useForClient();
    QVERIFY(giveClientAFreePort(qEnvironmentVariable("XDG_CONFIG_HOME")));
}

void tst_FirstRunOnDisplay::cleanup()
{
    if (_client.state() != QProcess::NotRunning) {
        _client.kill();
        _client.waitForFinished(WAIT_MS);
    }
}

void tst_FirstRunOnDisplay::startClient()
{
    QVERIFY(testsupport::startClient(_client));
}

void tst_FirstRunOnDisplay::signIn(const QString& dialog, const QString& password, QRect* mainWindow)
{
    QVERIFY(typeInto(dialog, {password, QStringLiteral("{Return}")}));
    // The window, just mapped, is placed while the test looks: its place is read once it holds
    // still.
    const QString window = waitForWindow(QStringLiteral("^") + NAME + QStringLiteral(" - "));
    QVERIFY2(!window.isEmpty(), "the main window did not open");
    QDeadlineTimer deadline(WAIT_MS);
    QRect area = geometryOf(window);
    for (QRect last; area != last && !deadline.hasExpired();) {
        last = area;
        QTest::qWait(300);
        area = geometryOf(window);
    }
    *mainWindow = area;
}

void tst_FirstRunOnDisplay::newUserSignsIn()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    startClient();

    // A fresh home: the program asks whether to create a user; No, the account exists already.
    const QString question = waitForWindow(QStringLiteral("^First run$"));
    QVERIFY(!question.isEmpty());
    QVERIFY(typeInto(question, {QStringLiteral("{Return}")}));
    QTRY_VERIFY_WITH_TIMEOUT(windowTitled(QStringLiteral("^First run$")).isEmpty(), WAIT_MS);

    // The sign-in dialog, in the middle of the screen, the name field first.
    const QString dialog = windowTitled(QStringLiteral("^Connection$"));
    QVERIFY(!dialog.isEmpty());
    const QRect dialogArea = geometryOf(dialog);
    QVERIFY2(centredOn(dialogArea, screen, screen.height() / 16), qPrintable(toText(dialogArea)));
    const int before = balloonPixels(dialogArea);
    QVERIFY(typeInto(dialog, {NAME, QStringLiteral("{Tab}"), QStringLiteral("{Tab}")}));
    // The pointer out of the way: nothing under it changes its look while the dialog changes.
    QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")}));
    QTest::qWait(500);
    const QImage typing = screenArea(dialogArea);
    QVERIFY(typeInto(dialog, {QStringLiteral("wrong-pass.1"), QStringLiteral("{Return}")}));
    // The refusal is on screen, in its balloon, and the dialog stays for another try.
    QTRY_VERIFY_WITH_TIMEOUT(balloonPixels(dialogArea) > before + 1000, WAIT_MS);
    QCOMPARE(windowTitled(QStringLiteral("^Connection$")), dialog);
    // The balloon hangs under the password field, over what lies below it, and the dialog keeps
    // its place, its size and its layout: below the balloon the rows show what they showed (a
    // short wait is only for the screen to tell).
    QTest::qWait(500);
    QCOMPARE(geometryOf(dialog), dialogArea);
    const QImage shown = screenArea(dialogArea);
    const int balloonTop = firstBalloonRow(shown);
    const int balloonBottom = lastBalloonRow(shown);
    QVERIFY2(balloonTop > 0 && balloonBottom + 8 < shown.height() - 20,
             qPrintable(QStringLiteral("balloon from %1 to %2 in %3").arg(balloonTop).arg(balloonBottom).arg(toText(dialogArea))));
    QVERIFY2(showsRowsMoved(typing, shown, balloonBottom + 8, 0),
             qPrintable(QStringLiteral("balloon from %1 to %2 in %3").arg(balloonTop).arg(balloonBottom).arg(toText(dialogArea))));

    // The right password (the field was emptied and has the keyboard): the main window opens at a
    // size to work in, two thirds of the screen, in its middle.
    QRect first;
    signIn(dialog, PASSWORD, &first);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(screen.contains(first), qPrintable(toText(first)));
    QVERIFY2(first.width() >= screen.width() * 2 / 3 - 2 && first.height() >= screen.height() * 2 / 3 - 2,
             qPrintable(toText(first)));
    QVERIFY2(centredOn(first, screen, 2), qPrintable(toText(first)));

    // Quit, start again and sign in: no question any more, and the window where it was.
    QProcess quit;
    quit.start(qEnvironmentVariable("QUILLMESH_CLIENT_BIN"), {QStringLiteral("-system:quit")});
    QVERIFY(quit.waitForFinished(WAIT_MS));
    QVERIFY(_client.waitForFinished(WAIT_MS));
    QCOMPARE(_client.exitCode(), 0);
    startClient();
    const QString again = waitForWindow(QStringLiteral("^Connection$"));
    QVERIFY(!again.isEmpty());
    QVERIFY(windowTitled(QStringLiteral("^First run$")).isEmpty());
    // The name is remembered: two steps on to the password.
    QVERIFY(typeInto(again, {QStringLiteral("{Tab}"), QStringLiteral("{Tab}")}));
    QRect second;
    signIn(again, PASSWORD, &second);
    QCOMPARE(toText(second), toText(first));
}

QTEST_MAIN(tst_FirstRunOnDisplay)
#include "tst_FirstRunOnDisplay.moc"
