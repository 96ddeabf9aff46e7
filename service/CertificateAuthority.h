#pragma once
// The stand-in's own certificate authority and server certificate, made on first start in the
// state folder and reused afterwards. Clients trust the authority only through an explicit
// development setting; nothing here is committed or shared between state folders.
#include <QSslConfiguration>
#include <QString>

namespace standin {
struct CertificateFiles {
    QString caCertificate;     // what a client adds to its trusted authorities
    QString serverCertificate; // issued for localhost and 127.0.0.1
    QString serverKey;
};

// The files of a state folder, made (or remade, when the server certificate is no longer
// valid) as needed. Returns false with a message when they cannot be made.
bool ensureCertificates(const QString& stateDir, CertificateFiles* files, QString* errorMessage);
// The server side TLS settings from those files; null certificate on failure.
QSslConfiguration serverConfiguration(const CertificateFiles& files);
} // namespace standin
