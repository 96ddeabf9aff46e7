/*
 * Builds the main window and steers what it shows: a shortcut bar on top, a splitter with the
 * contacts pane beside the navigation bar and object page, and a status bar below. Requests from
 * chat, contacts, navigation bar, page and shortcuts arrive at cdPath, which records the path in
 * the history and passes it to moveToPath. That tries paths through setPath until one resolves,
 * dropping dead entries on the way. Splitter state and window geometry are kept in the network's
 * settings. The contacts pane factory must be plugged in before a window is constructed, while the
 * dialogs are looked up at each use.
 */
#include "views/WNetworkWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStyle>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include "KActionList.h"
#include "KConnectionShareMe.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkViewModel.h"
#include "KObject.h"
#include "KTranslator.h"
#include "KUser.h"
#include "KUserMe.h"
#include "chat/KNetworkChat.h"
#include "net/connectionId.h"
#include "utils/assert_log.h"
#include "utils/resources.h"
#include "views/WBarButton.h"
#include "views/WError.h"
#include "views/WNav.h"
#include "views/WObjectPage.h"
#include "views/WShortcutBar.h"
#include "views/WStatusBar.h"
#include "views/WWindowTitle.h"
#include "views/plugged.h"

namespace {
// Written by saveGeometrySetting and read back at each showEvent; another string here would lose
// the geometry users already have stored.
const QString GEOMETRY_KEY = QStringLiteral("NetworkWindowGeometry");
// The first layout, before the user sized the window or moved the splitter, in average
// characters of the window's font: the contacts pane shows a contact's name with presence and
// marks whole; the page area, in the longest of the shipped languages, a search's six columns
// whole (the names found, the size and kind of a folder, the modification date's title, the
// rating, where a result lies), a folder view with its name column at its first 50
// characters, and the transfers page with a folder download's name and file count whole.
constexpr int FIRST_PANE_CHARACTERS = 40;
constexpr int FIRST_PAGE_CHARACTERS = 136;

QString myPath(const QString& scheme)
{
    const KUserMe* me = KUserMe::me();
    return me ? QStringLiteral("%1://?/?/%2:%3").arg(scheme).arg(me->id()).arg(me->displayName()) : QString();
}

// The contacts tree as a plain list: a double click on a user opens that user's profile.
QWidget* plainContactsPane(KNetwork* network, QWidget* parent)
{
    auto* tree = new QTreeView(parent);
    tree->setAccessibleName(QCoreApplication::translate("WNetworkWindow", "My Network"));
    tree->setHeaderHidden(true);
    tree->setModel(network->networkViewModel());
    tree->expandAll();
    // The parent is the connection's context, so the link ends with it. It is reached by slot name
    // and therefore must have a slot cdPath taking a QString and a QVariant. Rows that hold no
    // user do nothing.
    QObject::connect(tree, &QTreeView::activated, parent, [network, parent](const QModelIndex& index) {
        KObject* object = network->networkViewModel()->objectFromIndex(index);
        if (auto* user = qobject_cast<KUser*>(object))
            QMetaObject::invokeMethod(parent, "cdPath", Q_ARG(QString, KNetwork::pathFromUser(QStringLiteral("profile"), user, network->usersetFromId(-1))), Q_ARG(QVariant, QVariant()));
    });
    return tree;
}

WNetworkWindow::ContactsPaneFactory& contactsFactory()
{
    // Being local, the static is set up at the first call, so a factory can be plugged in even
    // while other static objects are still being initialised.
    static WNetworkWindow::ContactsPaneFactory factory = plainContactsPane;
    return factory;
}

WNetworkWindow::Dialogs& dialogs()
{
    return views::plugged<WNetworkWindow::Dialogs>();
}
} // namespace

// Affects only windows constructed afterwards, since the constructor calls the factory once. The
// factory must be callable, as it is called without a check.
void WNetworkWindow::setContactsPaneFactory(ContactsPaneFactory factory)
{
    contactsFactory() = factory;
}

// Replaces the whole set at once, so entries of an earlier set do not survive. An entry left empty
// turns its command into a no-op.
void WNetworkWindow::setDialogs(const Dialogs& plugged)
{
    dialogs() = plugged;
}

