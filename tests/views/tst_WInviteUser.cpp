#include <QLineEdit>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>

#include "DialogSupport.h"
#include "HttpsTestServer.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KUserMe.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "TestCertificates.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "net/ServiceEndpoint.h"
#include "views/WInviteUser.h"
#include "views/WInviteUserEmail.h"
#include "views/WLinkButton.h"
#include "views/WProgress.h"

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
// An upper limit in milliseconds, not a delay: the QTRY macros go on as soon as their condition
// holds.
constexpr int SERVICE_MS = 20000;

// Null when the wizard has no page of that name; callers that look for a field on the page use the
// result without a check.
QWizardPage* page(WInviteUser* wizard, const char* name)
{
    return wizard->findChild<QWizardPage*>(QLatin1String(name));
}

// A new wizard, shown, moved on from the welcome page by its e-mail choice.
WInviteUser* openEmailPage()
{
    // No parent owns the wizard. It goes when it closes itself or when cleanup() deletes the
    // dialogs left over.
    auto* wizard = new WInviteUser(nullptr, QString(), QString(), nullptr);
    wizard->show();
    // The choice has to be made before next(), since it decides which page follows the welcome
    // page.
    page(wizard, "welcomePage")->findChild<QRadioButton*>(QStringLiteral("byEmail"))->setChecked(true);
    wizard->next();
    return wizard;
}
} // namespace

// The invitation wizard's ways, against the stand-in service: the welcome page's choices, the
// users already known greyed, and the e-mail page with its preview.
class tst_WInviteUser : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test and before the data functions that follow, so these may
    // already read the signed-in user.
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void addressesOfTheEmailField_data();
    void addressesOfTheEmailField();
    void hashtagWayAndKnownUsersGreyed();
    void invitationByEmail();
    void searchMoreStopsWhenNobodyIsLeft();
    // Loads catalogues: last.
    void previewOfTheEmail_data();
    void previewOfTheEmail();
    void emailPageSubtitleIsWhole_data();
    void emailPageSubtitleIsWhole();

private:
    // A member, so it lasts for the whole run: the session opened in initTestCase() and the rows
    // read back later depend on it.
    testsupport::StandInService _service;
};

void tst_WInviteUser::initTestCase()
{
    for (const char* name : {"alice", "bobby1", "carol1"})
        QVERIFY(_service.addUser(QString::fromLatin1(name), PASSWORD));
    // Makes bobby1 a known contact before alice signs in; hashtagWayAndKnownUsersGreyed() relies
    // on it to find him greyed.
    QVERIFY(_service.addContact(QStringLiteral("alice"), QStringLiteral("bobby1"), QStringLiteral("accepted")));
    QVERIFY(testsupport::startAndSignIn(_service, QStringLiteral("alice"), PASSWORD));
}

void tst_WInviteUser::cleanupTestCase()
{
    testsupport::signOut();
}

void tst_WInviteUser::cleanup()
{
    testsupport::deleteDialogs();
}

void tst_WInviteUser::addressesOfTheEmailField_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("addresses");
    // Separators in a row give no empty part: the blanks around the ends and the ",," vanish and
    // two addresses are left.
    QTest::newRow("blanks and double commas") << " a@b.c ,, d@e.f " << QStringList{"a@b.c", "d@e.f"};
    QTest::newRow("blanks only") << "   " << QStringList{};
    QTest::newRow("blanks between two addresses") << "a@x.fr b@y.fr" << QStringList{"a@x.fr", "b@y.fr"};
    QTest::newRow("semicolons") << "a@x.fr;b@y.fr ; c@z.fr;" << QStringList{"a@x.fr", "b@y.fr", "c@z.fr"};
    QTest::newRow("a tab and a no-break space") << QStringLiteral("a@x.fr\tb@y.fr\u00A0c@z.fr")
                                                << QStringList{"a@x.fr", "b@y.fr", "c@z.fr"};
    // Each part is an address of its own, which the service then refuses.
    QTest::newRow("a blank inside an address") << "a @b.c" << QStringList{"a", "@b.c"};
}

