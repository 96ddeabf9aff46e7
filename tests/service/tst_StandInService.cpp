#include <QRegularExpression>
#include <QDomDocument>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTest>

#include "StandInService.h"

namespace {
const QString PASSWORD = QStringLiteral("alice-Pass.9");
const QByteArray CONNECTION_ID = "01ARZ3NDEKTSV4RRFFQ69G5FAV";

struct Response {
    int status = 0;
    QDomDocument document;
    QDomElement root() const { return document.documentElement(); }
    // The status of an answer in either layout.
    QString answerStatus() const
    {
        const QDomElement r = root();
        return r.attribute("format") == QLatin1String("2") ? r.attribute("status")
                                                          : r.firstChildElement("status").text();
    }
};

QByteArray post(const QByteArray& command, const QByteArray& body)
{
    return "POST /commands/cmd_" + command + ".php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
           "application/x-www-form-urlencoded\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}
} // namespace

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

private:
    Response exchange(const QByteArray& request);
    Response signIn(const QByteArray& password = PASSWORD.toUtf8());
    int accountCount();

    testsupport::StandInService _service;
};

void tst_StandInService::initTestCase()
{
    QVERIFY(_service.addUser(QStringLiteral("alice"), PASSWORD));
    QVERIFY(_service.addUser(QStringLiteral("bob"), QStringLiteral("bob-Pass.9")));
    QVERIFY(_service.addContact(QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("accepted")));
    QVERIFY(_service.addGroup(QStringLiteral("alice"), QStringLiteral("Work")));
    QVERIFY(_service.addMember(QStringLiteral("alice"), QStringLiteral("Work"), QStringLiteral("bob")));
    // Bad command lines are refused without touching the store.
    QVERIFY(!_service.addUser(QStringLiteral("alice"), QStringLiteral("again")));
    QVERIFY(!_service.addUser(QStringLiteral("zed"), QStringLiteral("pw"), 3));
    QVERIFY(!_service.addContact(QStringLiteral("alice"), QStringLiteral("nobody"), QStringLiteral("accepted")));
    QVERIFY(!_service.addContact(QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("friend")));
    QVERIFY(!_service.addMember(QStringLiteral("alice"), QStringLiteral("Nope"), QStringLiteral("bob")));
    QVERIFY(_service.start());
}

Response tst_StandInService::exchange(const QByteArray& request)
{
    QSslSocket socket;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(QSslCertificate::fromPath(_service.caFile()));
    socket.setSslConfiguration(configuration);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), _service.host().section(':', 1).toUShort());
    if (!socket.waitForEncrypted(10000))
        return {};
    socket.write(request);
    QByteArray raw;
    while (socket.waitForReadyRead(10000))
        raw += socket.readAll();
    raw += socket.readAll();
    Response response;
    response.status = raw.split(' ').value(1).toInt();
    const qsizetype headEnd = raw.indexOf("\r\n\r\n");
    if (headEnd >= 0)
        response.document.setContent(raw.mid(headEnd + 4));
    return response;
}

Response tst_StandInService::signIn(const QByteArray& password)
{
    return exchange(post("opennetwork",
        "p=" + password.toPercentEncoding() + "&auth=&port=3728&privateip=10.1.2.3&u=alice&connectionId=" + CONNECTION_ID
            + "&deviceName=desk&ver=3.08.022&plat=linux&chan=beta"));
}

int tst_StandInService::accountCount()
{
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("inspect"));
        db.setDatabaseName(_service.storeFile());
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlQuery query(db);
        if (db.open() && query.exec(QStringLiteral("SELECT count(*) FROM accounts")) && query.next())
            count = query.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("inspect"));
    return count;
}

void tst_StandInService::badInputIsAnsweredAndTheServiceGoesOn_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QString>("status");

    QTest::newRow("pair without =") << post("opennetwork", "p") << 400 << "BAD_REQUEST";
    QTest::newRow("empty name") << post("opennetwork", "=x&u=alice") << 400 << "BAD_REQUEST";
    QTest::newRow("not UTF-8") << post("opennetwork", "u=%FF%FE") << 400 << "BAD_REQUEST";
    QTest::newRow("no connection id") << post("opennetwork", "u=alice&p=x") << 400 << "BAD_REQUEST";
    QTest::newRow("unknown command") << post("dropeverything", "u=alice") << 404 << "UNKNOWN_COMMAND";
    QTest::newRow("path outside the commands") << post("../../store", "u=alice") << 404 << "UNKNOWN_COMMAND";
    QTest::newRow("command by GET") << QByteArray("GET /commands/cmd_opennetwork.php HTTP/1.1\r\n\r\n") << 405
                                    << "METHOD_NOT_ALLOWED";
    QTest::newRow("body above the limit")
        << QByteArray("POST /commands/cmd_opennetwork.php HTTP/1.1\r\nContent-Length: 2000000\r\n\r\nu=") << 413
        << "REQUEST_TOO_LARGE";
    QTest::newRow("head above the limit")
        << QByteArray("POST /commands/cmd_opennetwork.php HTTP/1.1\r\nX: " + QByteArray(20000, 'a') + "\r\n\r\n")
        << 413 << "REQUEST_TOO_LARGE";
    QTest::newRow("chunked body")
        << QByteArray("POST /commands/cmd_opennetwork.php HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nu\r\n0\r\n\r\n")
        << 400 << "BAD_REQUEST";
    QTest::newRow("length that is no number")
        << QByteArray("POST /commands/cmd_opennetwork.php HTTP/1.1\r\nContent-Length: -1\r\n\r\n") << 400
        << "BAD_REQUEST";
    QTest::newRow("no request line") << QByteArray("\x16\x03\x01garbage\r\n\r\n") << 400 << "BAD_REQUEST";
    QTest::newRow("objects without a session") << post("getobjects", "types%5B0%5D=USER&ids%5B0%5D=1&sid=00")
                                               << 200 << "SID_NOT_FOUND";
}

