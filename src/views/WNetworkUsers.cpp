/*
 * Assembles the contacts pane: a tool bar with the search line and two menus above the contacts
 * tree. The tree holds the display state, and the menus and the search line are kept in step with
 * it by signals running in both directions. Paths chosen in the tree, and the path of a newly
 * created group, leave through pathRequested(), while setPath() carries the window's current path
 * back into the tree. The tree must exist before the menus are built, because they read their
 * check marks from it.
 */
#include "views/WNetworkUsers.h"

#include <QActionGroup>
#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

#include "views/KButtonAction.h"
#include "KGroup.h"
#include "KItem.h"
#include "KNetwork.h"
#include "KNetworkViewModel.h"
#include "KUserAcceptedSet.h"
#include "views/WGroupEdit.h"
#include "views/WInviteUser.h"
#include "views/WLineEdit.h"
#include "views/WNetworkView.h"
#include "views/WToolBar.h"

namespace {
constexpr int BUTTON_WIDTH = 16 + 16;
} // namespace

WNetworkUsers::WNetworkUsers(KNetwork* network, QWidget* parent)
    : QFrame(parent)
    , m_network(network)
{
    setFrameShape(QFrame::StyledPanel);
    setMinimumWidth(MINIMUM_WIDTH);
    setAccessibleName(tr("My Network"));
    auto* model = new KNetworkViewModel(network, this);
    m_view = new WNetworkView(model, this);
    m_view->setObjectName(QStringLiteral("contactsTree"));
    m_view->setAccessibleName(tr("Contacts"));
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(m_view);
    // A signal chained to a signal: the pane passes the tree's request on unchanged.
    connect(m_view, &WNetworkView::pathRequested, this, &WNetworkUsers::pathRequested);

    auto* add = new QAction(QIcon(QStringLiteral(":/actions/add.png")), tr("Add"), this);
    m_addMenu = new QMenu(this);
    m_addMenu->addAction(QIcon(QStringLiteral(":/actions/creategroup.png")), tr("Create group"), this, &WNetworkUsers::createGroup);
    m_addMenu->addAction(QIcon(QStringLiteral(":/actions/inviteuser.png")), tr("Add user"), this, &WNetworkUsers::addUser);
    add->setMenu(m_addMenu);
    auto* display = new QAction(QIcon(QStringLiteral(":/actions/display")), tr("Display"), this);
    m_displayMenu = new QMenu(this);
    buildDisplayMenu();
    display->setMenu(m_displayMenu);

    m_search = new WLineEdit(LINEEDITBEHAVIOUR_FILTER, this);
    m_search->setObjectName(QStringLiteral("searchUser"));
    m_search->setHelpText(tr("Search user"));
    m_search->setFrame(false);
    m_search->setToolBarFrame(true);
    m_search->setAccessibleName(tr("Search user"));
    connect(m_search, &QLineEdit::textChanged, m_view, &WNetworkView::setFilter);
    // This closes a loop that ends by itself: when the filter becomes empty the tree clears the
    // line, and a textChanged() caused by that, for example when only spaces were left, normalises
    // to the filter already in force and is ignored by setFilter().
    connect(m_view, &WNetworkView::filterCleared, m_search, &QLineEdit::clear);

    auto* bar = new WToolBar(Qt::ToolButtonIconOnly, this);
    bar->addWidget(m_search);
    bar->addSpacing();
    for (QAction* action : {add, display}) {
        auto* button = new KButtonAction(bar, action);
        bar->addAction(button);
        // The bar has a widget for the button only after addAction(), so the width is fixed
        // afterwards.
        if (QWidget* widget = bar->widgetForAction(button))
            widget->setFixedWidth(BUTTON_WIDTH);
    }
    bar->setContentsMargins(0, 0, 0, 0);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addLayout(inner);
}