// The network is used again in the destructor to store the geometry, so it must outlive the
// window. The signed-in user may be null here.
WNetworkWindow::WNetworkWindow(KNetwork* network, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_network(network)
{
    utils::initResources();
    const KUserMe* me = KUserMe::me();
    setWindowTitle((me ? me->displayName() : QString()) + QStringLiteral(" - ") + tr("${FULLPRODUCTNAME}"));
    setWindowIcon(QIcon(QStringLiteral(":/logos/small.png")));
    // The string form can connect a signal with one argument because moc also registers cdPath
    // without its defaulted data argument.
    if (KNetworkChat* chat = network->networkChat())
        connect(chat, SIGNAL(pathRequested(QString)), this, SLOT(cdPath(QString)));

    m_history = new KNavHistory(this);
    // Created without a parent, like the page below; the layout of the right-hand widget adopts
    // both.
    m_nav = new WNav(m_history, nullptr);
    m_nav->setObjectName(QStringLiteral("nav"));
    connect(m_nav, &WNav::backRequested, this, &WNetworkWindow::cdBack);
    connect(m_nav, &WNav::forwardRequested, this, &WNetworkWindow::cdForward);
    connect(m_nav, &WNav::pathRequested, this, &WNetworkWindow::cdPath);

    m_contacts = contactsFactory()(network, this);
    m_contacts->setObjectName(QStringLiteral("contacts"));
    m_contacts->setWindowTitle(tr("My Network"));
    // The pane is known only as a QWidget, so its signal is looked up by name. The plain tree has
    // none and calls cdPath itself through its activated handler.
    if (m_contacts->metaObject()->indexOfSignal("pathRequested(QString)") >= 0)
        connect(m_contacts, SIGNAL(pathRequested(QString)), this, SLOT(cdPath(QString)));

    m_page = new WObjectPage(nullptr);
    m_page->setObjectName(QStringLiteral("objectPage"));
    connect(m_page, &WObjectPage::pathRequested, this, &WNetworkWindow::cdPath);

    m_shortcuts = new WShortcutBar(this);
    m_shortcuts->setObjectName(QStringLiteral("shortcuts"));
    m_shortcuts->addAction(QIcon(QStringLiteral(":/largeactions/newsharedfolder")), tr("Shares"), this, SLOT(goToMySharedFolder()))
        ->setToolTip(tr("Select a new folder to share"));
    m_shortcuts->addAction(QIcon(QStringLiteral(":/largeactions/transfers")), tr("Transfers"), this, SLOT(goToTransfers()))
        ->setToolTip(tr("View and manage your current transferts"));
    m_profileAction = m_shortcuts->addAction(tr("Profile"), this, SLOT(goToMyProfile()));
    m_profileAction->setToolTip(tr("Customize your own profile"));
    // Has to follow the creation of the profile action, because updateGenderMe returns early
    // without it. This call sets the first icon; later changes come through the signal.
    updateGenderMe();
    if (me)
        connect(me, &KUser::genderChanged, this, &WNetworkWindow::updateGenderMe);
    m_shortcuts->addAction(QIcon(QStringLiteral(":/largeactions/searchfiles")), tr("Search"), this, SLOT(searchFiles()))
        ->setToolTip(tr("Search files into all your contacts"));
    m_shortcuts->addAction(QIcon(QStringLiteral(":/largeactions/adduser")), tr("Invite"), this, SLOT(inviteUser()))
        ->setToolTip(tr("Invite new user to join you"));
    if (aOpenDownloadsFolder) {
        // The action's own tool tip, given at once rather than at its first change.
        m_shortcuts->addAction(aOpenDownloadsFolder)->setToolTip(aOpenDownloadsFolder->toolTip());
    }
    if (me && me->isAdmin())
        m_shortcuts->addAction(QIcon(), QStringLiteral("Debug"), this, SLOT(openDebugDialog()));
    m_shortcuts->addStretch();

    m_burgerMenu = new QMenu(this);
    m_burgerMenu->setObjectName(QStringLiteral("burgerMenu"));
    m_burgerMenu->addAction(tr("Options"), this, &WNetworkWindow::launchOptions);
    m_burgerMenu->addSeparator();
    QAction* contact = m_burgerMenu->addAction(QIcon(QStringLiteral(":/largeactions/contactus")), tr("Contact us"), this,
        &WNetworkWindow::contactUs);
    contact->setToolTip(tr("Ask for support from ${PRODUCTNAME}"));
    m_burgerMenu->addAction(tr("About ${PRODUCTNAME}"), this, &WNetworkWindow::about);
    m_burgerMenu->addSeparator();
    // The two actions are added together or not at all. If they are missing, the separator above
    // ends the menu, where QMenu by default does not draw it.
    if (aCloseNetwork && aQuit)
        m_burgerMenu->addActions({aCloseNetwork, aQuit});
    auto* burger = new QAction(QIcon(App->darkMode ? QStringLiteral(":/icons/burger_white") : QStringLiteral(":/icons/burger")),
        QString(), m_shortcuts);
    connect(burger, &QAction::triggered, this, &WNetworkWindow::launchBurgerMenu);
    m_burgerButton = m_shortcuts->addAction(burger);
    m_burgerButton->setObjectName(QStringLiteral("burger"));
    m_burgerButton->setAccessibleName(tr("Menu"));
    m_burgerButton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    m_shortcuts->setStyleSheet(QStringLiteral("WBarButton::menu-indicator { width: 0px; }"));

    m_status = new WStatusBar(network, this);
    m_status->setObjectName(QStringLiteral("status"));

    auto* right = new QWidget(nullptr);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_nav);
    rightLayout->addWidget(m_page);

    m_splitter = new QSplitter(this);
    m_splitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(m_contacts);
    m_splitter->addWidget(right);
    // Index 1 is the navigation and page side, which takes the extra width when the window grows.
    m_splitter->setStretchFactor(1, 1);
    // The signal comes from moving the handle, not from setSizes or restoreState, so the default
    // split is not stored and goes on being computed from the font until the user drags.
    connect(m_splitter, &QSplitter::splitterMoved, this, &WNetworkWindow::saveSplitter);

    QPalette splitterPalette = m_splitter->palette();
    // The colour has to be read before the brush turns transparent. Children inherit the
    // splitter's palette, so the page and the contacts pane get the colour back explicitly below.
    const QColor window = splitterPalette.color(QPalette::Window);
    splitterPalette.setBrush(QPalette::Window, Qt::transparent);
    m_splitter->setPalette(splitterPalette);
    for (QWidget* pane : {static_cast<QWidget*>(m_page), m_contacts}) {
        QPalette palette = pane->palette();
        palette.setBrush(QPalette::Window, window);
        pane->setPalette(palette);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(0);
    const int spacing = style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing);
    layout->addSpacing(spacing);
    layout->addWidget(m_shortcuts);
    layout->addSpacing(spacing);
    layout->addWidget(m_splitter);
    layout->addWidget(m_status);

    const QByteArray state = network->GetSettings()->value(splitterKey()).toByteArray();
    const int character = fontMetrics().averageCharWidth();
    // With an average character width of 7 pixels the first split asks for 280 and 952 pixels.
    if (state.isEmpty())
        m_splitter->setSizes({FIRST_PANE_CHARACTERS * character, FIRST_PAGE_CHARACTERS * character});
    else
        m_splitter->restoreState(state);
}

