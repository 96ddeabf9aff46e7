/*
 * Shows presence, contacts, speeds, unread chat and tunnel state, each refreshed by a signal of
 * the object that holds it. The constructor builds the widgets, connects those signals and then
 * calls the update methods, so the bar is filled before the first signal arrives. A presence
 * chosen in the menu goes the other way, to KUserMe, and the button changes only when the modified
 * signal leads to updateStatusMe. Tunnel states other than connected or bound become a status
 * message that paintEvent draws; the chat notice rests on two unread flags.
 */
#include "views/WStatusBar.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KNetworkTunnel.h"
#include "KTranslator.h"
#include "KUserAcceptedList.h"
#include "KUserAcceptedSet.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "chat/KNetworkChat.h"
#include "views/WLinkButton.h"

namespace {
constexpr double SPACE_SHARE = 0.23;

QLabel* picture(const char* resource, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(QPixmap(QString::fromLatin1(resource)));
    return label;
}
} // namespace

WStatusBar::WStatusBar(KNetwork* network, QWidget* parent)
    : QStatusBar(parent)
    , m_network(network)
{
    setSizeGripEnabled(false);
    setContentsMargins(0, 0, 0, 0);
    m_presenceActions = new QActionGroup(this);
    m_presenceActions->setExclusive(true);
    auto* menu = new QMenu(this);
    int widest = 0;
    for (EUserStatus status : {USERSTATUS_AVAILABLE, USERSTATUS_AWAY, USERSTATUS_BUSY}) {
        QAction* action = menu->addAction(KUserAccepted::statusString(status));
        action->setCheckable(true);
        action->setData(int(status));
        m_presenceActions->addAction(action);
        // The widest menu text sets the fixed width of the button, so the bar does not shift when
        // the presence changes.
        widest = std::max(widest, QFontMetrics(QApplication::font()).horizontalAdvance(action->text()));
    }
    // QActionGroup::triggered comes from a user's choice and not from setChecked, so the check
    // mark set in updateStatusMe does not lead back to forceStatus.
    connect(m_presenceActions, &QActionGroup::triggered, this, &WStatusBar::statusMeActionTriggered);
    m_presence = new QToolButton(this);
    m_presence->setObjectName(QStringLiteral("presence"));
    m_presence->setAccessibleName(tr("Presence"));
    m_presence->setAutoRaise(true);
    m_presence->setPopupMode(QToolButton::InstantPopup);
    m_presence->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_presence->setIconSize(QSize(24, 16));
    m_presence->setFixedWidth(widest + 48);
    m_presence->setMenu(menu);
    m_connected = new QLabel(this);
    m_connected->setObjectName(QStringLiteral("connectedUsers"));
    auto* speeds = new QWidget(this);
    auto* row = new QHBoxLayout(speeds);
    row->setContentsMargins(0, 0, 0, 0);
    m_download = new QLabel(speeds);
    m_upload = new QLabel(speeds);
    row->addWidget(picture(":/actions/resumedownload", speeds));
    row->addWidget(m_download);
    row->addWidget(picture(":/actions/resumeupload", speeds));
    row->addWidget(m_upload);
    m_notice = new WLinkButton(this);
    m_notice->setObjectName(QStringLiteral("chatNotice"));
    m_notice->hide();
    connect(m_notice, &QAbstractButton::clicked, this, &WStatusBar::openUnreadChat);
    // Upper limit for each of the two blanks beside the connected label, taken once from the
    // parent's present width. With a parent 1000 wide and a button 108 wide it is 230 - 108 = 122;
    // a narrow parent gives a negative number, which becomes 0 below. The button's fixed width
    // must be set before this line.
    const int space = parent ? int(SPACE_SHARE * parent->width()) - m_presence->width() : 0;
    auto* left = new QWidget(this);
    auto* right = new QWidget(this);
    for (QWidget* blank : {left, right})
        blank->setMaximumWidth(std::max(space, 0));
    addWidget(m_presence, 0);
    addWidget(left, 1);
    addWidget(m_connected, 0);
    addWidget(right, 1);
    addWidget(speeds, 0);
    // QStatusBar hides the widgets added with addWidget while a message is shown, but not the
    // permanent ones, so the chat notice stays visible during a tunnel message.
    addPermanentWidget(m_notice, 0);

    if (KUserMe* me = KUserMe::me())
        connect(me, &KObject::modified, this, &WStatusBar::updateStatusMe);
    // The connections are made only here: a part of the network that is null now is not followed
    // later.
    if (KUserList* users = network->users()) {
        connect(users->acceptedList(), &KUserAcceptedList::UserConnected, this, &WStatusBar::updateStatusConnectedUsers);
        connect(users->acceptedList(), &KUserAcceptedList::UserDisconnected, this, &WStatusBar::updateStatusConnectedUsers);
    }
    if (KNetworkTraffic* traffic = network->networkTraffic())
        connect(traffic, &KNetworkTraffic::trafficSpeedChanged, this, &WStatusBar::updateStatusSpeed);
    if (KNetworkTunnel* tunnel = network->tunnel())
        connect(tunnel, &QAbstractSocket::stateChanged, this, &WStatusBar::updateStatusTunnelState);
    updateStatusMe();
    updateStatusConnectedUsers();
    // The relay connection starts before the window exists: show where it stands now.
    updateStatusTunnelState(network->tunnel() ? network->tunnel()->state() : QAbstractSocket::UnconnectedState);
    updateStatusSpeed(0, 0);
    if (KNetworkChat* chat = network->networkChat()) {
        connect(chat, &KNetworkChat::allMessRead, this, &WStatusBar::on_allMessRead);
        connect(chat, &KNetworkChat::messReceivedForVisualAlert, this, &WStatusBar::on_message);
    }
}

