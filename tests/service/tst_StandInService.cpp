#include <QRegularExpression>
#include <QDomDocument>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QUrl>
#include <memory>
#include <vector>

#include "StandInService.h"
#include "Store.h"

namespace {
const QString PASSWORD = QStringLiteral("alice-Pass.9");
// A ULID's text, 26 characters. It is the default of signIn, so repeated sign-ins of alice present
// the same connection id.
const QByteArray CONNECTION_ID = "01ARZ3NDEKTSV4RRFFQ69G5FAV";

// A default-constructed value, with status 0 and no content, is also what exchange returns when
// the TLS handshake fails, so a comparison with an expected status then fails instead of crashing.
struct Response {
    int status = 0;
    QByteArray body;
    // Stays without content when the body is not XML, as with the JSON news feed. root() is then a
    // null element whose attributes and texts read as empty strings.
    QDomDocument document;
    // QDom nodes are reference counted, so the element and its subtree outlive a temporary
    // Response. Calls such as signIn().root() depend on that.
    QDomElement root() const { return document.documentElement(); }
    // The status of an answer in either layout.
    QString answerStatus() const
    {
        const QDomElement r = root();
        // With format="2" on the root element the status is an attribute of it; otherwise it is
        // the text of a <status> child. An answer that did not parse gives an empty string, which
        // matches none of the expected statuses.
        return r.attribute("format") == QLatin1String("2") ? r.attribute("status")
                                                          : r.firstChildElement("status").text();
    }
};

// Builds a complete form request. Command and body go in verbatim, so callers percent-encode the
// values themselves, and a command such as "../../store" really ends up in the request path.
QByteArray post(const QByteArray& command, const QByteArray& body)
{
    return "POST /commands/cmd_" + command + ".php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
           "application/x-www-form-urlencoded\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}
} // namespace

// Qt Test calls initTestCase first and then the slots in the order declared here, each once per
// row of its _data function if it has one. Moving a slot changes which rows and devices it finds
// in the shared store.
class tst_StandInService : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void badInputIsAnsweredAndTheServiceGoesOn_data();
    void badInputIsAnsweredAndTheServiceGoesOn();
    void connectionsThatNeverFinish();
    void getObjectsAndCloseNetwork();
    void contactsComputersCarryTheirAddress();
    void secretsAreNotStoredInClear();
    void certificates();
    void distantLogIsRecorded();
    void newsFeedInEachLanguageTheClientShips_data();
    void newsFeedInEachLanguageTheClientShips();
    void connectionsClosedBeforeTheirHandshake();
    void floodOfHalfOpenAndFailingConnections();
    void deviceDescriptionsAreBounded_data();
    void deviceDescriptionsAreBounded();
    void devicesAndSessionsPerAccountAreBounded();
    void keptChatMessagesAreBounded_data();
    void keptChatMessagesAreBounded();
    void avatarsAreChecked_data();
    void avatarsAreChecked();
    void groupPictureOnlyForItsOwner();
    void reportsWithoutEndAreBounded();

private:
    Response exchange(const QByteArray& request);
    // The password is percent-encoded by signIn, the other arguments are not. The device argument
    // is appended as it is, so it has to start with "&".
    Response signIn(const QByteArray& password = PASSWORD.toUtf8(), const QByteArray& user = "alice",
        const QByteArray& connectionId = CONNECTION_ID, const QByteArray& device = "&deviceName=desk&ver=3.08.022&plat=linux&chan=beta");
    int accountCount();
    // The first column of the first row of a query on the store, -1 when there is none.
    qint64 storeValue(const QString& sql);

    // One instance for the whole run. Restarting it in certificates() leaves the accounts in place
    // for the slots after it.
    testsupport::StandInService _service;
};

void tst_StandInService::initTestCase()
{
    QVERIFY(_service.addUser(QStringLiteral("alice"), PASSWORD));
    QVERIFY(_service.addUser(QStringLiteral("bob"), QStringLiteral("bob-Pass.9")));
    // The contact and the group membership are read back later: alice's sign-in answer must list
    // bob as an accepted user, and his record must name the group Work.
    QVERIFY(_service.addContact(QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("accepted")));
    QVERIFY(_service.addGroup(QStringLiteral("alice"), QStringLiteral("Work")));
    QVERIFY(_service.addMember(QStringLiteral("alice"), QStringLiteral("Work"), QStringLiteral("bob")));
    // Carol and dave are contacts of bob because he sends them chat messages in
    // keptChatMessagesAreBounded, one account for each kind of limit, so that neither fills the
    // other's allowance.
    for (const QString& name : {QStringLiteral("carol"), QStringLiteral("dave")}) {
        QVERIFY(_service.addUser(name, QStringLiteral("other-Pass.9")));
        QVERIFY(_service.addContact(QStringLiteral("bob"), name, QStringLiteral("accepted")));
    }
    // Erin has no contacts. Her account takes the many devices and sessions of
    // devicesAndSessionsPerAccountAreBounded, which keeps alice's and bob's devices out of that
    // count.
    QVERIFY(_service.addUser(QStringLiteral("erin"), QStringLiteral("other-Pass.9")));
    // Bad command lines are refused without touching the store.
    QVERIFY(!_service.addUser(QStringLiteral("alice"), QStringLiteral("again")));
    QVERIFY(!_service.addUser(QStringLiteral("zed"), QStringLiteral("pw"), 3));
    QVERIFY(!_service.addContact(QStringLiteral("alice"), QStringLiteral("nobody"), QStringLiteral("accepted")));
    QVERIFY(!_service.addContact(QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("friend")));
    QVERIFY(!_service.addMember(QStringLiteral("alice"), QStringLiteral("Nope"), QStringLiteral("bob")));
    QVERIFY(_service.start());
}

