/*
 * Drives the options dialog as a user would, finding its fields by object name, and compares what
 * they show with the settings held by the application, its network, traffic and chat objects. A
 * test opens the dialog, changes fields, then presses OK or Cancel, after which the dialog pointer
 * is dead. One service and one account serve the whole run, so a value stored by one test is still
 * there for the next, and tests put back what they change where later ones depend on it. Some
 * checks go further than the dialog: the raw settings file is read, and the built client is
 * started as a separate process to see which language it loads.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include "DialogSupport.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KTranslator.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "TestSupport.h"
#include "TestMain.h"
#include "chat/KNetworkChat.h"
#include "views/WChatOptions.h"
#include "views/WError.h"
#include "views/WOption.h"
#include "views/WOptionContainer.h"
#include "views/WTrafficOptions.h"

namespace {
// Used both to create the account and to sign in, so the two cannot drift apart.
const QString PASSWORD = QStringLiteral("pass-Word1");

// Searches the whole widget tree below the dialog by type and object name. A miss gives null after
// a warning; callers mostly use the result straight away, so the warning is what names the field
// when a test stops there.
template <class T>
T* child(QWidget* dialog, const char* name)
{
    T* found = dialog->findChild<T*>(QLatin1String(name));
    if (!found)
        qWarning() << "no child" << name;
    return found;
}

// Presses a button of the dialog and waits until it has answered and gone.
bool press(WOptionContainer* dialog, QDialogButtonBox::StandardButton button)
{
    // The dialog deletes itself once it has answered, so a guarded pointer is watched rather than
    // the raw one. False means it was still there when the wait ran out, as when OK is refused.
    // After true, the caller's own pointer must not be used.
    QPointer<WOptionContainer> alive(dialog);
    dialog->buttonBox()->button(button)->click();
    return QTest::qWaitFor([&alive] { return alive.isNull(); });
}

// Answers the next folder chooser with a folder.
void chooseFolderLater(QObject* context, const QString& folder)
{
    // The chooser runs its own event loop inside the click that opens it, so this must be called
    // before that click: the timer then fires within that loop, when the chooser is the active
    // modal widget. Called afterwards, it would never be reached.
    QTimer::singleShot(0, context, [folder] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!chooser)
            return;
        chooser->setDirectory(folder);
        chooser->selectFile(folder);
        // QFileDialog makes accept() protected, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(chooser, "accept");
    });
}

// The language that the built client loads when it next starts on a desktop of the given locale,
// as it reports it; started as at a login without signing in, it ends at once.
QString languageLoadedAtStart(const QString& systemLocale)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LANGUAGE can outrank the locale variables, so it is removed along with the others and LC_ALL
    // alone decides the system language.
    for (const QString& name : {QStringLiteral("LANGUAGE"), QStringLiteral("LC_MESSAGES"), QStringLiteral("LANG")})
        environment.remove(name);
    environment.insert(QStringLiteral("LC_ALL"), systemLocale);
    // Information messages have to be let through, since the loaded language is read from one of
    // them.
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("default.info=true"));
    QProcess client;
    client.setProcessEnvironment(environment);
    // Log messages normally go to standard error; merging the channels lets one readAll() see
    // them.
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(qEnvironmentVariable("QUILLMESH_CLIENT_BIN"), {QStringLiteral("-system:startup")});
    // A client that cannot be started, runs longer than 60 seconds, crashes or returns a non-zero
    // code gives this text, which matches no expected language.
    if (!client.waitForFinished(60000) || client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0)
        return QStringLiteral("no start");
    const QString output = QString::fromUtf8(client.readAll());
    const QRegularExpressionMatch loaded = QRegularExpression(QStringLiteral("Local loaded: ([A-Za-z_]+)")).match(output);
    // Without the message the whole output is returned, so that the failed comparison prints what
    // the client did say.
    return loaded.hasMatch() ? loaded.captured(1) : output;
}
} // namespace

// The options dialog on a real session of the stand-in service: what each page shows, what OK
// stores (and what a new sign-in reads back), what Cancel and a signed-out dialog leave alone.
class tst_OptionsDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test calls this after each test function and after each data row, also when a check
    // failed and returned early, so no dialog or session leaks into the next one.
    void cleanup();
    void signedOutTabs_data();
    void signedOutTabs();
    void signedOutOkStoresOnlyGeneralAndNetwork();
    // Runs before the tests that store other traffic values for the same account, because it
    // expects the values of an account nobody has configured. Qt Test follows the order of
    // declaration, so moving this slot further down would break it.
    void defaultTrafficSettings();
    void networkChoiceStoredOnOk();
    void portStatus_data();
    void portStatus();
    void portOutOfRangeKeepsTheDialogOpen_data();
    void portOutOfRangeKeepsTheDialogOpen();
    void manualPortHoldsTheHighestPort_data();
    void manualPortHoldsTheHighestPort();
    void downloadTotalSlider_data();
    void downloadTotalSlider();
    void sliderRows_data();
    void sliderRows();
    void everyPageReadBackAfterNewSignIn();
    void cancelChangesNothing();
    void emoticonBoxes();
    void alertFileReplacement();
    void everyFieldNamed();
    void generalPageOnANewProfile_data();
    void generalPageOnANewProfile();
    void languageOfTheNextStart_data();
    void languageOfTheNextStart();

private:
    // The dialog comes without a parent, which is how cleanup() finds it among the top-level
    // windows if the test did not close it.
    WOptionContainer* open(__EOPTIONTYPE type = OPTIONTYPE_GENERAL);

    testsupport::StandInService _service;
    // Holds the download folder and sound files of the tests; the directory goes away with the
    // test object.
    QTemporaryDir _disk;
};

void tst_OptionsDialog::initTestCase()
{
    QVERIFY(_service.addUser(QStringLiteral("alice"), PASSWORD));
    QVERIFY(_service.start());
    // Every later sign-in depends on this call, which comes after the service has started.
    _service.useForClient();
}

void tst_OptionsDialog::cleanup()
{
    // One window may take others with it.
    QList<QPointer<QWidget>> windows;
    // The windows are gathered first and deleted in a second loop, because deleting while walking
    // the list could reach a window that has already gone with another.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<WOptionContainer*>(window))
            windows.append(window);
    }
    // A window destroyed in the meantime reads as null here, and deleting null does nothing.
    for (const QPointer<QWidget>& window : windows)
        delete window.data();
    // Also reached after tests that never signed in.
    testsupport::signOut();
}

WOptionContainer* tst_OptionsDialog::open(__EOPTIONTYPE type)
{
    return WOptionContainer::showOptions(nullptr, type);
}

// `type` is the number passed as an option type and `tab` the index expected afterwards. The two
// differ: type 0 leads to tab 1. Types 1 and 2 belong to pages that are disabled while signed out,
// so the dialog stays where it was.
void tst_OptionsDialog::signedOutTabs_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("tab");
    QTest::newRow("network") << 0 << 1;
    QTest::newRow("traffic stays on general") << 1 << 0;
    QTest::newRow("chat stays on general") << 2 << 0;
    QTest::newRow("3 general") << 3 << 0;
    QTest::newRow("4 general") << 4 << 0;
    QTest::newRow("7 general") << 7 << 0;
}

void tst_OptionsDialog::signedOutTabs()
{
    QFETCH(int, type);
    QFETCH(int, tab);
    // Built directly rather than through open(), so the test sees the state the constructor
    // leaves: tab 1 current, and tabs 2 and 3 disabled.
    auto* dialog = new WOptionContainer(nullptr);
    QCOMPARE(dialog->count(), 4);
    QCOMPARE(dialog->currentIndex(), 1);
    QCOMPARE(dialog->subTitle(), QStringLiteral("Modify your network configuration"));
    QVERIFY(dialog->tabButton(0)->isEnabled());
    QVERIFY(dialog->tabButton(1)->isEnabled());
    QVERIFY(!dialog->tabButton(2)->isEnabled());
    QVERIFY(!dialog->tabButton(3)->isEnabled());
    // The dialog begins on tab 1, so it is moved to General first. Otherwise the network row would
    // pass without any switch, and the other rows could not tell staying on General from staying
    // on the first page.
    dialog->setCurrentOptionPage(OPTIONTYPE_GENERAL);
    dialog->setCurrentOptionPage(__EOPTIONTYPE(type));
    QCOMPARE(dialog->currentIndex(), tab);
    QCOMPARE(dialog->subTitle(), dialog->options().at(tab)->description());
    delete dialog;
}

void tst_OptionsDialog::signedOutOkStoresOnlyGeneralAndNetwork()
{
    // Port and general settings are copied before the dialog opens, to be put back at the end.
    const quint16 port = App->network->getServerPort();
    const _TMainGeneralSettings general = App->settings();
    WOptionContainer* dialog = open();
    child<QComboBox>(dialog, "fontSize")->setCurrentIndex(3);
    child<QRadioButton>(dialog, "manualPort")->setChecked(true);
    auto* manual = child<QLineEdit>(dialog, "manualPortField");
    manual->clear();
    // A refused key shows the balloon and keeps the text.
    QTest::keyClicks(manual, QStringLiteral("60x"));
    QCOMPARE(manual->text(), QStringLiteral("60"));
    QTRY_VERIFY(dialog->findChild<WError*>());
    // The digits join the text that survived the refused key: "60" and "01" make the port 6001
    // checked below.
    QTest::keyClicks(manual, QStringLiteral("01"));
    // Looked up directly because the label is expected to be absent; child() would print a warning
    // for it.
    QVERIFY(!dialog->findChild<QLabel*>(QStringLiteral("status")));
    QVERIFY(!child<QCheckBox>(dialog, "publicSound")->isChecked());
    QVERIFY(!child<QCheckBox>(dialog, "smileys")->isChecked());
    QVERIFY(press(dialog, QDialogButtonBox::Ok));
    QCOMPARE(App->settings().fontSize, 3);
    QCOMPARE(App->network->getServerPort(), quint16(6001));
    // The port is saved as well as set, since OK has stored 6001.
    App->network->SetServerPort(port);
    App->network->SaveNetworkSettings();
    App->setSettings(general);
}

void tst_OptionsDialog::defaultTrafficSettings()
{
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    WOptionContainer* dialog = open(OPTIONTYPE_TRAFFIC);
    QCOMPARE(dialog->currentIndex(), 2);
    // These are the values of an account with no traffic settings of its own. The speed field
    // already shows 50 and the idle box is ticked, yet both are disabled until the limit is
    // ticked.
    QCOMPARE(child<QSlider>(dialog, "uploadTotal")->value(), 4);
    QCOMPARE(child<QSlider>(dialog, "uploadPerUser")->value(), 1);
    QVERIFY(!child<QCheckBox>(dialog, "limitSpeed")->isChecked());
    QCOMPARE(child<QSpinBox>(dialog, "speed")->value(), 50);
    QVERIFY(!child<QSpinBox>(dialog, "speed")->isEnabled());
    QVERIFY(child<QCheckBox>(dialog, "notWhileIdle")->isChecked());
    QVERIFY(!child<QCheckBox>(dialog, "notWhileIdle")->isEnabled());
    QCOMPARE(child<QSlider>(dialog, "downloadTotal")->value(), WTrafficOptions::NO_LIMIT_POSITION);
    QCOMPARE(child<QSlider>(dialog, "downloadPerUser")->value(), 1);
    QVERIFY(child<QLabel>(dialog, "status")->text().contains(QStringLiteral("The port")));
    const QString path = QDir::toNativeSeparators(App->network->networkTraffic()->downloadPath());
    // The tooltip holds the whole path in the platform's own separators, so it is compared instead
    // of the label's text.
    QTRY_COMPARE(child<QLabel>(dialog, "downloadPath")->toolTip(), path);

    // Only ticking the limit applies what the field shows.
    child<QCheckBox>(dialog, "limitSpeed")->setChecked(true);
    QVERIFY(press(dialog, QDialogButtonBox::Ok));
    KNetworkTraffic* traffic = App->network->networkTraffic();
    QVERIFY(traffic->limitUploadSpeed());
    // The field counts in units of 1024 bytes: 50 shown becomes 51200 in the limit in force, while
    // the stored settings keep the plain 50.
    QCOMPARE(traffic->uploadSpeedLimit(), qint64(50 * 1024));
    QCOMPARE(traffic->settings().uploadSpeedLimit, 50);
    // The limit is switched off again, as the account outlives this test.
    _TNetworkTrafficSettings unlimited = traffic->settings();
    unlimited.limitUploadSpeed = false;
    traffic->setSettings(unlimited);
}

void tst_OptionsDialog::portStatus_data()
{
    QTest::addColumn<bool>("taken");
    QTest::newRow("listening") << false;
    QTest::newRow("port taken before sign-in") << true;
}

// The page tells whether contacts can reach this computer directly: a port that another program
// took before sign-in is said closed, never open.
void tst_OptionsDialog::portStatus()
{
    QFETCH(bool, taken);
    // The client holds its port from its start: another program takes the one it is told next.
    const quint16 own = App->network->getServerPort();
    // For the taken row, a port is found that nobody holds yet, so that `other` can listen on it
    // before the client is told to use it.
    const quint16 port = taken ? testsupport::freePort() : own;
    QTcpServer other;
    if (taken)
        QVERIFY(other.listen(QHostAddress::Any, port));
    App->network->SetServerPort(port);
    // The guard also runs when a check returns early. It releases the port of the other socket
    // before the client goes back to its own.
    const auto restore = qScopeGuard([&other, own] {
        other.close();
        App->network->SetServerPort(own);
    });
    // Signing in comes after the port has been taken and set, because the row is about a port lost
    // before sign-in.
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    QCOMPARE(App->network->DirectToMeIsPossible(), !taken);
    WOptionContainer* dialog = open(OPTIONTYPE_NETWORK);
    const QString status = child<QLabel>(dialog, "status")->text();
    if (taken) {
        // For a closed port only the end of the text is compared, so other words may come before
        // it; for an open port the whole text has to match.
        QVERIFY2(status.endsWith(QStringLiteral("The port %1 is closed.<br>Most of the connections will have to be "
                                                "relayed through the VPN.").arg(port)),
                 qPrintable(status));
    } else {
        QCOMPARE(status, QStringLiteral("The port %1 is opened.<br>Most of the connections will be in direct.").arg(port));
    }
}

// The port and the connection mode are stored when OK applies them, not only at the next sign-in
// from the sign-in dialog: a user who quits first keeps them.
void tst_OptionsDialog::networkChoiceStoredOnOk()
{
    // The port is kept for the guard, which puts it back together with the automatic mode and
    // saves both, so the file does not keep 5123 for later tests.
    const quint16 port = App->network->getServerPort();
    const auto restore = qScopeGuard([port] {
        App->network->SetServerPort(port);
        App->network->setNetworkMode(KNetwork::CNXMODE_AUTOMATIC);
        App->network->SaveNetworkSettings();
    });
    WOptionContainer* dialog = open(OPTIONTYPE_NETWORK);
    child<QRadioButton>(dialog, "manualPort")->setChecked(true);
    auto* manual = child<QLineEdit>(dialog, "manualPortField");
    manual->clear();
    QTest::keyClicks(manual, QStringLiteral("5123"));
    child<QCheckBox>(dialog, "checkPort")->setChecked(true);
    QVERIFY(press(dialog, QDialogButtonBox::Ok));

    // The file is read as plain bytes, not through the settings object, which could answer from
    // memory with a value that never reached the disk.
    QFile file(App->GetSettings()->fileName());
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QByteArray stored = file.readAll();
    // The line breaks on both sides make each key match as a whole line, so a longer key that
    // merely ends in "Port" does not count. The ticked check box is what appears as mode 1.
    QVERIFY2(stored.contains("\nPort=5123\n") && stored.contains("\nNetworkMode=1\n"), stored.constData());
    // What the next run reads.
    App->network->SetServerPort(port);
    // The values in memory are set back first. Without this, the comparisons below would pass on
    // what OK left there, even if reading the file did nothing.
    App->network->setNetworkMode(KNetwork::CNXMODE_AUTOMATIC);
    App->network->ReadNetworkSettings();
    QCOMPARE(App->network->getServerPort(), quint16(5123));
    QCOMPARE(int(App->network->networkMode()), int(KNetwork::CNXMODE_DIRECT));
}

void tst_OptionsDialog::portOutOfRangeKeepsTheDialogOpen_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("below the range") << QStringLiteral("80");
    // 70000 does not fit in 16 bits either: cut down to a quint16 it would become 4464, which lies
    // inside the range, so the number has to be judged before it is narrowed.
    QTest::newRow("above the range") << QStringLiteral("70000");
    QTest::newRow("nothing") << QString();
}

// OK with a manual port out of the range, from any tab: the Network page shows with the range
// balloon under its field, the dialog stays open and nothing is applied; a port of the range
// then goes through.
void tst_OptionsDialog::portOutOfRangeKeepsTheDialogOpen()
{
    QFETCH(QString, typed);
    const quint16 port = App->network->getServerPort();
    const int fontSize = App->settings().fontSize;
    const auto restore = qScopeGuard([port] {
        App->network->SetServerPort(port);
        App->network->SaveNetworkSettings();
    });
    WOptionContainer* dialog = open(OPTIONTYPE_NETWORK);
    QPointer<WOptionContainer> alive(dialog);
    child<QRadioButton>(dialog, "manualPort")->setChecked(true);
    auto* manual = child<QLineEdit>(dialog, "manualPortField");
    // Setting the text skips the filtering of typed keys, so each value reaches the field exactly
    // as the row gives it.
    manual->setText(typed);
    // OK is pressed from another tab, so that the check on the current index proves the dialog
    // came back to the Network page.
    dialog->setCurrentOptionPage(OPTIONTYPE_GENERAL);
    // Picks an entry that differs from the stored size: 2 when it is 3, otherwise 3. With the same
    // entry, the later check that nothing was applied would prove nothing.
    child<QComboBox>(dialog, "fontSize")->setCurrentIndex(fontSize == 3 ? 2 : 3);
    dialog->buttonBox()->button(QDialogButtonBox::Ok)->click();
    // Gives a dialog that did accept the time to delete itself; checked at once, the pointer could
    // still be alive.
    QTest::qWait(50);
    QVERIFY(alive);
    QCOMPARE(dialog->currentIndex(), WOptionContainer::toInt(OPTIONTYPE_NETWORK));
    QTRY_VERIFY(dialog->findChild<WError*>());
    QStringList said;
    // The balloon's text may be spread over several labels, so they are joined before the range is
    // looked for.
    for (const QLabel* label : dialog->findChild<WError*>()->findChildren<QLabel*>())
        said << label->text();
    QVERIFY2(said.join(u' ').contains(QStringLiteral("between 1025 and 65535")), qPrintable(said.join(u'|')));
    QCOMPARE(App->network->getServerPort(), port);
    QCOMPARE(App->settings().fontSize, fontSize);
    // The same dialog is used again, which shows that the refusal left it able to accept a
    // corrected port.
    manual->setText(QStringLiteral("6001"));
    QVERIFY(press(dialog, QDialogButtonBox::Ok));
    QCOMPARE(App->network->getServerPort(), quint16(6001));
    // This last OK did apply the font size, so it is put back here; the guard takes care of the
    // port.
    _TMainGeneralSettings general = App->settings();
    general.fontSize = fontSize;
    App->setSettings(general);
}

void tst_OptionsDialog::manualPortHoldsTheHighestPort_data()
{
    // The shared rows bring the "pixels" column with them; one more row adds a text size of 10.
    testsupport::addTextSizeRows();
    QTest::newRow("small text") << 10;
}

// The manual port field shows "65535" whole, whatever the text size.
void tst_OptionsDialog::manualPortHoldsTheHighestPort()
{
    QFETCH(int, pixels);
    // Created before the dialog, so that the dialog is laid out with this text size, and given a
    // name so that it lasts until the end of the test.
    const testsupport::ApplicationFont textSize(pixels);
    WOptionContainer* dialog = open(OPTIONTYPE_NETWORK);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    child<QRadioButton>(dialog, "manualPort")->setChecked(true);
    auto* manual = child<QLineEdit>(dialog, "manualPortField");
    manual->setText(QStringLiteral("65535"));
    // Shows that the field accepted all five digits; a shortened text would make the width check
    // below too easy.
    QCOMPARE(manual->text(), QStringLiteral("65535"));
    QVERIFY(manual->isVisible());
    // The room the field leaves its text: inside the frame and the text margins, less the two
    // pixels that a line edit keeps clear on each side.
    QStyleOptionFrame option;
    // The style is asked for the contents rectangle with the option a line edit would give it,
    // frame width included, since the frame takes its share of the room.
    option.initFrom(manual);
    option.rect = manual->rect();
    const QStyle* style = manual->style();
    option.lineWidth = manual->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, manual) : 0;
    // With no text margins, a contents rectangle 60 pixels wide leaves 56 for the digits.
    const QRect room = style->subElementRect(QStyle::SE_LineEditContents, &option, manual)
                           .marginsRemoved(manual->textMargins())
                           .adjusted(2, 0, -2, 0);
    const int text = manual->fontMetrics().horizontalAdvance(manual->text());
    QVERIFY2(room.width() >= text, qPrintable(QStringLiteral("%1 px of text in %2 px").arg(text).arg(room.width())));
}

// Positions up to 16 stand for themselves and 17 is "Max", stored as 32767. A position of -1
// leaves the slider alone: a stored 20 lies past the last number, shows as 17, and pressing OK
// then stores 32767.
void tst_OptionsDialog::downloadTotalSlider_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("applied");
    QTest::newRow("moved to Max") << 5 << 17 << 32767;
    QTest::newRow("moved to 16") << 32767 << 16 << 16;
    QTest::newRow("stored 20 shows Max") << 20 << -1 << 32767;
}

void tst_OptionsDialog::downloadTotalSlider()
{
    QFETCH(int, stored);
    QFETCH(int, position);
    QFETCH(int, applied);
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    KNetworkTraffic* traffic = App->network->networkTraffic();
    _TNetworkTrafficSettings settings = traffic->settings();
    settings.maxDownloads = stored;
    // The value is stored before the dialog opens, because the slider's starting position is part
    // of what is checked.
    traffic->setSettings(settings);
    WOptionContainer* dialog = open(OPTIONTYPE_TRAFFIC);
    auto* slider = child<QSlider>(dialog, "downloadTotal");
    if (position >= 0)
        slider->setValue(position);
    else
        QCOMPARE(slider->value(), 17);
    QVERIFY(press(dialog, QDialogButtonBox::Ok));
    QCOMPARE(traffic->settings().maxDownloads, applied);
}

void tst_OptionsDialog::sliderRows_data()
{
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("maximum");
    QTest::addColumn<QString>("perUser");
    QTest::newRow("uploads") << "uploadTotal" << "16" << "uploadPerUser";
    QTest::newRow("downloads") << "downloadTotal" << "Max" << "downloadPerUser";
}

// A total's slider row is "0", the slider and its maximum, the maximum at the row's end; a
// per-user slider, half as wide, is followed by a stretch.
void tst_OptionsDialog::sliderRows()
{
    QFETCH(QString, total);
    QFETCH(QString, maximum);
    QFETCH(QString, perUser);
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    WOptionContainer* dialog = open(OPTIONTYPE_TRAFFIC);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // Finds the row a slider belongs to: the page group's layout holds nested rows, and the one
    // that lists the slider as a direct item is returned. Items that are plain widgets or spacers
    // have no layout and are passed over; null means the slider sits in no such row.
    const auto rowOf = [](QSlider* slider) -> QBoxLayout* {
        const QLayout* group = slider->parentWidget()->layout();
        for (int i = 0; i < group->count(); ++i) {
            auto* row = qobject_cast<QBoxLayout*>(group->itemAt(i)->layout());
            if (row && row->indexOf(slider) >= 0)
                return row;
        }
        return nullptr;
    };
    auto* totalSlider = child<QSlider>(dialog, qPrintable(total));
    QBoxLayout* row = rowOf(totalSlider);
    QVERIFY(row);
    // Exactly three items also means that no stretch follows the maximum.
    QCOMPARE(row->count(), 3);
    auto* first = qobject_cast<QLabel*>(row->itemAt(0)->widget());
    auto* last = qobject_cast<QLabel*>(row->itemAt(2)->widget());
    QVERIFY(first && last);
    QCOMPARE(first->text(), QStringLiteral("0"));
    QCOMPARE(last->text(), maximum);
    // Retried because the geometry settles only once the layout has run. Equal right edges put the
    // maximum at the very end of the row.
    QTRY_COMPARE(last->geometry().right(), row->geometry().right());

    auto* perUserSlider = child<QSlider>(dialog, qPrintable(perUser));
    QBoxLayout* perUserRow = rowOf(perUserSlider);
    QVERIFY(perUserRow);
    QVERIFY(perUserRow->itemAt(perUserRow->count() - 1)->spacerItem());
    // The bound uses whole numbers: a total slider of 201 pixels allows the other one at most 100.
    QVERIFY(perUserSlider->width() <= totalSlider->width() / 2);
}

void tst_OptionsDialog::everyPageReadBackAfterNewSignIn()
{
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    // The folder name contains a space, so the stored path is also tried with one.
    const QString downloads = _disk.filePath(QStringLiteral("my downloads"));
    QVERIFY(QDir().mkpath(downloads));
    const quint16 port = App->network->getServerPort();

    // The changes on all four pages are made in one dialog and applied by a single OK. The values
    // are chosen to differ from the defaults where those are known, such as 7 uploads against 4,
    // so that a page that was not stored shows up.
    WOptionContainer* dialog = open();
    child<QCheckBox>(dialog, "launchAtStartup")->setChecked(false);
    child<QCheckBox>(dialog, "darkMode")->setChecked(true);
    child<QComboBox>(dialog, "fontSize")->setCurrentIndex(2);
    child<QRadioButton>(dialog, "manualPort")->setChecked(true);
    auto* manual = child<QLineEdit>(dialog, "manualPortField");
    manual->clear();
    QTest::keyClicks(manual, QStringLiteral("5000"));
    child<QCheckBox>(dialog, "checkPort")->setChecked(true);
    dialog->setCurrentOptionPage(OPTIONTYPE_TRAFFIC);
    QCOMPARE(dialog->currentIndex(), 2);
    child<QSlider>(dialog, "uploadTotal")->setValue(7);
    child<QSlider>(dialog, "uploadPerUser")->setValue(3);
    child<QCheckBox>(dialog, "limitSpeed")->setChecked(true);
    child<QSpinBox>(dialog, "speed")->setValue(120);
    child<QCheckBox>(dialog, "notWhileIdle")->setChecked(false);
    child<QSlider>(dialog, "downloadTotal")->setValue(9);
    child<QSlider>(dialog, "downloadPerUser")->setValue(2);
    child<QCheckBox>(dialog, "preAllocate")->setChecked(true);
    child<QCheckBox>(dialog, "sound")->setChecked(false);
    // Prepared before the click, which does not return until the chooser has closed.
    chooseFolderLater(this, downloads);
    QTest::mouseClick(child<QPushButton>(dialog, "choosePath"), Qt::LeftButton);
    QTRY_COMPARE(child<QLabel>(dialog, "downloadPath")->toolTip(), QDir::toNativeSeparators(downloads));
    // Another page and back keeps the chosen folder.
    dialog->setCurrentOptionPage(OPTIONTYPE_CHAT);
    QCOMPARE(dialog->currentIndex(), 3);
    dialog->setCurrentOptionPage(OPTIONTYPE_TRAFFIC);
    QCOMPARE(child<QLabel>(dialog, "downloadPath")->toolTip(), QDir::toNativeSeparators(downloads));
    child<QCheckBox>(dialog, "smileys")->setChecked(true);
    child<QCheckBox>(dialog, "customSmileys")->setChecked(false);
    child<QCheckBox>(dialog, "publicBlink")->setChecked(false);
    child<QCheckBox>(dialog, "privateNotification")->setChecked(true);
    QVERIFY(press(dialog, QDialogButtonBox::Ok));

    // A new session has to load the settings again, so the checks below do not merely see what the
    // first dialog left in memory.
    testsupport::signOut();
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    // The first dialog was destroyed by OK; the variable now points to a new one, opened in the
    // new session.
    dialog = open();
    QVERIFY(!child<QCheckBox>(dialog, "launchAtStartup")->isChecked());
    QVERIFY(child<QCheckBox>(dialog, "darkMode")->isChecked());
    QCOMPARE(child<QComboBox>(dialog, "fontSize")->currentIndex(), 2);
    QVERIFY(child<QRadioButton>(dialog, "manualPort")->isChecked());
    QCOMPARE(child<QLineEdit>(dialog, "manualPortField")->text(), QStringLiteral("5000"));
    QVERIFY(child<QLineEdit>(dialog, "manualPortField")->isEnabled());
    QVERIFY(child<QCheckBox>(dialog, "checkPort")->isChecked());
    QCOMPARE(child<QSlider>(dialog, "uploadTotal")->value(), 7);
    QCOMPARE(child<QSlider>(dialog, "uploadPerUser")->value(), 3);
    QVERIFY(child<QCheckBox>(dialog, "limitSpeed")->isChecked());
    QCOMPARE(child<QSpinBox>(dialog, "speed")->value(), 120);
    QVERIFY(!child<QCheckBox>(dialog, "notWhileIdle")->isChecked());
    QCOMPARE(child<QSlider>(dialog, "downloadTotal")->value(), 9);
    QCOMPARE(child<QSlider>(dialog, "downloadPerUser")->value(), 2);
    QVERIFY(child<QCheckBox>(dialog, "preAllocate")->isChecked());
    QVERIFY(!child<QCheckBox>(dialog, "sound")->isChecked());
    // The traffic object is asked for again instead of being kept from before, as the session has
    // changed in between.
    QCOMPARE(App->network->networkTraffic()->downloadPath(), downloads);
    QVERIFY(child<QCheckBox>(dialog, "smileys")->isChecked());
    QVERIFY(!child<QCheckBox>(dialog, "customSmileys")->isChecked());
    QVERIFY(!child<QCheckBox>(dialog, "publicBlink")->isChecked());
    QVERIFY(child<QCheckBox>(dialog, "privateNotification")->isChecked());
    // The two boxes make one stored value: smileys ticked with custom ones unticked gives the
    // built-in set.
    QCOMPARE(App->network->networkChat()->chatSettings().emoticons, int(CHATEMOTICON_BUILTIN));

    // The default port again, whatever the field holds.
    child<QRadioButton>(dialog, "defaultPort")->setChecked(true);
    QVERIFY(!child<QLineEdit>(dialog, "manualPortField")->isEnabled());
    QVERIFY(press(dialog, QDialogButtonBox::Ok));
    QCOMPARE(App->network->getServerPort(), KNetwork::DEFAULT_PORT);
    // The default port was stored by the last OK, so the port from the beginning is set and saved
    // again, along with the automatic mode.
    App->network->SetServerPort(port);
    App->network->setNetworkMode(KNetwork::CNXMODE_AUTOMATIC);
    App->network->SaveNetworkSettings();
    App->setSettings({true, false, 1, QString()});
}

void tst_OptionsDialog::cancelChangesNothing()
{
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    // These are copies, not references, so they keep the values from before the dialog whatever
    // happens to the live settings.
    const _TMainGeneralSettings general = App->settings();
    const _TNetworkTrafficSettings traffic = App->network->networkTraffic()->settings();
    const _TNetworkChatSettings chat = App->network->networkChat()->chatSettings();
    WOptionContainer* dialog = open();
    child<QComboBox>(dialog, "fontSize")->setCurrentIndex(0);
    // Twelve differs both from the default of 4 and from the 7 that the read-back test stores, so
    // an upload limit applied in error would be noticed.
    child<QSlider>(dialog, "uploadTotal")->setValue(12);
    chooseFolderLater(this, _disk.path());
    QTest::mouseClick(child<QPushButton>(dialog, "choosePath"), Qt::LeftButton);
    // Makes sure the dialog did take the new folder before Cancel; otherwise an unchanged path
    // afterwards would say nothing.
    QTRY_COMPARE(child<QLabel>(dialog, "downloadPath")->toolTip(), QDir::toNativeSeparators(_disk.path()));
    // Toggled rather than set, so the box differs from the stored value whichever that is.
    child<QCheckBox>(dialog, "privateSound")->toggle();
    QVERIFY(press(dialog, QDialogButtonBox::Cancel));
    QCOMPARE(App->settings().fontSize, general.fontSize);
    QCOMPARE(App->network->networkTraffic()->settings().maxUploads, traffic.maxUploads);
    QCOMPARE(App->network->networkTraffic()->downloadPath(), traffic.downloadPath);
    QCOMPARE(App->network->networkChat()->chatSettings().privateSoundAlert, chat.privateSoundAlert);
}

void tst_OptionsDialog::emoticonBoxes()
{
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    KNetworkChat* chat = App->network->networkChat();
    _TNetworkChatSettings settings = chat->chatSettings();
    // Starts from no emoticons whatever an earlier test stored for the account, since the boxes
    // are expected unticked.
    settings.emoticons = CHATEMOTICON_NONE;
    chat->setChatSettings(settings);
    WOptionContainer* dialog = open(OPTIONTYPE_CHAT);
    // A new account has no history to clear.
    QVERIFY(!child<QPushButton>(dialog, "publicClear")->isEnabled());
    // Retried, unlike the public button, so the private one may take a moment to reach its
    // disabled state.
    QTRY_VERIFY(!child<QPushButton>(dialog, "privateClear")->isEnabled());
    auto* smileys = child<QCheckBox>(dialog, "smileys");
    auto* custom = child<QCheckBox>(dialog, "customSmileys");
    QVERIFY(!smileys->isChecked());
    QVERIFY(!custom->isChecked());
    QVERIFY(!custom->isEnabled());
    smileys->setChecked(true);
    QVERIFY(custom->isEnabled());
    custom->setChecked(true);
    smileys->setChecked(false);
    QVERIFY(!custom->isEnabled());
    // Unticking smileys disables the custom box but keeps its tick, so ticking smileys again would
    // bring the choice back.
    QVERIFY(custom->isChecked());
    // Sound off: its buttons go off at once.
    auto* sound = child<QCheckBox>(dialog, "publicSound");
    sound->setChecked(true);
    QVERIFY(child<QPushButton>(dialog, "publicPlay")->isEnabled());
    sound->setChecked(false);
    QVERIFY(!child<QPushButton>(dialog, "publicPlay")->isEnabled());
    QVERIFY(!child<QPushButton>(dialog, "publicChoose")->isEnabled());
    QVERIFY(press(dialog, QDialogButtonBox::Ok));
    // The custom box is still ticked here, but without smileys it does not count, and none is
    // stored.
    QCOMPARE(chat->chatSettings().emoticons, int(CHATEMOTICON_NONE));
}

void tst_OptionsDialog::alertFileReplacement()
{
    const QString target = _disk.filePath(QStringLiteral("chatpublic.wav"));
    const QString chosen = _disk.filePath(QStringLiteral("mine.wav"));
    // Both files hold nine bytes, so a comparison of sizes could not tell them apart; the contents
    // are what shows which sound is in place.
    for (const auto& [path, bytes] : {std::pair{target, QByteArray("old sound")}, {chosen, QByteArray("new sound")}}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A file that cannot be opened reads as empty, which equals neither sound, so a target lost on
    // the way fails the comparison.
    const auto content = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // The current sound chosen again stays as it is.
    QVERIFY(WChatOptions::replaceAlertFile(target, target));
    QCOMPARE(content(target), QByteArray("old sound"));
    // A file that cannot be read leaves the old sound.
    QVERIFY(!WChatOptions::replaceAlertFile(_disk.filePath(QStringLiteral("missing.wav")), target));
    QCOMPARE(content(target), QByteArray("old sound"));
    QVERIFY(WChatOptions::replaceAlertFile(chosen, target));
    QCOMPARE(content(target), QByteArray("new sound"));
    // The chosen file is copied, not moved: it still has its content afterwards.
    QCOMPARE(content(chosen), QByteArray("new sound"));
}

void tst_OptionsDialog::everyFieldNamed()
{
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    WOptionContainer* dialog = open();
    // Goes through the tabs by index rather than by name, so a page added later is covered too.
    for (int tab = 0; tab < dialog->count(); ++tab) {
        dialog->setCurrentTab(tab);
        // Without an active window there might be no focus widget to receive the key below.
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        // The tab puts the focus on the page itself, which is no stop of the Tab chain.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The names are joined into one string, so that a failure prints which fields lack one.
        QCOMPARE(testsupport::unnamedFocusStops(dialog).join(u','), QString());
    }
}

void tst_OptionsDialog::generalPageOnANewProfile_data()
{
    testsupport::addTextSizeRows();
}

// Nothing stored yet: the language box shows no entry, and OK leaves the choice to the system as
// before; the restart note has a picture of its own, whole; so does every tab.
void tst_OptionsDialog::generalPageOnANewProfile()
{
    QFETCH(int, pixels);
    const testsupport::ApplicationFont textSize(pixels);
    // An earlier test may have stored a language, so the key is removed to get the state of a new
    // profile.
    App->GetSettings()->remove(QStringLiteral("Kernel/Language"));
    QVERIFY(testsupport::useLanguage(QStringLiteral("english")));
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    WOptionContainer* dialog = open();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // An index of -1 is a combo box without a current entry, although the interface is running in
    // English.
    QCOMPARE(child<QComboBox>(dialog, "language")->currentIndex(), -1);
    auto* picture = child<QLabel>(dialog, "notePicture");
    QVERIFY(!picture->pixmap().isNull());
    // The size is taken in layout units: at a device pixel ratio of 2, a picture of 32 by 32
    // pixels needs only 16 by 16, and that is what the label's contents rectangle is measured in.
    const QSize shown = picture->pixmap().deviceIndependentSize().toSize();
    QVERIFY2(picture->contentsRect().width() >= shown.width() && picture->contentsRect().height() >= shown.height(),
             qPrintable(QStringLiteral("%1x%2 in %3x%4").arg(shown.width()).arg(shown.height())
                            .arg(picture->contentsRect().width()).arg(picture->contentsRect().height())));
    QVERIFY(!testsupport::isSpeck(picture->pixmap().toImage()));
    // Compared with an empty list instead of tested for emptiness, so a failure names the tabs
    // concerned.
    QCOMPARE(testsupport::speckTabs(dialog), QStringList());
    QVERIFY(press(dialog, QDialogButtonBox::Ok));
    // The key must still be absent, not present with an empty value.
    QVERIFY(!App->GetSettings()->contains(QStringLiteral("Kernel/Language")));
}

void tst_OptionsDialog::languageOfTheNextStart_data()
{
    QTest::addColumn<QString>("stored"); // null: nothing stored
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("shown"); // the box's current entry, empty for none
    QTest::addColumn<QString>("picked"); // the entry chosen before OK, null for none
    QTest::addColumn<QString>("loaded");
    QTest::newRow("nothing stored follows the system") << QString() << "fr_FR.UTF-8" << "" << QString() << "fr";
    // A stored language without a catalogue ends in English even on a French desktop: the system's
    // language is followed only when nothing is stored.
    QTest::newRow("a language no catalogue offers") << "german" << "fr_FR.UTF-8" << "" << QString() << "en";
    QTest::newRow("a stored language") << "english" << "fr_FR.UTF-8" << "English" << QString() << "en";
    // The desktop is German and the pick is French, so loading "fr" can come only from the picked
    // entry.
    QTest::newRow("a language picked") << QString() << "de_DE.UTF-8" << "" << "Fran\u00e7ais" << "fr";
}

// OK in the options dialog with the language box as it opens keeps the language of the next start,
// which the real client then picks for the desktop's locale; picking an entry is what changes it.
void tst_OptionsDialog::languageOfTheNextStart()
{
    QFETCH(QString, stored);
    QFETCH(QString, system);
    QFETCH(QString, shown);
    QFETCH(QString, picked);
    QFETCH(QString, loaded);
    QSettings* store = App->GetSettings();
    const _TMainGeneralSettings general = App->settings();
    // The general settings go back first and the key is removed last, so it is gone even if
    // restoring them writes it.
    const auto restore = qScopeGuard([&] {
        App->setSettings(general);
        store->remove(QStringLiteral("Kernel/Language"));
    });
    store->remove(QStringLiteral("Kernel/Language"));
    // A null string means no key at all, which is a different case from a stored value that no
    // catalogue offers.
    if (!stored.isNull())
        store->setValue(QStringLiteral("Kernel/Language"), stored);
    // Fixes the language of this process, so that the running interface is the same in each row
    // and only the stored key and the desktop's locale vary.
    QVERIFY(testsupport::useLanguage(QStringLiteral("english")));
    WOptionContainer* dialog = open();
    auto* language = child<QComboBox>(dialog, "language");
    // With no current entry the box gives an empty text, which is how the rows write "none".
    QCOMPARE(language->currentText(), shown);
    if (!picked.isNull())
        language->setCurrentIndex(language->findText(picked));
    // The client ends at once when started at login without signing in.
    child<QCheckBox>(dialog, "launchAtStartup")->setChecked(false);
    QVERIFY(press(dialog, QDialogButtonBox::Ok));
    // The settings object may hold back its writes; the client is another process and sees only
    // the file, so they are flushed before it starts.
    store->sync();
    QCOMPARE(languageLoadedAtStart(system), loaded);
}

QUILLMESH_TEST_MAIN(tst_OptionsDialog)
#include "tst_OptionsDialog.moc"
