/*
 * Chooses the host for service requests and builds their TLS settings. The environment is read
 * afresh on every call, so a changed variable takes effect at the next request setup; the one
 * thing kept between calls is the flag that limits the warning.
 */
#include "net/ServiceEndpoint.h"

#include <QSslCertificate>
#include <QSslSocket>
#include <QtGlobal>
#include <atomic>

#include "config.h"
#include "utils/log.h"

namespace net {
namespace {
QString hostOr(const QString& built)
{
    // Trimming makes a value of blanks count as unset, so the built-in host is used.
    const QString overridden = qEnvironmentVariable(SERVICE_HOST_ENV).trimmed();
    return overridden.isEmpty() ? built : overridden;
}

QList<QSslCertificate> developmentCas()
{
    const QString path = qEnvironmentVariable(DEV_CA_FILE_ENV);
    if (path.isEmpty())
        return {};
    // FixedString takes the path literally, so characters such as * or [ are not expanded as a
    // pattern.
    const QList<QSslCertificate> cas = QSslCertificate::fromPath(path, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
    // Said once: a warning goes to the remote log, whose request comes back here.
    static std::atomic_flag warned = ATOMIC_FLAG_INIT;
    // The flag is set only after a failed load, so successful calls do not use up the single
    // warning.
    if (cas.isEmpty() && !warned.test_and_set())
        qCWarning(utils::log::command).noquote() << DEV_CA_FILE_ENV << "holds no PEM certificate:" << path;
    return cas;
}
} // namespace

QString commandHost()
{
    return hostOr(config::COMMAND_HOST);
}

QString distantLogHost()
{
    return hostOr(config::DISTANTLOG_HOST);
}

QString webDomain()
{
    return hostOr(config::WEB_DOMAIN);
}

QSslConfiguration serviceSslConfiguration()
{
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QList<QSslCertificate> cas = developmentCas();
    if (!cas.isEmpty())
        ssl.addCaCertificates(cas);
    return ssl;
}
} // namespace net