// The geometry is stored here as well, for a window destroyed without having been hidden or closed
// first.
WNetworkWindow::~WNetworkWindow()
{
    saveGeometrySetting();
}

// Gives "WNetworkWindowQSplitter" for this class. Since the key is built from the class name,
// renaming the class would lose the stored splits.
QString WNetworkWindow::splitterKey() const
{
    return QString::fromLatin1(metaObject()->className()) + QString::fromLatin1(QSplitter::staticMetaObject.className());
}

QString WNetworkWindow::myProfilePath() const
{
    return myPath(QStringLiteral("profile"));
}

QString WNetworkWindow::pathOfSet(const QString& scheme, int setId)
{
    const QString first = QStringLiteral("%1://%2").arg(scheme).arg(setId);
    const KObject* set = KNetwork::objectFromPath(first);
    return first + u':' + (set ? set->displayName() : QString());
}

bool WNetworkWindow::setPath(const QString& path, const QVariant& data)
{
    // Checked before anything is touched, so a path that no longer resolves leaves the window as
    // it was. The history is the caller's business.
    if (!KNetwork::objectFromPath(path))
        return false;
    m_page->setPath(path, data);
    m_nav->setPath(path);
    if (m_contacts->metaObject()->indexOfSlot("setPath(QString)") >= 0)
        QMetaObject::invokeMethod(m_contacts, "setPath", Q_ARG(QString, path));
    return true;
}

