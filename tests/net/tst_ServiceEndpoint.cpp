/*
 * Tests which hosts the client uses for its service and which server certificates it accepts.
 * hosts() sets the override variable and reads the three host names back; certificateIsVerified()
 * starts a local HTTPS server with its own certificate and sends it a request under the service's
 * SSL configuration. Both steer the code through environment variables, which cleanup() removes
 * after each row.
 */
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include "HttpsTestServer.h"
#include "TestCertificates.h"
#include "config.h"
#include "net/ServiceEndpoint.h"

using testsupport::HttpsTestServer;
using testsupport::TestCertificates;

class tst_ServiceEndpoint : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void hosts_data();
    void hosts();
    void certificateIsVerified_data();
    void certificateIsVerified();
};

void tst_ServiceEndpoint::cleanup()
{
    // The variables belong to the whole process and would otherwise reach the next row. QTest
    // calls cleanup() after a failed row too.
    qunsetenv(net::SERVICE_HOST_ENV);
    qunsetenv(net::DEV_CA_FILE_ENV);
}

void tst_ServiceEndpoint::hosts_data()
{
    QTest::addColumn<QByteArray>("override");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("distantLog");
    QTest::addColumn<QString>("web");
    // The null QByteArray leaves the variable unset, while the two blanks of the next row do set
    // it and must still lead to the build settings.
    QTest::newRow("build settings") << QByteArray() << config::COMMAND_HOST << config::DISTANTLOG_HOST << config::WEB_DOMAIN;
    QTest::newRow("blank override") << QByteArray("  ") << config::COMMAND_HOST << config::DISTANTLOG_HOST << config::WEB_DOMAIN;
    QTest::newRow("override") << QByteArray("127.0.0.1:5443") << "127.0.0.1:5443" << "127.0.0.1:5443" << "127.0.0.1:5443";
}

void tst_ServiceEndpoint::hosts()
{
    QFETCH(QByteArray, override);
    if (!override.isNull())
        qputenv(net::SERVICE_HOST_ENV, override);
    QFETCH(QString, command);
    QFETCH(QString, distantLog);
    QFETCH(QString, web);
    QCOMPARE(net::commandHost(), command);
    QCOMPARE(net::distantLogHost(), distantLog);
    QCOMPARE(net::webDomain(), web);
}

void tst_ServiceEndpoint::certificateIsVerified_data()
{
    QTest::addColumn<QString>("serverNames");
    QTest::addColumn<QString>("caFile"); // "ca": the test CA; empty: unset; else that path
    QTest::addColumn<QNetworkReply::NetworkError>("expected");
    const auto ok = QNetworkReply::NoError;
    const auto refused = QNetworkReply::SslHandshakeFailedError;
    QTest::newRow("development CA trusted") << "IP:127.0.0.1" << "ca" << ok;
    QTest::newRow("no development CA") << "IP:127.0.0.1" << "" << refused;
    // A CA file that is missing must not loosen the check: the handshake fails just as it does
    // with no CA set.
    QTest::newRow("CA file missing") << "IP:127.0.0.1" << "/nonexistent/ca.pem" << refused;
    // The CA is accepted here, but the certificate names a host other than the one requested, so a
    // known issuer alone is not enough.
    QTest::newRow("certificate for another host") << "DNS:other.test" << "ca" << refused;
}

void tst_ServiceEndpoint::certificateIsVerified()
{
    QFETCH(QString, serverNames);
    QFETCH(QString, caFile);
    QFETCH(QNetworkReply::NetworkError, expected);
    TestCertificates certs(serverNames);
    QVERIFY2(certs.isValid(), qPrintable(certs.error()));
    HttpsTestServer server(certs.certFile(), certs.keyFile());
    QVERIFY2(server.listen(), qPrintable(server.errorString()));
    // This has to come before serviceSslConfiguration() is called, so that the configuration can
    // take in the CA.
    if (!caFile.isEmpty())
        qputenv(net::DEV_CA_FILE_ENV, (caFile == "ca" ? certs.caFile() : caFile).toLocal8Bit());

    QNetworkAccessManager nam;
    QNetworkRequest request(QUrl(QStringLiteral("https://%1/ping").arg(server.hostPort())));
    request.setSslConfiguration(net::serviceSslConfiguration());
    QNetworkReply* reply = nam.get(request);
    // The reply does its work in the event loop, so finished can't be missed between get() and
    // this line.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(10000));
    QCOMPARE(reply->error(), expected);
    // A refused handshake ends before an HTTP request is sent, so the server must have seen none.
    QCOMPARE(server.requests.size(), expected == QNetworkReply::NoError ? 1 : 0);
    delete reply;
}

QTEST_GUILESS_MAIN(tst_ServiceEndpoint)
#include "tst_ServiceEndpoint.moc"
