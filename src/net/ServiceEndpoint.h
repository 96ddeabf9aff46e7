#pragma once
// Where the service is reached and which certificate authorities are trusted for it.
// The hosts are build settings; a developer or a test may point them at another host[:port] with
// QUILLMESH_SERVICE_HOST, and may trust one extra authority (a PEM file) with QUILLMESH_DEV_CA_FILE.
// Certificate checks stay on in every case.
#include <QSslConfiguration>
#include <QString>

namespace net {
inline constexpr const char* SERVICE_HOST_ENV = "QUILLMESH_SERVICE_HOST";
inline constexpr const char* DEV_CA_FILE_ENV = "QUILLMESH_DEV_CA_FILE";

// host[:port] of the product web site.
QString webDomain();

// The system's authorities, plus the development one when QUILLMESH_DEV_CA_FILE names a PEM file;
// the peer is always verified.
QSslConfiguration serviceSslConfiguration();
} // namespace net
