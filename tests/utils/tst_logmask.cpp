/*
 * Checks how secrets are kept out of logged text: form fields judged by name, XML answers, free
 * text with query strings, and long base64 data that is shortened. The first three tests are
 * table-driven: a _data slot fills rows of input and expected output, and the slot of the same
 * name fetches them by column name and compares. Harmless look-alikes stand beside real secrets in
 * the tables, so masking too much fails as well as masking too little.
 */
#include <QTest>

#include "utils/logmask.h"

class tst_logmask : public QObject {
    Q_OBJECT
private slots:
    void secretFields_data();
    void secretFields();
    void answers_data();
    void answers();
    void texts_data();
    void texts();
    void base64();
};

void tst_logmask::secretFields_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("secret");

    // Letter case and a bracketed index make no difference (P counts as p, password[0] as
    // password), and param_sid is as secret as sid.
    for (const char* name : {"p", "P", "sid", "auth", "key", "password", "currentpassword", "newpassword", "password[0]",
             "key[main]", "param_sid"})
        QTest::newRow(name) << name << true;
    // The whole name has to match: keyword begins with key and passwords with password, yet both
    // stay readable. An index alone, as in types[0], makes nothing secret.
    for (const char* name : {"u", "pp", "port", "keyword", "passwords", "types[0]", "connectionId"})
        QTest::newRow(name) << name << false;
}

void tst_logmask::secretFields()
{
    QFETCH(QString, name);
    QFETCH(bool, secret);
    QCOMPARE(utils::isSecretField(name), secret);
    // One comparison serves both kinds of row: the value of p must come back changed, that of u
    // exactly as v4lue.
    QCOMPARE(utils::loggableFormValue(name, "v4lue") == "v4lue", !secret);
}

void tst_logmask::answers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("logged");

    QTest::newRow("root attribute")
        << QByteArray(R"(<answer format="2" sid="S3cr3t" meid="4"/>)")
        << QByteArray(R"(<answer format="2" sid="********" meid="4"/>)");
    QTest::newRow("single quotes, spaces, upper case")
        << QByteArray("<answer SID = 'S3cr3t' x='1'/>") << QByteArray("<answer SID = '********' x='1'/>");
    // The two letters of pw give the same eight stars as the six of S3cr3t, so the mask does not
    // tell the length.
    QTest::newRow("elements of format 1")
        << QByteArray("<answer><sid>S3cr3t</sid><group><password>pw</password></group></answer>")
        << QByteArray("<answer><sid>********</sid><group><password>********</password></group></answer>");
    QTest::newRow("address key in both layouts")
        << QByteArray(R"(<address key="00aa" port="1"><key>00aa</key></address>)")
        << QByteArray(R"(<address key="********" port="1"><key>********</key></address>)");
    // In type="p" the p is a value, not an attribute name, so it stays.
    QTest::newRow("look-alike names stay")
        << QByteArray(R"(<answer type="p" passwords="1"><keyword>k</keyword><port>3</port></answer>)")
        << QByteArray(R"(<answer type="p" passwords="1"><keyword>k</keyword><port>3</port></answer>)");
    QTest::newRow("not XML at all") << QByteArray("sid=abc") << QByteArray("sid=abc");
}

void tst_logmask::answers()
{
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, logged);
    QCOMPARE(utils::maskSecretsInXml(answer), logged);
}

void tst_logmask::texts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("logged");
    QTest::newRow("a link's query") << "open 'https://h/r.php?param_lg=fr&param_sid=S3cr3t'"
                                    << "open 'https://h/r.php?param_lg=fr&param_sid=********'";
    // The encoded %26 and %3D belong to the password's value, which ends at the plain & before u.
    QTest::newRow("first field, array field, encoded value")
        << "sid=S3cr3t&password[1]=a%26b%3Dc&u=bob" << "sid=********&password[1]=********&u=bob";
    QTest::newRow("empty values stay") << "p=&auth=&u=bob" << "p=&auth=&u=bob";
    // Inside page the separators are encoded, so the value of sid ends at %26 and lg survives; the
    // outer p ends by the plain rules.
    QTest::newRow("a link encoded once inside another")
        << "page=x%3Fsid%3DS3cr3t%26lg%3Dfr&p=pw" << "page=x%3Fsid%3D********%26lg%3Dfr&p=********";
    QTest::newRow("encoded twice") << "page=x%253Fsid%253DS3cr3t%2526lg%253Dfr" << "page=x%253Fsid%253D********%2526lg%253Dfr";
    QTest::newRow("upper-case encoding") << "x%3fSID%3dS3cr3t%26y" << "x%3fSID%3d********%26y";
    // A name must match from its start up to the equals sign: psid ends in sid and sidebar begins
    // with it, and neither is masked.
    QTest::newRow("names inside other names stay") << "psid=1&sidebar=2&keys=3&p2=4" << "psid=1&sidebar=2&keys=3&p2=4";
    QTest::newRow("an answer") << R"(<answer sid="S3cr3t"><key>00aa</key></answer>)"
                               << R"(<answer sid="********"><key>********</key></answer>)";
    QTest::newRow("plain text") << "no secret here" << "no secret here";
}

void tst_logmask::texts()
{
    QFETCH(QString, text);
    QFETCH(QString, logged);
    QCOMPARE(utils::maskSecretsInText(text), logged);
}

void tst_logmask::base64()
{
    QCOMPARE(utils::loggableBase64("YWJj"), QByteArray("YWJj"));
    const QByteArray picture = QByteArray(3000, 'x').toBase64();
    const QByteArray logged = utils::loggableBase64(picture);
    // 3000 bytes make 4000 base64 characters. The short form keeps the first 16 and states 4000,
    // the encoded length, not 3000.
    QVERIFY(logged.size() < 80);
    QVERIFY(logged.startsWith(picture.left(16)));
    QVERIFY(logged.contains(QByteArray::number(picture.size())));
}

QTEST_GUILESS_MAIN(tst_logmask)
#include "tst_logmask.moc"
