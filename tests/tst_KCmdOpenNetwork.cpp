#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "HttpsTestServer.h"
#include "KCmdOpenNetwork.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkServer.h"
#include "KTranslator.h"
#include "KUserAddress.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "TestMain.h"
#include "config.h"

using testsupport::HttpsTestServer;

namespace {
const QString PASSWORD = QStringLiteral("pass-word_1");

// Leaves letters, digits and - . _ ~ as they are and turns every other byte into %XX: "desk 1"
// becomes "desk%201".
QByteArray encoded(const QString& text)
{
    return text.toUtf8().toPercentEncoding();
}

// Whole bytes in lower case only: "0a1f" passes, while "0a1", "0A" and an empty text do not.
bool isLowerHex(const QString& text)
{
    static const QRegularExpression hex(QStringLiteral("^([0-9a-f]{2})+$"));
    return hex.match(text).hasMatch();
}

// A field of a record in either layout.
QString field(const QDomElement& element, const QString& name, bool attributeLayout)
{
    // Reads name='x' in the attribute layout and <name>x</name> in the other, so one test body can
    // check both.
    return attributeLayout ? element.attribute(name) : element.firstChildElement(name).text();
}
} // namespace

class tst_KCmdOpenNetwork : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void connectionId_data();
    void connectionId();
    void sameIdForEveryCaseOfTheName();
    void deviceName_data();
    void deviceName();
    void requestParameters_data();
    void requestParameters();
    void signIn_data();
    void signIn();
    void refused_data();
    void refused();
    void emailNotValidatedKeepsTheAddress();
    void cancelWhileOpening();

private:
    QByteArray signInBody(const QString& userName);

    testsupport::StandInService _service;
    // Made new for each row, so the recorded requests are those of the current row only.
    std::unique_ptr<HttpsTestServer> _capture;
};

void tst_KCmdOpenNetwork::initTestCase()
{
    // Alice gets her answers in format 2, with attributes, and Bob in format 1, with child
    // elements. signIn() depends on this difference.
    QVERIFY(_service.addUser(QStringLiteral("alice"), PASSWORD, 2, {"--branding", "acme"}));
    QVERIFY(_service.addUser(QStringLiteral("Bob"), PASSWORD, 1, {"--gender", "M"}));
    QVERIFY(_service.addUser(QStringLiteral("carol"), PASSWORD));
    QVERIFY(_service.addUser(QStringLiteral("dave"), PASSWORD));
    QVERIFY(_service.addUser(QStringLiteral("eve"), PASSWORD));
    QVERIFY(_service.addUser(QStringLiteral("mallory"), PASSWORD, 2, {"--suspended"}));
    // Both accounts get the same group and the same kinds of contacts, so the two formats can be
    // held against one set of expectations.
    for (const QString& user : {QStringLiteral("alice"), QStringLiteral("Bob")}) {
        const QString other = user == QLatin1String("alice") ? QStringLiteral("Bob") : QStringLiteral("alice");
        QVERIFY(_service.addGroup(user, QStringLiteral("Friends"), QStringLiteral("grp")));
        QVERIFY(_service.addMember(user, QStringLiteral("Friends"), other));
    }
    // One call links both sides: each of the two later finds the other as an accepted user.
    QVERIFY(_service.addContact(QStringLiteral("alice"), QStringLiteral("Bob"), QStringLiteral("accepted")));
    for (const QString& user : {QStringLiteral("alice"), QStringLiteral("Bob")}) {
        QVERIFY(_service.addContact(user, QStringLiteral("carol"), QStringLiteral("invited"), QStringLiteral("hi")));
        QVERIFY(_service.addContact(user, QStringLiteral("dave"), QStringLiteral("inviting"), QStringLiteral("yo")));
        QVERIFY(_service.addContact(user, QStringLiteral("eve"), QStringLiteral("banned")));
    }
    QVERIFY(_service.start());
}

// Runs before every data row and undoes a switch to the capturing server made by the row before.
void tst_KCmdOpenNetwork::init()
{
    _service.useForClient();
    _capture = std::make_unique<HttpsTestServer>(_service.serverCertificateFile(), _service.serverKeyFile());
    QVERIFY(_capture->listen());
}

void tst_KCmdOpenNetwork::cleanup()
{
    testsupport::signOut();
    // Drops the connection ids, device names and network mode a test stored, so that each row
    // starts as on a new installation.
    QSettings().clear();
    // The session reads its listening port from the settings again; it keeps the free one.
    App->GetSettings()->setValue(QStringLiteral("Network/Port"), App->network->getServerPort());
    App->resetBranding();
}

