#pragma once
// Where the service is and which authorities its certificate may chain to. The hosts are build
// settings (config.h); a development run points them elsewhere through the environment.
#include <QSslConfiguration>
#include <QString>

namespace net {
// host[:port] of the HTTPS command server; QUILLMESH_SERVICE_HOST overrides the build setting.
QString commandHost();
// host[:port] of the remote-log endpoint; QUILLMESH_SERVICE_HOST overrides the build setting.
QString distantLogHost();
// host[:port] of the product web site; QUILLMESH_SERVICE_HOST overrides the build setting.
QString webDomain();
// TLS settings for every request to the service: the system's trusted authorities, plus the
// PEM file named by QUILLMESH_DEV_CA_FILE when that is set (the local stand-in's authority).
// Verification stays on; nothing is ever ignored.
QSslConfiguration serviceSslConfiguration();
} // namespace net
