/*
 * The constructor does all the work: it writes the extension file, then runs openssl three times
 * to make the authority, the server's key and request, and the signed certificate. The first
 * failure leaves its text in m_error, which is what isValid() looks at, so a test should check
 * that before using the files.
 */
#include "TestCertificates.h"

#include <QFile>
#include <QProcess>

namespace testsupport {
namespace {
// With -nodes the keys are written without a passphrase, so openssl does not stop to ask for one.
const QStringList EC_KEY = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
}

TestCertificates::TestCertificates(const QString& serverAltNames)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    QFile ext(path("server.ext"));
    if (!ext.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write server.ext");
        return;
    }
    ext.write("subjectAltName=" + serverAltNames.toUtf8() + "\n"
              "basicConstraints=critical,CA:FALSE\n"
              "keyUsage=critical,digitalSignature,keyAgreement\n"
              "extendedKeyUsage=serverAuth\n");
    // Closing flushes the text to disk before openssl reads it in the last step.
    ext.close();
    openssl(QStringList{"req", "-x509"} + EC_KEY
            + QStringList{"-keyout", path("ca.key"), "-out", caFile(), "-days", "2", "-subj", "/CN=Quillmesh Test CA",
                          "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"})
        && openssl(QStringList{"req"} + EC_KEY
                   + QStringList{"-keyout", keyFile(), "-out", path("server.csr"), "-subj", "/CN=quillmesh test server"})
        && openssl({"x509", "-req", "-in", path("server.csr"), "-CA", caFile(), "-CAkey", path("ca.key"),
                    "-CAcreateserial", "-out", certFile(), "-days", "2", "-sha256", "-extfile", path("server.ext")});
}

bool TestCertificates::openssl(const QStringList& arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), arguments);
    // Also fails when openssl could not be started or takes over 30 seconds.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error = QStringLiteral("openssl %1 failed: %2").arg(arguments.first(), QString::fromLocal8Bit(p.readAll()));
        return false;
    }
    return true;
}
} // namespace testsupport