// Signs in against the capturing server and returns the body of the last command sent. The refusal
// keeps a session from opening. An empty result means that no request came or that the sign-in
// succeeded, and it makes the callers' searches fail. The client stays pointed at the capturing
// server until it is switched back.
QByteArray tst_KCmdOpenNetwork::signInBody(const QString& userName)
{
    qputenv("QUILLMESH_SERVICE_HOST", _capture->hostPort().toUtf8());
    _capture->setReply(R"(<answer format="2" status="WRONG_PASSWORD"/>)");
    if (testsupport::signIn(userName, PASSWORD) || _capture->requestsUnder("/commands/").isEmpty())
        return QByteArray();
    return _capture->requestsUnder("/commands/").last().body;
}

void tst_KCmdOpenNetwork::connectionId_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("kept");

    QTest::newRow("none stored") << QVariant() << false;
    QTest::newRow("valid id") << QVariant("01ARZ3NDEKTSV4RRFFQ69G5FAV") << true;
    // The 26 characters carry 5 bits each, 130 in all, but an id has 128. The first character may
    // therefore be 7 at most, and 8 in the row further down overflows.
    QTest::newRow("largest id") << QVariant("7ZZZZZZZZZZZZZZZZZZZZZZZZZ") << true;
    QTest::newRow("too short") << QVariant("01ARZ3NDEKTSV4RRFFQ69G5FA") << false;
    QTest::newRow("lower case") << QVariant("01arz3ndektsv4rrffq69g5fav") << false;
    QTest::newRow("beyond 128 bits") << QVariant("8ZZZZZZZZZZZZZZZZZZZZZZZZZ") << false;
    // The alphabet of these ids leaves out the letter U, so the right length alone is not enough.
    QTest::newRow("letter outside the alphabet") << QVariant("01ARZ3NDEKTSV4RRFFQ69G5FAU") << false;
    QTest::newRow("not text") << QVariant(42) << false;
}

void tst_KCmdOpenNetwork::connectionId()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, kept);
    // An invalid variant stands for no stored value; the key is then left out altogether.
    if (stored.isValid())
        QSettings().setValue(QStringLiteral("alice_connectionId"), stored);

    const ulid::ULID id = KCmdOpenNetwork::getConnectionId(QStringLiteral("alice"));
    QVERIFY(id != 0);
    const QString text = proto::marshallULID(id);
    // Whatever id is returned must also be the stored one, so an unusable value is replaced in the
    // settings and not just passed over.
    QCOMPARE(QSettings().value(QStringLiteral("alice_connectionId")).toString(), text);
    if (kept)
        QCOMPARE(text, stored.toString());
    // The next sign-in sends the same id.
    QCOMPARE(KCmdOpenNetwork::getConnectionId(QStringLiteral("alice")), id);
    // The closing "&" makes sure that the whole value matches and not just its beginning.
    QVERIFY(signInBody(QStringLiteral("alice")).contains("&connectionId=" + text.toLatin1() + "&"));
}

// The id is stored under the name in lower case, so "User1" and "user1" share one, while another
// name gets its own.
void tst_KCmdOpenNetwork::sameIdForEveryCaseOfTheName()
{
    const ulid::ULID id = KCmdOpenNetwork::getConnectionId(QStringLiteral("User1"));
    QCOMPARE(KCmdOpenNetwork::getConnectionId(QStringLiteral("user1")), id);
    QVERIFY(KCmdOpenNetwork::getConnectionId(QStringLiteral("user2")) != id);
    // "u" carries the name as typed.
    QVERIFY(signInBody(QStringLiteral("User1")).contains("&u=User1&connectionId=" + proto::marshallULID(id).toLatin1()));
}

void tst_KCmdOpenNetwork::deviceName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("sent");

    // The accepted length is 4 to 25 characters; the rows sit on both sides of each limit.
    QTest::newRow("3 characters") << "abc" << false;
    QTest::newRow("4 letters and digits") << "ab12" << true;
    QTest::newRow("blanks, hyphens and the other signs") << "My laptop-2 *._" << true;
    QTest::newRow("25 characters") << QString(25, 'x') << true;
    QTest::newRow("26 characters") << QString(26, 'x') << false;
    // A letter, but outside ASCII, so the name is not sent although its length is fine.
    QTest::newRow("accented letter") << QStringLiteral("Caf\u00e9 pc") << false;
    QTest::newRow("slash") << "my/pc" << false;
    // A "$" in a pattern also matches before a final line feed, so a check written that way would
    // let this name through. The whole text has to match.
    QTest::newRow("4 letters and a line feed") << "desk\n" << false;
}

