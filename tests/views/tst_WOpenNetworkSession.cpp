#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include "DialogSupport.h"
#include "KActionList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KRememberedUsers.h"
#include "KServerCommand.h"
#include "MemoryCredentialStore.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "TestMain.h"
#include "net/ServiceEndpoint.h"
#include "utils/CredentialStore.h"
#include "views/WChangeValidationEmail.h"
#include "views/WCloseNetwork.h"
#include "views/WError.h"
#include "views/WNetworkWindow.h"
#include "views/WOpenNetwork.h"
#include "views/WProgress.h"
#include "views/WQuestion.h"

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
constexpr int SERVICE_MS = 20000;

bool realStore()
{
    return qEnvironmentVariable("QUILLMESH_KEYRING") == QLatin1String("1");
}

QLineEdit* field(QWidget* dialog, const char* name)
{
    return dialog->findChild<QLineEdit*>(QLatin1String(name));
}

QCheckBox* savePassword(QWidget* dialog)
{
    return dialog->findChild<QCheckBox*>(QStringLiteral("savePassword"));
}

// Every value of the general settings, as text.
QString allSettingValues()
{
    QSettings* settings = App->GetSettings();
    QStringList values;
    for (const QString& key : settings->allKeys())
        values << key + QLatin1Char('=') + settings->value(key).toString();
    return values.join(QLatin1Char('\n'));
}

QString storedSecret(const QString& name)
{
    QString secret;
    bool answered = false;
    QObject context;
    utils::CredentialStore::read(KRememberedUsers::storeKey(name), &context, [&](const utils::CredentialStore::Result& result) {
        secret = result.secret;
        answered = true;
    });
    return QTest::qWaitFor([&] { return answered; }, 2 * utils::CredentialStore::timeout()) ? secret : QString();
}

// The client's service on a port that nobody listens on: nothing answers there.
void pointAtNothing()
{
    qputenv(net::SERVICE_HOST_ENV, QStringLiteral("127.0.0.1:%1").arg(testsupport::freePort()).toUtf8());
}

WOpenNetwork* shownSignInDialog()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<WOpenNetwork*>(window); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// The dialogs on screen of that name.
QList<WDialog*> shownDialogs(const QString& name)
{
    QList<WDialog*> shown;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == name && window->isVisible())
            shown << qobject_cast<WDialog*>(window);
    }
    return shown;
}

// The messages on screen that a password could not be kept.
QList<WDialog*> passwordNotSavedMessages()
{
    return shownDialogs(QStringLiteral("passwordNotSaved"));
}

// Where each control of the dialog stands, by name.
QMap<QString, QRect> controlsOf(WOpenNetwork* dialog)
{
    QMap<QString, QRect> controls;
    for (QWidget* control : dialog->findChildren<QWidget*>()) {
        if (control->isVisible() && control->focusPolicy() != Qt::NoFocus && !control->objectName().isEmpty())
            controls.insert(control->objectName(), QRect(control->mapTo(dialog, QPoint(0, 0)), control->size()));
    }
    return controls;
}

void clickOk(WOpenNetwork* dialog)
{
    QPushButton* ok = dialog->buttonBox()->button(QDialogButtonBox::Ok);
    QVERIFY(ok->isEnabled());
    QTest::mouseClick(ok, Qt::LeftButton);
}

// alice signs in through a new dialog with "Save password" ticked; true once she is signed in and
// the dialog has gone ("Connected", then it closes by itself).
bool signInSavingPassword()
{
    QPointer<WOpenNetwork> dialog = WOpenNetwork::openNetwork(false, true, nullptr);
    field(dialog, "userName")->setText(QStringLiteral("alice"));
    field(dialog, "password")->setText(PASSWORD);
    savePassword(dialog)->setChecked(true);
    clickOk(dialog);
    return QTest::qWaitFor([] { return KNetwork::state() == NETWORK_OPENED; }, SERVICE_MS)
        && QTest::qWaitFor([&dialog] { return dialog.isNull(); });
}
} // namespace