// One connection per request. Address and authority file are asked of the service on each call, so
// this goes on working after a restart.
Response tst_StandInService::exchange(const QByteArray& request)
{
    QSslSocket socket;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // The service's certificate is issued by its own authority, which the default configuration
    // does not know. Without this line verification fails and the handshake does not complete.
    configuration.addCaCertificates(QSslCertificate::fromPath(_service.caFile()));
    socket.setSslConfiguration(configuration);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), _service.host().section(':', 1).toUShort());
    if (!socket.waitForEncrypted(10000))
        return {};
    socket.write(request);
    QByteArray raw;
    // Reads until the wait fails, which happens when the service closes the connection.
    // Content-Length is not looked at, so an answer whose connection stayed open would cost the
    // full ten seconds here.
    while (socket.waitForReadyRead(10000))
        raw += socket.readAll();
    // Takes what may still be in the buffer after the wait that ended the loop.
    raw += socket.readAll();
    Response response;
    // "HTTP/1.1 404 Not Found" split at blanks has 404 at index 1. With no answer at all value(1)
    // is empty and the status becomes 0.
    response.status = raw.split(' ').value(1).toInt();
    const qsizetype headEnd = raw.indexOf("\r\n\r\n");
    if (headEnd >= 0) {
        // The four bytes skipped are the blank line that ends the head.
        response.body = raw.mid(headEnd + 4);
        response.document.setContent(response.body);
    }
    return response;
}

Response tst_StandInService::signIn(const QByteArray& password, const QByteArray& user, const QByteArray& connectionId,
    const QByteArray& device)
{
    return exchange(post("opennetwork",
        "p=" + password.toPercentEncoding() + "&auth=&port=3728&privateip=10.1.2.3&u=" + user + "&connectionId="
            + connectionId + device));
}

int tst_StandInService::accountCount()
{
    return int(storeValue(QStringLiteral("SELECT count(*) FROM accounts")));
}

qint64 tst_StandInService::storeValue(const QString& sql)
{
    bool ok = false;
    // value(0) on an empty list gives an empty value instead of failing, and its conversion clears
    // ok. That keeps "no row" (-1) apart from a count of 0.
    const qint64 value = _service.rows(sql).value(0).value(0).toLongLong(&ok);
    return ok ? value : -1;
}

void tst_StandInService::badInputIsAnsweredAndTheServiceGoesOn_data()
{
    // The request is the full raw text, so rows can also break the HTTP layer. The status is the
    // one inside the answer's XML, which is checked besides the HTTP code.
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QString>("status");

    QTest::newRow("pair without =") << post("opennetwork", "p") << 400 << "BAD_REQUEST";
    QTest::newRow("empty name") << post("opennetwork", "=x&u=alice") << 400 << "BAD_REQUEST";
    // The bytes FF and FE cannot occur in UTF-8, so the value is wrong only after
    // percent-decoding.
    QTest::newRow("not UTF-8") << post("opennetwork", "u=%FF%FE") << 400 << "BAD_REQUEST";
    QTest::newRow("no connection id") << post("opennetwork", "u=alice&p=x") << 400 << "BAD_REQUEST";
    QTest::newRow("unknown command") << post("dropeverything", "u=alice") << 404 << "UNKNOWN_COMMAND";
    // The request path becomes /commands/cmd_../../store.php and must be treated like any other
    // unknown command.
    QTest::newRow("path outside the commands") << post("../../store", "u=alice") << 404 << "UNKNOWN_COMMAND";
    QTest::newRow("command by GET") << QByteArray("GET /commands/cmd_opennetwork.php HTTP/1.1\r\n\r\n") << 405
                                    << "METHOD_NOT_ALLOWED";
    // Two million bytes are announced but just the two of "u=" are sent. The refusal has to come
    // from the announced length alone, since a service waiting for the rest would not answer.
    QTest::newRow("body above the limit")
        << QByteArray("POST /commands/cmd_opennetwork.php HTTP/1.1\r\nContent-Length: 2000000\r\n\r\nu=") << 413
        << "REQUEST_TOO_LARGE";
    QTest::newRow("head above the limit")
        << QByteArray("POST /commands/cmd_opennetwork.php HTTP/1.1\r\nX: " + QByteArray(20000, 'a') + "\r\n\r\n")
        << 413 << "REQUEST_TOO_LARGE";
    // The chunks themselves are well formed, one byte "u" and then the closing chunk; what is
    // refused is the transfer encoding.
    QTest::newRow("chunked body")
        << QByteArray("POST /commands/cmd_opennetwork.php HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nu\r\n0\r\n\r\n")
        << 400 << "BAD_REQUEST";
    QTest::newRow("length that is no number")
        << QByteArray("POST /commands/cmd_opennetwork.php HTTP/1.1\r\nContent-Length: -1\r\n\r\n") << 400
        << "BAD_REQUEST";
    // These bytes travel inside the established TLS connection, so it is the HTTP parser that sees
    // them. The escape \x01 ends before "garbage" because g is not a hexadecimal digit.
    QTest::newRow("no request line") << QByteArray("\x16\x03\x01garbage\r\n\r\n") << 400 << "BAD_REQUEST";
    // The request is well formed, so HTTP answers 200 and the refusal is in the XML status.
    // %5B0%5D is the encoded index [0].
    QTest::newRow("objects without a session") << post("getobjects", "types%5B0%5D=USER&ids%5B0%5D=1&sid=00")
                                               << 200 << "SID_NOT_FOUND";
}

void tst_StandInService::badInputIsAnsweredAndTheServiceGoesOn()
{
    QFETCH(QByteArray, request);
    QFETCH(int, httpStatus);
    QFETCH(QString, status);
    // Counted before the request, so that the comparison below shows that a refused request added
    // or removed no account.
    const int accounts = accountCount();
    const Response response = exchange(request);
    QCOMPARE(response.status, httpStatus);
    QCOMPARE(response.answerStatus(), status);
    QCOMPARE(accountCount(), accounts);
    // A proper sign-in after each bad request shows that the service still runs and still answers
    // others.
    QCOMPARE(signIn().answerStatus(), QStringLiteral("OK"));
}

