/*
 * Qt tests that drive the sign-in dialog through its own widgets and check the outcome in the
 * settings, in an in-memory credential store and in the state of KNetwork. Every test gets the
 * dialog from WOpenNetwork::openNetwork, which hands back the existing one or builds it. The
 * dialog, the settings and the network object outlive a test function, so init and cleanup reset
 * what the tests change. Two tests need a service that takes requests: they start a local HTTPS
 * server and name it in environment variables before the sign-in begins.
 */
#include <QAction>
#include <QApplication>
#include <optional>
#include <QCheckBox>
#include <QComboBox>
#include <QSettings>
#include <QLabel>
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
#include "KRememberedUsers.h"
#include "MemoryCredentialStore.h"
#include "TestCertificates.h"
#include "TestMain.h"
#include "net/ServiceEndpoint.h"
#include "views/WOpenNetwork.h"
#include "views/WQuestion.h"

namespace {
// Finds a line edit by its object name at any depth. The result is null when no such child exists,
// and callers use it unchecked, so renaming a field in the dialog crashes these tests instead of
// failing them.
QLineEdit* field(WOpenNetwork* dialog, const char* name)
{
    return dialog->findChild<QLineEdit*>(QLatin1String(name));
}
} // namespace

// A slot ending in _data fills the table for the test of the same name, which then runs once for
// each row, with init and cleanup around every run.
class tst_WOpenNetwork : public QObject {
    Q_OBJECT
private slots:
    void init();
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
    void serviceMessageAtSignIn();
    void clearPasswordIsMovedToTheStore_data();
    void clearPasswordIsMovedToTheStore();
    void uncheckingForgetsTheKeptPassword();
    void namesDifferingInCaseAreSeparate();
    void aNameChosenInTheListIsSelected();
    void firstRunAsksToCreateAUser_data();
    void firstRunAsksToCreateAUser();

private:
    // A fresh store for every test.
    std::optional<MemoryCredentialStore> m_store;
};

void tst_WOpenNetwork::init()
{
    // The old store is destroyed before the next is built, so two never exist at the same time.
    m_store.reset();
    m_store.emplace();
}

void tst_WOpenNetwork::cleanup()
{
    // A sign-in that a test started (no service answers here) is cancelled.
    App->network->abort();
    // Returns the open dialog, or builds a hidden one if the test has already deleted it, so there
    // is something to delete either way. It goes before its settings are removed, so nothing it
    // might write on the way out reaches the next test.
    delete WOpenNetwork::openNetwork(false, false, nullptr);
    // Removes the whole group, the default user as well as the entries under users. The Network
    // group stays.
    App->GetSettings()->remove("WOpenNetwork");
    App->firstRun = false;
}

void tst_WOpenNetwork::oneDialog()
{
    // The first argument asks for a sign-in at once, the second for the dialog to be shown. With
    // neither, the dialog is built but stays hidden.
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
    // The button goes by the raw text: two spaces are not empty, so OK is enabled, although the
    // name is stored trimmed.
    QTest::newRow("blank user name counts") << "  " << "secret" << true;
}

void tst_WOpenNetwork::okNeedsBothFields()
{
    QFETCH(QString, userName);
    QFETCH(QString, password);
    QFETCH(bool, enabled);
    WOpenNetwork* dialog = WOpenNetwork::openNetwork(false, true, nullptr);
    // The name goes in before the password, because a change of name can clear the password field,
    // as namesDifferingInCaseAreSeparate shows.
    field(dialog, "userName")->setText(userName);
    field(dialog, "password")->setText(password);
    QCOMPARE(dialog->buttonBox()->button(QDialogButtonBox::Ok)->isEnabled(), enabled);
}