void tst_WInviteUser::addressesOfTheEmailField()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, addresses);
    // Called on the class, so the splitting is checked without a wizard or the service.
    QCOMPARE(WInviteUserEmail::addresses(typed), addresses);
}

void tst_WInviteUser::hashtagWayAndKnownUsersGreyed()
{
    QPointer<WInviteUser> wizard = new WInviteUser(nullptr, QString(), QString(), nullptr);
    wizard->show();
    QCOMPARE(wizard->currentPage(), page(wizard, "welcomePage"));
    page(wizard, "welcomePage")->findChild<QRadioButton*>(QStringLiteral("byTag"))->setChecked(true);
    wizard->next();
    QCOMPARE(wizard->currentPage(), page(wizard, "namePage"));
    auto* search = wizard->findChild<QLineEdit*>(QStringLiteral("searchName"));
    // The hashtag choice fills in the "#". Replacing the whole text, as the next step does, turns
    // the search into one by name.
    QCOMPARE(search->text(), QStringLiteral("#"));
    // A name search that finds the contact: listed, greyed, with the reason.
    search->setText(QStringLiteral("bobby"));
    wizard->next();
    // The page changes only when the service has answered, so the wait is needed before the list
    // is read.
    QTRY_COMPARE_WITH_TIMEOUT(wizard->currentPage(), page(wizard, "usersPage"), SERVICE_MS);
    auto* users = wizard->findChild<QTreeWidget*>(QStringLiteral("users"));
    // "bobby" matches bobby1 alone among the three accounts.
    QCOMPARE(users->topLevelItemCount(), 1);
    QTreeWidgetItem* bob = users->topLevelItem(0);
    QVERIFY(bob->isDisabled());
    QCOMPARE(bob->toolTip(0), QStringLiteral("This user is already in your contacts"));
    QCOMPARE(bob->checkState(0), Qt::Unchecked);
    // The one user listed is disabled and unchecked, which leaves nobody to invite.
    QVERIFY(!wizard->button(QWizard::FinishButton)->isEnabled());
}

void tst_WInviteUser::invitationByEmail()
{
    QPointer<WInviteUser> wizard = openEmailPage();
    QCOMPARE(wizard->currentPage(), page(wizard, "emailPage"));
    auto* emails = wizard->findChild<QLineEdit*>(QStringLiteral("emails"));
    auto* message = wizard->findChild<QLineEdit*>(QStringLiteral("emailMessage"));
    auto* preview = wizard->findChild<QTextBrowser*>(QStringLiteral("preview"));
    QVERIFY(!wizard->button(QWizard::FinishButton)->isEnabled());
    // Commas and a blank are mixed on purpose: the line holds three addresses, and each must get a
    // mail of its own.
    emails->setText(QStringLiteral(" friend@example.org , other@example.org third@example.org"));
    message->setText(QStringLiteral(" <b>come</b> "));
    // Text typed by the user stays text in the preview.
    QVERIFY(preview->toPlainText().contains(QStringLiteral("<b>come</b>")));
    QVERIFY(wizard->button(QWizard::FinishButton)->isEnabled());
    QTest::mouseClick(wizard->button(QWizard::FinishButton), Qt::LeftButton);
    // Finish serves twice. The first click sends and, once that is done, the button reads "Close";
    // the second click closes the wizard, which then deletes itself.
    QTRY_COMPARE_WITH_TIMEOUT(wizard->button(QWizard::FinishButton)->text(), QStringLiteral("Close"), SERVICE_MS);
    // Each row comes back as a list of its columns, here just the address. The checks ask whether
    // an address is contained, so neither order nor further mails matter.
    const QList<QStringList> mails = _service.rows(QStringLiteral("SELECT address FROM sent_mails ORDER BY id"));
    QVERIFY(mails.contains(QStringList{QStringLiteral("friend@example.org")}));
    QVERIFY(mails.contains(QStringList{QStringLiteral("other@example.org")}));
    QVERIFY(mails.contains(QStringList{QStringLiteral("third@example.org")}));
    QTest::mouseClick(wizard->button(QWizard::FinishButton), Qt::LeftButton);
    QTRY_VERIFY(wizard.isNull());
}

