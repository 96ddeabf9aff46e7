#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include "DialogSupport.h"
#include "HttpsTestServer.h"
#include "KActionList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "TestCertificates.h"
#include "TestMain.h"
#include "net/ServiceEndpoint.h"
#include "views/WOpenNetwork.h"

namespace {
QLineEdit* field(WOpenNetwork* dialog, const char* name)
{
    return dialog->findChild<QLineEdit*>(QLatin1String(name));
}
} // namespace

class tst_WOpenNetwork : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void oneDialog();
    void okNeedsBothFields_data();
    void okNeedsBothFields();
    void signInRemembersTheUser();
    void connectWithoutPasswordShowsTheDialog();
    void closingWhileSignedOutQuits();
    void headerHoldsItsTexts_data();
    void headerHoldsItsTexts();
    void cancelWhileSigningIn();
};

void tst_WOpenNetwork::cleanup()
{
    // A sign-in that a test started (no service answers here) is cancelled.
    App->network->abort();
    delete WOpenNetwork::openNetwork(false, false, nullptr);
    App->GetSettings()->remove("WOpenNetwork");
}

void tst_WOpenNetwork::oneDialog()
{
    WOpenNetwork* dialog = WOpenNetwork::openNetwork(false, false, nullptr);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(WOpenNetwork::openNetwork(false, true, nullptr), dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->isModal());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Connection"));
    QCOMPARE(field(dialog, "password")->echoMode(), QLineEdit::Password);
    QCOMPARE(field(dialog, "userName")->maxLength(), 16);
}

void tst_WOpenNetwork::okNeedsBothFields_data()
{
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("empty") << "" << "" << false;
    QTest::newRow("no password") << "alice" << "" << false;
    QTest::newRow("no user") << "" << "secret" << false;
    QTest::newRow("both") << "alice" << "secret" << true;
    QTest::newRow("blank user name counts") << "  " << "secret" << true;
}

void tst_WOpenNetwork::okNeedsBothFields()
{
    QFETCH(QString, userName);
    QFETCH(QString, password);
    QFETCH(bool, enabled);
    WOpenNetwork* dialog = WOpenNetwork::openNetwork(false, true, nullptr);
    field(dialog, "userName")->setText(userName);
    field(dialog, "password")->setText(password);
    QCOMPARE(dialog->buttonBox()->button(QDialogButtonBox::Ok)->isEnabled(), enabled);
}

void tst_WOpenNetwork::signInRemembersTheUser()
{
    WOpenNetwork* dialog = WOpenNetwork::openNetwork(false, true, nullptr);
    field(dialog, "userName")->setText("  Alice ");
    field(dialog, "password")->setText("secret");
    QTest::mouseClick(dialog->buttonBox()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QTRY_COMPARE(App->GetSettings()->value("WOpenNetwork/defaultUser").toString(), QStringLiteral("Alice"));
    // The connection settings are saved with it.
    QCOMPARE(App->GetSettings()->value("Network/Port").toUInt(), uint(App->network->getServerPort()));
    QVERIFY(App->GetSettings()->value("Network/MultiSearch").toBool());
    delete dialog;
    // The password is never kept in the settings.
    QVERIFY(!App->GetSettings()->allKeys().join(' ').contains("secret"));
    QCOMPARE(field(WOpenNetwork::openNetwork(false, false, nullptr), "userName")->text(), QStringLiteral("Alice"));
}

void tst_WOpenNetwork::connectWithoutPasswordShowsTheDialog()
{
    WOpenNetwork* dialog = WOpenNetwork::openNetwork(true, false, nullptr);
    QCOMPARE(KNetwork::state(), int(NETWORK_CLOSED));
    QVERIFY(dialog->isVisible());
}

void tst_WOpenNetwork::closingWhileSignedOutQuits()
{
    QSignalSpy quit(aQuit, &QAction::triggered);
    WOpenNetwork* dialog = WOpenNetwork::openNetwork(false, true, nullptr);
    QTest::mouseClick(dialog->buttonBox()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    QTRY_COMPARE(quit.size(), 1);
}

void tst_WOpenNetwork::headerHoldsItsTexts_data()
{
    QTest::addColumn<int>("pixels");
    QTest::newRow("small") << 11;
    QTest::newRow("large") << 22;
}

void tst_WOpenNetwork::headerHoldsItsTexts()
{
    QFETCH(int, pixels);
    WOpenNetwork* dialog = WOpenNetwork::openNetwork(false, false, nullptr);
    const testsupport::ApplicationFont textSize(pixels);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(testsupport::headerProblem(dialog), QString());
    QVERIFY(field(dialog, "userName")->geometry().top() > dialog->headerHeight());
}

// Cancel stops the sign-in under way and leaves the dialog as it was, ready for another try.
void tst_WOpenNetwork::cancelWhileSigningIn()
{
    testsupport::TestCertificates certs;
    QVERIFY2(certs.isValid(), qPrintable(certs.error()));
    testsupport::HttpsTestServer service(certs.certFile(), certs.keyFile());
    QVERIFY2(service.listen(), qPrintable(service.errorString()));
    service.setSilent(true);
    qputenv(net::SERVICE_HOST_ENV, service.hostPort().toUtf8());
    qputenv(net::DEV_CA_FILE_ENV, certs.caFile().toUtf8());
    const auto restore = qScopeGuard([] {
        qunsetenv(net::SERVICE_HOST_ENV);
        qunsetenv(net::DEV_CA_FILE_ENV);
    });
    QSignalSpy quit(aQuit, &QAction::triggered);
    WOpenNetwork* dialog = WOpenNetwork::openNetwork(false, true, nullptr);
    field(dialog, "userName")->setText("alice");
    field(dialog, "password")->setText("secret");
    QPushButton* ok = dialog->buttonBox()->button(QDialogButtonBox::Ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(service.requestsUnder("/commands/").size(), 1, 10000);
    QCOMPARE(KNetwork::state(), int(NETWORK_OPENING));

    QTest::mouseClick(dialog->buttonBox()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    QTRY_COMPARE(KNetwork::state(), int(NETWORK_CLOSED));
    QCOMPARE(App->network->error(), SERVERERROR_ABORTED);
    QCOMPARE(WOpenNetwork::openNetwork(false, false, nullptr), dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(field(dialog, "userName")->text(), QStringLiteral("alice"));
    QVERIFY(ok->isEnabled());
    QCOMPARE(quit.size(), 0);

    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(service.requestsUnder("/commands/").size(), 2, 10000);
    QCOMPARE(KNetwork::state(), int(NETWORK_OPENING));
}

QUILLMESH_TEST_MAIN(tst_WOpenNetwork)
#include "tst_WOpenNetwork.moc"
