#include "net/ServiceEndpoint.h"

#include <QSslCertificate>
#include <QtGlobal>

#include "config.h"

namespace net {
namespace {
QString overridden(const QString& buildValue)
{
    const QString value = qEnvironmentVariable("QUILLMESH_SERVICE_HOST");
    return value.isEmpty() ? buildValue : value;
}
} // namespace

QString commandHost()
{
    return overridden(config::COMMAND_HOST);
}

QString distantLogHost()
{
    return overridden(config::DISTANTLOG_HOST);
}

QString webDomain()
{
    return overridden(config::WEB_DOMAIN);
}

QSslConfiguration serviceSslConfiguration()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    const QString devCaFile = qEnvironmentVariable("QUILLMESH_DEV_CA_FILE");
    if (!devCaFile.isEmpty())
        configuration.addCaCertificates(QSslCertificate::fromPath(devCaFile, QSsl::Pem));
    return configuration;
}
} // namespace net
