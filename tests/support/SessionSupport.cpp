#include "SessionSupport.h"

#include <QDeadlineTimer>
#include <QSignalSpy>

#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkUpdate.h"
#include "KServerCommand.h"

namespace testsupport {
bool signIn(const QString& userName, const QString& password, int timeoutMs)
{
    QSignalSpy changes(App->network, &KNetwork::stateChanged);
    App->network->open(userName, password);
    const QDeadlineTimer deadline(timeoutMs);
    while (KNetwork::state() == NETWORK_OPENING && !deadline.hasExpired())
        changes.wait(int(qMax<qint64>(1, deadline.remainingTime())));
    return KNetwork::state() == NETWORK_OPENED;
}

void signOut()
{
    App->network->abort(SERVERERROR_OK);
}

QList<QPair<QString, qint32>> refreshRequests()
{
    QList<QPair<QString, qint32>> requests;
    KNetworkUpdate* update = App->network->networkUpdate();
    if (!update)
        return requests;
    for (const auto& [type, id] : update->queue())
        requests.append({KObject::typeString(type), id});
    if (KServerCommand* command = update->command()) {
        for (int i = 0; !command->parameter(QStringLiteral("types[%1]").arg(i)).isEmpty(); ++i)
            requests.append({command->parameter(QStringLiteral("types[%1]").arg(i)),
                command->parameter(QStringLiteral("ids[%1]").arg(i)).toInt()});
    }
    return requests;
}
} // namespace testsupport
