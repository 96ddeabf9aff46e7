#include <QTest>

#include "CommandSupport.h"
#include "KCmdSearchUsers.h"
#include "KMain.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "TestMain.h"
#include "TestSupport.h"

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");

// Keeps the order of the records, so comparisons with the result check the sorting as well as the
// matches.
QStringList names(const KCmdSearchUsers& command)
{
    QStringList result;
    for (const _TUserDetails* user : command.users())
        result << user->name;
    return result;
}
} // namespace

class tst_KCmdSearchUsers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void readsDetailRecords();
    void searchesTheService_data();
    void searchesTheService();

private:
    testsupport::StandInService _service;
};

void tst_KCmdSearchUsers::initTestCase()
{
    for (const char* name : {"alice", "bob", "bobby", "rob_b", "carol"})
        QVERIFY(_service.addUser(QString::fromLatin1(name), PASSWORD, 2, {QStringLiteral("--gender"), QStringLiteral("F")}));
    // This makes bob the one user whose relation to alice differs from the others, which the
    // lookup by id relies on.
    QVERIFY(_service.addContact(QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("accepted")));
    QVERIFY(_service.start());
    _service.useForClient();
}

void tst_KCmdSearchUsers::readsDetailRecords()
{
    // Letter case is ignored for the gender and lowered for the country, but the flags need a
    // capital YES: "yes" reads as false. The type inside a notification must not replace the
    // user's own type.
    const _TUserDetails user = _TUserDetails::fromXml(testsupport::xmlElement(QStringLiteral(
        "<userdetails><id>7</id><name>ann</name><gender>f</gender><exdirectory>yes</exdirectory>"
        "<showinnews>YES</showinnews><type>accepteduser</type><avatar>x</avatar><country>FR</country>"
        "<profile><tag>music</tag></profile><tag>films</tag>"
        "<notification><type>chat</type><ways>mail</ways></notification>"
        "<notification><type>chat</type><ways>sound</ways></notification>"
        "<birthdate>1980-05-17</birthdate><lastconnection>17/05/1980</lastconnection></userdetails>")));
    QCOMPARE(user.id, 7);
    QCOMPARE(user.gender, 1);
    QVERIFY(!user.exDirectory);
    QVERIFY(user.showInNews);
    QCOMPARE(user.type, 1);
    QCOMPARE(user.avatarVersion, 0);
    QCOMPARE(user.country, QStringLiteral("fr"));
    QCOMPARE(user.getTags(), QStringLiteral("#music #films"));
    // Two entries for the same event leave one, and the later way wins.
    QCOMPARE(user.notifications, (QMap<QString, QString> {{QStringLiteral("chat"), QStringLiteral("sound")}}));
    QCOMPARE(user.birthDate, QDate(1980, 5, 17));
    // A date not written year first, as the birth date is, gives a null date and not a guess.
    QVERIFY(user.lastConnection.isNull());

    const _TUserDetails empty = _TUserDetails::fromXml(testsupport::xmlElement(QStringLiteral("<userdetails><gender>X</gender></userdetails>")));
    QCOMPARE(empty.gender, -1);
    QCOMPARE(empty.getTags(), QString());
}

void tst_KCmdSearchUsers::searchesTheService_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("like");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<int>("status");
    // Without "like" the whole name must match, though not its case: bobby stays out.
    QTest::newRow("exact") << "BOB" << false << 0 << QStringList {"bob"} << int(SERVERERROR_OK);
    QTest::newRow("alike") << "bob" << true << 0 << QStringList {"bob", "bobby"} << int(SERVERERROR_OK);
    // The offset counts users to skip, not pages: 1 skips bob and leaves bobby.
    QTest::newRow("next page") << "bob" << true << 1 << QStringList {"bobby"} << int(SERVERERROR_OK);
    // As a wildcard the underscore would match all five names; as text it is found only inside
    // rob_b.
    QTest::newRow("wildcards are text") << "_" << true << 0 << QStringList {"rob_b"} << int(SERVERERROR_OK);
    // An empty first page and an empty later one end with different errors.
    QTest::newRow("nothing") << "zed" << true << 0 << QStringList {} << int(SERVERERROR_SEARCHEMPTY);
    // "Search more" past the last user: nothing further exists.
    QTest::newRow("past the last page") << "bob" << true << 2 << QStringList {} << int(SERVERERROR_USERNOTFOUND);
}

void tst_KCmdSearchUsers::searchesTheService()
{
    QFETCH(QString, name);
    QFETCH(bool, like);
    QFETCH(int, offset);
    QFETCH(QStringList, found);
    QFETCH(int, status);
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    KCmdSearchUsers command;
    command.startCmd(TUserAdvancedSearch {name, QString(), QString(), false}, offset, like);
    QCOMPARE(command.parameter(QStringLiteral("like")), like ? QStringLiteral("YES") : QStringLiteral("NO"));
    QCOMPARE(command.parameter(QStringLiteral("offset")), QString::number(offset));
    QVERIFY(testsupport::waitDone(&command));
    QCOMPARE(int(command.error()), status);
    QCOMPARE(names(command), found);

    // One user's profile by id, with the relation to the signed-in user; a new start drops the
    // records of the last one.
    command.startCmd(name, QString(), offset, like);
    QVERIFY(testsupport::waitDone(&command));
    QCOMPARE(names(command), found);
    if (!found.isEmpty()) {
        // Copied before the next start, which drops the record it is read from.
        const int id = command.users().first()->id;
        command.startCmd(id);
        // The name of the search before must not linger and narrow the lookup by id.
        QCOMPARE(command.parameter(QStringLiteral("name")), QString());
        QCOMPARE(command.parameter(QStringLiteral("id")), QString::number(id));
        QVERIFY(testsupport::waitDone(&command));
        QCOMPARE(names(command), found.mid(0, 1));
        QCOMPARE(command.users().first()->gender, 1);
        // For bob, the accepted contact, the type is 1; for bobby in the "next page" row, or
        // rob_b, it is 6.
        QCOMPARE(command.users().first()->type, found.first() == QLatin1String("bob") ? 1 : 6);
    }
    testsupport::signOut();
}

QUILLMESH_TEST_MAIN(tst_KCmdSearchUsers)
#include "tst_KCmdSearchUsers.moc"
