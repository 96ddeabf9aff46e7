#include "KActionList.h"

#include <QAction>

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

void KActionList::on_aQuit_triggered()
{
    // Until the sign-out dialog exists, quitting does not wait for a sign-out.
    QCoreApplication::quit();
}

void KActionList::on_network_stateChanged()
{
    aCloseNetwork->setEnabled(KNetwork::state() == NETWORK_OPENED);
}