void tst_StandInService::badInputIsAnsweredAndTheServiceGoesOn()
{
    QFETCH(QByteArray, request);
    QFETCH(int, httpStatus);
    QFETCH(QString, status);
    const int accounts = accountCount();
    const Response response = exchange(request);
    QCOMPARE(response.status, httpStatus);
    QCOMPARE(response.answerStatus(), status);
    QCOMPARE(accountCount(), accounts);
    QCOMPARE(signIn().answerStatus(), QStringLiteral("OK"));
}

void tst_StandInService::connectionsThatNeverFinish()
{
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
    half.write("POST /commands/cmd_opennetwork.php HTTP/1.1\r\nContent-Length: 100\r\n\r\nu=al");
    half.waitForBytesWritten(1000);

    // Others are served meanwhile; the half request is simply dropped when it goes away.
    QCOMPARE(signIn().answerStatus(), QStringLiteral("OK"));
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
    QVERIFY(QRegularExpression(QStringLiteral("^([0-9a-f]{2})+$")).match(bobAddress.attribute("key")).hasMatch());

    const QDomElement contact = signIn().root().firstChildElement("users").firstChildElement("accepteduser");
    QDomElement computer = contact.firstChildElement("connection");
    while (!computer.isNull() && computer.attribute("connectionId").toLatin1() != bobCid)
        computer = computer.nextSiblingElement("connection");
    QVERIFY(!computer.isNull());
    QCOMPARE(computer.attribute("port"), QStringLiteral("4100"));
    QCOMPARE(computer.attribute("privateip"), QStringLiteral("10.9.8.7"));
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
    const QByteArray objects = "types%5B0%5D=UNKNOWN&ids%5B0%5D=0&types%5B1%5D=USER&ids%5B1%5D=" + bobId.toLatin1()
        + "&types%5B2%5D=USER&ids%5B2%5D=999&types%5B3%5D=GROUP&ids%5B3%5D=999&types%5B4%5D=CHATMESSAGE&ids%5B4%5D=5&sid="
        + sid;
    const Response response = exchange(post("getobjects", objects));
    QCOMPARE(response.answerStatus(), QStringLiteral("OK"));
    QStringList records;
    for (QDomElement e = response.root().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        records << e.tagName();
    QCOMPARE(records, QStringList({"me", "group", "accepteduser", "accepteduser", "usernotfound", "groupnotfound",
                          "chatmessagenotfound"}));
    const QDomElement me = response.root().firstChildElement("me");
    // The address of this device is the same in every later record of the user.
    const QDomNamedNodeMap attributes = address.attributes();
    QCOMPARE(me.firstChildElement("address").attributes().count(), attributes.count());
    for (int i = 0; i < attributes.count(); ++i) {
        const QString name = attributes.item(i).nodeName();
        QCOMPARE(me.firstChildElement("address").attribute(name), address.attribute(name));
    }
    QCOMPARE(response.root().firstChildElement("accepteduser").firstChildElement("group").text(), groupId);

    QCOMPARE(exchange(post("getobjects", "types%5B0%5D=USER&sid=" + sid)).status, 400);
    QCOMPARE(exchange(post("closenetwork", "direct=NO&sid=" + sid)).answerStatus(), QStringLiteral("OK"));
    QCOMPARE(exchange(post("getobjects", objects)).answerStatus(), QStringLiteral("SID_NOT_FOUND"));
    QCOMPARE(exchange(post("closenetwork", "sid=" + sid)).answerStatus(), QStringLiteral("SID_NOT_FOUND"));
}

void tst_StandInService::secretsAreNotStoredInClear()
{
    const QString first = signIn().root().attribute("sid");
    const QString second = signIn().root().attribute("sid");
    QVERIFY(first != second);
    QCOMPARE(first.size(), 64);

    QFile store(_service.storeFile());
    QVERIFY(store.open(QIODevice::ReadOnly));
    const QByteArray bytes = store.readAll();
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
    QVERIFY(names.values(QSsl::IpAddressEntry).contains(QStringLiteral("127.0.0.1")));
    QCOMPARE(server.issuerInfo(QSslCertificate::CommonName), ca.subjectInfo(QSslCertificate::CommonName));
    QCOMPARE(QSslCertificate::verify({server, ca}, QStringLiteral("127.0.0.1")).size(), 1); // only the untrusted root
    QCOMPARE(QFile::permissions(_service.serverKeyFile()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
        QFileDevice::Permissions());

    // A restart keeps the authority the clients already trust.
    _service.stop();
    QVERIFY(_service.start());
    QCOMPARE(QSslCertificate::fromPath(_service.caFile()).value(0), ca);
    QCOMPARE(signIn().answerStatus(), QStringLiteral("OK"));
}

void tst_StandInService::distantLogIsRecorded()
{
    const Response response = exchange("GET /rest/distantlogs?line=QUILLMESH%09hello&severity=2&uid=7 HTTP/1.1\r\n\r\n");
    QCOMPARE(response.status, 200);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("logs"));
    db.setDatabaseName(_service.storeFile());
    QVERIFY(db.open());
    QSqlQuery query(db);
    QVERIFY(query.exec(QStringLiteral("SELECT severity, uid, line FROM distant_logs")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 2);
    QCOMPARE(query.value(1).toString(), QStringLiteral("7"));
    QCOMPARE(query.value(2).toString(), QStringLiteral("QUILLMESH\thello"));
}

QTEST_GUILESS_MAIN(tst_StandInService)
#include "tst_StandInService.moc"
