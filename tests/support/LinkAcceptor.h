#pragma once
// A loopback listener whose accepted sockets are KCnxVpn links keyed with this computer's key,
// as the listening server makes them. It takes every message the last link receives and keeps
// its type and its first byte-array field, and a copy of the whole message for other fields.
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QTcpServer>

class KCnxMsgIn;
class KCnxVpn;

namespace testsupport {
class LinkAcceptor : public QTcpServer {
public:
    explicit LinkAcceptor(const QString& key);

    QPointer<KCnxVpn> socket;
    QList<quint16> types;
    QList<QByteArray> bodies;
    QList<QSharedPointer<KCnxMsgIn>> messages; // unread, positioned at the type

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    QString _key;
};
} // namespace testsupport
