#include "KActionList.h"

#include <QAction>
#include <functional>

#include "KMain.h"
#include "KNetwork.h"
#include "views/WOpenNetwork.h"

QAction* aOpen = nullptr;
QAction* aCloseNetwork = nullptr;
QAction* aQuit = nullptr;

namespace {
#define QUILLMESH_ACTION_NAME(name) #name,
const char* const ACTION_NAMES[] = {QUILLMESH_ITEM_ACTIONS(QUILLMESH_ACTION_NAME)};
#undef QUILLMESH_ACTION_NAME
static_assert(std::size(ACTION_NAMES) == ITEMACTION_LAST);

// Runs `then` once the session is closed: at once when it is, after the service has answered the
// sign-out when signed in, and after stopping it when signing in. Queued, so that it runs once
// the session's objects are gone.
void signOutThen(QObject* context, const std::function<void()>& then)
{
    KNetwork* network = App->network;
    if (network->isClosed()) {
        then();
        return;
    }
    QObject::connect(network, &KNetwork::closed, context, then,
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    if (KNetwork::state() == NETWORK_OPENING)
        network->cancelOpen();
    else if (network->isOpened())
        network->close();
}
} // namespace

KActionList::KActionList(QObject* parent)
    : QObject(parent)
{
    aQuit = new QAction(tr("Quit"), this);
    aQuit->setMenuRole(QAction::QuitRole);
    connect(aQuit, &QAction::triggered, this, &KActionList::on_aQuit_triggered);
    aOpen = new QAction(tr("Open ${PRODUCTNAME}"), this);
    connect(aOpen, &QAction::triggered, this, &KActionList::on_aOpen_triggered);
    // Signing out is offered only while signed in.
    aCloseNetwork = new QAction(tr("Disconnect"), this);
    aCloseNetwork->setEnabled(false);
    connect(aCloseNetwork, &QAction::triggered, this, &KActionList::on_aCloseNetwork_triggered);
    connect(App->network, &KNetwork::stateChanged, this, &KActionList::on_network_stateChanged);
}

QString KActionList::actionName(int id)
{
    if (id >= 0 && id < ITEMACTION_LAST)
        return QString::fromLatin1(ACTION_NAMES[id]);
    if (id == ITEMACTION_LAST)
        return QStringLiteral("ITEMACTION_LAST");
    return QString::number(id);
}

void KActionList::on_aOpen_triggered()
{
    // Signing in: the sign-in dialog already shows it. Signed in: the main window comes with the
    // session's views.
    if (KNetwork::state() == NETWORK_CLOSED || KNetwork::state() == NETWORK_CLOSING)
        WOpenNetwork::openNetwork(false, true, nullptr);
}

// Once signed out the sign-in dialog comes back.
void KActionList::on_aCloseNetwork_triggered()
{
    signOutThen(aOpen, [] { aOpen->trigger(); });
}

// A session is signed out first, so that the service gets the sign-out with the transfer totals.
void KActionList::on_aQuit_triggered()
{
    signOutThen(qApp, [] { QCoreApplication::quit(); });
}

void KActionList::on_network_stateChanged()
{
    aCloseNetwork->setEnabled(KNetwork::state() == NETWORK_OPENED);
}