void tst_StandInService::connectionsThatNeverFinish()
{
    // Speaks plain HTTP to the TLS port. The socket stays open until the end of the slot, so the
    // service has an unfinished handshake on its hands during both sign-ins.
    QTcpSocket plain;
    plain.connectToHost(QStringLiteral("127.0.0.1"), _service.host().section(':', 1).toUShort());
    QVERIFY(plain.waitForConnected(5000));
    plain.write("GET / HTTP/1.1\r\n\r\n");
    plain.waitForBytesWritten(1000);

    QSslSocket half;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(QSslCertificate::fromPath(_service.caFile()));
    half.setSslConfiguration(configuration);
    half.connectToHostEncrypted(QStringLiteral("127.0.0.1"), _service.host().section(':', 1).toUShort());
    QVERIFY(half.waitForEncrypted(5000));
    // Announces 100 bytes and sends four, "u=al", so the service is left waiting for 96 more.
    half.write("POST /commands/cmd_opennetwork.php HTTP/1.1\r\nContent-Length: 100\r\n\r\nu=al");
    half.waitForBytesWritten(1000);

    // Others are served meanwhile; the half request is simply dropped when it goes away.
    QCOMPARE(signIn().answerStatus(), QStringLiteral("OK"));
    // abort() closes at once without a TLS shutdown, which is how a client that crashes or loses
    // its network looks to the service.
    half.abort();
    QCOMPARE(signIn().answerStatus(), QStringLiteral("OK"));
}

// What a direct attempt needs of a contact's computer: where its last sign-in listened, and the
// key made for it, the same that computer got in its own address.
void tst_StandInService::contactsComputersCarryTheirAddress()
{
    const QByteArray bobCid = "01ARZ3NDEKTSV4RRFFQ69G5FB0";
    const Response bob = exchange(post("opennetwork",
        "p=bob-Pass.9&auth=&port=4100&privateip=10.9.8.7&u=bob&connectionId=" + bobCid + "&ver=3.08.022&plat=linux&chan=beta"));
    QCOMPARE(bob.answerStatus(), QStringLiteral("OK"));
    const QDomElement bobAddress = bob.root().firstChildElement("me").firstChildElement("address");
    // Whole bytes in lowercase hexadecimal, at least one of them.
    QVERIFY(QRegularExpression(QStringLiteral("^([0-9a-f]{2})+$")).match(bobAddress.attribute("key")).hasMatch());

    // Alice signs in after bob, so her answer can already carry his computer. Bob is her one
    // contact, hence the first accepteduser is his.
    const QDomElement contact = signIn().root().firstChildElement("users").firstChildElement("accepteduser");
    QDomElement computer = contact.firstChildElement("connection");
    // Bob may have more than one connection listed, so his computer is looked up by its id. The
    // loop ends on a null element when it is missing, and the next check reports that.
    while (!computer.isNull() && computer.attribute("connectionId").toLatin1() != bobCid)
        computer = computer.nextSiblingElement("connection");
    QVERIFY(!computer.isNull());
    QCOMPARE(computer.attribute("port"), QStringLiteral("4100"));
    QCOMPARE(computer.attribute("privateip"), QStringLiteral("10.9.8.7"));
    // Bob sent no public address; this is the one his connection came from, as the test runs on
    // the same machine.
    QCOMPARE(computer.attribute("publicip"), QStringLiteral("127.0.0.1"));
    QCOMPARE(computer.attribute("key"), bobAddress.attribute("key"));
}