void WNetworkWindow::cdPath(const QString& path, const QVariant& data)
{
    const QString text = data.toString();
    // Data such as "removepath:" plus a path names an entry to drop from the history, for instance
    // a page that is being replaced. The prefix is 11 characters long, and the removal comes
    // before the new path is added.
    if (text.startsWith(QLatin1String("removepath:")))
        m_history->delPath(text.mid(11), KNavHistory::HISTORY_BACK);
    m_history->addPath(path);
    moveToPath(path, data, KNavHistory::HISTORY_BACK);
}

// Shows the path or, failing that, walks the history in the given direction. Suppose the history
// is A, B, C and C does not resolve: C is deleted, and if the history then stands on B, B is tried
// next, then A. When nothing is left going back, my own profile is tried, without being added to
// the history. Going forward there is no such fallback.
void WNetworkWindow::moveToPath(const QString& path, const QVariant& data, KNavHistory::_EHistoryDirection direction)
{
    QString tried = path;
    QVariant tryData = data;
    bool fellBack = false;
    while (!setPath(tried, tryData)) {
        // Asked before delPath, because deleting the entry changes what the history can answer.
        const bool more = direction == KNavHistory::HISTORY_BACK ? m_history->canGoBack() : m_history->canGoForward();
        m_history->delPath(tried, direction);
        // The data was meant for the path that failed and must not reach a different page.
        tryData = QVariant();
        const QString next = m_history->currentIndex() >= 0 ? m_history->currentPath() : QString();
        // Comparing with the path just tried keeps the loop from repeating it forever should the
        // history still report it as current.
        if (more && !next.isEmpty() && next != tried) {
            tried = next;
            continue;
        }
        if (direction == KNavHistory::HISTORY_FORWARD)
            return;
        // My own profile is the last resort, tried once: if even that does not resolve, the panes
        // keep what they show.
        if (fellBack) {
            ASSERT_LOG(!fellBack);
            return;
        }
        fellBack = true;
        tried = myProfilePath();
    }
}

// The history moves first and the panes follow, so a dead entry is already the current one when
// moveToPath deletes it and goes on further back.
void WNetworkWindow::cdBack()
{
    if (!m_history->canGoBack())
        return;
    m_history->goBack();
    moveToPath(m_history->currentPath(), QVariant(), KNavHistory::HISTORY_BACK);
}

void WNetworkWindow::cdForward()
{
    if (!m_history->canGoForward())
        return;
    m_history->goForward();
    moveToPath(m_history->currentPath(), QVariant(), KNavHistory::HISTORY_FORWARD);
}

void WNetworkWindow::goToMyProfile()
{
    const QString path = myProfilePath();
    // Already being there, a second click neither adds to the history nor reloads the page.
    if (m_history->currentIndex() >= 0 && m_history->currentPath() == path)
        return;
    cdPath(path);
}

void WNetworkWindow::goToMySharedFolder()
{
    const KUserMe* me = KUserMe::me();
    const KConnectionShareMe* share = me ? me->connectionShareMe() : nullptr;
    if (!share)
        return;
    // The last three values go in with one call, which replaces them in a single pass, so a user
    // name containing "%4" stays as it is. For user 42 named Ann with a share called Docs the path
    // ends in "42:Ann/", the marshalled connection id and ":Docs".
    const QString path = QStringLiteral("%1://?/?/%2:%3/%4:%5")
                             .arg(QStringLiteral("folders"))
                             .arg(me->id())
                             .arg(me->displayName(), proto::marshallULID(me->connectionId()), share->displayName());
    if (m_history->currentIndex() >= 0 && m_history->currentPath() == path)
        return;
    cdPath(path);
}

void WNetworkWindow::goToTransfers()
{
    cdPath(myPath(QStringLiteral("traffics")));
    // cdPath changes the page before it returns, so the focus goes to the new content.
    setFocusToCurrentPage(Qt::OtherFocusReason);
}

void WNetworkWindow::searchFiles()
{
    // The data goes through to the page untouched, as cdPath itself reacts only to "removepath:".
    // It is lost if the path does not resolve and another one is shown instead.
    cdPath(pathOfSet(QStringLiteral("folders"), -1), QStringLiteral("focussearch:"));
    setFocusToCurrentPage(Qt::OtherFocusReason);
}

