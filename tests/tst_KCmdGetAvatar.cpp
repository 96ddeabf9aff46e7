/*
 * Exercises avatar download, upload and caching, from the bare command up to the demand made
 * through a user object. A demand returns at once with a loading flag, and avatarDataChanged
 * announces the result; the tests count these signals to tell one fetch from a loop. The service
 * and the cache folder are shared by the tests, so a test that stops the service starts it again
 * at its end. Failed runs add up in a command and delay its next run by the cube of their number
 * in seconds.
 */
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include "CommandSupport.h"
#include "HttpsTestServer.h"
#include "KCmdGetAvatar.h"
#include "KCmdPutAvatar.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "net/ServiceEndpoint.h"

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");

// A small one-colour PNG. Different colours give different bytes, so a comparison shows which
// picture came back.
QByteArray picture(const QColor& colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Writes a cache file by hand in the layout the command reads: id, version, format and the picture
// in Base64. Opening for writing empties an older file of that name, and the file is closed on
// return, so a command started afterwards sees the whole text.
void writeCache(const QString& name, int id, int version, const QByteArray& data)
{
    QDir().mkpath(KCmdGetAvatar::cacheFolder());
    QFile file(KCmdGetAvatar::cacheFolder() + QStringLiteral("/%1").arg(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("<avatar><id>%1</id><version>%2</version><format>png</format><data>%3</data></avatar>")
                   .arg(id)
                   .arg(version)
                   .arg(QString::fromLatin1(data.toBase64()))
                   .toUtf8());
}
} // namespace

// Avatars through the stand-in service and the shared cache folder.
class tst_KCmdGetAvatar : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup() { testsupport::signOut(); }
    void backOffIsTheCubeAndNeverOverflows_data();
    void backOffIsTheCubeAndNeverOverflows();
    void unchangedVersionIsReadFromTheCache();
    void uploadIsServedToOtherAccounts();
    void everyFailureCounts();
    void userFetchDoesNotLoopOnAnotherVersion();
    void failedFetchStartsAgainOnDemand();

private:
    testsupport::StandInService _service;
};

void tst_KCmdGetAvatar::initTestCase()
{
    QVERIFY(_service.addUser(QStringLiteral("alice"), PASSWORD, 2, {QStringLiteral("--gender"), QStringLiteral("F")}));
    QVERIFY(_service.addUser(QStringLiteral("bob"), PASSWORD, 1));
    QVERIFY(_service.addContact(QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("accepted")));
    QVERIFY(_service.start());
    _service.useForClient();
}

void tst_KCmdGetAvatar::backOffIsTheCubeAndNeverOverflows_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<qint64>("milliseconds");
    QTest::newRow("none") << 0 << qint64(0);
    QTest::newRow("one") << 1 << qint64(1000);
    QTest::newRow("two") << 2 << qint64(8000);
    QTest::newRow("six") << 6 << qint64(216000);
    QTest::newRow("seven") << 7 << qint64(343000);
    // 1290 cubed is 2146689000, just below the 32-bit limit of 2147483647. The factor 1000 is
    // applied in 64 bits, where the product still fits.
    QTest::newRow("largest cube in 32 bits") << 1290 << qint64(2146689000) * 1000;
    // 1291 cubed is 2151685171, beyond the limit, so the seconds stay at 2147483647 from here on,
    // up to the largest possible count.
    QTest::newRow("cube beyond 32 bits") << 1291 << qint64(std::numeric_limits<qint32>::max()) * 1000;
    QTest::newRow("largest") << std::numeric_limits<int>::max() << qint64(std::numeric_limits<qint32>::max()) * 1000;
}

void tst_KCmdGetAvatar::backOffIsTheCubeAndNeverOverflows()
{
    QFETCH(int, failures);
    QFETCH(qint64, milliseconds);
    QCOMPARE(KCmdGetAvatar::backOffMs(failures), milliseconds);
}