void tst_KCmdOpenNetwork::deviceName()
{
    QFETCH(QString, name);
    QFETCH(bool, sent);
    const ulid::ULID id = KCmdOpenNetwork::getConnectionId(QStringLiteral("alice"));
    KCmdOpenNetwork::setDeviceName(id, name);
    // The setter stores any name; it is the getter that holds back an unacceptable one and returns
    // an empty text.
    QCOMPARE(KCmdOpenNetwork::getDeviceName(id), sent ? name : QString());

    const QByteArray body = signInBody(QStringLiteral("alice"));
    QCOMPARE(body.contains("&deviceName=" + encoded(name) + "&"), sent);
    // For a refused name the parameter must be missing altogether. The check above would also pass
    // if it were sent empty or altered.
    QCOMPARE(body.contains("deviceName="), sent);
    // A name that is not sent stays stored as it was.
    QCOMPARE(QSettings().value(proto::marshallULID(id) + QStringLiteral("_deviceName")).toString(), name);
}

void tst_KCmdOpenNetwork::requestParameters_data()
{
    QTest::addColumn<QVariant>("networkMode");
    QTest::addColumn<QString>("tessavine");

    QTest::newRow("automatic") << QVariant() << "YES";
    QTest::newRow("direct only") << QVariant(1) << "NO";
    // Only the value 1 turns the parameter to "NO"; a stored 2 behaves as if nothing were stored.
    QTest::newRow("stored 2 reads as automatic") << QVariant(2) << "YES";
}

void tst_KCmdOpenNetwork::requestParameters()
{
    QFETCH(QVariant, networkMode);
    QFETCH(QString, tessavine);
    if (networkMode.isValid())
        App->GetSettings()->setValue(QStringLiteral("Network/NetworkMode"), networkMode);
    // The network object works with the values it read last, so the changed setting counts only
    // after this call.
    App->network->ReadNetworkSettings();
    const ulid::ULID id = KCmdOpenNetwork::getConnectionId(QStringLiteral("Alice"));
    KCmdOpenNetwork::setDeviceName(id, QStringLiteral("desk 1"));

    const QByteArray body = signInBody(QStringLiteral("Alice"));
    // Put back before the comparisons, because a failed one returns at once and would leave the
    // mode in place for later tests.
    App->GetSettings()->remove(QStringLiteral("Network/NetworkMode"));
    App->network->ReadNetworkSettings();
    // The listening server announces its port and the token it drew for this sign-in.
    const KNetworkServer* server = App->network->networkServer();
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(server->token()).hasMatch());
    // Builds the complete body, so a parameter that is added, dropped, moved or encoded
    // differently fails the test. The port, token and private address are read from the running
    // client, as they differ from run to run.
    const QByteArray expected = "p=" + encoded(PASSWORD) + "&auth=" + server->token().toLatin1()
        + "&port=" + QByteArray::number(server->serverPort()) + "&privateip=" + encoded(KUserAddress::myPrivateIp())
        + "&tessavine=" + tessavine.toLatin1() + "&direct=YES&chan=" + encoded(config::RELEASE_CHANNEL.toLower())
        + "&plat=" + encoded(config::PLATEFORM) + "&u=Alice&connectionId=" + proto::marshallULID(id).toLatin1()
        + "&deviceName=desk%201&ver=" + encoded(config::VERSION) + "&lg=" + encoded(App->translator->languageCode)
        + "&branding=" + encoded(App->branding) + "&privatebuild=" + encoded(config::PRIVATE_BUILD);
    QCOMPARE(body, expected);
    QCOMPARE(_capture->requestsUnder("/commands/").last().target, QByteArray("/commands/cmd_opennetwork.php"));
    // The header carries the name in lower case, while "u" in the body keeps it as typed, "Alice".
    QCOMPARE(_capture->requestsUnder("/commands/").last().headers.value("referer"), QByteArray("alice"));
    QCOMPARE(App->network->error(), SERVERERROR_WRONGPASSWORD);
}

void tst_KCmdOpenNetwork::signIn_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("attributeLayout");
    QTest::addColumn<QString>("branding");

    // Both names are typed in another case than the accounts were created with, "alice" and "Bob",
    // and still have to open them.
    QTest::newRow("format 2") << "ALICE" << true << "acme";
    QTest::newRow("format 1") << "bob" << false << "";
}