// Signing in through the dialog against the stand-in service: failures shown where they belong,
// and a password kept in the desktop's credential store (a private keyring where the machine has
// one) that signs in at the next start without a word.
class tst_WOpenNetworkSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void failureIsShownInTheDialog_data();
    void failureIsShownInTheDialog();
    void unvalidatedAddressOffersTheEmailDialog();
    void keptPasswordSignsInAtTheNextStart();
    void refusedKeptPasswordIsForgotten_data();
    void refusedKeptPasswordIsForgotten();
    void keptPasswordOutlivesALockOut();
    void returnDoesNothingWhileOkIsOff_data();
    void returnDoesNothingWhileOkIsOff();
    void passwordEmptiedAfterOk_data();
    void passwordEmptiedAfterOk();
    void passwordTheStoreRefusesIsToldOnce();
    void storeIsAskedOnlyWithSomethingToKeep_data();
    void storeIsAskedOnlyWithSomethingToKeep();
    void firstRunIsAskedOnce();
    void unreachableWhileHiddenRetriesLater();

private:
    testsupport::StandInService _service;
};

void tst_WOpenNetworkSession::initTestCase()
{
    qInfo("credential store: %s", realStore() ? "a private keyring" : "none (its failure path)");
    QVERIFY(_service.addUser(QStringLiteral("alice"), PASSWORD));
    QVERIFY(_service.addUser(QStringLiteral("keeper"), PASSWORD));
    QVERIFY(_service.addUser(QStringLiteral("carol1"), PASSWORD, 2,
                             {QStringLiteral("--email"), QStringLiteral("carol@example.org"), QStringLiteral("--unvalidated")}));
    QVERIFY(_service.start());
    _service.useForClient();
    WOpenNetwork::setCloseDelay(0);
    App->firstRun = false;
}

void tst_WOpenNetworkSession::cleanup()
{
    testsupport::signOut();
    delete WOpenNetwork::openNetwork(false, false, nullptr);
    testsupport::deleteDialogs();
    App->GetSettings()->remove(QStringLiteral("WOpenNetwork"));
    _service.useForClient();
}

void tst_WOpenNetworkSession::failureIsShownInTheDialog_data()
{
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("unreachable");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("anchor"); // empty: an error dialog
    QTest::newRow("wrong password") << "alice" << "wrong-one" << false << int(SERVERERROR_WRONGPASSWORD) << "password";
    QTest::newRow("unknown user") << "nobody1" << PASSWORD << false << int(SERVERERROR_USERNOTFOUND) << "userName";
    // Refused at once or never answered: either code of a service out of reach.
    QTest::newRow("no service") << "alice" << PASSWORD << true << int(SERVERERROR_UNREACHABLE) << "";
}