void tst_StandInService::getObjectsAndCloseNetwork()
{
    const Response signedIn = signIn();
    const QDomElement signInRoot = signedIn.root();
    const QByteArray sid = signInRoot.attribute("sid").toLatin1();
    QVERIFY(!sid.isEmpty());
    const QDomElement address = signInRoot.firstChildElement("me").firstChildElement("address");
    QCOMPARE(address.attribute("connectionId").toLatin1(), CONNECTION_ID);
    QCOMPARE(address.attribute("privateip"), QStringLiteral("10.1.2.3"));
    QCOMPARE(address.attribute("publicip"), QStringLiteral("127.0.0.1"));
    QCOMPARE(address.attribute("port"), QStringLiteral("3728"));

    const QString bobId = signInRoot.firstChildElement("users").firstChildElement("accepteduser").attribute("id");
    const QString groupId = signInRoot.firstChildElement("groups").firstChildElement("group").attribute("id");
    // Five pairs of type and id, in this order: UNKNOWN 0, USER bob, USER 999, GROUP 999,
    // CHATMESSAGE 5. Types and ids belong together by their index.
    const QByteArray objects = "types%5B0%5D=UNKNOWN&ids%5B0%5D=0&types%5B1%5D=USER&ids%5B1%5D=" + bobId.toLatin1()
        + "&types%5B2%5D=USER&ids%5B2%5D=999&types%5B3%5D=GROUP&ids%5B3%5D=999&types%5B4%5D=CHATMESSAGE&ids%5B4%5D=5&sid="
        + sid;
    const Response response = exchange(post("getobjects", objects));
    QCOMPARE(response.answerStatus(), QStringLiteral("OK"));
    QStringList records;
    for (QDomElement e = response.root().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        records << e.tagName();
    // The records follow the order of the request. UNKNOWN 0 yields alice's whole picture, that is
    // me, her group and bob; USER bob yields the second accepteduser; the three ids that do not
    // exist each yield a record of their own instead of failing the command.
    QCOMPARE(records, QStringList({"me", "group", "accepteduser", "accepteduser", "usernotfound", "groupnotfound",
                          "chatmessagenotfound"}));
    const QDomElement me = response.root().firstChildElement("me");
    // The address of this device is the same in every later record of the user.
    const QDomNamedNodeMap attributes = address.attributes();
    // The counts are compared first, because the loop runs over the sign-in's attributes and would
    // miss one that exists just in the later record.
    QCOMPARE(me.firstChildElement("address").attributes().count(), attributes.count());
    for (int i = 0; i < attributes.count(); ++i) {
        const QString name = attributes.item(i).nodeName();
        QCOMPARE(me.firstChildElement("address").attribute(name), address.attribute(name));
    }
    // Bob was made a member of Work in initTestCase, so his record names that group by its id.
    QCOMPARE(response.root().firstChildElement("accepteduser").firstChildElement("group").text(), groupId);

    // A type without its id is a malformed request, answered with HTTP 400 even though the sid is
    // valid.
    QCOMPARE(exchange(post("getobjects", "types%5B0%5D=USER&sid=" + sid)).status, 400);
    QCOMPARE(exchange(post("closenetwork", "direct=NO&sid=" + sid)).answerStatus(), QStringLiteral("OK"));
    // Closing the network ends the session: the request that succeeded above is now refused, and
    // so is closing a second time.
    QCOMPARE(exchange(post("getobjects", objects)).answerStatus(), QStringLiteral("SID_NOT_FOUND"));
    QCOMPARE(exchange(post("closenetwork", "sid=" + sid)).answerStatus(), QStringLiteral("SID_NOT_FOUND"));
}

void tst_StandInService::secretsAreNotStoredInClear()
{
    const QString first = signIn().root().attribute("sid");
    const QString second = signIn().root().attribute("sid");
    QVERIFY(first != second);
    // The sid is 64 characters long and new for each sign-in, also for the same account and
    // device.
    QCOMPARE(first.size(), 64);

    QFile store(_service.storeFile());
    QVERIFY(store.open(QIODevice::ReadOnly));
    // Searches the raw bytes of the database file instead of querying columns, so a secret is
    // found whichever table it was written to.
    const QByteArray bytes = store.readAll();
    // Both sids are searched for as the client received them. On failure just the first four
    // characters are printed.
    for (const QString& secret : {PASSWORD, QStringLiteral("bob-Pass.9"), first, second})
        QVERIFY2(!bytes.contains(secret.toUtf8()), qPrintable(secret.left(4)));
    QVERIFY(!_service.log().contains(first.toLatin1()));
}

void tst_StandInService::certificates()
{
    const QSslCertificate server = QSslCertificate::fromPath(_service.serverCertificateFile()).value(0);
    const QSslCertificate ca = QSslCertificate::fromPath(_service.caFile()).value(0);
    const auto names = server.subjectAlternativeNames();
    QVERIFY(names.values(QSsl::DnsEntry).contains(QStringLiteral("localhost")));
    // The tests connect by this address, so it has to be listed as an IP entry for host
    // verification in exchange to succeed.
    QVERIFY(names.values(QSsl::IpAddressEntry).contains(QStringLiteral("127.0.0.1")));
    QCOMPARE(server.issuerInfo(QSslCertificate::CommonName), ca.subjectInfo(QSslCertificate::CommonName));
    // verify() works with the default configuration, where this authority is unknown, so one error
    // is expected. A wrong host name, an expired certificate or a broken signature would raise the
    // number.
    QCOMPARE(QSslCertificate::verify({server, ca}, QStringLiteral("127.0.0.1")).size(), 1); // only the untrusted root
    // The mask leaves the read bits of group and others, which must both be clear on the private
    // key's file.
    QCOMPARE(QFile::permissions(_service.serverKeyFile()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
        QFileDevice::Permissions());

    // A restart keeps the authority the clients already trust.
    _service.stop();
    QVERIFY(_service.start());
    // Certificates are compared as a whole, so a new authority under the same name would fail
    // here.
    QCOMPARE(QSslCertificate::fromPath(_service.caFile()).value(0), ca);
    QCOMPARE(signIn().answerStatus(), QStringLiteral("OK"));
}

void tst_StandInService::distantLogIsRecorded()
{
    // Sent without a sid, as this address needs no session. %09 is a tab and must come out as one
    // in the stored line.
    const Response response = exchange("GET /rest/distantlogs?line=QUILLMESH%09hello&severity=2&uid=7 HTTP/1.1\r\n\r\n");
    QCOMPARE(response.status, 200);
    // A named connection of its own to the store file, so that Qt's default connection is left
    // alone.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("logs"));
    db.setDatabaseName(_service.storeFile());
    QVERIFY(db.open());
    QSqlQuery query(db);
    QVERIFY(query.exec(QStringLiteral("SELECT severity, uid, line FROM distant_logs")));
    // Reads the first row there is. No slot declared before this one sends a distant log, so that
    // row is the one sent above.
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 2);
    QCOMPARE(query.value(1).toString(), QStringLiteral("7"));
    QCOMPARE(query.value(2).toString(), QStringLiteral("QUILLMESH\thello"));
}

void tst_StandInService::newsFeedInEachLanguageTheClientShips_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("language");
    // The rows come from the catalogues found on disk, so QUILLMESH_BIN_DIR has to point to the
    // client's program folder when the test runs.
    const QDir folder(qEnvironmentVariable("QUILLMESH_BIN_DIR") + QStringLiteral("/languages"));
    const QStringList catalogues = folder.entryList({QStringLiteral("quillmesh_*.qm")}, QDir::Files);
    // Guards against a wrong or empty folder, which would leave just the last row and let the test
    // pass without checking a translation.
    QVERIFY(catalogues.contains(QStringLiteral("quillmesh_fr.qm")));
    for (const QString& file : catalogues) {
        QTranslator catalogue;
        QVERIFY(catalogue.load(file, folder.path()));
        // The language code is the catalogue's own translation of "en" in the context KTranslator,
        // not a part of the file name.
        QTest::newRow(qPrintable(file)) << folder.filePath(file) << catalogue.translate("KTranslator", "en");
    }
    // The empty catalogue path tells the test that this row expects the English feed.
    QTest::newRow("a language the client does not ship") << QString() << QStringLiteral("xx");
}