void tst_KCmdGetAvatar::unchangedVersionIsReadFromTheCache()
{
    App->network->createSessionModel();
    // The record asks for version 5, the same number that is written to the cache file below; that
    // match is what makes it a hit. The file name is made of "USER_" and the id.
    KUser* ann = App->network->users()->createUserFromXml(
        testsupport::xmlElement(QStringLiteral("<accepteduser id='1234' name='ann' gender='F' avatar='5'/>")), true);
    const QByteArray cached = picture(Qt::red);
    writeCache(QStringLiteral("USER_1234.xml"), 1234, 5, cached);
    // No service at all: a hit must not need one.
    _service.stop();
    KCmdGetAvatar command;
    command.start(ann);
    QVERIFY(testsupport::waitDone(&command));
    QCOMPARE(command.error(), SERVERERROR_OK);
    QCOMPARE(command.data(), cached);
    QCOMPARE(command.format(), QByteArray("png"));

    // Version 0 stored and wanted: the default picture of the gender.
    writeCache(QStringLiteral("USER_1234.xml"), 1234, 0, QByteArray());
    ann->setAvatarVersion(0);
    command.start(ann);
    QVERIFY(testsupport::waitDone(&command));
    QCOMPARE(command.error(), SERVERERROR_OK);
    QCOMPARE(command.data(), KUser::defaultData(USERGENDER_FEMALE));
    // This session model was made by hand without a sign-in, so it is deleted by hand. The service
    // is started again for the tests that follow.
    App->network->deleteSessionModel();
    QVERIFY(_service.start());
    _service.useForClient();
}

void tst_KCmdGetAvatar::uploadIsServedToOtherAccounts()
{
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    KUserMe* me = KUserMe::me();
    const QByteArray bytes = picture(Qt::blue);
    KCmdPutAvatar put;
    put.startCmd(me, bytes);
    QVERIFY(testsupport::waitDone(&put));
    QCOMPARE(put.error(), SERVERERROR_OK);
    QCOMPARE(me->avatarVersion(), 1);
    // Taken before the sign-out, as the own user object belongs to the session that ends there.
    const int aliceId = me->id();
    testsupport::signOut();

    // Bob sees alice's new version and fetches the picture, which lands in the cache file.
    QVERIFY(testsupport::signIn(QStringLiteral("bob"), PASSWORD));
    KUser* alice = App->network->users()->userFromId(aliceId);
    QCOMPARE(alice->avatarVersion(), 1);
    QSignalSpy changed(alice, &KObject::avatarDataChanged);
    bool loading = false;
    // The first demand has no data yet: it returns an empty array, sets the flag and starts the
    // fetch. The same call after the signal returns the bytes with the flag cleared.
    QVERIFY(alice->avatarData(&loading).isEmpty());
    QVERIFY(loading);
    QVERIFY(changed.wait(15000));
    QCOMPARE(alice->avatarData(&loading), bytes);
    QVERIFY(!loading);
    QFile file(KCmdGetAvatar::cacheFolder() + QStringLiteral("/USER_%1.xml").arg(aliceId));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QDomDocument cached;
    QVERIFY(cached.setContent(&file));
    QCOMPARE(cached.documentElement().tagName(), QStringLiteral("avatar"));
    // The status and the name belong to the answer, not to the picture, and must not reach the
    // cache file.
    QVERIFY(cached.documentElement().firstChildElement(QStringLiteral("status")).isNull());
    QVERIFY(cached.documentElement().firstChildElement(QStringLiteral("name")).isNull());
    QCOMPARE(cached.documentElement().firstChildElement(QStringLiteral("version")).text(), QStringLiteral("1"));

    // By name, for the sign-in dialog: the gender comes with it.
    KCmdGetAvatar byName;
    // The account is "alice"; the lookup by name has to ignore case, as a name may be typed in
    // any.
    byName.start(QStringLiteral("ALICE"));
    QVERIFY(testsupport::waitDone(&byName));
    QCOMPARE(byName.id(), aliceId);
    QCOMPARE(byName.gender(), int(USERGENDER_FEMALE));
    QCOMPARE(byName.data(), bytes);
}

// One command is used for all the runs, because the count of failures lives in it: 1 after the
// refusal, 2 after the unreachable service.
void tst_KCmdGetAvatar::everyFailureCounts()
{
    KCmdGetAvatar command;
    command.start(QStringLiteral("nobody"));
    QVERIFY(testsupport::waitDone(&command));
    QCOMPARE(command.error(), SERVERERROR_USERNOTFOUND);
    QCOMPARE(command.failures(), 1);
    QCOMPARE(command.gender(), int(USERGENDER_UNKNOWN));

    // A refusal counts as a failure as much as a service that cannot be reached: the next run
    // waits a second first.
    _service.stop();
    QElapsedTimer took;
    took.start();
    command.start(QStringLiteral("alice"));
    QVERIFY(testsupport::waitDone(&command));
    // One failure so far, so the run may not end before backOffMs(1), which is 1000 ms. The
    // measured time includes the failed attempt itself, so only a lower bound can be checked.
    QVERIFY2(took.elapsed() >= 1000, qPrintable(QString::number(took.elapsed())));
    QCOMPARE(command.error(), SERVERERROR_DOESNOTRESPOND);
    QCOMPARE(command.failures(), 2);
    // The next run waits first; an abort ends the wait at once.
    command.start(QStringLiteral("alice"));
    // With two failures the wait would last 8 seconds. The error is compared right after the call,
    // so the abort has to take effect without the event loop, and it does not add to the failures.
    command.abort(false);
    QCOMPARE(command.error(), SERVERERROR_ABORTED);
    QCOMPARE(command.failures(), 2);
    QVERIFY(_service.start());
    _service.useForClient();
}

