/*
 * Turns the state of the session and two unread flags into one tray icon, its tool tip and its
 * blinking. Changes of the network, the contacts, the own user, the traffic and the chat end in
 * set(), which works everything out anew and hands a main and a blink picture to setIcon(). A
 * timer then swaps the two for as long as a blink picture is set. Activating the icon triggers the
 * open action, and a double click also goes to the unread chat through a connection that set()
 * keeps up to date.
 */
#include "KSystemTray.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QTextDocument>

#include "KActionList.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KTranslator.h"
#include "KUserAccepted.h"
#include "KUserAcceptedList.h"
#include "KUserAcceptedSet.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "chat/KChatMessage.h"
#include "chat/KNetworkChat.h"
#include "utils/resources.h"

namespace {
QIcon picture(const char* name)
{
    return QIcon(QStringLiteral(":/tray/%1_16x16.png").arg(QLatin1String(name)));
}
} // namespace

KSystemTray::KSystemTray(KNetwork* network)
    : network(network)
    , menu(new QMenu)
{
    utils::initResources();
    menu->addAction(aOpen);
    menu->addAction(aCloseNetwork);
    menu->addSeparator();
    menu->addAction(aQuit);
    menu->setDefaultAction(aOpen);
    // The tray icon does not take ownership of the menu, so the destructor deletes it.
    mIcon.setContextMenu(menu);
    connect(network, &KNetwork::stateChanged, this, &KSystemTray::on_network_stateChanged);
    connect(&mTimer, &QTimer::timeout, this, &KSystemTray::on_mTimer_timeout);
    connect(&mIcon, &QSystemTrayIcon::activated, this, &KSystemTray::on_mIcon_activated);
    // Called once by hand, to hook up a network that is already open and to give the icon its
    // first picture.
    on_network_stateChanged();
    // Visible also while the desktop has no tray: the toolkit docks a visible icon once a tray
    // comes up (a panel started after a client started at login), never one left hidden.
    mIcon.setVisible(true);
}

KSystemTray::~KSystemTray()
{
    // mIcon is a member and outlives this body, so it must let go of the menu before the menu is
    // deleted.
    mIcon.setContextMenu(nullptr);
    delete menu;
}

// Runs at each state change and fetches the session's objects afresh. Unique connections make a
// repeated run harmless: without them set() would run several times for one signal.
void KSystemTray::on_network_stateChanged()
{
    if (network->isOpened() && network->users()) {
        KUserAcceptedList* contacts = network->users()->acceptedList();
        connect(contacts, &KUserAcceptedList::UserConnected, this, &KSystemTray::set, Qt::UniqueConnection);
        connect(contacts, &KUserAcceptedList::UserDisconnected, this, &KSystemTray::set, Qt::UniqueConnection);
        if (KUserMe* me = network->users()->me())
            connect(me, &KObject::modified, this, &KSystemTray::set, Qt::UniqueConnection);
    }
    if (network->isOpened() && network->networkChat()) {
        KNetworkChat* hub = network->networkChat();
        connect(hub, &KNetworkChat::messReceivedForVisualAlert, this, &KSystemTray::on_message, Qt::UniqueConnection);
        connect(hub, &KNetworkChat::allMessRead, this, &KSystemTray::on_allMessRead, Qt::UniqueConnection);
        connect(hub, &KNetworkChat::sendNotification, this, &KSystemTray::showNotification, Qt::UniqueConnection);
    }
    if (network->isOpened() && network->networkTraffic())
        connect(network->networkTraffic(), &KNetworkTraffic::trafficSpeedChanged, this, &KSystemTray::set,
                Qt::UniqueConnection);
    set();
}

// Missing users or traffic count as zero. With three contacts the untranslated text starts "3
// connected user(s)", and both speeds follow on the second line.
QString KSystemTray::openedToolTip() const
{
    const int connected = network->users() ? int(network->users()->acceptedList()->connectedUsers()->users().size()) : 0;
    const KNetworkTraffic* traffic = network->networkTraffic();
    const double download = traffic ? traffic->downloadSpeed() : 0;
    const double upload = traffic ? traffic->uploadSpeed() : 0;
    return QObject::tr("%n connected user(s)", nullptr, connected) + u'\n'
        + QObject::tr("Download: %1").arg(KTranslator::trafficSpeedString(download))
        + QObject::tr(", Upload: %1").arg(KTranslator::trafficSpeedString(upload));
}