// As the client asks for it (its catalogue's language code in "param_lg"), the feed comes in that
// language and names the client's buttons as the client shows them; a language the client does
// not ship gets the English feed.
void tst_StandInService::newsFeedInEachLanguageTheClientShips()
{
    QFETCH(QString, catalogue);
    QFETCH(QString, language);
    const auto feed = [this](const QString& code) {
        const Response response = exchange("GET /advertising/software-website/newsapi.php?param_version=3.08.022&param_lg="
            + QUrl::toPercentEncoding(code) + "&param_page=newsapi&param_branding=&label=true HTTP/1.1\r\n\r\n");
        // A body that is not a JSON array gives an empty one here, and the size check below then
        // fails.
        return QJsonDocument::fromJson(response.body).array();
    };
    const QJsonArray english = feed(QStringLiteral("en"));
    const QJsonArray items = feed(language);
    QCOMPARE(items.size(), 3);
    if (catalogue.isEmpty()) {
        QCOMPARE(items, english);
        return;
    }
    // A title that differs from the English one shows that the feed was really translated and did
    // not fall back. The English catalogue itself is exempt.
    if (language != QLatin1String("en"))
        QVERIFY2(items.at(0)[QStringLiteral("title")] != english.at(0)[QStringLiteral("title")], qPrintable(language));
    QTranslator translations;
    QVERIFY(translations.load(catalogue));
    // Falls back to the source text when the catalogue has no translation, as Qt does for the
    // client's own buttons. With no entry for "Folders" the feed must contain <b>Folders</b>.
    const auto shown = [&translations](const char* context, const char* text) {
        const QString translated = translations.translate(context, text);
        return QStringLiteral("<b>%1</b>").arg(translated.isEmpty() ? QString::fromUtf8(text) : translated);
    };
    QString contents;
    // The contents are joined because a button may be named in whichever of the three items.
    for (const QJsonValue item : items)
        contents += item[QStringLiteral("content")].toString();
    QVERIFY2(contents.contains(shown("WObjectPage", "Folders")), qPrintable(contents));
    QVERIFY2(contents.contains(shown("WNetworkWindow", "Shares")), qPrintable(contents));
}

// Qt's own TLS server stopped accepting for good once thirty connections had gone away during
// their handshake.
void tst_StandInService::connectionsClosedBeforeTheirHandshake()
{
    for (int i = 0; i < 30; ++i) {
        QTcpSocket early;
        early.connectToHost(QStringLiteral("127.0.0.1"), _service.host().section(':', 1).toUShort());
        QVERIFY(early.waitForConnected(5000));
        // Goes away right after the TCP connection is made, before a single byte of the handshake.
        early.abort();
    }
    QCOMPARE(signIn().answerStatus(), QStringLiteral("OK"));
    QCOMPARE(signIn().answerStatus(), QStringLiteral("OK"));
}

// Five hundred connections that never finish their handshake or fail it: a sign-in is served
// while they are open and after they are gone.
void tst_StandInService::floodOfHalfOpenAndFailingConnections()
{
    const quint16 port = _service.host().section(':', 1).toUShort();
    const QList<QByteArray> openings = {
        QByteArray(),                                      // connected, then silent
        QByteArray::fromHex("1603010200010001fc0303"),     // the start of a hello, never the rest
        QByteArray("GET / HTTP/1.1\r\n\r\n"),              // no TLS at all
        QByteArray::fromHex("15030100020228"),             // an alert instead of a hello
    };
    // Holds the sockets open until clear(); a socket local to the loop would close at the end of
    // its round and the connections would not pile up.
    std::vector<std::unique_ptr<QTcpSocket>> flood;
    for (int i = 0; i < 500; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QStringLiteral("127.0.0.1"), port);
        QVERIFY(socket->waitForConnected(5000));
        // The remainder deals out the four openings in turn, 125 connections each: i = 5 takes
        // index 1, the unfinished hello.
        socket->write(openings.at(i % openings.size()));
        // The result goes unchecked because the first opening is empty and has nothing to write.
        socket->waitForBytesWritten(5000);
        flood.push_back(std::move(socket));
    }
    QCOMPARE(signIn().answerStatus(), QStringLiteral("OK"));
    // Destroying the sockets closes all 500 connections at once, so the second sign-in meets a
    // service busy clearing them away.
    flood.clear();
    QCOMPARE(signIn().answerStatus(), QStringLiteral("OK"));
}

// What describes a device is what the client can send, short and plain; anything else is
// refused before it is stored.
void tst_StandInService::deviceDescriptionsAreBounded_data()
{
    QTest::addColumn<QByteArray>("device");
    QTest::addColumn<QString>("status");
    QTest::newRow("usual description") << QByteArray("&deviceName=My%20pc-2&ver=3.08.022&plat=linux&chan=beta") << "OK";
    // Leaving out the device name and sending an empty channel are both accepted; the bounds apply
    // to what is actually given.
    QTest::newRow("no device name") << QByteArray("&ver=3.08.022&plat=linux&chan=") << "OK";
    QTest::newRow("device name of 26 characters") << "&deviceName=" + QByteArray(26, 'd') + "&plat=linux" << "BAD_REQUEST";
    QTest::newRow("device name with a slash") << QByteArray("&deviceName=my%2Fpc&plat=linux") << "BAD_REQUEST";
    // The trailing line feed has rows of its own because $ in a regular expression also matches
    // just before a final line feed, so a pattern ending in $ would let "desk\n" through.
    QTest::newRow("device name ending in a line feed") << QByteArray("&deviceName=desk%0A&plat=linux") << "BAD_REQUEST";
    QTest::newRow("platform ending in a line feed") << QByteArray("&plat=linux%0A") << "BAD_REQUEST";
    QTest::newRow("platform of 40 characters") << "&plat=" + QByteArray(40, 'p') << "BAD_REQUEST";
    QTest::newRow("channel with markup") << QByteArray("&chan=%3Cb%3E") << "BAD_REQUEST";
    // Decodes to "3.08 022".
    QTest::newRow("version with blanks") << QByteArray("&ver=3.08%20022") << "BAD_REQUEST";
}