void tst_KCmdOpenNetwork::signIn()
{
    QFETCH(QString, user);
    QFETCH(bool, attributeLayout);
    QFETCH(QString, branding);
    QSignalSpy step(App->network, &KNetwork::commandStepChanged);
    QVERIFY(testsupport::signIn(user, PASSWORD));
    // A successful sign-in announces exactly one step.
    QCOMPARE(step.count(), 1);
    QVERIFY(isLowerHex(App->network->sid()));
    QCOMPARE(App->branding, branding);

    const QDomElement root = App->network->GetOpenNetworkAnswer().documentElement();
    // The answer names its format only in the attribute layout; for the other one the comparison
    // has to be false.
    QCOMPARE(root.attribute("format") == QLatin1String("2"), attributeLayout);
    QCOMPARE(field(root, "sid", attributeLayout), App->network->sid());
    const QDomElement me = root.firstChildElement("me");
    QCOMPARE(field(me, "name", attributeLayout).toLower(), user.toLower());
    // The own id appears twice in the answer, in the root and in the record of the own user, and
    // both must agree.
    QCOMPARE(field(me, "id", attributeLayout), field(root, "meid", attributeLayout));
    const QDomElement address = me.firstChildElement("address");
    // Read as an attribute in both formats. It returns the id that the client sent, which shows
    // that the service took it over.
    QCOMPARE(address.attribute("connectionId"), proto::marshallULID(KCmdOpenNetwork::getConnectionId(user)));
    QVERIFY(isLowerHex(field(address, "key", attributeLayout)));

    QStringList kinds;
    // Lists the users as "tag:name" in document order, so one comparison covers the kind, the name
    // and the order of all four.
    for (QDomElement u = root.firstChildElement("users").firstChildElement(); !u.isNull(); u = u.nextSiblingElement())
        kinds << u.tagName() + QLatin1Char(':') + field(u, "name", attributeLayout);
    const QString other = attributeLayout ? QStringLiteral("Bob") : QStringLiteral("alice");
    QCOMPARE(kinds, QStringList({"accepteduser:" + other, "inviteduser:carol", "invitemeuser:dave", "banneduser:eve"}));
    const QDomElement group = root.firstChildElement("groups").firstChildElement("group");
    QCOMPARE(field(group, "name", attributeLayout), QStringLiteral("Friends"));
    // The group inside a user record holds the group's id as text in both formats; it has to point
    // to the group listed in the same answer.
    QCOMPARE(root.firstChildElement("users").firstChildElement("accepteduser").firstChildElement("group").text(),
        field(group, "id", attributeLayout));
}

void tst_KCmdOpenNetwork::refused_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("expected");

    QTest::newRow("wrong password") << "alice" << "not-it-at-all" << int(SERVERERROR_WRONGPASSWORD);
    QTest::newRow("unknown user") << "nobody" << PASSWORD << int(SERVERERROR_USERNOTFOUND);
    QTest::newRow("suspended account") << "mallory" << PASSWORD << int(SERVERERROR_USERSUSPENDED);
    // The password is judged before the suspension, so a wrong one does not reveal that the
    // account is suspended.
    QTest::newRow("suspended account, wrong password") << "mallory" << "x" << int(SERVERERROR_WRONGPASSWORD);
}

void tst_KCmdOpenNetwork::refused()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(int, expected);
    QSignalSpy closed(App->network, &KNetwork::closed);
    QVERIFY(!testsupport::signIn(user, password));
    QCOMPARE(KNetwork::state(), int(NETWORK_CLOSED));
    QCOMPARE(int(App->network->error()), expected);
    // A refusal ends in the closed state and announces it once, not once for the error and again
    // for the closing.
    QCOMPARE(closed.count(), 1);
}

void tst_KCmdOpenNetwork::emailNotValidatedKeepsTheAddress()
{
    qputenv("QUILLMESH_SERVICE_HOST", _capture->hostPort().toUtf8());
    // The reply uses the child element layout. Its address has to reach errorOption(), next to the
    // error code.
    _capture->setReply("<answer><status>EMAIL_NOT_VALIDATED</status><email>bob@example.test</email></answer>");
    QVERIFY(!testsupport::signIn(QStringLiteral("bob"), PASSWORD));
    QCOMPARE(App->network->error(), SERVERERROR_EMAILNOTVALIDATED);
    QCOMPARE(App->network->errorOption(), QStringLiteral("bob@example.test"));
}

void tst_KCmdOpenNetwork::cancelWhileOpening()
{
    qputenv("QUILLMESH_SERVICE_HOST", _capture->hostPort().toUtf8());
    // The server takes the request but does not answer, which holds the sign-in in its opening
    // state for as long as the test needs.
    _capture->setSilent(true);
    App->network->open(QStringLiteral("alice"), PASSWORD);
    QCOMPARE(KNetwork::state(), int(NETWORK_OPENING));
    // Waits until the request has arrived, so that the abort hits a command under way and not one
    // still to be sent.
    QVERIFY(_capture->waitForRequests(1));
    App->network->abort();
    // Checked without running the event loop: abort() itself has to close the network and set the
    // error.
    QCOMPARE(KNetwork::state(), int(NETWORK_CLOSED));
    QCOMPARE(App->network->error(), SERVERERROR_ABORTED);

    // The same sign-in command serves the next sign-in.
    _service.useForClient();
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
}

QUILLMESH_TEST_MAIN(tst_KCmdOpenNetwork)
#include "tst_KCmdOpenNetwork.moc"