void WNetworkWindow::goToPublicChat()
{
    cdPath(pathOfSet(QStringLiteral("chat"), -1));
}

void WNetworkWindow::setFocusToCurrentPage(Qt::FocusReason reason)
{
    m_page->setFocus(reason);
}

void WNetworkWindow::inviteUser()
{
    if (dialogs().inviteUser)
        dialogs().inviteUser(this);
}

void WNetworkWindow::launchOptions()
{
    if (dialogs().options)
        dialogs().options(this);
}

void WNetworkWindow::openDebugDialog()
{
    if (dialogs().debug)
        dialogs().debug(this);
}

void WNetworkWindow::launchBurgerMenu()
{
    // Lines up the right edges of menu and button, 2 pixels below the button. A button 40 wide
    // with a menu 180 wide gives x = -140, so the menu opens to the left.
    const QPoint corner(m_burgerButton->width() - m_burgerMenu->sizeHint().width(), m_burgerButton->height() + 2);
    m_burgerMenu->exec(m_burgerButton->mapToGlobal(corner));
}

void WNetworkWindow::updateGenderMe()
{
    const KUserMe* me = KUserMe::me();
    if (!me || !m_profileAction)
        return;
    // Every gender value other than USERGENDER_FEMALE gets the second icon.
    m_profileAction->setIcon(QIcon(me->gender() == USERGENDER_FEMALE ? QStringLiteral(":/largeactions/editprofile_woman")
                                                                    : QStringLiteral(":/largeactions/editprofile_man")));
}

void WNetworkWindow::saveSplitter()
{
    m_network->GetSettings()->setValue(splitterKey(), m_splitter->saveState());
}

void WNetworkWindow::about()
{
    WWindowTitle::about(this);
}

void WNetworkWindow::contactUs()
{
    WError::openUrl(QUrl(KTranslator::url(QStringLiteral("help_contact"))), App->network->networkWindow());
}

void WNetworkWindow::restoreAndActivate()
{
    // Only the minimised flag is cleared, so a maximised window stays maximised. Showing comes
    // before raising and activating, which have no use on a hidden window.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    repaint();
}

void WNetworkWindow::saveGeometrySetting()
{
    if (m_network->GetSettings())
        m_network->GetSettings()->setValue(GEOMETRY_KEY, saveGeometry());
}

void WNetworkWindow::showEvent(QShowEvent* event)
{
    // An empty setting makes restoreGeometry fail, which is how a first start reaches
    // placeOnScreen.
    if (!restoreGeometry(m_network->GetSettings()->value(GEOMETRY_KEY).toByteArray()))
        placeOnScreen();
    QWidget::showEvent(event);
}

// Without a kept geometry the window opens at a size to work in: two thirds of the screen's
// free area, in its middle, and at least as wide as its first layout needs where the screen
// allows.
void WNetworkWindow::placeOnScreen()
{
    const QRect available = screen()->availableGeometry();
    const QMargins margins = layout()->contentsMargins();
    // Uses the same two constants as the first split in the constructor, so the window is wide
    // enough for both panes.
    const int firstWidth = margins.left() + margins.right() + m_splitter->handleWidth()
                         + (FIRST_PANE_CHARACTERS + FIRST_PAGE_CHARACTERS) * fontMetrics().averageCharWidth();
    // The frame, where the window system already tells it, has to fit on the screen too.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QSize room = available.size() - QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    QSize size = available.size() * 2 / 3;
    // Take 7 pixel characters and a 5 pixel handle: the first layout needs 20 + 5 + 176 * 7 = 1257
    // pixels. A free area 1920 wide gives 1280, which is kept; one 1366 wide gives 911, which is
    // raised to 1257.
    size.setWidth(std::max(size.width(), firstWidth));
    // The bound comes last, so where the minimum size and the free room conflict, the room wins.
    size = size.expandedTo(minimumSizeHint()).boundedTo(room);
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, available));
}

// Storing the geometry here matters because showEvent reads it again each time; without it, a
// hidden window would come back at an older place.
void WNetworkWindow::hideEvent(QHideEvent* event)
{
    saveGeometrySetting();
    QWidget::hideEvent(event);
}

void WNetworkWindow::closeEvent(QCloseEvent* event)
{
    saveGeometrySetting();
    QWidget::closeEvent(event);
}