void tst_StandInService::deviceDescriptionsAreBounded()
{
    QFETCH(QByteArray, device);
    QFETCH(QString, status);
    const qint64 devices = storeValue(QStringLiteral("SELECT count(*) FROM devices"));
    QCOMPARE(signIn(PASSWORD.toUtf8(), "alice", CONNECTION_ID, device).answerStatus(), status);
    // Compared for refused descriptions alone, since an accepted sign-in may rightly add a device.
    if (status != QLatin1String("OK"))
        QCOMPARE(storeValue(QStringLiteral("SELECT count(*) FROM devices")), devices);
}

namespace {
// Makes distinct, valid connection ids by writing n as two base-32 digits after a fixed prefix of
// 24 characters. 0 gives "00", 33 gives "11" and 40 gives "18"; n has to stay within 0 to 1023 or
// the first index leaves the table. Numbers below 347 do not meet CONNECTION_ID, which ends in
// "AV".
QByteArray connectionIdNumber(int n)
{
    // The ULID alphabet, which leaves out I, L, O and U. The service refuses message ids with
    // other letters.
    static const char digits[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
    return "01ARZ3NDEKTSV4RRFFQ69G5F" + QByteArray(1, digits[n / 32]) + QByteArray(1, digits[n % 32]);
}
} // namespace

// One account cannot make the service keep devices and sessions without end: a new device makes
// the one that signed in least recently go, with its session, and old sessions end.
void tst_StandInService::devicesAndSessionsPerAccountAreBounded()
{
    const qint64 erin = storeValue(QStringLiteral("SELECT id FROM accounts WHERE name = 'erin'"));
    // Returns the sid, or an empty array when the sign-in was refused.
    const auto erinSignIn = [this](const QByteArray& connectionId) {
        return signIn("other-Pass.9", "erin", connectionId).root().attribute(QStringLiteral("sid")).toLatin1();
    };
    // Asks for alice-style overview data with UNKNOWN 0, a request that needs nothing but a valid
    // session, so the answer depends on the sid alone.
    const auto alive = [this](const QByteArray& sid) {
        return exchange(post("getobjects", "types%5B0%5D=UNKNOWN&ids%5B0%5D=0&sid=" + sid)).answerStatus()
            == QLatin1String("OK");
    };
    QByteArrayList sids;
    // The loop includes MAX_DEVICES, so it makes one sign-in more than there are places, each from
    // a new device. Number 0 is then the one that signed in least recently.
    for (int i = 0; i <= standin::Store::MAX_DEVICES; ++i)
        sids << erinSignIn(connectionIdNumber(i));
    QCOMPARE(storeValue(QStringLiteral("SELECT count(*) FROM devices WHERE user_id = %1").arg(erin)),
        standin::Store::MAX_DEVICES);
    QCOMPARE(storeValue(QStringLiteral("SELECT count(*) FROM devices WHERE connection_id = '%1'")
                            .arg(QString::fromLatin1(connectionIdNumber(0)))),
        0);
    QVERIFY(!alive(sids.first()));
    // The second device still has its session, so exactly one had to go, and the limit on sessions
    // did not strike first.
    QVERIFY(alive(sids.at(1)));
    QVERIFY(alive(sids.last()));

    sids.clear();
    // Again one sign-in too many, but all from device 1, which is still kept. No device has to go
    // for these, so it is the limit on sessions that ends the first one.
    for (int i = 0; i <= standin::Store::MAX_SESSIONS; ++i)
        sids << erinSignIn(connectionIdNumber(1));
    QVERIFY(storeValue(QStringLiteral("SELECT count(*) FROM sessions WHERE user_id = %1").arg(erin))
        <= standin::Store::MAX_SESSIONS);
    QVERIFY(!alive(sids.first()));
    // From the second to the last there are exactly MAX_SESSIONS sids, so the newest ones fill the
    // allowance and older sessions had to make room.
    QVERIFY(alive(sids.at(1)));
    QVERIFY(alive(sids.last()));
}

// Messages kept for one recipient, and so his sign-in answer, stay bounded in number and size,
// ids counted; what is over is not kept and the sender is told so, what was kept stays. A message
// id is a ULID's text, nothing longer.
void tst_StandInService::keptChatMessagesAreBounded_data()
{
    QTest::addColumn<QString>("recipient");
    QTest::addColumn<QByteArray>("messageId");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("kept");
    QTest::addColumn<QString>("refusal");
    const QByteArray ulid = "01ARZ3NDEKTSV4RRFFQ69G5FB1";
    // Stops at the limit in number: 200 messages of 10 characters plus a 26-character id come to
    // 7,200, far below the limit in size.
    QTest::newRow("many short messages") << "carol" << ulid << 10 << 200 << "AUTOFORMATTED";
    // Stops at the limit in size: 17 messages come to 17 x 60,026 = 1,020,442 characters with
    // their ids and fit, while an eighteenth would make 1,080,468 and is refused.
    QTest::newRow("few long messages") << "dave" << ulid << 60000 << 17 << "AUTOFORMATTED";
    // M belongs to the alphabet, so the length is the one thing wrong. The expected BAD_REQUEST
    // also means that the body stays below the request limit, which would answer
    // REQUEST_TOO_LARGE.
    QTest::newRow("id far beyond a ULID") << "erin" << QByteArray(990000, 'M') << 1 << 0 << "BAD_REQUEST";
    // Right in length, but the final U is not in the alphabet.
    QTest::newRow("id not of the ULID alphabet") << "erin" << QByteArray("01ARZ3NDEKTSV4RRFFQ69G5FBU") << 1 << 0
                                                 << "BAD_REQUEST";
    QTest::newRow("id ending in a line feed") << "erin" << ulid + "%0A" << 1 << 0 << "BAD_REQUEST";
}

void tst_StandInService::keptChatMessagesAreBounded()
{
    QFETCH(QString, recipient);
    QFETCH(QByteArray, messageId);
    QFETCH(int, length);
    QFETCH(int, kept);
    QFETCH(QString, refusal);
    const qint64 id = storeValue(QStringLiteral("SELECT id FROM accounts WHERE name = '%1'").arg(recipient));
    const QByteArray sid = signIn("bob-Pass.9", "bob", "01ARZ3NDEKTSV4RRFFQ69G5FB0").root().attribute("sid").toLatin1();
    // The same request is sent every time, message id included, and each accepted one counts as a
    // message of its own.
    const QByteArray message = "ids%5B0%5D=" + QByteArray::number(id) + "&html=&text=" + QByteArray(length, 'm')
        + "&messageId=" + messageId + "&isPublic=false&sid=" + sid;
    const QString count = QStringLiteral("SELECT count(*) FROM chat_messages WHERE recipient_id = %1").arg(id);
    for (int i = 0; i < kept; ++i)
        QCOMPARE(exchange(post("sendchatmessage", message)).answerStatus(), QStringLiteral("OK"));
    // Goes over twice, because a first refusal must neither make room nor store something that
    // changes the next answer.
    for (int i = 0; i < 2; ++i) {
        const Response over = exchange(post("sendchatmessage", message));
        QCOMPARE(over.answerStatus(), refusal);
        // When the allowance is used up the answer names the recipient concerned in an
        // objecterror. A malformed message id is refused as a whole, so there is nothing to name.
        if (refusal == QLatin1String("AUTOFORMATTED"))
            QCOMPARE(over.root().firstChildElement("objecterror").attribute("id").toLongLong(), id);
    }
    QCOMPARE(storeValue(count), kept);
    // Carol, dave and erin share one password, so the recipient can be signed in here whichever
    // row runs. The sign-in answer must deliver as many messages as the store holds.
    const QDomElement chat = signIn("other-Pass.9", recipient.toUtf8(), connectionIdNumber(40)).root().firstChildElement("chat");
    QCOMPARE(chat.elementsByTagName(QStringLiteral("chatmessage")).size(), kept);
}

namespace {
// Pads the signature with 01 bytes to exactly size bytes: the eight bytes of the PNG signature and
// size 2000 give 1,992 bytes of padding. The size must not be below the signature's length, and
// the signature must not contain a zero byte, which would end it early.
QByteArray pictureBytes(const char* signature, int size)
{
    QByteArray bytes(signature);
    return bytes + QByteArray(size - int(bytes.size()), '\x01');
}
} // namespace

// Pictures are of bounded size, of a known format, and are what their format says.
void tst_StandInService::avatarsAreChecked_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("thumbnail");
    QTest::addColumn<QString>("status");
    // Not a picture that could be decoded. That it is accepted shows that the service goes by the
    // leading bytes.
    const QByteArray png = pictureBytes("\x89PNG\r\n\x1a\n", 2000);
    QTest::newRow("PNG picture") << QByteArray("png") << png << png << "OK";
    // The thumbnail is a PNG whatever the format of the picture. This row also has to stay between
    // the first one and the refused ones: it replaces the stored PNG, and the refused rows that
    // send the same PNG check that it is not what comes back.
    QTest::newRow("JPEG picture") << QByteArray("jpeg") << pictureBytes("\xff\xd8\xff\xe0", 3000) << png << "OK";
    QTest::newRow("format that the data belies") << QByteArray("jpeg") << png << png << "BAD_REQUEST";
    QTest::newRow("format not kept") << QByteArray("svg") << QByteArray("<svg onload='x'/>") << png << "BAD_REQUEST";
    QTest::newRow("thumbnail that is no PNG") << QByteArray("png") << png << QByteArray("GIF89a....") << "BAD_REQUEST";
    // Size has a status of its own, apart from the BAD_REQUEST for a wrong format.
    QTest::newRow("thumbnail too large") << QByteArray("png") << png << pictureBytes("\x89PNG\r\n\x1a\n", 40000)
                                         << "AVATAR_TOO_LARGE";
}