void tst_KCmdGetAvatar::userFetchDoesNotLoopOnAnotherVersion()
{
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    KUser* bob = App->network->users()->userFromName(QStringLiteral("bob"));
    // The record says 5, the service holds no picture (version 0): one fetch, not one for ever.
    bob->setAvatarVersion(5);
    // Created after the version was set, so that only what the fetch announces is counted.
    QSignalSpy changed(bob, &KObject::avatarDataChanged);
    bool loading = false;
    bob->avatarData(&loading);
    QVERIFY(loading);
    QVERIFY(changed.wait(15000));
    // The answer holds version 0 although 5 was wanted. It has to be accepted as final, so asking
    // again neither sets the flag nor starts another fetch. The 300 ms of silence below confirm
    // it.
    QVERIFY(bob->avatarData(&loading).isEmpty());
    QVERIFY(!loading);
    QVERIFY(!changed.wait(300));
    QCOMPARE(changed.size(), 1);

    // A version that changes while the fetch runs starts it again.
    bob->setAvatarVersion(6);
    bob->avatarData(&loading);
    QVERIFY(loading);
    bob->setAvatarVersion(7);
    // Counted after the change to version 7, which may announce itself at once. From here one
    // signal is expected: the fetch for version 6 is overtaken and restarted silently, and only
    // the final result is announced.
    const qsizetype announced = changed.size();
    QVERIFY(changed.wait(15000));
    QCOMPARE(changed.size(), announced + 1);
    QVERIFY(!changed.wait(300));
}

// A refused fetch drops the picture and announces it; the next demand fetches again, after the
// back-off. A fetch that fails while the version changes is announced the same way, not made
// again before somebody asks.
void tst_KCmdGetAvatar::failedFetchStartsAgainOnDemand()
{
    testsupport::HttpsTestServer refusing(_service.serverCertificateFile(), _service.serverKeyFile());
    QVERIFY(refusing.listen());
    refusing.setReply(R"(<answer format="2" status="USER_NOT_FOUND"/>)");
    const auto fetches = [&refusing] { return refusing.requestsUnder("/commands/cmd_getavatar.php").size(); };
    qputenv(net::SERVICE_HOST_ENV, refusing.hostPort().toUtf8());
    App->network->createSessionModel();
    // Runs on every way out, including the early return of a failed check, so the next test finds
    // no leftover session and the right service.
    const auto restore = qScopeGuard([this] {
        App->network->deleteSessionModel();
        _service.useForClient();
    });
    KUser* ann = App->network->users()->createUserFromXml(
        testsupport::xmlElement(QStringLiteral("<accepteduser id='1235' name='ann' gender='F' avatar='7'/>")), true);
    QSignalSpy changed(ann, &KObject::avatarDataChanged);
    bool loading = false;
    ann->avatarData(&loading);
    QVERIFY(loading);
    QVERIFY(changed.wait(15000));
    QCOMPARE(fetches(), 1);

    QElapsedTimer backingOff;
    backingOff.start();
    // This demand starts the second run, which first waits out the back-off of one failure. The
    // flag is set although nothing has been sent yet.
    QVERIFY(ann->avatarData(&loading).isEmpty());
    QVERIFY(loading);
    ann->setAvatarVersion(8);
    // Setting version 8 announces itself at once: signal 1 was the refusal, this is signal 2, and
    // the second refusal below brings signal 3.
    QCOMPARE(changed.size(), 2);
    QVERIFY(changed.wait(15000));
    QVERIFY2(backingOff.elapsed() >= KCmdGetAvatar::backOffMs(1), qPrintable(QString::number(backingOff.elapsed())));
    // Two requests for two demands. The new version set during the wait did not add a third.
    QCOMPARE(fetches(), 2);
    QCOMPARE(changed.size(), 3);
    QCOMPARE(ann->avatarData(&loading), QByteArray());
    // Only this new demand sets the third run going; the refusal before it had left the fetch at
    // rest.
    QVERIFY(loading);
}

QUILLMESH_TEST_MAIN(tst_KCmdGetAvatar)
#include "tst_KCmdGetAvatar.moc"
