/*
 * Turns refresh requests into batched server commands. Requests enter one queue through enqueue(),
 * start() moves a batch into the current command, and onObjectUpdated() applies the answer and
 * starts the next batch. Entries stay queued while a command runs or the network is closed, and a
 * repeating timer adds a full refresh.
 */
#include "KNetworkUpdate.h"

#include "KNetwork.h"
#include "KServerCommand.h"
#include "utils/log.h"

#include <utility>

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
    if (_command) {
        // The command is not given this object as parent, so it is deleted by hand, and
        // disconnected first so that it cannot call back during destruction.
        _command->disconnect(this);
        delete _command;
    }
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
    // Only waiting pairs are compared: an object already sent with the running command can be
    // queued again, so a change reported meanwhile is still fetched.
    if (_queue.contains(pair))
        return;
    _queue.append(pair);
    start();
}

void KNetworkUpdate::start()
{
    if (!_command) {
        _command = new KServerCommand(false);
        connect(_command, &KServerCommand::done, this, &KNetworkUpdate::onObjectUpdated);
    }
    if (_command->running() || !_network->isOpened() || _queue.isEmpty())
        return;
    QList<QString> types;
    QList<QString> ids;
    // Both lists grow together, so a type and its id share an index. With 11 pairs waiting, 8 go
    // now and 3 after onObjectUpdated().
    while (!_queue.isEmpty() && types.size() < MAX_PER_COMMAND) {
        const auto [type, id] = _queue.takeFirst();
        types.append(KObject::typeString(type));
        ids.append(QString::number(id));
    }
    _command->clear();
    _command->addParameters(QStringLiteral("types"), types);
    _command->addParameters(QStringLiteral("ids"), ids);
    _command->start(QStringLiteral("GetObjects"));
}

void KNetworkUpdate::onObjectUpdated()
{
    _timer.start(FULL_REFRESH_MS);
    // Let go of the command before its records are applied: a record that asks for a refetch
    // queues it, and the refetch then gets a command of its own rather than restarting this one.
    if (KServerCommand* command = std::exchange(_command, nullptr)) {
        // The pairs of a failed command are not queued again; the shortened timer asks for a full
        // refresh instead.
        if (command->error() != SERVERERROR_OK)
            _timer.start(RETRY_MS);
        else if (_network->isOpened())
            command->updateObjectsFromXml();
        // This slot is called from the command's own done signal, so its deletion has to wait for
        // the event loop.
        command->deleteLater();
    }
    if (!_queue.isEmpty())
        start();
}

void KNetworkUpdate::updateTimeout()
{
    addAllToUpdate();
}