void tst_StandInService::avatarsAreChecked()
{
    QFETCH(QByteArray, format);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, thumbnail);
    QFETCH(QString, status);
    const Response signedIn = signIn();
    const QByteArray id = signedIn.root().attribute(QStringLiteral("meid")).toLatin1();
    // Base64 contains +, / and =, and a bare + in a form value means a blank, so the text is
    // percent-encoded once more.
    const Response put = exchange(post("putavatar",
        "id=" + id + "&type=USER&format=" + format + "&data=" + data.toBase64().toPercentEncoding() + "&thumbnail="
            + thumbnail.toBase64().toPercentEncoding() + "&sid=" + signedIn.root().attribute(QStringLiteral("sid")).toLatin1()));
    QCOMPARE(put.answerStatus(), status);
    // Asked without a sid: a user's picture, unlike a group's, is given out without a session.
    const Response get = exchange(post("getavatar", "accept=XML&type=USER&id=" + id));
    if (status == QLatin1String("OK"))
        QCOMPARE(QByteArray::fromBase64(get.root().firstChildElement("data").text().toLatin1()), data);
    else
        QVERIFY(QByteArray::fromBase64(get.root().firstChildElement("data").text().toLatin1()) != data);
}

// A group is its owner's own category: its picture is for his sessions only.
void tst_StandInService::groupPictureOnlyForItsOwner()
{
    const Response alice = signIn();
    const QByteArray aliceSid = alice.root().attribute(QStringLiteral("sid")).toLatin1();
    const QByteArray group = alice.root().firstChildElement("groups").firstChildElement("group").attribute("id").toLatin1();
    const QByteArray png = pictureBytes("\x89PNG\r\n\x1a\n", 500);
    QCOMPARE(exchange(post("putavatar",
                 "id=" + group + "&type=GROUP&format=png&data=" + png.toBase64().toPercentEncoding()
                     + "&thumbnail=" + png.toBase64().toPercentEncoding() + "&sid=" + aliceSid))
                 .answerStatus(),
        QStringLiteral("OK"));
    const QByteArray bobSid = signIn("bob-Pass.9", "bob", "01ARZ3NDEKTSV4RRFFQ69G5FB0").root().attribute("sid").toLatin1();
    // Returns version and picture together. Elements that are missing or empty read as 0 and an
    // empty array, which is the expected answer for those who may not see the picture.
    const auto picture = [this, &group](const QByteArray& sid) {
        const QDomElement root = exchange(post("getavatar", "accept=XML&type=GROUP&id=" + group + "&sid=" + sid)).root();
        return qMakePair(root.firstChildElement("version").text().toInt(),
            QByteArray::fromBase64(root.firstChildElement("data").text().toLatin1()));
    };
    QVERIFY(picture(aliceSid).first > 0);
    QCOMPARE(picture(aliceSid).second, png);
    // Bob is a member of this very group, and still gets nothing: membership does not count,
    // ownership does.
    QCOMPARE(picture(bobSid), qMakePair(0, QByteArray()));
    QCOMPARE(picture(QByteArray()), qMakePair(0, QByteArray()));
}