void tst_WOpenNetwork::signInRemembersTheUser()
{
    WOpenNetwork* dialog = WOpenNetwork::openNetwork(false, true, nullptr);
    // The spaces must be gone from the saved name while its capital stays: "  Alice " becomes
    // "Alice".
    field(dialog, "userName")->setText("  Alice ");
    field(dialog, "password")->setText("secret");
    QTest::mouseClick(dialog->buttonBox()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    // The name is remembered without a successful sign-in, since no service answers in this test.
    QTRY_COMPARE(App->GetSettings()->value("WOpenNetwork/defaultUser").toString(), QStringLiteral("Alice"));
    // The connection settings are saved with it.
    QCOMPARE(App->GetSettings()->value("Network/Port").toUInt(), uint(App->network->getServerPort()));
    QVERIFY(App->GetSettings()->value("Network/MultiSearch").toBool());
    // Without this, openNetwork below would return the same dialog with the typed name still in
    // it. A new one can only have the name from the settings.
    delete dialog;
    // The password is never kept in the settings.
    QVERIFY(!App->GetSettings()->allKeys().join(' ').contains("secret"));
    QCOMPARE(field(WOpenNetwork::openNetwork(false, false, nullptr), "userName")->text(), QStringLiteral("Alice"));
}

void tst_WOpenNetwork::connectWithoutPasswordShowsTheDialog()
{
    // With no password there is nothing to sign in with: the network stays closed, and the dialog
    // appears even though the second argument is false.
    WOpenNetwork* dialog = WOpenNetwork::openNetwork(true, false, nullptr);
    QCOMPARE(KNetwork::state(), int(NETWORK_CLOSED));
    QVERIFY(dialog->isVisible());
}

void tst_WOpenNetwork::closingWhileSignedOutQuits()
{
    // A spy records only what is emitted after it is made, so it has to exist before the click.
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
    // The dialog is built before the font changes, so its header has to adapt to the new size.
    WOpenNetwork* dialog = WOpenNetwork::openNetwork(false, false, nullptr);
    const testsupport::ApplicationFont textSize(pixels);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // Comparing with an empty string, and not just testing for one, puts the description of the
    // problem into the failure message.
    QCOMPARE(testsupport::headerProblem(dialog), QString());
    // The field's top left corner is mapped into the dialog's coordinates, as its own position is
    // relative to its parent.
    QVERIFY(field(dialog, "userName")->mapTo(dialog, QPoint()).y() > dialog->headerHeight());
}

// Cancel stops the sign-in under way and leaves the dialog as it was, ready for another try.
void tst_WOpenNetwork::cancelWhileSigningIn()
{
    testsupport::TestCertificates certs;
    QVERIFY2(certs.isValid(), qPrintable(certs.error()));
    testsupport::HttpsTestServer service(certs.certFile(), certs.keyFile());
    QVERIFY2(service.listen(), qPrintable(service.errorString()));
    // The server takes the request but leaves it unanswered, which holds the sign-in at
    // NETWORK_OPENING until Cancel is clicked.
    service.setSilent(true);
    // Set once the server listens, because only then is its port known, and before the click that
    // starts the sign-in.
    qputenv(net::SERVICE_HOST_ENV, service.hostPort().toUtf8());
    qputenv(net::DEV_CA_FILE_ENV, certs.caFile().toUtf8());
    // A failed check returns from the function at once. The guard still clears the variables then,
    // so later tests do not look for a server that is gone.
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
    // Waiting for the request to arrive makes sure that Cancel meets a sign-in really under way.
    QTRY_COMPARE_WITH_TIMEOUT(service.requestsUnder("/commands/").size(), 1, 10000);
    QCOMPARE(KNetwork::state(), int(NETWORK_OPENING));

    QTest::mouseClick(dialog->buttonBox()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    QTRY_COMPARE(KNetwork::state(), int(NETWORK_CLOSED));
    QCOMPARE(App->network->error(), SERVERERROR_ABORTED);
    QCOMPARE(WOpenNetwork::openNetwork(false, false, nullptr), dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(field(dialog, "userName")->text(), QStringLiteral("alice"));
    // The overlay's buttons made way for the dialog's own again.
    ok = dialog->buttonBox()->button(QDialogButtonBox::Ok);
    QVERIFY(ok->isEnabled());
    QVERIFY(dialog->buttonBox()->button(QDialogButtonBox::Cancel)->isEnabled());
    QVERIFY(!dialog->progress());
    // The same button quits when nobody is signing in, as closingWhileSignedOutQuits checks. Here
    // it may only stop the attempt.
    QCOMPARE(quit.size(), 0);

    QTest::mouseClick(ok, Qt::LeftButton);
    // The server's count goes on from the first attempt, so the second one brings it to 2.
    QTRY_COMPARE_WITH_TIMEOUT(service.requestsUnder("/commands/").size(), 2, 10000);
    QCOMPARE(KNetwork::state(), int(NETWORK_OPENING));
}

// The service's own message at sign-in shows in a window of its own; the dialog stays usable.
void tst_WOpenNetwork::serviceMessageAtSignIn()
{
    testsupport::TestCertificates certs;
    QVERIFY2(certs.isValid(), qPrintable(certs.error()));
    testsupport::HttpsTestServer service(certs.certFile(), certs.keyFile());
    QVERIFY2(service.listen(), qPrintable(service.errorString()));
    // The markup is escaped once for the XML: &lt;b&gt; is read as <b>, and the label is later
    // expected to hold the tag itself.
    service.setReply("<answer status=\"AUTOFORMATTED\" format=\"1\"><status>AUTOFORMATTED</status>"
                     "<message title=\"New version\">Get the &lt;b&gt;new&lt;/b&gt; version</message></answer>");
    qputenv(net::SERVICE_HOST_ENV, service.hostPort().toUtf8());
    qputenv(net::DEV_CA_FILE_ENV, certs.caFile().toUtf8());
    const auto restore = qScopeGuard([] {
        qunsetenv(net::SERVICE_HOST_ENV);
        qunsetenv(net::DEV_CA_FILE_ENV);
    });
    WOpenNetwork* dialog = WOpenNetwork::openNetwork(false, true, nullptr);
    field(dialog, "userName")->setText("alice");
    field(dialog, "password")->setText("secret");
    QTest::mouseClick(dialog->buttonBox()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    WDialog* message = nullptr;
    // The message is a window of its own, so it is searched for among the top-level widgets. The
    // assignment sits inside the condition so that each retry searches again; a null result casts
    // to null and keeps the wait going.
    QTRY_VERIFY_WITH_TIMEOUT((message = qobject_cast<WDialog*>([] {
                                  for (QWidget* window : QApplication::topLevelWidgets()) {
                                      if (window->objectName() == QLatin1String("serverMessage"))
                                          return window;
                                  }
                                  return static_cast<QWidget*>(nullptr);
                              }())),
                             10000);
    QCOMPARE(message->title(), QStringLiteral("New version"));
    QVERIFY(message->subTitle().startsWith(QStringLiteral("Version ")));
    QVERIFY(message->findChild<QLabel*>()->text().contains(QStringLiteral("<b>new</b>")));
    QCOMPARE(KNetwork::state(), int(NETWORK_CLOSED));
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->buttonBox()->button(QDialogButtonBox::Ok)->isEnabled());
    // Cleanup asks only for the sign-in dialog, so the test removes this window itself.
    delete message;
}

namespace {
// An entry is a yes or no, for whether the password is kept, then a semicolon. Only old entries
// have the password itself after it.
const QString ALICE_ENTRY = QStringLiteral("WOpenNetwork/users/alice");
QString entry(const QString& key)
{
    return App->GetSettings()->value(key).toString();
}
} // namespace

// An entry of an older version holds its password in the clear: the password leaves the settings
// as soon as the entry is read, into the store, or nowhere when the store cannot take it.
void tst_WOpenNetwork::clearPasswordIsMovedToTheStore_data()
{
    QTest::addColumn<bool>("reachable");
    QTest::newRow("store") << true;
    QTest::newRow("no store") << false;
}

void tst_WOpenNetwork::clearPasswordIsMovedToTheStore()
{
    QFETCH(bool, reachable);
    m_store->setReachable(reachable);
    // Runs when the test function ends, before cleanup deletes the dialog, so the store can be
    // reached again by then.
    const auto restore = qScopeGuard([this] { m_store->setReachable(true); });
    App->GetSettings()->setValue(ALICE_ENTRY, "yes;old-secret");
    // The default user makes the dialog pick alice as it opens, with nothing typed.
    App->GetSettings()->setValue("WOpenNetwork/defaultUser", "alice");
    WOpenNetwork* dialog = WOpenNetwork::openNetwork(false, true, nullptr);
    // Both rows expect this: even when the store refuses the password, it is still filled in for
    // the present sign-in.
    QCOMPARE(field(dialog, "password")->text(), QStringLiteral("old-secret"));
    QVERIFY(!field(dialog, "password")->isEnabled());
    // With the store reachable, "yes;old-secret" becomes "yes;" and the secret is found in the
    // store. Otherwise it becomes "no;", as nothing is kept any longer.
    QTRY_COMPARE(entry(ALICE_ENTRY), reachable ? QStringLiteral("yes;") : QStringLiteral("no;"));
    QCOMPARE(m_store->secret(KRememberedUsers::storeKey("alice")), reachable ? QStringLiteral("old-secret") : QString());
    // Writes pending changes out first, so the check below covers the stored settings too.
    App->GetSettings()->sync();
    QVERIFY(!App->GetSettings()->value(ALICE_ENTRY).toString().contains("old-secret"));
}

void tst_WOpenNetwork::uncheckingForgetsTheKeptPassword()
{
    m_store->setSecret(KRememberedUsers::storeKey("alice"), "kept-secret");
    // "yes;" with nothing after it means that the password is to be fetched from the store.
    App->GetSettings()->setValue(ALICE_ENTRY, "yes;");
    WOpenNetwork* dialog = WOpenNetwork::openNetwork(false, true, nullptr);
    QTest::keyClicks(field(dialog, "userName"), "alice");
    // The password may arrive from the store after the name is complete, hence the wait.
    QTRY_COMPARE(field(dialog, "password")->text(), QStringLiteral("kept-secret"));
    QCheckBox* save = dialog->findChild<QCheckBox*>("savePassword");
    QVERIFY(save->isChecked());
    QVERIFY(!field(dialog, "password")->isEnabled());
    // The box is checked, so the click clears it. The field and the settings entry must change at
    // once, while removal from the store may take longer.
    save->click();
    QVERIFY(field(dialog, "password")->text().isEmpty());
    QVERIFY(field(dialog, "password")->isEnabled());
    QCOMPARE(entry(ALICE_ENTRY), QStringLiteral("no;"));
    QTRY_VERIFY(m_store->secret(KRememberedUsers::storeKey("alice")).isEmpty());
    // Another name takes nothing of the filled password with it.
    field(dialog, "userName")->setText("bob");
    QVERIFY(field(dialog, "password")->text().isEmpty());
}

void tst_WOpenNetwork::namesDifferingInCaseAreSeparate()
{
    m_store->setSecret(KRememberedUsers::storeKey("Alice"), "upper-secret");
    App->GetSettings()->setValue("WOpenNetwork/users/Alice", "yes;");
    App->GetSettings()->setValue(ALICE_ENTRY, "no;");
    WOpenNetwork* dialog = WOpenNetwork::openNetwork(false, true, nullptr);
    QCOMPARE(dialog->findChild<QComboBox*>("userNames")->count(), 2);
    field(dialog, "userName")->setText("Alice");
    QTRY_COMPARE(field(dialog, "password")->text(), QStringLiteral("upper-secret"));
    field(dialog, "userName")->setText("alice");
    // The entry for alice says "no;", so the password of Alice has to vanish immediately, without
    // a wait.
    QVERIFY(field(dialog, "password")->text().isEmpty());
    QVERIFY(!dialog->findChild<QCheckBox*>("savePassword")->isChecked());
}

// A name chosen in the list is selected, to be typed over; a typed name that the box finds in the
// list as the keyboard leaves for the password is not: a selection shows a caret, and the keys
// go elsewhere.
void tst_WOpenNetwork::aNameChosenInTheListIsSelected()
{
    // A first-run question would take the focus that this test follows.
    App->firstRun = false;
    App->GetSettings()->setValue(ALICE_ENTRY, "no;");
    App->GetSettings()->setValue("WOpenNetwork/users/alan", "no;");
    WOpenNetwork* dialog = WOpenNetwork::openNetwork(false, true, nullptr);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    auto* names = dialog->findChild<QComboBox*>("userNames");
    QLineEdit* name = field(dialog, "userName");
    // The line edit of an editable combo box passes its focus on to the box, so the box is the
    // focus widget while the name is being edited.
    QTRY_COMPARE(QApplication::focusWidget(), names);
    names->setCurrentIndex(names->findText("alan"));
    QCOMPARE(name->selectedText(), QStringLiteral("alan"));

    // Setting the text leaves the list at alan. When Tab ends the editing, the box looks the text
    // up and moves its index to alice, and that must not select the name.
    name->setText("alice");
    QTest::keyClick(name, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != names);
    QCOMPARE(names->currentText(), QStringLiteral("alice"));
    QCOMPARE(names->currentIndex(), names->findText("alice"));
    QVERIFY2(!name->hasSelectedText(), qPrintable(name->selectedText()));
}

void tst_WOpenNetwork::firstRunAsksToCreateAUser_data()
{
    QTest::addColumn<bool>("firstRun");
    QTest::addColumn<bool>("start");
    QTest::addColumn<bool>("asked");
    QTest::newRow("first run") << true << false << true;
    // A request to sign in at start suppresses the question even on a first run.
    QTest::newRow("first run, signing in at start") << true << true << false;
    QTest::newRow("later run") << false << false << false;
}

void tst_WOpenNetwork::firstRunAsksToCreateAUser()
{
    QFETCH(bool, firstRun);
    QFETCH(bool, start);
    QFETCH(bool, asked);
    App->firstRun = firstRun;
    WOpenNetwork* dialog = WOpenNetwork::openNetwork(start, true, nullptr);
    // The question must exist as soon as openNetwork returns, though it may become visible later.
    auto* question = dialog->findChild<WQuestion*>("firstRun");
    QCOMPARE(question != nullptr, asked);
    if (!asked)
        return;
    QTRY_VERIFY(question->isVisible());
    question->accept();
    // Accepting opens the form for a new user, recognised by its emailCheck field. It is a child
    // of the sign-in dialog, so cleanup deletes it too.
    QTRY_COMPARE(dialog->findChildren<QLineEdit*>("emailCheck").size(), 1);
}

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included
// here, after the class.
QUILLMESH_TEST_MAIN(tst_WOpenNetwork)
#include "tst_WOpenNetwork.moc"
