#include "SessionSupport.h"

#include <QDeadlineTimer>
#include <QSignalSpy>

#include "KMain.h"
#include "KNetwork.h"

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
} // namespace testsupport