// A service that has nobody more to give ends "Search more users": the link goes for good.
void tst_WInviteUser::searchMoreStopsWhenNobodyIsLeft()
{
    testsupport::TestCertificates certs;
    QVERIFY2(certs.isValid(), qPrintable(certs.error()));
    testsupport::HttpsTestServer service(certs.certFile(), certs.keyFile());
    QVERIFY2(service.listen(), qPrintable(service.errorString()));
    QByteArray answer = "<answer status=\"OK\" format=\"2\">";
    // One user more than a page holds: with a page of 50 the answer carries 51, ids 1001 to 1051.
    // The wizard lists 50 and takes the surplus one as the sign that there are more.
    for (int i = 1; i <= WInviteUser::PAGE_SIZE + 1; ++i)
        answer += QStringLiteral("<userdetails><id>%1</id><name>user%1</name></userdetails>").arg(1000 + i).toUtf8();
    service.setReply(answer + "</answer>");
    // The server must be listening before its host and port are handed to the client, and the
    // client needs the matching CA file to accept its certificate.
    qputenv(net::SERVICE_HOST_ENV, service.hostPort().toUtf8());
    qputenv(net::DEV_CA_FILE_ENV, certs.caFile().toUtf8());
    // Runs on an early return from a failed check as well, so the later tests find the shared
    // service again. Declared after the scripted server, it acts before that server is destroyed.
    const auto restore = qScopeGuard([this] { _service.useForClient(); });
    // A name given to the constructor starts the search at once: the wizard reaches the users page
    // without a call of next().
    QPointer<WInviteUser> wizard = new WInviteUser(nullptr, QStringLiteral("user"), QString(), nullptr);
    wizard->show();
    QTRY_COMPARE_WITH_TIMEOUT(wizard->currentPage(), page(wizard, "usersPage"), SERVICE_MS);
    auto* more = wizard->findChild<WLinkButton*>(QStringLiteral("searchMore"));
    auto* intro = wizard->findChild<QLabel*>(QStringLiteral("intro"));
    QCOMPARE(wizard->findChild<QTreeWidget*>(QStringLiteral("users"))->topLevelItemCount(), WInviteUser::PAGE_SIZE);
    QCOMPARE(intro->text(), QStringLiteral("Result restricted to the first 50th users found."));
    QVERIFY(more->isVisibleTo(wizard));

    // Set before the click that asks for more. At this point "not found" means the end of the
    // list, not an error.
    service.setReply("<answer status=\"USER_NOT_FOUND\" format=\"2\"/>");
    more->click();
    QTRY_VERIFY_WITH_TIMEOUT(!more->isVisibleTo(wizard), SERVICE_MS);
    QVERIFY(wizard->allListed);
    // The count replaces the "restricted" wording, since the 50 users listed are now known to be
    // the whole result.
    QCOMPARE(intro->text(), QStringLiteral("50 users found"));
    // The second request skips the 50 users listed, not the 51 received, so the surplus user is
    // asked for again and not lost.
    QVERIFY(service.requestsUnder("/commands/").constLast().body.contains("offset=50"));
}

