#pragma once
// The sign-in command "OpenNetwork". The session reuses one for every sign-in; it adds the user
// name, this installation's connection id for that user and the device name.
#include <QString>

#include "KServerCommand.h"
#include "net/connectionId.h"

class KCmdOpenNetwork : public KServerCommand {
    Q_OBJECT
public:
    KCmdOpenNetwork();

    // Adds "u", "connectionId" and, when a valid one is stored, "deviceName"; starts the command.
    // The listening port stays with the command: the session sends it itself.
    void startCmd(const QString& userName, int port);
    int port() const { return _port; }

    static ulid::ULID getConnectionId(const QString& userName);
    static QString getDeviceName(ulid::ULID connectionId);
    static void setDeviceName(ulid::ULID connectionId, const QString& name);

private:
    int _port = 0;
};
