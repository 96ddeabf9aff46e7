#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "DialogSupport.h"
#include "KActionList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "TestMain.h"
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

QUILLMESH_TEST_MAIN(tst_WOpenNetwork)
#include "tst_WOpenNetwork.moc"
