/*
 * Makes a P-256 certificate authority and a server certificate signed by it with OpenSSL, keeps
 * them as PEM files, and loads the server's pair into Qt's TLS settings. ensureCertificates()
 * fills in the paths and keeps the files while stillValid() accepts them; otherwise generate()
 * replaces the whole set. serverConfiguration() only reads, so it has to come after a successful
 * ensureCertificates().
 */
#include "CertificateAuthority.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSslCertificate>
#include <QSslKey>
#include <memory>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace standin {
namespace {
constexpr long CA_DAYS = 3650;
// With the one-day margin in stillValid(), a set is remade once it is 396 days old. The authority
// is replaced with it, so clients then need the new ca.pem.
constexpr long SERVER_DAYS = 397;
constexpr long SECONDS_PER_DAY = 86400;

using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;

PKey newKey()
{
    // A failed generation gives an empty pointer, which generate() tests before using either key.
    return PKey(EVP_EC_gen("P-256"), &EVP_PKEY_free);
}

bool addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    // The context lets OpenSSL work out values such as "hash", from the subject's public key, and
    // "keyid:always", from the issuer's key identifier. Both must already be in the certificates.
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (extension == nullptr)
        return false;
    // X509_add_ext() stores a copy, so the extension is freed here whether or not it was added.
    const bool added = X509_add_ext(cert, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

bool setRandomSerial(X509* cert)
{
    std::unique_ptr<BIGNUM, decltype(&BN_free)> number(BN_new(), &BN_free);
    // 127 random bits keep the serial positive and within 16 bytes, under the 20 that X.509
    // allows. The number is written straight into the certificate's own serial field.
    return number && BN_rand(number.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1
        && BN_to_ASN1_INTEGER(number.get(), X509_get_serialNumber(cert)) != nullptr;
}

// A certificate for `key` with the given subject; self-signed when issuer is null.
Cert makeCertificate(EVP_PKEY* key, const char* commonName, long days, X509* issuer, EVP_PKEY* issuerKey,
    const QList<QPair<int, const char*>>& extensions)
{
    Cert cert(X509_new(), &X509_free);
    // Version numbers count from zero: 2 means X.509 v3, which extensions require.
    if (!cert || X509_set_version(cert.get(), 2) != 1 || !setRandomSerial(cert.get()))
        return Cert(nullptr, &X509_free);
    // Starting an hour in the past lets a client whose clock runs slightly behind accept a new
    // certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), days * SECONDS_PER_DAY);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* subject = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // A self-signed certificate is its own signer, so its subject must be filled in before it is
    // copied as the issuer name.
    X509* signer = issuer != nullptr ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    for (const auto& [nid, value] : extensions) {
        if (!addExtension(cert.get(), signer, nid, value))
            return Cert(nullptr, &X509_free);
    }
    // Signing comes last because the signature covers all the fields set above; a later change
    // would invalidate it.
    if (X509_sign(cert.get(), issuerKey != nullptr ? issuerKey : key, EVP_sha256()) == 0)
        return Cert(nullptr, &X509_free);
    return cert;
}

QByteArray bioBytes(BIO* bio)
{
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // The pointer belongs to the BIO; QByteArray copies the bytes, so the result outlives it.
    return QByteArray(data, static_cast<qsizetype>(size));
}

QByteArray certificatePem(X509* cert)
{
    Bio bio(BIO_new(BIO_s_mem()), &BIO_free);
    return bio && PEM_write_bio_X509(bio.get(), cert) == 1 ? bioBytes(bio.get()) : QByteArray();
}

QByteArray keyPem(EVP_PKEY* key)
{
    Bio bio(BIO_new(BIO_s_mem()), &BIO_free);
    return bio && PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1
        ? bioBytes(bio.get())
        : QByteArray();
}

bool writeAtomically(const QString& path, const QByteArray& content, bool secret)
{
    // Empty content is how certificatePem() and keyPem() report failure; stopping here leaves an
    // existing file untouched.
    if (content.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The permissions are set while the file is still empty, before the key goes in.
    if (secret)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // commit() misses a failure of the last flush (a full disk), which would put the part written in place.
    return file.write(content) == content.size() && file.flush() && file.commit();
}

bool stillValid(const CertificateFiles& files)
{
    const QDateTime soon = QDateTime::currentDateTimeUtc().addDays(1);
    // A missing or unreadable file gives an empty list, and value(0) then gives a null
    // certificate, which fails the test below.
    const QSslCertificate server = QSslCertificate::fromPath(files.serverCertificate).value(0);
    const QSslCertificate ca = QSslCertificate::fromPath(files.caCertificate).value(0);
    return QFile::exists(files.serverKey) && !server.isNull() && !ca.isNull()
        && server.expiryDate() > soon && ca.expiryDate() > soon;
}

bool generate(const QString& stateDir, const CertificateFiles& files)
{
    const PKey caKey = newKey();
    const PKey serverKey = newKey();
    if (!caKey || !serverKey)
        return false;
    const Cert ca = makeCertificate(caKey.get(), "Quillmesh stand-in CA", CA_DAYS, nullptr, nullptr,
        {{NID_basic_constraints, "critical,CA:TRUE"}, {NID_key_usage, "critical,keyCertSign,cRLSign"},
            {NID_subject_key_identifier, "hash"}});
    if (!ca)
        return false;
    // Clients match the host against the alternative names, so both the name and the address they
    // may connect to are listed.
    const Cert server = makeCertificate(serverKey.get(), "localhost", SERVER_DAYS, ca.get(), caKey.get(),
        {{NID_basic_constraints, "critical,CA:FALSE"}, {NID_key_usage, "critical,digitalSignature"},
            {NID_ext_key_usage, "serverAuth"}, {NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1"},
            {NID_authority_key_identifier, "keyid:always"}});
    if (!server)
        return false;
    // The chain stops at the first failure. ca.pem is written last, so a first run that is cut
    // short leaves it missing and the next start generates again.
    return writeAtomically(QDir(stateDir).filePath(QStringLiteral("ca.key")), keyPem(caKey.get()), true)
        && writeAtomically(files.serverKey, keyPem(serverKey.get()), true)
        && writeAtomically(files.serverCertificate, certificatePem(server.get()), false)
        && writeAtomically(files.caCertificate, certificatePem(ca.get()), false);
}
} // namespace

bool ensureCertificates(const QString& stateDir, CertificateFiles* files, QString* errorMessage)
{
    const QDir dir(stateDir);
    files->caCertificate = dir.absoluteFilePath(QStringLiteral("ca.pem"));
    files->serverCertificate = dir.absoluteFilePath(QStringLiteral("server.pem"));
    files->serverKey = dir.absoluteFilePath(QStringLiteral("server.key"));
    if (stillValid(*files))
        return true;
    if (!generate(stateDir, *files)) {
        *errorMessage = QStringLiteral("cannot make the certificates in %1").arg(stateDir);
        return false;
    }
    return true;
}

QSslConfiguration serverConfiguration(const CertificateFiles& files)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    QFile keyFile(files.serverKey);
    // Without a readable key the default settings are returned with no certificate or key added.
    if (!keyFile.open(QIODevice::ReadOnly))
        return configuration;
    configuration.setLocalCertificate(QSslCertificate::fromPath(files.serverCertificate).value(0));
    configuration.setPrivateKey(QSslKey(&keyFile, QSsl::Ec, QSsl::Pem));
    // Clients are not asked for a certificate of their own.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}
} // namespace standin
