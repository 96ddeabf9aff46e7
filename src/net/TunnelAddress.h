#pragma once
// One relay server of the service, as the sign-in answer lists it.
#include <QObject>
#include <QString>

class QDomElement;

class TunnelAddress : public QObject {
    Q_OBJECT
    Q_PROPERTY(quint32 id MEMBER id NOTIFY noop)
    Q_PROPERTY(quint32 version MEMBER version NOTIFY noop)
    Q_PROPERTY(QString ip MEMBER ip NOTIFY noop)
    Q_PROPERTY(quint16 port MEMBER port NOTIFY noop)
public:
    explicit TunnelAddress(QObject* parent = nullptr);
    // A "tunnel" element: numbers that do not parse read as 0, a missing port as 80, a port
    // beyond 16 bits as 0.
    static TunnelAddress* fromXml(const QDomElement& element, QObject* parent);

    // The server id, as address records name it.
    quint32 id = 0;
    // The version from the list, then the one the server reports when it accepts us.
    quint32 version = 0;
    QString ip;
    quint16 port = 0;

signals:
    void noop();
};