void KSystemTray::set()
{
    // The closed picture is the base: opening and closing blink between it and the opened one, and
    // the default case leaves the blink picture null, which stops the timer.
    QIcon main = picture("closed");
    QIcon blink;
    QString toolTip;
    switch (KNetwork::state()) {
    case NETWORK_OPENING:
        blink = picture("opened");
        toolTip = QObject::tr("Connecting...");
        break;
    case NETWORK_CLOSING:
        blink = picture("opened");
        toolTip = QObject::tr("Disconnecting...");
        break;
    case NETWORK_OPENED: {
        const KUserMe* me = KUserMe::me();
        main = me && me->status() != USERSTATUS_AVAILABLE ? picture("away") : picture("opened");
        toolTip = openedToolTip();
        // Private comes before public. With both flags set the private message is announced, and
        // the public one shows at the set() that follows the reading of the private one.
        if (privateUnread) {
            blink = QIcon(createComposedIcon(3, main));
            toolTip = QObject::tr("New private message");
        } else if (publicUnread) {
            blink = QIcon(createComposedIcon(2, main));
            toolTip = QObject::tr("New public message");
        }
        linkDoubleClick();
        break;
    }
    default:
        toolTip = QObject::tr("Disconnected");
        break;
    }
    setIcon(main, blink);
    if (mIcon.toolTip() != toolTip)
        mIcon.setToolTip(toolTip);
}

// Keeps at most one hub slot tied to doubleClicked. With both flags set, private is linked and
// public unlinked; with neither, both are unlinked. set() runs often, so the connections must be
// unique or one double click would call the slot repeatedly.
void KSystemTray::linkDoubleClick()
{
    KNetworkChat* hub = network->networkChat();
    if (!hub)
        return;
    if (privateUnread) {
        connect(this, &KSystemTray::doubleClicked, hub, &KNetworkChat::goToPrivateChatWindow, Qt::UniqueConnection);
        disconnect(this, &KSystemTray::doubleClicked, hub, &KNetworkChat::goToPublicChatWindow);
        return;
    }
    disconnect(this, &KSystemTray::doubleClicked, hub, &KNetworkChat::goToPrivateChatWindow);
    if (publicUnread)
        connect(this, &KSystemTray::doubleClicked, hub, &KNetworkChat::goToPublicChatWindow, Qt::UniqueConnection);
    else
        disconnect(this, &KSystemTray::doubleClicked, hub, &KNetworkChat::goToPublicChatWindow);
}

QString KSystemTray::notificationTitle(const KChatMessage* message)
{
    return message->from() ? message->from()->name() : QString();
}

// The document parses the markup and decodes entities; paragraphs and line breaks come out as
// newlines.
QString KSystemTray::notificationBody(const KChatMessage* message)
{
    QTextDocument document;
    document.setHtml(message->text());
    return document.toPlainText();
}

// The balloon carries the main picture last given to setIcon(), even while the tray shows the
// blink picture.
void KSystemTray::showNotification(_ECHATTYPE, KChatMessage* message)
{
    mIcon.showMessage(notificationTitle(message), notificationBody(message), icon, NOTIFICATION_DURATION);
}

// Each call starts the cycle over: the main picture at once, the blink picture 700 ms later. A
// null blink picture ends the blinking.
void KSystemTray::setIcon(const QIcon& icon, const QIcon& blinkIcon)
{
    this->icon = icon;
    this->blinkIcon = blinkIcon;
    blinkShown = false;
    mIcon.setIcon(icon);
    if (blinkIcon.isNull())
        mTimer.stop();
    else
        mTimer.start(BLINK_INTERVAL);
}

QPixmap KSystemTray::createComposedIcon(int kind, const QIcon& icon) const
{
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined content, so it is cleared before the base and then the overlay
    // are painted.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.drawPixmap(0, 0, icon.pixmap(16, 16, QIcon::Normal, QIcon::Off));
    const QIcon overlay = kind == 3 ? picture("privatemsg") : picture("publicmsg");
    painter.drawPixmap(0, 0, overlay.pixmap(16, 16));
    return pixmap;
}

void KSystemTray::on_mTimer_timeout()
{
    if (blinkIcon.isNull())
        return;
    mIcon.setIcon(blinkShown ? icon : blinkIcon);
    blinkShown = !blinkShown;
}

// Only a click or a double click counts; the context menu and the middle button do nothing here.
void KSystemTray::on_mIcon_activated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason != QSystemTrayIcon::DoubleClick && reason != QSystemTrayIcon::Trigger)
        return;
    aOpen->trigger();
    if (reason == QSystemTrayIcon::DoubleClick)
        emit doubleClicked();
}

// Every type other than CHATTYPE_PRIVATE counts as public.
void KSystemTray::on_message(_ECHATTYPE type)
{
    (type == CHATTYPE_PRIVATE ? privateUnread : publicUnread) = true;
    set();
}

void KSystemTray::on_allMessRead(_ECHATTYPE type)
{
    (type == CHATTYPE_PRIVATE ? privateUnread : publicUnread) = false;
    set();
}
