/*
 * Shows the dialog, fetches the user's avatar and signs out once that request is done, so the
 * picture is asked for while the session is still open. Without an opened session the constructor
 * rejects at once and starts nothing. getAvatarDone closes the network, and networkStateChanged
 * then turns the state changes into "Disconnected" or an immediate close.
 */
#include "views/WCloseNetwork.h"

#include <QTimer>

#include "KCmdGetAvatar.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KUser.h"
#include "KUserMe.h"
#include "views/WLabelMovie.h"

namespace {
constexpr int SIGN_OUT_AVATAR_SIZE = 81;
int s_closeDelay = 2000;
} // namespace

WCloseNetwork::WCloseNetwork(QWidget* parent)
    : WDialog(parent, DeleteOnClose | Modal | NoButtons)
{
    m_avatar = new WLabelMovie(THUMBNAILBORDER_AVATAR, this);
    m_avatar->setObjectName(QStringLiteral("avatar"));
    m_avatar->setFixedSize(SIGN_OUT_AVATAR_SIZE, SIGN_OUT_AVATAR_SIZE);
    m_avatar->setMovie(KUser::defaultData(USERGENDER_UNKNOWN), "png");
    setDecoration(m_avatar);
    setTitle(tr("Disconnection"));
    setMinimumSize(300, 200);
    // Created before the early return below, so the destructor has a command to release on either
    // path.
    m_avatarCmd = new KCmdGetAvatar;
    m_avatarCmd->setParent(this);
    show();
    KUserMe* me = KUserMe::me();
    if (!App->network->isOpened() || !me) {
        reject();
        return;
    }
    startProgress(tr("Disconnecting..."), {});
    connect(m_avatarCmd, &KServerCommand::done, this, &WCloseNetwork::getAvatarDone);
    m_avatarCmd->start(me->name());
    connect(App->network, &KNetwork::stateChanged, this, &WCloseNetwork::networkStateChanged);
}

WCloseNetwork::~WCloseNetwork()
{
    KServerCommand::release(m_avatarCmd, this);
}

void WCloseNetwork::setCloseDelay(int milliseconds)
{
    s_closeDelay = milliseconds;
}

void WCloseNetwork::getAvatarDone()
{
    if (m_avatarCmd->data().isEmpty())
        m_avatar->setMovie(KUser::defaultData(EUserGender(m_avatarCmd->gender())), "png");
    else
        m_avatar->setMovie(m_avatarCmd->data(), m_avatarCmd->format());
    // The session may have ended while the avatar was awaited.
    if (App->network->isOpened())
        App->network->close();
}

void WCloseNetwork::networkStateChanged()
{
    const int state = KNetwork::state();
    if (state == NETWORK_CLOSING)
        return;
    if (state == NETWORK_CLOSED && progress()) {
        finishProgress(tr("Disconnected"), {});
        // The timer is bound to this dialog: if it is destroyed earlier, nothing fires.
        QTimer::singleShot(s_closeDelay, this, &QWidget::close);
        return;
    }
    close();
}