void WStatusBar::updateStatusMe()
{
    const KUserMe* me = KUserMe::me();
    if (!me)
        return;
    m_presence->setIcon(me->icon());
    m_presence->setText(me->statusString());
    // A status that matches no menu entry leaves the earlier check mark where it is.
    for (QAction* action : m_presenceActions->actions()) {
        if (action->data().toInt() == int(me->status()))
            action->setChecked(true);
    }
}

void WStatusBar::statusMeActionTriggered(QAction* action)
{
    if (KUserMe* me = KUserMe::me())
        me->forceStatus(EUserStatus(action->data().toInt()));
}

// Counts the connected users afresh at each call instead of adding or subtracting one, so a
// repeated signal does no harm. Without a user list the count is 0.
void WStatusBar::updateStatusConnectedUsers()
{
    const KUserList* users = m_network->users();
    const int count = users ? int(users->acceptedList()->connectedUsers()->users().size()) : 0;
    if (count == 0)
        m_connected->setText(tr("No user connected"));
    else if (count == 1)
        m_connected->setText(tr("1 connected user"));
    else
        m_connected->setText(tr("%1 connected users").arg(count));
}

void WStatusBar::updateStatusSpeed(double dspeed, double uspeed)
{
    m_download->setText(KTranslator::trafficSpeedString(dspeed));
    m_upload->setText(KTranslator::trafficSpeedString(uspeed));
}

void WStatusBar::updateStatusTunnelState(QAbstractSocket::SocketState state)
{
    // Clearing brings the ordinary widgets back, and in the connected and bound states nothing
    // more follows. The messages below have no timeout, so they stay until the next state change.
    clearMessage();
    switch (state) {
    case QAbstractSocket::UnconnectedState:
    case QAbstractSocket::ClosingState:
        showMessage(tr("Connection retry scheduled"));
        break;
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState:
    case QAbstractSocket::ListeningState:
        showMessage(tr("Connecting ..."));
        break;
    case QAbstractSocket::ConnectedState:
    case QAbstractSocket::BoundState:
        break;
    }
}

// The flags tell whether, not how many: ten private messages set one flag, and a single
// on_allMessRead for the private type clears it. A type that is neither private nor public changes
// no flag.
void WStatusBar::on_message(_ECHATTYPE type)
{
    if (type == CHATTYPE_PRIVATE)
        m_privateUnread = true;
    else if (type == CHATTYPE_PUBLIC)
        m_publicUnread = true;
    updateChatNotif();
}

void WStatusBar::on_allMessRead(_ECHATTYPE type)
{
    if (type == CHATTYPE_PRIVATE)
        m_privateUnread = false;
    else if (type == CHATTYPE_PUBLIC)
        m_publicUnread = false;
    updateChatNotif();
}

void WStatusBar::updateChatNotif()
{
    const bool unread = m_privateUnread || m_publicUnread;
    m_notice->setText(unread ? tr("Unread message(s)") : QString());
    m_notice->setVisible(unread);
}

// The click goes to the chat that is still unread at the moment of the click.
void WStatusBar::openUnreadChat()
{
    KNetworkChat* chat = m_network->networkChat();
    if (!chat)
        return;
    // Private chat comes first if both kinds are unread. The flags are cleared not here but in
    // on_allMessRead, so the click alone does not remove the notice.
    if (m_privateUnread)
        chat->goToPrivateChatWindow();
    else if (m_publicUnread)
        chat->goToPublicChatWindow();
}

// Replaces the painting of QStatusBar, which is not called; without a message nothing is painted
// here and the child widgets draw themselves.
void WStatusBar::paintEvent(QPaintEvent*)
{
    const QString message = currentMessage();
    if (message.isEmpty())
        return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // At a width of 400 the text area runs from x 6 to 388, which leaves 6 free on the left and 12
    // on the right.
    painter.drawText(QRect(6, 0, width() - 18, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, message);
}