void tst_WOpenNetworkSession::failureIsShownInTheDialog()
{
    QFETCH(QString, userName);
    QFETCH(QString, password);
    QFETCH(bool, unreachable);
    QFETCH(int, code);
    QFETCH(QString, anchor);
    if (unreachable)
        pointAtNothing();
    QSignalSpy quit(aQuit, &QAction::triggered);
    WOpenNetwork* dialog = WOpenNetwork::openNetwork(false, true, nullptr);
    field(dialog, "userName")->setText(userName);
    field(dialog, "password")->setText(password);
    const QSize size = dialog->size();
    const QMap<QString, QRect> controls = controlsOf(dialog);
    clickOk(dialog);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->findChildren<WError*>().size(), 1, SERVICE_MS);
    WError* error = dialog->findChildren<WError*>().constFirst();
    if (code == SERVERERROR_UNREACHABLE)
        QVERIFY2(error->code() == SERVERERROR_UNREACHABLE || error->code() == SERVERERROR_DOESNOTRESPOND,
                 qPrintable(QString::number(error->code())));
    else
        QCOMPARE(error->code(), code);
    QCOMPARE(KNetwork::state(), int(NETWORK_CLOSED));
    if (anchor.isEmpty()) {
        QVERIFY(error->dialog());
        QVERIFY(error->dialog()->isVisible());
    } else {
        // On screen, under the field at fault, with the message of its status.
        QVERIFY(!error->dialog());
        QCOMPARE(testsupport::balloonUnder(field(dialog, qPrintable(anchor))), error);
        QCOMPARE(error->findChild<QLabel*>(QStringLiteral("text"))->text(),
                 WError::statusText(EServerCommandError(code), QString()));
        QTRY_VERIFY(field(dialog, qPrintable(anchor))->hasFocus());
        // The dialog keeps its layout and its size: the balloon lies over what is below the field
        // until the next click, key or focus loss there.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(dialog->size(), size);
        QCOMPARE(controlsOf(dialog), controls);
        QTest::mouseClick(field(dialog, qPrintable(anchor)), Qt::LeftButton);
        QTRY_VERIFY(dialog->findChildren<WError*>().isEmpty());
    }
    if (code == SERVERERROR_WRONGPASSWORD) {
        QVERIFY(field(dialog, "password")->text().isEmpty());
        QVERIFY(field(dialog, "password")->isEnabled());
    }
    // The dialog stays for another try.
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->progress());
    QVERIFY(dialog->buttonBox()->button(QDialogButtonBox::Cancel)->isEnabled());
    QCOMPARE(quit.size(), 0);
}

// An account whose address waits for validation is told so with that address; answering that the
// address shall change opens the e-mail dialog over the sign-in dialog, for the name as typed
// without its spaces, and the new address gets the validation e-mail.
void tst_WOpenNetworkSession::unvalidatedAddressOffersTheEmailDialog()
{
    WOpenNetwork* dialog = WOpenNetwork::openNetwork(false, true, nullptr);
    field(dialog, "userName")->setText(QStringLiteral(" Carol1 "));
    field(dialog, "password")->setText(PASSWORD);
    clickOk(dialog);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->findChildren<WError*>().size(), 1, SERVICE_MS);
    WError* error = dialog->findChildren<WError*>().constFirst();
    QCOMPARE(error->code(), SERVERERROR_EMAILNOTVALIDATED);
    QCOMPARE(KNetwork::state(), int(NETWORK_CLOSED));
    QVERIFY(error->dialog() && error->dialog()->isVisible());
    QLabel* message = nullptr;
    for (QLabel* label : error->dialog()->findChildren<QLabel*>()) {
        if (label->text().contains(QStringLiteral("<b>carol@example.org</b>")))
            message = label;
    }
    QVERIFY(message);
    QVERIFY(dialog->findChildren<WChangeValidationEmail*>().isEmpty());

    QTest::mouseClick(error->dialog()->buttonBox()->button(QDialogButtonBox::Yes), Qt::LeftButton);
    QTRY_COMPARE(dialog->findChildren<WChangeValidationEmail*>().size(), 1);
    WChangeValidationEmail* change = dialog->findChildren<WChangeValidationEmail*>().constFirst();
    QVERIFY(change->isVisible());
    QCOMPARE(field(change, "email")->text(), QStringLiteral("carol@example.org"));
    field(change, "password")->setText(PASSWORD);
    field(change, "email")->setText(QStringLiteral("carol.new@example.org"));
    QTest::mouseClick(change->buttonBox()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(change->progress() && change->progress()->state() == WProgress::Finished, true,
                              SERVICE_MS);
    QCOMPARE(_service.rows(QStringLiteral("SELECT address FROM sent_mails WHERE kind = 'validation' AND account_id = %1")
                               .arg(_service.accountId(QStringLiteral("carol1")))),
             QList<QStringList> {{QStringLiteral("carol.new@example.org")}});
    // The sign-in dialog stays for the next try.
    QVERIFY(dialog->isVisible());
}

