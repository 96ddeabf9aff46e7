#pragma once
// Build constants: fixed when the program is built (see config.cpp.in), read everywhere, changed nowhere.
#include <QString>

namespace config {
extern const QString VERSION;          // "3.08.022": major, two-digit minor, three-digit build
extern const QString PRIVATE_BUILD;    // eight decimal digits
extern const QString RELEASE_CHANNEL;  // may be empty
extern const QString PLATEFORM;        // platform name announced to the service and contacts

// Hosts of the service, as host[:port]. Build settings; the default build points at the
// local stand-in service on loopback.
extern const QString COMMAND_HOST;
extern const QString DISTANTLOG_HOST;
extern const QString WEB_DOMAIN;
} // namespace config
