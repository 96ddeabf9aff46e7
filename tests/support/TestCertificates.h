#pragma once
// A throw-away certificate authority and one server certificate signed by it, made with the
// openssl command-line tool in a temporary folder that lives as long as the object.
#include <QString>
#include <QTemporaryDir>

namespace testsupport {
class TestCertificates {
public:
    // subjectAltName of the server certificate, in openssl's syntax.
    explicit TestCertificates(const QString& serverAltNames = QStringLiteral("DNS:localhost,IP:127.0.0.1"));

    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    QString caFile() const { return path("ca.crt"); }
    QString certFile() const { return path("server.crt"); }
    QString keyFile() const { return path("server.key"); }

private:
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    bool openssl(const QStringList& arguments);

    QTemporaryDir m_dir;
    QString m_error;
};
} // namespace testsupport
