#pragma once
// Where the service is reached and which certificates are trusted for it.
//
// The hosts are build settings (config::COMMAND_HOST, DISTANTLOG_HOST, WEB_DOMAIN). A developer
// or a test may point every one of them at another host:port with QUILLMESH_SERVICE_HOST, and may
// trust one extra certificate authority, given as a PEM file in QUILLMESH_DEV_CA_FILE, on top of
// the system's. Certificate checks stay on in every case: nothing here ignores a TLS error.
#include <QSslConfiguration>
#include <QString>

namespace net {
inline constexpr const char* SERVICE_HOST_ENV = "QUILLMESH_SERVICE_HOST";
inline constexpr const char* DEV_CA_FILE_ENV = "QUILLMESH_DEV_CA_FILE";

// host[:port] of the HTTPS command server.
QString commandHost();
// host[:port] of the remote-log endpoint.
QString distantLogHost();
// host[:port] of the product web site.
QString webDomain();

// The TLS configuration of every request to the service: the system's CAs, plus the development
// CA when QUILLMESH_DEV_CA_FILE names a readable PEM file. Peer verification is always required.
QSslConfiguration serviceSslConfiguration();
} // namespace net
