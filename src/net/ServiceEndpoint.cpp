#include "net/ServiceEndpoint.h"

#include <QSslCertificate>
#include <QSslSocket>

#include "config.h"

namespace net {
QString webDomain()
{
    const QString overridden = qEnvironmentVariable(SERVICE_HOST_ENV).trimmed();
    return overridden.isEmpty() ? config::WEB_DOMAIN : overridden;
}

QSslConfiguration serviceSslConfiguration()
{
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QString caFile = qEnvironmentVariable(DEV_CA_FILE_ENV);
    if (!caFile.isEmpty())
        ssl.addCaCertificates(QSslCertificate::fromPath(caFile, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString));
    return ssl;
}
} // namespace net
