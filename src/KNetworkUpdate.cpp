#include "KNetworkUpdate.h"

#include "KNetwork.h"
#include "utils/log.h"

KNetworkUpdate::KNetworkUpdate(KNetwork* network)
    : QObject(network)
    , _network(network)
{
    connect(&_timer, &QTimer::timeout, this, &KNetworkUpdate::updateTimeout);
    _timer.start(FULL_REFRESH_MS);
}

KNetworkUpdate::~KNetworkUpdate()
{
    _queue.clear();
}

void KNetworkUpdate::addObjectToUpdate(EObjectType type, qint32 id, char)
{
    qCDebug(utils::log::notify) << "Update object" << int(type) << id;
    enqueue(type, id);
}

void KNetworkUpdate::addObjectToUpdate(const QString& type, qint32 id, char from)
{
    if (type == QLatin1String("USER"))
        addObjectToUpdate(OBJECTTYPE_USER, id, from);
    else if (type == QLatin1String("GROUP"))
        addObjectToUpdate(OBJECTTYPE_GROUP, id, from);
    else if (type == QLatin1String("INVITEME"))
        addObjectToUpdate(OBJECTTYPE_INVITEME, id, from);
    else
        qWarning("KNetworkUpdate::addObjectToUpdate(): Unknown type to update '%s'", qPrintable(type));
}

void KNetworkUpdate::addAllToUpdate()
{
    qCDebug(utils::log::notify) << "Update all objects";
    enqueue(OBJECTTYPE_UNKNOWN, 0);
}

void KNetworkUpdate::enqueue(EObjectType type, qint32 id)
{
    const QPair<EObjectType, qint32> pair(type, id);
    if (_queue.contains(pair))
        return;
    _queue.append(pair);
    start();
}

void KNetworkUpdate::start()
{
}

void KNetworkUpdate::onObjectUpdated()
{
}

void KNetworkUpdate::updateTimeout()
{
    addAllToUpdate();
}