// The remote log takes lines from anybody, and every sign-in ends in a report: each value is cut
// to a length, and only the newest lines and reports are kept.
void tst_StandInService::reportsWithoutEndAreBounded()
{
    const QByteArray line(standin::Store::MAX_DISTANT_LOG_LINE + 500, 'l');
    // A line that is too long is accepted and shortened, not refused, so the sender still gets
    // 200.
    QCOMPARE(exchange("GET /rest/distantlogs?line=" + line + "&severity=2 HTTP/1.1\r\n\r\n").status, 200);
    // The largest length in the table is that of the line just sent, as the one recorded earlier
    // is short.
    QCOMPARE(storeValue(QStringLiteral("SELECT max(length(line)) FROM distant_logs")),
        standin::Store::MAX_DISTANT_LOG_LINE);
    const QByteArray sid = signIn().root().attribute(QStringLiteral("sid")).toLatin1();
    // A hundred digits for the download size. The sign-out succeeds and the stored value is cut to
    // MAX_SIGN_OUT_VALUE.
    QCOMPARE(exchange(post("closenetwork", "direct=NO&dwnlSize=" + QByteArray(100, '9') + "&sid=" + sid)).answerStatus(),
        QStringLiteral("OK"));
    QCOMPARE(storeValue(QStringLiteral("SELECT max(length(download_size)) FROM sign_outs")),
        standin::Store::MAX_SIGN_OUT_VALUE);

    // The limits in number are tried on a Store used directly, without a request per row, and in a
    // folder of its own so that rows from other slots do not count. The folder is declared first
    // and thus removed last, after the store is destroyed.
    QTemporaryDir dir;
    standin::Store store;
    QVERIFY(store.open(dir.filePath(QStringLiteral("store.sqlite"))));
    // The lines are numbered 0 to MAX_DISTANT_LOGS + 4. If the five oldest are dropped, the
    // smallest number left is 5.
    for (int i = 0; i < standin::Store::MAX_DISTANT_LOGS + 5; ++i)
        QVERIFY(store.recordDistantLog(1, QString(), QString::number(i)));
    for (int i = 0; i < standin::Store::MAX_SIGN_OUTS + 5; ++i) {
        standin::SignOutReport report;
        // The running number goes into a text field of the report, where the query below finds it
        // again.
        report.direct = QString::number(i);
        QVERIFY(store.recordSignOut(standin::Session {1, QString()}, report));
    }
    QList<int> kept;
    {
        // The inner block destroys the query and the database handle before removeDatabase; Qt
        // warns about a connection still in use otherwise.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bounded"));
        db.setDatabaseName(dir.filePath(QStringLiteral("store.sqlite")));
        QSqlQuery query(db);
        // The numbers are stored as text, and as text "10" sorts before "5", so they are cast
        // before the minimum is taken. If opening or querying fails, the list stays empty and the
        // comparison at the end fails.
        if (db.open()
            && query.exec(QStringLiteral("SELECT count(*), min(CAST(line AS INTEGER)) FROM distant_logs UNION ALL"
                                         " SELECT count(*), min(CAST(direct AS INTEGER)) FROM sign_outs"))) {
            while (query.next())
                kept << query.value(0).toInt() << query.value(1).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bounded"));
    // Count and smallest number for the logs, then the same for the sign-outs. The count alone
    // would not show that it was the oldest rows that went.
    QCOMPARE(kept, QList<int>({standin::Store::MAX_DISTANT_LOGS, 5, standin::Store::MAX_SIGN_OUTS, 5}));
}

// Runs the slots under a QCoreApplication, so sockets have an application object but no display is
// needed. The .moc file is included after it because the Q_OBJECT class is declared in a source
// file.
QTEST_GUILESS_MAIN(tst_StandInService)
#include "tst_StandInService.moc"
