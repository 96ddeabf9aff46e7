#include "SessionSupport.h"

#include <QSettings>
#include <QTest>

#include "KMain.h"
#include "KNetwork.h"
#include "KUserAccepted.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "KNetworkUpdate.h"
#include "KServerCommand.h"
#include "StandInService.h"
#include "Store.h"
#include "TestSupport.h"
#include "net/KUserConnection.h"
#include "net/KUserConnectionList.h"

namespace testsupport {
bool startAndSignIn(StandInService& service, const QString& userName, const QString& password)
{
    if (!service.start())
        return false;
    service.useForClient();
    return signIn(userName, password);
}

KUserConnection* linkedComputer(const StandInService& service, const QString& contactName, int timeoutMs)
{
    standin::Store store;
    if (!store.open(service.storeFile()))
        return nullptr;
    const auto account = store.accountByName(contactName);
    // Only the link is waited for: a name the store lacks, or a user who is not yet an accepted
    // contact, gives null at once.
    return linkedComputer(account ? App->network->userAcceptedById(quint32(account->id)) : nullptr, timeoutMs);
}

KUserConnection* linkedComputer(KUserAccepted* contact, int timeoutMs)
{
    if (!contact)
        return nullptr;
    KUserConnection* linked = nullptr;
    const bool found = QTest::qWaitFor(
        [&] {
            // The loop does not stop at a match, so with several computers linked the last one in
            // the list is returned.
            for (KUserConnection* computer : contact->connections()->connections()) {
                if (computer->isConnected())
                    linked = computer;
            }
            return linked != nullptr;
        },
        timeoutMs);
    return found ? linked : nullptr;
}

KUserMe* createMe(const QString& connectionId, const QString& key, const QString& children)
{
    // The signed-in user's record is checked against the id this installation keeps for it.
    App->GetSettings()->setValue(QStringLiteral("alice_connectionId"), connectionId);
    // The three values are filled in by one call, so a "%1" inside the children is left as it is.
    App->network->users()->createUserFromXml(
        xmlElement(QStringLiteral("<me id='3' name='alice'><address connectionId='%1' publicip='127.0.0.1'"
                                  " port='3728' key='%2'/>%3</me>")
                       .arg(connectionId, key, children)),
        true);
    return KUserMe::me();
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
        // The command numbers its parameters from 0, types[0] with ids[0] and so on; the first
        // empty type ends the list.
        for (int i = 0; !command->parameter(QStringLiteral("types[%1]").arg(i)).isEmpty(); ++i)
            requests.append({command->parameter(QStringLiteral("types[%1]").arg(i)),
                command->parameter(QStringLiteral("ids[%1]").arg(i)).toInt()});
    }
    return requests;
}
} // namespace testsupport
