#include <QAction>
#include <QSignalSpy>
#include <QTest>

#include "KActionList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KSystemTray.h"
#include "TestMain.h"

// The tray icon on a desktop without a tray: invisible, yet its state, blinking, tool tips and
// clicks behave.
class tst_KSystemTray : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { App->network->setState(NETWORK_CLOSED); }

    void followsSessionState_data();
    void followsSessionState();
    void unreadMessagesBlinkOnlyWhileSignedIn();
    void clicks_data();
    void clicks();
};

void tst_KSystemTray::followsSessionState_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<bool>("blinking");
    QTest::newRow("signed out") << int(NETWORK_CLOSED) << "Disconnected" << false;
    QTest::newRow("signing in") << int(NETWORK_OPENING) << "Connecting..." << true;
    QTest::newRow("signing out") << int(NETWORK_CLOSING) << "Disconnecting..." << true;
}

void tst_KSystemTray::followsSessionState()
{
    QFETCH(int, state);
    QFETCH(QString, toolTip);
    QFETCH(bool, blinking);
    KSystemTray tray(App->network);
    QVERIFY(!tray.trayIcon()->isVisible());
    App->network->setState(ENetworkState(state));
    QCOMPARE(tray.trayIcon()->toolTip(), toolTip);
    QCOMPARE(tray.isBlinking(), blinking);
    QCOMPARE(tray.blinkTimer()->isActive(), blinking);
    if (!blinking)
        return;
    QCOMPARE(tray.blinkTimer()->interval(), KSystemTray::BLINK_INTERVAL);
    const qint64 mainKey = tray.currentIcon().cacheKey();
    tray.on_mTimer_timeout();
    QVERIFY(tray.currentIcon().cacheKey() != mainKey);
    tray.on_mTimer_timeout();
    QCOMPARE(tray.currentIcon().cacheKey(), mainKey);
}

void tst_KSystemTray::unreadMessagesBlinkOnlyWhileSignedIn()
{
    KSystemTray tray(App->network);
    tray.on_message(CHATTYPE_PUBLIC);
    QVERIFY(!tray.isBlinking());
    App->network->createSessionModel();
    App->network->setState(NETWORK_OPENED);
    QCOMPARE(tray.trayIcon()->toolTip(), QStringLiteral("New public message"));
    tray.on_message(CHATTYPE_PRIVATE);
    QCOMPARE(tray.trayIcon()->toolTip(), QStringLiteral("New private message"));
    tray.on_allMessRead(CHATTYPE_PUBLIC);
    QCOMPARE(tray.trayIcon()->toolTip(), QStringLiteral("New private message"));
    tray.on_allMessRead(CHATTYPE_PRIVATE);
    QVERIFY(!tray.isBlinking());
    QVERIFY(tray.trayIcon()->toolTip().contains(QStringLiteral("connected user")));
}

void tst_KSystemTray::clicks_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<int>("opened");
    QTest::addColumn<int>("doubleClicked");
    QTest::newRow("click") << int(QSystemTrayIcon::Trigger) << 1 << 0;
    QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick) << 1 << 1;
    QTest::newRow("context menu") << int(QSystemTrayIcon::Context) << 0 << 0;
    QTest::newRow("middle click") << int(QSystemTrayIcon::MiddleClick) << 0 << 0;
}

void tst_KSystemTray::clicks()
{
    QFETCH(int, reason);
    QFETCH(int, opened);
    QFETCH(int, doubleClicked);
    // Signing in: the open action then does nothing but can still be counted.
    App->network->setState(NETWORK_OPENING);
    KSystemTray tray(App->network);
    QSignalSpy openSpy(aOpen, &QAction::triggered);
    QSignalSpy doubleSpy(&tray, &KSystemTray::doubleClicked);
    tray.on_mIcon_activated(QSystemTrayIcon::ActivationReason(reason));
    QCOMPARE(openSpy.size(), opened);
    QCOMPARE(doubleSpy.size(), doubleClicked);
}

QUILLMESH_TEST_MAIN(tst_KSystemTray)
#include "tst_KSystemTray.moc"