void tst_WInviteUser::previewOfTheEmail_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    // The expected texts are put together from the running application and the signed-in user, so
    // the rows hold for another name or gender too.
    const QString product = QCoreApplication::applicationName();
    const bool female = KUserMe::me()->gender() == USERGENDER_FEMALE;
    const QString from = KUserMe::me()->displayName();
    QTest::newRow("english") << "english" << " friend@example.org , other@example.org"
                             << QStringList{"Subject: " + from + " invites you to check out " + product,
                                            "Hello friend@example.org,",
                                            from + " invites you to join " + (female ? "her" : "him") + " on " + product,
                                            "the folders " + from + " shares with you"};
    // Without an address the greeting falls back to the word "email".
    QTest::newRow("english, no address") << "english" << "" << QStringList{"Hello email,"};
    QTest::newRow("english, blanks between addresses") << "english" << "a@x.fr b@y.fr"
                                                       << QStringList{"Hello a@x.fr,"};
    // The preview is read as plain text, so the tags must appear as typed; had they been taken as
    // markup, they would be missing.
    QTest::newRow("an address is text") << "english" << "<i>x</i>@example.org"
                                         << QStringList{"Hello <i>x</i>@example.org,"};
    QTest::newRow("french") << "french" << "ami@example.org"
                            << QStringList{"Objet : " + from + " vous invite à découvrir " + product,
                                           "Bonjour ami@example.org,",
                                           from + " vous invite à " + (female ? "la" : "le") + " rejoindre sur " + product};
}

// The preview shows the e-mail of the interface language with the first address, the sender and
// the pronoun in place: never the catalogue key, never a placeholder.
void tst_WInviteUser::previewOfTheEmail()
{
    QFETCH(QString, language);
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    // The language is chosen before the wizard is built, so its pages get their texts from the
    // right catalogue.
    QVERIFY(testsupport::useLanguage(language));
    const auto english = qScopeGuard([] { testsupport::useLanguage(QStringLiteral("english")); });
    QPointer<WInviteUser> wizard = openEmailPage();
    QCOMPARE(wizard->currentPage(), page(wizard, "emailPage"));
    wizard->findChild<QLineEdit*>(QStringLiteral("emails"))->setText(typed);
    const QString text = wizard->findChild<QTextBrowser*>(QStringLiteral("preview"))->toPlainText();
    // The first text is the catalogue key, shown if the translation were not found; "${" opens a
    // placeholder that was not filled in.
    QVERIFY2(!text.contains(QStringLiteral("Localized email text")) && !text.contains(QStringLiteral("${")),
             qPrintable(text));
    for (const QString& part : shown)
        QVERIFY2(text.contains(part), qPrintable(part + QStringLiteral("\n-- in --\n") + text));
}

void tst_WInviteUser::emailPageSubtitleIsWhole_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("end");
    QTest::newRow("english") << "english" << "and an optional message.";
    QTest::newRow("french") << "french" << "virgules), et un message facultatif.";
}

// The e-mail page's subtitle, longer than the wizard made for the welcome page, is shown whole in
// the header, its end (where the separators are named) too.
void tst_WInviteUser::emailPageSubtitleIsWhole()
{
    QFETCH(QString, language);
    QFETCH(QString, end);
    QVERIFY(testsupport::useLanguage(language));
    const auto english = qScopeGuard([] { testsupport::useLanguage(QStringLiteral("english")); });
    QPointer<WInviteUser> wizard = openEmailPage();
    // The header is measured below, and its sizes are settled only once the window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(wizard));
    QCOMPARE(wizard->currentPage(), page(wizard, "emailPage"));
    // Proves that the right subtitle is set; whether it is drawn whole is checked by the two calls
    // that follow, where an empty string means no problem.
    QVERIFY2(wizard->subTitle().endsWith(end), qPrintable(wizard->subTitle()));
    QCOMPARE(testsupport::subTitleProblem(wizard), QString());
    QCOMPARE(testsupport::headerProblem(wizard), QString());
    // The page below the header keeps its fields.
    auto* emails = wizard->findChild<QLineEdit*>(QStringLiteral("emails"));
    // The field's position is mapped to the wizard, as its own y counts from its parent and cannot
    // be compared with the header's height.
    QVERIFY(emails->mapTo(wizard, QPoint(0, 0)).y() > wizard->headerHeight());
}

QUILLMESH_TEST_MAIN(tst_WInviteUser)
#include "tst_WInviteUser.moc"