void tst_WOpenNetworkSession::keptPasswordSignsInAtTheNextStart()
{
    QVERIFY(signInSavingPassword());
    // Whatever the store did, the password is in no setting, under any key.
    QVERIFY2(!allSettingValues().contains(PASSWORD), qPrintable(allSettingValues()));
    const QString entry = QStringLiteral("WOpenNetwork/users/alice");
    if (!realStore()) {
        // No store: the password is not kept anywhere, the box no longer claims it is, and the
        // user is told.
        QTRY_COMPARE(App->GetSettings()->value(entry).toString(), QStringLiteral("no;"));
        QTRY_COMPARE(passwordNotSavedMessages().size(), 1);
        return;
    }
    QVERIFY(passwordNotSavedMessages().isEmpty());
    QTRY_COMPARE(App->GetSettings()->value(entry).toString(), QStringLiteral("yes;"));
    QCOMPARE(storedSecret(QStringLiteral("alice")), PASSWORD);
    testsupport::signOut();
    QCOMPARE(KNetwork::state(), int(NETWORK_CLOSED));

    // The next start, at login: the sign-in runs without the dialog and without a question.
    App->firstRun = true;
    const auto restore = qScopeGuard([] { App->firstRun = false; });
    const QPointer<WOpenNetwork> dialog = WOpenNetwork::openNetwork(true, false, nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(KNetwork::state(), int(NETWORK_OPENED), SERVICE_MS);
    QVERIFY(dialog.isNull() || !dialog->isVisible());
    QVERIFY(!QApplication::activeModalWidget() || !qobject_cast<WQuestion*>(QApplication::activeModalWidget()));
    // The hidden dialog goes once "Connected", and the program stays in the tray.
    QTRY_VERIFY(dialog.isNull());
    QVERIFY(App->network->networkWindow());
    QVERIFY(!App->network->networkWindow()->isVisible());
}

void tst_WOpenNetworkSession::refusedKeptPasswordIsForgotten_data()
{
    QTest::addColumn<bool>("atStart");
    QTest::newRow("Ok in the dialog") << false;
    QTest::newRow("signed in at start, the dialog hidden") << true;
}

// A refusal while the dialog is hidden (a sign-in at start) waits for the dialog: once the user
// opens it, the balloon shows under the password field.
void tst_WOpenNetworkSession::refusedKeptPasswordIsForgotten()
{
    QFETCH(bool, atStart);
    MemoryCredentialStore store;
    store.setSecret(KRememberedUsers::storeKey(QStringLiteral("alice")), QStringLiteral("old-pass1"));
    App->GetSettings()->setValue(QStringLiteral("WOpenNetwork/users/alice"), QStringLiteral("yes;"));
    App->GetSettings()->setValue(QStringLiteral("WOpenNetwork/defaultUser"), QStringLiteral("alice"));
    WOpenNetwork* dialog = WOpenNetwork::openNetwork(atStart, !atStart, nullptr);
    if (!atStart) {
        QTRY_COMPARE(field(dialog, "password")->text(), QStringLiteral("old-pass1"));
        QVERIFY(!field(dialog, "password")->isEnabled());
        QVERIFY(savePassword(dialog)->isChecked());
        clickOk(dialog);
    }
    QTRY_COMPARE_WITH_TIMEOUT(dialog->findChildren<WError*>().size(), 1, SERVICE_MS);
    WError* error = dialog->findChildren<WError*>().constFirst();
    QCOMPARE(error->code(), int(SERVERERROR_WRONGPASSWORD));
    if (atStart) {
        QVERIFY(!dialog->isVisible());
        aOpen->trigger();
        QTRY_VERIFY(dialog->isVisible());
    }
    QTRY_COMPARE(testsupport::balloonUnder(field(dialog, "password")), error);
    QVERIFY(field(dialog, "password")->isEnabled());
    QVERIFY(field(dialog, "password")->text().isEmpty());
    QVERIFY(!savePassword(dialog)->isChecked());
    QCOMPARE(App->GetSettings()->value(QStringLiteral("WOpenNetwork/users/alice")).toString(), QStringLiteral("no;"));
    QTRY_VERIFY(store.secret(KRememberedUsers::storeKey(QStringLiteral("alice"))).isEmpty());
}

// Someone at this address guesses at keeper's password until the service locks the address out of
// the account. Keeper's kept password, right all along, is then refused too: the service's own
// message tells how long to wait, and the password stays kept, the box ticked, the field filled.
void tst_WOpenNetworkSession::keptPasswordOutlivesALockOut()
{
    const QString name = QStringLiteral("keeper");
    int refusal = SERVERERROR_WRONGPASSWORD;
    for (int guess = 0; guess < 20 && refusal == SERVERERROR_WRONGPASSWORD; ++guess) {
        KServerCommand command;
        command.addParameter(QStringLiteral("p"), QStringLiteral("guess-%1").arg(guess));
        command.addParameter(QStringLiteral("u"), name);
        command.addParameter(QStringLiteral("connectionId"), QStringLiteral("01ARZ3NDEKTSV4RRFFQ69G5FAV"));
        QSignalSpy done(&command, &KServerCommand::done);
        command.start(QStringLiteral("OpenNetwork"));
        QVERIFY(done.wait(SERVICE_MS));
        refusal = command.error();
    }
    QCOMPARE(refusal, int(SERVERERROR_AUTOFORMATTED));

    MemoryCredentialStore store;
    store.setSecret(KRememberedUsers::storeKey(name), PASSWORD);
    App->GetSettings()->setValue(QStringLiteral("WOpenNetwork/users/keeper"), QStringLiteral("yes;"));
    App->GetSettings()->setValue(QStringLiteral("WOpenNetwork/defaultUser"), name);
    WOpenNetwork* dialog = WOpenNetwork::openNetwork(false, true, nullptr);
    QTRY_COMPARE(field(dialog, "password")->text(), PASSWORD);
    clickOk(dialog);
    QTRY_COMPARE_WITH_TIMEOUT(shownDialogs(QStringLiteral("serverMessage")).size(), 1, SERVICE_MS);
    WDialog* message = shownDialogs(QStringLiteral("serverMessage")).constFirst();
    QCOMPARE(message->title(), QStringLiteral("Too many attempts"));
    QVERIFY(message->findChild<QLabel*>()->text().contains(QStringLiteral("Try again in")));
    QCOMPARE(KNetwork::state(), int(NETWORK_CLOSED));
    QVERIFY(dialog->findChildren<WError*>().isEmpty());
    QVERIFY(savePassword(dialog)->isChecked());
    QCOMPARE(field(dialog, "password")->text(), PASSWORD);
    QVERIFY(!field(dialog, "password")->isEnabled());
    QCOMPARE(App->GetSettings()->value(QStringLiteral("WOpenNetwork/users/keeper")).toString(), QStringLiteral("yes;"));
    QCOMPARE(store.secret(KRememberedUsers::storeKey(name)), PASSWORD);
}

void tst_WOpenNetworkSession::returnDoesNothingWhileOkIsOff_data()
{
    QTest::addColumn<QString>("typedOver"); // typed over the remembered name, which is selected
    QTest::addColumn<QString>("chosen");    // another remembered name chosen in the list
    QTest::newRow("the name typed over") << "new-pass1" << "";
    QTest::newRow("another remembered name, its password still being read") << "" << "keeper";
    QTest::newRow("the remembered password still being read") << "" << "";
}

// With a remembered password, the password field is off and the name selected: what the user types
// goes over the name, the password goes and Ok with it. Return in the name then does what Ok does:
// nothing. No sign-in reaches the service, under no name and with no password, the one of another
// name least of all; nothing is remembered of the typed text, and the kept passwords stay.
void tst_WOpenNetworkSession::returnDoesNothingWhileOkIsOff()
{
    QFETCH(QString, typedOver);
    QFETCH(QString, chosen);
    MemoryCredentialStore store;
    store.setSecret(KRememberedUsers::storeKey(QStringLiteral("alice")), PASSWORD);
    store.setSecret(KRememberedUsers::storeKey(QStringLiteral("keeper")), QStringLiteral("keeper-pass1"));
    App->GetSettings()->setValue(QStringLiteral("WOpenNetwork/users/alice"), QStringLiteral("yes;"));
    App->GetSettings()->setValue(QStringLiteral("WOpenNetwork/users/keeper"), QStringLiteral("yes;"));
    App->GetSettings()->setValue(QStringLiteral("WOpenNetwork/defaultUser"), QStringLiteral("alice"));
    const QString settingsBefore = allSettingValues();
    const auto signIns = [this] { return _service.log().count("/commands/cmd_opennetwork.php"); };
    const qsizetype signInsBefore = signIns();

    WOpenNetwork* dialog = WOpenNetwork::openNetwork(false, true, nullptr);
    QLineEdit* name = field(dialog, "userName");
    QLineEdit* password = field(dialog, "password");
    QPushButton* ok = dialog->buttonBox()->button(QDialogButtonBox::Ok);
    if (!typedOver.isEmpty() || !chosen.isEmpty()) {
        QTRY_COMPARE(password->text(), PASSWORD);
        QVERIFY(!password->isEnabled());
        QCOMPARE(name->selectedText(), QStringLiteral("alice"));
    }
    if (!typedOver.isEmpty()) {
        QTest::keyClicks(name, typedOver);
        QCOMPARE(name->text(), typedOver);
        QVERIFY(!savePassword(dialog)->isChecked());
    }
    if (!chosen.isEmpty()) {
        auto* names = qobject_cast<QComboBox*>(name->parentWidget());
        names->setCurrentIndex(names->findText(chosen));
        QCOMPARE(name->text(), chosen);
    }
    QVERIFY(password->text().isEmpty());
    QVERIFY(!ok->isEnabled());
    QTest::keyClick(name, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(KNetwork::state(), int(NETWORK_CLOSED));
    QVERIFY(dialog->findChildren<WError*>().isEmpty());
    QCOMPARE(allSettingValues(), settingsBefore);

    // The kept passwords are there still: alice's, filled in again, turns Ok on, and Return signs
    // in with it, the only sign-in.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("alice"));
    QTRY_COMPARE(password->text(), PASSWORD);
    QVERIFY(ok->isEnabled());
    QTest::keyClick(name, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(KNetwork::state(), int(NETWORK_OPENED), SERVICE_MS);
    QTRY_COMPARE(signIns() - signInsBefore, 1);
    QCOMPARE(store.secret(KRememberedUsers::storeKey(QStringLiteral("keeper"))), QStringLiteral("keeper-pass1"));
}

void tst_WOpenNetworkSession::passwordEmptiedAfterOk_data()
{
    QTest::addColumn<bool>("connecting"); // emptied while signing in, or right behind the click
    QTest::newRow("right behind the click") << false;
    QTest::newRow("while connecting") << true;
}

// Ok reaches the dialog queued, behind keys typed right after the click: a password emptied there
// starts no sign-in. While signing in, the overlay shows Cancel alone and the fields still take
// keys: a password emptied then leaves Ok off once the overlay goes. Return in the name then does
// nothing.
void tst_WOpenNetworkSession::passwordEmptiedAfterOk()
{
    QFETCH(bool, connecting);
    App->GetSettings()->setValue(QStringLiteral("WOpenNetwork/users/nobody1"), QStringLiteral("no;"));
    App->GetSettings()->setValue(QStringLiteral("WOpenNetwork/defaultUser"), QStringLiteral("nobody1"));
    WOpenNetwork* dialog = WOpenNetwork::openNetwork(false, true, nullptr);
    QLineEdit* password = field(dialog, "password");
    password->setText(PASSWORD);
    clickOk(dialog);
    if (connecting) {
        // Ok's queued sign-in, and nothing else: the answer cannot have come yet.
        QCoreApplication::sendPostedEvents(dialog, QEvent::MetaCall);
        QCOMPARE(KNetwork::state(), int(NETWORK_OPENING));
        QVERIFY(!dialog->buttonBox()->button(QDialogButtonBox::Ok));
    }
    password->selectAll();
    QTest::keyClick(password, Qt::Key_Backspace);
    QVERIFY(password->text().isEmpty());

    if (connecting) {
        QTRY_COMPARE_WITH_TIMEOUT(dialog->findChildren<WError*>().size(), 1, SERVICE_MS);
        QCOMPARE(dialog->findChildren<WError*>().constFirst()->code(), SERVERERROR_USERNOTFOUND);
    } else {
        QCoreApplication::processEvents();
        QVERIFY(dialog->findChildren<WError*>().isEmpty());
    }
    QCOMPARE(KNetwork::state(), int(NETWORK_CLOSED));
    QVERIFY(!dialog->buttonBox()->button(QDialogButtonBox::Ok)->isEnabled());
    QTest::keyClick(field(dialog, "userName"), Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(KNetwork::state(), int(NETWORK_CLOSED));
}

// A credential store that refuses the password: the sign-in goes on, and one message says that
// the password could not be remembered and why; the next sign-in asks for it without trying again.
void tst_WOpenNetworkSession::passwordTheStoreRefusesIsToldOnce()
{
    MemoryCredentialStore store;
    store.setReachable(false);
    QVERIFY(signInSavingPassword());
    QTRY_COMPARE(passwordNotSavedMessages().size(), 1);
    const QPointer<WDialog> message = passwordNotSavedMessages().constFirst();
    QCOMPARE(message->title(), QStringLiteral("Password not saved"));
    const auto texts = message->findChildren<QLabel*>(QStringLiteral("text"));
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts.constFirst()->text().contains(QStringLiteral("The credential store cannot be reached.")),
             qPrintable(texts.constFirst()->text()));
    QCOMPARE(App->GetSettings()->value(QStringLiteral("WOpenNetwork/users/alice")).toString(), QStringLiteral("no;"));

    // The message lies over the main window, which signing out takes down with it.
    testsupport::signOut();
    if (message)
        message->close();
    QTRY_VERIFY(passwordNotSavedMessages().isEmpty());
    WOpenNetwork* dialog = WOpenNetwork::openNetwork(false, true, nullptr);
    field(dialog, "userName")->setText(QStringLiteral("alice"));
    QVERIFY(!savePassword(dialog)->isChecked());
    QVERIFY(field(dialog, "password")->text().isEmpty());
    field(dialog, "password")->setText(PASSWORD);
    clickOk(dialog);
    QTRY_COMPARE_WITH_TIMEOUT(KNetwork::state(), int(NETWORK_OPENED), SERVICE_MS);
    QVERIFY(passwordNotSavedMessages().isEmpty());
}

void tst_WOpenNetworkSession::storeIsAskedOnlyWithSomethingToKeep_data()
{
    QTest::addColumn<QString>("entry"); // alice's remembered entry before; empty: none
    QTest::addColumn<bool>("save");     // "Save password" at the sign-in
    QTest::addColumn<int>("requests");
    QTest::newRow("a new name") << "" << false << 0;
    QTest::newRow("a name whose password is not kept") << "no;" << false << 0;
    QTest::newRow("the kept password as it is") << "yes;" << true << 1; // read to fill the field
    QTest::newRow("a password to keep") << "" << true << 1;
}

// Signing in asks the credential store only when it has something to read or keep: a machine
// without one (Xvfb, a server) hears of it only from a user who asked for a password to be kept.
void tst_WOpenNetworkSession::storeIsAskedOnlyWithSomethingToKeep()
{
    QFETCH(QString, entry);
    QFETCH(bool, save);
    QFETCH(int, requests);
    MemoryCredentialStore store;
    store.setSecret(KRememberedUsers::storeKey(QStringLiteral("alice")), PASSWORD);
    if (!entry.isEmpty()) {
        App->GetSettings()->setValue(QStringLiteral("WOpenNetwork/users/alice"), entry);
        App->GetSettings()->setValue(QStringLiteral("WOpenNetwork/defaultUser"), QStringLiteral("alice"));
    }
    QPointer<WOpenNetwork> dialog = WOpenNetwork::openNetwork(false, true, nullptr);
    if (entry == QLatin1String("yes;")) {
        QTRY_COMPARE(field(dialog, "password")->text(), PASSWORD);
    } else {
        field(dialog, "userName")->setText(QStringLiteral("alice"));
        field(dialog, "password")->setText(PASSWORD);
    }
    savePassword(dialog)->setChecked(save);
    clickOk(dialog);
    QTRY_COMPARE_WITH_TIMEOUT(KNetwork::state(), int(NETWORK_OPENED), SERVICE_MS);
    QTRY_VERIFY(dialog.isNull());
    QTRY_COMPARE(App->GetSettings()->value(QStringLiteral("WOpenNetwork/users/alice")).toString(),
                 save ? QStringLiteral("yes;") : QStringLiteral("no;"));
    QCOMPARE(store.requests(), requests);
}

// A new installation asks whether to create a user when the sign-in dialog first opens, and not
// again when the dialog comes back after Disconnect.
void tst_WOpenNetworkSession::firstRunIsAskedOnce()
{
    WCloseNetwork::setCloseDelay(0);
    App->firstRun = true;
    const auto restore = qScopeGuard([] { App->firstRun = false; });
    QPointer<WOpenNetwork> dialog = WOpenNetwork::openNetwork(false, true, nullptr);
    WQuestion* question = dialog->findChild<WQuestion*>(QStringLiteral("firstRun"));
    QVERIFY(question);
    QTRY_VERIFY(question->isVisible());
    question->reject(); // No: the account exists already
    field(dialog, "userName")->setText(QStringLiteral("alice"));
    field(dialog, "password")->setText(PASSWORD);
    clickOk(dialog);
    QTRY_COMPARE_WITH_TIMEOUT(KNetwork::state(), int(NETWORK_OPENED), SERVICE_MS);
    QTRY_VERIFY(dialog.isNull());

    aCloseNetwork->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(shownSignInDialog(), SERVICE_MS);
    QCOMPARE(KNetwork::state(), int(NETWORK_CLOSED));
    QVERIFY(!shownSignInDialog()->findChild<WQuestion*>(QStringLiteral("firstRun")));
}

// Started at login with the service away: nothing is shown, and the sign-in is tried again after
// a wait that doubles each time, until the dialog is shown.
void tst_WOpenNetworkSession::unreachableWhileHiddenRetriesLater()
{
    MemoryCredentialStore store;
    store.setSecret(KRememberedUsers::storeKey(QStringLiteral("alice")), PASSWORD);
    App->GetSettings()->setValue(QStringLiteral("WOpenNetwork/users/alice"), QStringLiteral("yes;"));
    App->GetSettings()->setValue(QStringLiteral("WOpenNetwork/defaultUser"), QStringLiteral("alice"));
    pointAtNothing();

    QSignalSpy quit(aQuit, &QAction::triggered);
    WOpenNetwork* dialog = WOpenNetwork::openNetwork(true, false, nullptr);
    QTRY_COMPARE(KNetwork::state(), int(NETWORK_OPENING));
    QTRY_COMPARE_WITH_TIMEOUT(KNetwork::state(), int(NETWORK_CLOSED), SERVICE_MS);
    QTRY_COMPARE(dialog->retryInterval(), 4000);
    QVERIFY(!dialog->isVisible());
    QVERIFY(dialog->findChildren<WError*>().isEmpty());
    QCOMPARE(quit.size(), 0);

    // The service is back: the retry signs in.
    _service.useForClient();
    QTRY_COMPARE_WITH_TIMEOUT(KNetwork::state(), int(NETWORK_OPENED), SERVICE_MS);
}

QUILLMESH_TEST_MAIN(tst_WOpenNetworkSession)
#include "tst_WOpenNetworkSession.moc"