void WNetworkUsers::buildDisplayMenu()
{
    // The check mark is set before the slot is connected, so building the menu does not call the
    // tree's setters or write any setting.
    const auto check = [this](const QString& text, bool checked, auto slot) {
        QAction* action = m_displayMenu->addAction(text);
        action->setCheckable(true);
        action->setChecked(checked);
        connect(action, &QAction::toggled, m_view, slot);
        return action;
    };
    QAction* unconnected = check(tr("Display unconnected users"), m_view->showsUnconnected(), &WNetworkView::setShowUnconnectedUsers);
    // The tree reports its own changes back to the entry. The two do not chase each other:
    // setChecked() emits toggled() only on a real change, and the tree's setter returns early when
    // the value is the same.
    connect(m_view, &WNetworkView::showUnconnectedUsers, unconnected, &QAction::setChecked);
    QAction* invited = check(tr("Display invited users"), m_view->showsInvited(), &WNetworkView::setShowInvitedUsers);
    connect(m_view, &WNetworkView::showInvitedUsers, invited, &QAction::setChecked);
    QAction* banned = check(tr("Display banned users"), m_view->showsBanned(), &WNetworkView::setShowBannedUsers);
    connect(m_view, &WNetworkView::showBannedUsers, banned, &QAction::setChecked);
    check(tr("Group unconnected users"), m_view->groupsUnconnected(), &WNetworkView::setGroupUnconnectedUsers);
    m_displayMenu->addSeparator();
    // A QActionGroup is exclusive by default, so choosing one sort order unchecks the previous
    // one.
    auto* sorting = new QActionGroup(m_displayMenu);
    const std::tuple<QString, int, void (WNetworkView::*)()> sorts[] = {
        {tr("Sort by name"), NETWORKROLE_SORTBYNAME, &WNetworkView::sortByName},
        {tr("Sort by last connexion date"), NETWORKROLE_SORTBYCONNECTION, &WNetworkView::sortByConnexionDate},
        {tr("Sort by invitation date"), NETWORKROLE_SORTBYCREATION, &WNetworkView::sortByCreationDate},
        {tr("Sort by status"), NETWORKROLE_SORTBYSTATUS, &WNetworkView::sortByStatus}};
    for (const auto& [text, role, slot] : sorts) {
        // This overload connects triggered(), not toggled(), so the setChecked() below marks the
        // current order without sorting again.
        QAction* action = m_displayMenu->addAction(text, m_view, slot);
        action->setCheckable(true);
        // A stored sort role that matches none of the four leaves all of them unchecked.
        action->setChecked(m_view->sortingType() == role);
        sorting->addAction(action);
    }
    m_displayMenu->addSeparator();
    QMenu* names = m_displayMenu->addMenu(tr("User name format"));
    auto* naming = new QActionGroup(names);
    // The numbers 0 and 1 must stay the values that displayBySurname() and displayByBoth() pass to
    // setNameType(), since they are compared with nameType() below.
    const std::tuple<QString, int, void (WNetworkView::*)()> formats[] = {
        {tr("Surname"), 0, &WNetworkView::displayBySurname}, {tr("Surname (user name)"), 1, &WNetworkView::displayByBoth}};
    for (const auto& [text, type, slot] : formats) {
        QAction* action = names->addAction(text, m_view, slot);
        action->setCheckable(true);
        action->setChecked(m_view->nameType() == type);
        naming->addAction(action);
    }
}

void WNetworkUsers::setPath(const QString& path)
{
    m_view->setPath(path);
}

void WNetworkUsers::addUser()
{
    (new WInviteUser(nullptr, QString(), QString(), nullptr))->show();
}

void WNetworkUsers::createGroup()
{
    WGroupEdit* editor = WGroupEdit::createGroup(this);
    // The pane moves to the group only once the editor reports it through groupCreated().
    connect(editor, &WGroupEdit::groupCreated, this, &WNetworkUsers::activateGroup);
}

void WNetworkUsers::activateGroup(KGroup* group)
{
    // A group with nobody connected opens on its user list, any other on its folders.
    const QString scheme = group->connectedUsers()->users().isEmpty() ? QStringLiteral("users") : QStringLiteral("folders");
    QString path = scheme + QStringLiteral("://-1");
    KObject* all = KNetwork::objectFromPath(path);
    path += QLatin1Char(':') + (all ? all->displayName() : QString());
    path += QLatin1Char('/') + QString::number(group->id()) + QLatin1Char(':') + group->displayName();
    emit pathRequested(path);
}

void WNetworkUsers::callLink(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

void WNetworkUsers::paintEvent(QPaintEvent*)
{
    // QFrame's own painting is not called, so this single line is the pane's visible border.
    QPainter painter(this);
    painter.setPen(QApplication::palette().brush(QPalette::Current, QPalette::AlternateBase).color().darker(120));
    // A one-pixel outline extends one pixel beyond the given width and height, hence the minus one
    // that keeps the right and bottom edges inside the widget.
    painter.drawRect(0, 0, width() - 1, height() - 1);
}
