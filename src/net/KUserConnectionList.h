#pragma once
// The computers of one user. It owns them and sums their link states into one: connected() when
// that becomes connected, disconnected() when it leaves it.
#include <QList>
#include <QObject>

#include "net/connectionId.h"

class KUserConnection;

class KUserConnectionList : public QObject {
    Q_OBJECT
public:
    explicit KUserConnectionList(QObject* parent);
    ~KUserConnectionList() override;

    void add(KUserConnection* connection);
    KUserConnection* connection(ulid::ULID id) const;
    QList<KUserConnection*> connections() const { return _connections; }

    int state() const;
    bool isConnected() const;
    int presenceState() const;

    void abordConnection();
    void disconnect();
    void sendStillAlive();
    void stallTraffic();

signals:
    void connected();
    void disconnected();

private slots:
    void onConnectionStateChanged();

private:
    QList<KUserConnection*> _connections;
    bool _wasConnected = false;
};
