#pragma once
// Keeps the contacts and groups of a signed-in session in step with the service: queues requests
// to refresh single objects or everything, without duplicates, and sends them as "GetObjects"
// commands, one at a time and at most eight objects each. A full refresh is asked for every
// eight hours, and five minutes after a failed command.
#include <QList>
#include <QObject>
#include <QPair>
#include <QTimer>

#include "KObject.h"

class KNetwork;
class KServerCommand;

class KNetworkUpdate : public QObject {
    Q_OBJECT
public:
    static constexpr int FULL_REFRESH_MS = 28800000;
    static constexpr int RETRY_MS = 300000;
    static constexpr int MAX_PER_COMMAND = 8;

    explicit KNetworkUpdate(KNetwork* network);
    ~KNetworkUpdate() override;

    // The letter names the calling site; the queue ignores it.
    void addObjectToUpdate(EObjectType type, qint32 id, char from);
    void addObjectToUpdate(const QString& type, qint32 id, char from);

    QList<QPair<EObjectType, qint32>> queue() const { return _queue; }
    int interval() const { return _timer.interval(); }
    bool isTimerActive() const { return _timer.isActive(); }
    // The "GetObjects" command in use, or null.
    KServerCommand* command() const { return _command; }

public slots:
    void addAllToUpdate();
    void start();
    void onObjectUpdated();
    void updateTimeout();

private:
    void enqueue(EObjectType type, qint32 id);

    KNetwork* _network;
    QTimer _timer;
    KServerCommand* _command = nullptr;
    QList<QPair<EObjectType, qint32>> _queue;
};
