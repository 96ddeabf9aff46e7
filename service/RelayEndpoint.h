#pragma once
// A relay server as the sign-in answer names it.
#include <QHostAddress>
#include <QtGlobal>

namespace standin {
struct RelayEndpoint {
    quint32 id = 0;
    quint32 version = 0;
    QHostAddress host;
    quint16 port = 0;
};
} // namespace standin
