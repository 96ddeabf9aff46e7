/*
 * Signs the same account in twice and compares the upload limit its scheduler starts with: first
 * as the account comes, then with a limit stored under the account's id between the two sessions.
 */
#include <QSettings>
#include <QTest>

#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkSearch.h"
#include "KNetworkTraffic.h"
#include "KUserMe.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "TestMain.h"

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
}

// Signing in through the stand-in service makes the transfer scheduler and the search hub, with
// the transfer options of the account that signed in; signing out deletes them.
class tst_SignInTraffic : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Runs even when a check fails and leaves the test early, so no session outlives it.
    void cleanup() { testsupport::signOut(); }
    void optionsOfTheSignedInAccount();

private:
    testsupport::StandInService _service;
};

void tst_SignInTraffic::initTestCase()
{
    QVERIFY(_service.addUser(QStringLiteral("Zoe"), PASSWORD, 2));
    QVERIFY(_service.start());
    _service.useForClient();
}

void tst_SignInTraffic::optionsOfTheSignedInAccount()
{
    QVERIFY(testsupport::signIn(QStringLiteral("Zoe"), PASSWORD));
    QVERIFY(App->network->networkSearch());
    const KNetworkTraffic* traffic = App->network->networkTraffic();
    QVERIFY(traffic);
    // The account was added as "Zoe", yet its download folder ends in lower case.
    QVERIFY2(traffic->downloadPath().endsWith(QStringLiteral("/zoe")), qPrintable(traffic->downloadPath()));
    QCOMPARE(traffic->maxUploads(), 4);
    // Built while still signed in, because the id comes from the signed-in user.
    const QString group = QString::number(KUserMe::me()->id()) + QStringLiteral("/Traffic/");
    testsupport::signOut();
    QCOMPARE(App->network->networkTraffic(), nullptr);
    QCOMPARE(App->network->networkSearch(), nullptr);

    // Stored between sessions, so the next scheduler must pick it up as it is made; 2 differs from
    // the earlier 4, so an ignored setting would show.
    App->GetSettings()->setValue(group + QStringLiteral("TrafficMaxUploads"), 2);
    QVERIFY(testsupport::signIn(QStringLiteral("Zoe"), PASSWORD));
    QCOMPARE(App->network->networkTraffic()->maxUploads(), 2);
}

QUILLMESH_TEST_MAIN(tst_SignInTraffic)
#include "tst_SignInTraffic.moc"
