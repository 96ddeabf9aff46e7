/*
 * Shows the contacts model as a tree through a sorting and filtering proxy, and turns what the
 * user does there into paths, commands and windows. A selection is announced later as a path built
 * by pathOf(); setPath() does the reverse and also records the last place seen for each object,
 * which pathOf() reuses. Display options and open groups are kept in the settings, except while a
 * text filter is active, when the expansion is only saved aside and put back at the end. Clicks
 * and drags share m_pressPos, and drag highlighting and dropping share m_dropIndex. Rows handled
 * here are mostly proxy rows, so source rows must be mapped before they are used in the view.
 */
#include "views/WNetworkView.h"

#include <QDrag>
#include <QHeaderView>
#include <QPainter>
#include <QStyleOption>
#include <QTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSettings>
#include <algorithm>

#include "KActionList.h"
#include "KCmdDeleteObjects.h"
#include "KCmdObjects.h"
#include "KGroup.h"
#include "KGroupList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkViewDelegate.h"
#include "KNetworkViewModel.h"
#include "KNetworkViewProxyModel.h"
#include "KSharedItem.h"
#include "KStyle.h"
#include "KTranslator.h"
#include "KUserAccepted.h"
#include "KUserAcceptedSet.h"
#include "KUserInviteMe.h"
#include "KUserInviteMeList.h"
#include "KUserList.h"
#include "KUserShare.h"
#include "chat/KChat.h"
#include "chat/KNetworkChat.h"
#include "chat/KUserChat.h"
#include "net/KUserConnectionList.h"
#include "utils/assert_log.h"
#include "views/WAnswerInvitations.h"
#include "views/WInviteUser.h"
#include "views/WNetworkWindow.h"
#include "views/WView.h"

namespace {
const QString GROUP = QStringLiteral("WNetworkView");
// Flags above the 32 bits of an id, so one number in a menu action holds both. Copying into group
// 7 gives 7 + 4294967296 + 8589934592 = 12884901895, and masking with 0x7FFFFFFF gives 7 back.
constexpr qint64 GROUP_ENTRY = qint64(1) << 32;
constexpr qint64 COPY_ENTRY = qint64(1) << 33;
constexpr int INDENTATION = 10;

QString segment(const KObject* object)
{
    // One step of a path, such as 12:Friends for the object with id 12.
    return QString::number(object->id()) + QLatin1Char(':') + object->displayName();
}

bool connectedContact(const KObject* object)
{
    // Other kinds of users fail the cast and count as not connected, as does the user's own entry.
    auto* contact = qobject_cast<const KUserAccepted*>(object);
    return contact && !contact->isMe() && contact->userType() == USERTYPE_ACCEPTED && contact->connections()->isConnected();
}

// The text two menu entries are ordered by: lower case, without accents.
QString sortText(const QAction* action)
{
    return KTranslator::removeAccents(action->text().toLower());
}

// The row kind is the contacts model's; a proxy index's own internal id says nothing about it.
bool isUserRow(const QModelIndex& row)
{
    return (row.data(NETWORKROLE_LEVEL).toULongLong() & KNetworkViewModel::LEVEL_MASK) == KNetworkViewModel::LEVEL_USER;
}
} // namespace

WNetworkView::WNetworkView(KNetworkViewModel* model, QWidget* parent)
    : WTreeView(parent)
    , m_model(model)
{
    // The stored choices are read before the proxy exists and handed to it below. The defaults
    // show unconnected and invited users and hide banned ones.
    m_showUnconnected = setting(QStringLiteral("ShowUnconnectedUsers"), true).toBool();
    m_showInvited = setting(QStringLiteral("ShowInvitedUsers"), true).toBool();
    m_groupUnconnected = setting(QStringLiteral("GroupUnconnectedUsers"), false).toBool();
    m_showBanned = setting(QStringLiteral("ShowBannedUsers"), false).toBool();
    const int sortRole = setting(QStringLiteral("SortingType"), NETWORKROLE_SORTBYNAME).toInt();
    const int nameKind = setting(QStringLiteral("UserNameType"), 0).toInt();
    m_scrollTimer = new QTimer(this);
    m_scrollTimer->setInterval(50);
    connect(m_scrollTimer, &QTimer::timeout, this, &WNetworkView::doAutoScroll);
    connect(this, &QTreeView::expanded, this, &WNetworkView::indexExpandedOrCollapsed);
    connect(this, &QTreeView::collapsed, this, &WNetworkView::indexExpandedOrCollapsed);

    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setAcceptDrops(true);
    setDragEnabled(true);
    // Qt's own drop indicator is off because paintEvent() draws one around the whole target group.
    setDropIndicatorShown(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    // A negative delay turns off opening groups by hovering over them during a drag.
    setAutoExpandDelay(-1);
    // A double click moves the focus to the current page instead, see mouseDoubleClickEvent().
    setExpandsOnDoubleClick(false);
    setFocusPolicy(Qt::StrongFocus);
    setIndentation(INDENTATION);
    setIconSize(QSize(24, 16));
    viewport()->setAttribute(Qt::WA_Hover);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Queued: the menu opens once the right-button press has been handled.
    connect(this, &QWidget::customContextMenuRequested, this, &WNetworkView::callContextMenu, Qt::QueuedConnection);

    m_proxy = new KNetworkViewProxyModel(this);
    // The filters are set before the source model is attached, so its rows are first judged with
    // the user's choices already in place.
    m_proxy->setShowUnconnected(m_showUnconnected);
    m_proxy->setShowInvited(m_showInvited);
    m_proxy->setShowBanned(m_showBanned);
    m_proxy->setGroupUnconnected(m_groupUnconnected);
    m_proxy->setSortRole(sortRole);
    m_proxy->setSourceModel(model);
    m_proxy->setNameType(nameKind);
    setModel(m_proxy);
    setItemDelegate(new KNetworkViewDelegate(this));
    setSortingEnabled(true);
    sortByColumn(0, Qt::AscendingOrder);

    // This must come after setModel(), which gives the view a new selection model; a connection
    // made earlier would listen to the old one.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &WNetworkView::callMySelectionChanged);
    connect(model, &KNetworkViewModel::banUsers, this, &WNetworkView::banUsers);
    connect(model, &KNetworkViewModel::acceptInvit, this, &WNetworkView::onAcceptInvit);
    connect(model, &KNetworkViewModel::refuseInvit, this, &WNetworkView::onRefuseInvit);
    connect(model, &KNetworkViewModel::inviteUserRequested, this, &WNetworkView::onInviteUser);
    // Rows already present when the model was set are not announced as insertions, so their
    // expansion is restored by calling the handler directly. An empty model is skipped because the
    // last row would be -1.
    if (m_proxy->rowCount() > 0)
        rowsInserted(QModelIndex(), 0, m_proxy->rowCount() - 1);
    header()->setStretchLastSection(true);
    header()->hide();
}

QVariant WNetworkView::setting(const QString& key, const QVariant& fallback) const
{
    App->checkSettings(true);
    QSettings* settings = App->network->GetSettings();
    // Without a settings object the fallback is returned, so callers need no check of their own.
    return settings ? settings->value(GROUP + QLatin1Char('/') + key, fallback) : fallback;
}

void WNetworkView::saveSettings(const QString& key, const QVariant& value)
{
    App->checkSettings(true);
    QSettings* settings = App->network->GetSettings();
    // With no settings object the value is dropped; the option still applies for as long as this
    // view lives.
    if (!settings)
        return;
    settings->beginGroup(GROUP);
    settings->setValue(key, value);
    settings->endGroup();
}

int WNetworkView::sortingType() const
{
    return m_proxy->sortRole();
}

int WNetworkView::nameType() const
{
    return m_proxy->nameType();
}

void WNetworkView::setSortRole(int role)
{
    // Choosing the current order again neither sorts nor writes the settings.
    if (m_proxy->sortRole() == role)
        return;
    m_proxy->setSortRole(role);
    saveSettings(QStringLiteral("SortingType"), role);
}

void WNetworkView::sortByName()
{
    setSortRole(NETWORKROLE_SORTBYNAME);
}

void WNetworkView::sortByCreationDate()
{
    setSortRole(NETWORKROLE_SORTBYCREATION);
}

void WNetworkView::sortByConnexionDate()
{
    setSortRole(NETWORKROLE_SORTBYCONNECTION);
}

void WNetworkView::sortByStatus()
{
    setSortRole(NETWORKROLE_SORTBYSTATUS);
}

void WNetworkView::setNameType(int type)
{
    if (m_proxy->nameType() == type)
        return;
    m_proxy->setNameType(type);
    saveSettings(QStringLiteral("UserNameType"), type);
}

void WNetworkView::displayBySurname()
{
    setNameType(0);
}

void WNetworkView::displayByBoth()
{
    setNameType(1);
}

void WNetworkView::setShowUnconnectedUsers(bool show)
{
    // Returning on an unchanged value also ends the round trip with the Display menu, whose entry
    // calls this slot and is updated by the signal below.
    if (m_showUnconnected == show)
        return;
    m_showUnconnected = show;
    m_proxy->setShowUnconnected(show);
    saveSettings(QStringLiteral("ShowUnconnectedUsers"), show);
    emit showUnconnectedUsers(show);
}

void WNetworkView::setShowInvitedUsers(bool show)
{
    if (m_showInvited == show)
        return;
    m_showInvited = show;
    m_proxy->setShowInvited(show);
    saveSettings(QStringLiteral("ShowInvitedUsers"), show);
    emit showInvitedUsers(show);
}

void WNetworkView::setShowBannedUsers(bool show)
{
    if (m_showBanned == show)
        return;
    m_showBanned = show;
    m_proxy->setShowBanned(show);
    saveSettings(QStringLiteral("ShowBannedUsers"), show);
    // Showing the banned users brings the row of their set back, and the tree does not know by
    // itself whether it was open.
    if (show)
        restoreSetExpansion(KUserSet::USERSET_BANNED);
    emit showBannedUsers(show);
}

void WNetworkView::setGroupUnconnectedUsers(bool group)
{
    if (m_groupUnconnected == group)
        return;
    m_groupUnconnected = group;
    m_proxy->setGroupUnconnected(group);
    saveSettings(QStringLiteral("GroupUnconnectedUsers"), group);
    // Grouping brings in the row of the unconnected set, which needs its stored expansion just as
    // the banned one does.
    if (group)
        restoreSetExpansion(KUserSet::USERSET_UNCONNECTED);
}

// A built-in set's row that comes back opens as the user left it.
void WNetworkView::restoreSetExpansion(int setId)
{
    KUserSet* set = App->network->usersetFromId(setId);
    if (!set)
        return;
    // With the signals blocked, setExpanded() does not reach indexExpandedOrCollapsed(), which
    // would write the value just read back to the settings.
    const QSignalBlocker blocker(this);
    for (const QModelIndex& source : m_model->indexesFromObject(set, true)) {
        // A source row the proxy filters out maps to an invalid index and is skipped. A set with
        // no stored state opens.
        if (const QModelIndex row = m_proxy->mapFromSource(source); row.isValid())
            setExpanded(row, setting(QStringLiteral("Group_%1").arg(setId), true).toBool());
    }
}

void WNetworkView::setFilter(const QString& text)
{
    // Case, accents and outer spaces do not count: typing a space after bob gives bob again, and
    // the tree is left alone.
    const QString normalised = KTranslator::removeAccents(text.trimmed()).toLower();
    if (normalised == m_filterText)
        return;
    if (normalised.isEmpty()) {
        // Every row is back before the expansion is: a group none of whose members matched had no
        // rows while filtered. The filter counts as active until then, so nothing is remembered.
        m_proxy->setFilterText(normalised);
        // The saved rows must be restored before m_filterText is emptied, otherwise each row
        // opened or closed here would be stored as the user's choice.
        restoreItemsExpanded(QModelIndex());
        m_savedExpanded.clear();
        m_filterText = normalised;
        emit filterCleared();
        return;
    }
    // First character of a new filter: the expansion is recorded while the unfiltered rows are
    // still there. Later changes of the text skip this, or the state opened for the search would
    // replace the user's own.
    if (m_filterText.isEmpty()) {
        m_savedExpanded.clear();
        saveItemsExpanded(QModelIndex());
        // Set before expandAll() so that indexExpandedOrCollapsed() already finds a filter active
        // and stores nothing.
        m_filterText = normalised;
        expandAll();
    }
    m_filterText = normalised;
    m_proxy->setFilterText(normalised);
}

void WNetworkView::saveItemsExpanded(const QModelIndex& parent)
{
    for (int row = 0; row < m_proxy->rowCount(parent); ++row) {
        const QModelIndex index = m_proxy->index(row, 0, parent);
        // Rows without children have no expansion worth keeping.
        if (!m_proxy->hasChildren(index))
            continue;
        if (isExpanded(index))
            m_savedExpanded.append(index);
        // The walk also enters closed rows, so an open group under a closed parent is remembered
        // too.
        saveItemsExpanded(index);
    }
}

void WNetworkView::restoreItemsExpanded(const QModelIndex& parent)
{
    for (int row = 0; row < m_proxy->rowCount(parent); ++row) {
        const QModelIndex index = m_proxy->index(row, 0, parent);
        if (!m_proxy->hasChildren(index))
            continue;
        // Sets the state both ways: rows opened for the search but absent from the saved list are
        // closed again.
        setExpanded(index, m_savedExpanded.contains(QPersistentModelIndex(index)));
        restoreItemsExpanded(index);
    }
}

void WNetworkView::restoreExpansion(const QModelIndex& index)
{
    auto* object = index.data(NETWORKROLE_OBJECT).value<KObject*>();
    // The recursion stops at contacts, and at rows that carry no object, since neither has a
    // stored expansion.
    if (!object || isUserRow(index))
        return;
    // Each level of the recursion blocks the signals again; a blocker restores the state it found,
    // so the inner ones do not unblock the view too early.
    const QSignalBlocker blocker(this);
    setExpanded(index, setting(QStringLiteral("Group_%1").arg(object->id()), true).toBool());
    for (int row = 0; row < m_proxy->rowCount(index); ++row)
        restoreExpansion(m_proxy->index(row, 0, index));
}

void WNetworkView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    // The base class must register the new rows before their expansion can be set.
    WTreeView::rowsInserted(parent, start, end);
    // While a filter is active the stored expansion is left aside; restoreItemsExpanded() deals
    // with the rows when the filter ends.
    if (!m_filterText.isEmpty())
        return;
    for (int row = start; row <= end; ++row)
        restoreExpansion(m_proxy->index(row, 0, parent));
}

void WNetworkView::indexExpandedOrCollapsed(const QModelIndex& index)
{
    // Opening rows to show what the filter found is not a choice to remember.
    if (!m_filterText.isEmpty())
        return;
    // The state is stored under the object's id, so group 7 uses the key Group_7, the same key
    // restoreExpansion() reads.
    if (auto* object = index.data(NETWORKROLE_OBJECT).value<KObject*>())
        saveSettings(QStringLiteral("Group_%1").arg(object->id()), isExpanded(index));
}

void WNetworkView::callMySelectionChanged()
{
    // Queued: the click is handled completely before the main window navigates.
    QMetaObject::invokeMethod(this, &WNetworkView::mySelectionChanged, Qt::QueuedConnection);
}

void WNetworkView::mySelectionChanged()
{
    // Because this runs queued, it reads the selection as it is now, which may differ from the one
    // that caused the call. An empty selection requests nothing.
    const QModelIndexList selected = selectionModel()->selectedRows();
    if (selected.size() == 1)
        emit pathRequested(pathOf(selected.constFirst()));
}

QString WNetworkView::pathOf(const QModelIndex& index) const
{
    auto* object = index.data(NETWORKROLE_OBJECT).value<KObject*>();
    if (!object)
        return QString();
    auto* user = qobject_cast<KUser*>(object);
    auto* group = qobject_cast<KGroup*>(object);
    QString scheme;
    if (user)
        scheme = connectedContact(user) ? QStringLiteral("folders") : QStringLiteral("profile");
    else if (group)
        scheme = group->connectedUsers()->users().isEmpty() ? QStringLiteral("users") : QStringLiteral("folders");
    else
        scheme = object->id() == KUserSet::USERSET_CONTACTS ? QStringLiteral("folders") : QStringLiteral("users");
    QString rest;
    const auto place = m_lastPlaces.constFind({int(object->type()), object->id()});
    // Only the current row returns to where the user last was; other rows get their default page.
    // setPath() fills m_lastPlaces.
    if (index == currentIndex() && place != m_lastPlaces.cend()) {
        scheme = place->first;
        rest = place->second;
    }
    QString middle = QStringLiteral("://");
    const QModelIndex parent = index.parent();
    if (parent.isValid()) {
        middle += QStringLiteral("-1");
        KObject* all = KNetwork::objectFromPath(scheme + middle);
        middle += QLatin1Char(':') + (all ? all->displayName() : QString()) + QLatin1Char('/');
        // Only a contact needs its parent named: for a group or a nested set, the parent is the
        // root step already written.
        if (user) {
            auto* parentObject = parent.data(NETWORKROLE_OBJECT).value<KObject*>();
            middle += (parentObject ? segment(parentObject) : QStringLiteral("?")) + QLatin1Char('/');
        }
    } else if (user) {
        // A contact at the top level has no root or group to name, and the two question marks keep
        // it in third position.
        middle += QStringLiteral("?/?/");
    }
    middle += segment(object);
    // The rest must follow three steps. A contact's path already has three, a group's has two and
    // gets one placeholder, a set's has one and gets two.
    if (!rest.isEmpty())
        middle += user ? QString() : group ? QStringLiteral("/?") : QStringLiteral("/?/?");
    KNetworkChat* chats = App->network->networkChat();
    // Checked after the remembered place, so unread messages win over it: the contacts set looks
    // at the public chat, an accepted contact at its own chat.
    if (!user && !group && object->id() == KUserSet::USERSET_CONTACTS && chats) {
        if (KChat* pub = chats->chatById(KNetworkChat::pubChatId()); pub && pub->hasUnreadMessages())
            scheme = QStringLiteral("chat");
    } else if (auto* contact = qobject_cast<KUserAccepted*>(user); contact && contact->userType() == USERTYPE_ACCEPTED) {
        if (contact->userChat() && contact->userChat()->hasUnreadMessages())
            scheme = QStringLiteral("chat");
    }
    // A contact sharing exactly one item opens directly inside it. A remembered rest takes
    // precedence, and so does a switch to chat.
    if (rest.isEmpty() && scheme == QLatin1String("folders") && user) {
        auto* contact = qobject_cast<KUserAccepted*>(user);
        KUserShare* share = contact ? contact->userShare() : nullptr;
        if (share && share->childCount() == 1) {
            const KSharedItem* only = share->children().constFirst();
            // Passing both names to one arg() call replaces the markers in a single pass, so a
            // percent sign and digit inside a shared name are left as they are.
            rest = QStringLiteral("/%1:%2").arg(only->name(), only->displayName());
        }
    }
    return scheme + middle + rest;
}

void WNetworkView::setPath(const QString& path)
{
    // Selecting here follows the window and must never navigate: the selection is not heard
    // while this runs, so that no reaction is even queued, however many follows a pass holds.
    QItemSelectionModel* selection = selectionModel();
    disconnect(selection, &QItemSelectionModel::selectionChanged, this, &WNetworkView::callMySelectionChanged);
    // The guard reconnects on every way out, including the early returns below.
    const auto listenAgain = qScopeGuard([this, selection] {
        connect(selection, &QItemSelectionModel::selectionChanged, this, &WNetworkView::callMySelectionChanged);
    });
    QStringList rest;
    KObject* object = KNetwork::objectFromPath(path, &rest);
    QList<QModelIndex> rows;
    if (object) {
        for (const QModelIndex& source : m_model->indexesFromObject(object, true)) {
            // The object may have rows the proxy currently hides; these map to invalid indexes and
            // are left out.
            const QModelIndex row = m_proxy->mapFromSource(source);
            if (row.isValid())
                rows.append(row);
        }
    }
    // An unknown path, or an object with no visible row, leaves nothing selected rather than a row
    // that does not match the window.
    if (rows.isEmpty()) {
        selectionModel()->clearSelection();
        return;
    }
    const qsizetype schemeEnd = path.indexOf(QLatin1String("://"));
    QString restText;
    for (const QString& part : std::as_const(rest))
        restText += QLatin1Char('/') + part;
    // Remembered before a row is chosen, so the place is kept even if the path turns out to select
    // nothing. With a rest of docs and music, the entry holds the scheme and /docs/music; a path
    // without :// is stored whole as the scheme.
    m_lastPlaces.insert({int(object->type()), object->id()}, {schemeEnd < 0 ? path : path.left(schemeEnd), restText});
    QModelIndex chosen = rows.constFirst();
    if (rows.size() > 1) {
        // A contact in several groups: the row under the set or group the path names (the last row
        // when the contact is not in it); a path that names none selects nothing.
        const QStringList parts = path.mid(schemeEnd + 3).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        ASSERT_LOG_AS(parts.size() >= 3, "pathlist.count() >= 3");
        // The second step names the set or group: in -1:Contacts/7:Work/42:Ann it is 7:Work,
        // giving 7. Negative ids are looked up among the built-in sets, others among the groups.
        const int id = parts.value(1).section(QLatin1Char(':'), 0, 0).toInt();
        KObject* named = id < 0 ? static_cast<KObject*>(App->network->usersetFromId(id))
                                : static_cast<KObject*>(App->network->groups()->groupFromId(id));
        const QList<QModelIndex> namedRows = m_model->indexesFromObject(named, true);
        // The named parent must have exactly one row, otherwise it cannot decide between the
        // contact's rows.
        if (namedRows.size() != 1) {
            selectionModel()->clearSelection();
            return;
        }
        // The named parent comes from the contacts model and must be mapped, because it is
        // compared with the parents of proxy rows.
        const QModelIndex parentRow = m_proxy->mapFromSource(namedRows.constFirst());
        const auto under = std::find_if(rows.cbegin(), rows.cend(),
                                        [&parentRow](const QModelIndex& row) { return row.parent() == parentRow; });
        chosen = under != rows.cend() ? *under : rows.constLast();
    }
    // A selection cleared keeps its current row: shown again, that row is selected again.
    if (chosen != currentIndex() || !selectionModel()->isSelected(chosen))
        selectionModel()->setCurrentIndex(chosen, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void WNetworkView::onValidation() const
{
    if (WNetworkWindow* window = App->network->networkWindow())
        window->setFocusToCurrentPage(Qt::ShortcutFocusReason);
}

void WNetworkView::mouseDoubleClickEvent(QMouseEvent*)
{
    // The event is not passed to the tree, whose own double-click handling therefore does not run.
    onValidation();
}

void WNetworkView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        onValidation();
        return;
    case Qt::Key_Delete:
        // Delete takes the same route as the menu entry, including its confirmation.
        callDeleteIndexes(selectionModel()->selectedRows());
        return;
    default:
        WTreeView::keyPressEvent(event);
    }
}

QMenu* WNetworkView::createGroupMenu(const QString& title, const QMimeData* data, bool copy, QWidget* parent) const
{
    auto* menu = new QMenu(title, parent);
    QList<QAction*> entries;
    if (KGroupList* groups = App->network->groups()) {
        for (KGroup* group : groups->list()) {
            // Groups that refuse this data are not offered, so the menu lists only possible
            // targets.
            if (!group->canDropMimeData(data))
                continue;
            auto* action = new QAction(group->displayName(), menu);
            // runMenuEntry() unpacks this number again: the group id in the low bits, then the
            // flags for a group entry and for a copy.
            action->setData(qint64(group->id()) | GROUP_ENTRY | (copy ? COPY_ENTRY : 0));
            entries.append(action);
        }
    }
    std::sort(entries.begin(), entries.end(), [](QAction* a, QAction* b) { return sortText(a) < sortText(b); });
    menu->addActions(entries);
    // With no possible target the submenu stays visible but greyed out.
    menu->setEnabled(!entries.isEmpty());
    return menu;
}

void WNetworkView::callContextMenu(QPoint point)
{
    // The row under the pointer is handled as if it had been pressed: it becomes current, and
    // selected when nothing was. The move carries no button: a held one would put the tree into
    // drag selection, where it ignores the press.
    const QPointF local(point);
    // The point is in viewport coordinates, which indexAt() and the synthetic events expect; only
    // their global position needs mapping.
    const QPointF global(viewport()->mapToGlobal(point));
    QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport(), &move);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport(), &press);
    // Looked up after the two events, so it reflects the tree as they left it.
    const QModelIndex index = indexAt(point);
    if (!index.isValid() || !(index.flags() & Qt::ItemIsEnabled))
        return;
    auto* object = index.data(NETWORKROLE_OBJECT).value<KObject*>();
    if (!object)
        return;
    QMenu menu;
    for (int id : object->actions()) {
        // An id for which no action can be made is left out of the menu.
        if (QAction* action = App->actions->createAction(id, &menu))
            menu.addAction(action);
    }
    auto* user = qobject_cast<KUser*>(object);
    auto* parentGroup = qobject_cast<KGroup*>(index.parent().data(NETWORKROLE_OBJECT).value<KObject*>());
    // Moving and copying need a real group as the source: under a built-in set the cast gives null
    // and the submenus are not added.
    if (user && parentGroup && (user->userType() == USERTYPE_ACCEPTED || user->userType() == USERTYPE_INVITED)) {
        // The caller owns the data mimeData() returns. It is needed only while the submenus are
        // filled, since their entries keep just numbers.
        const std::unique_ptr<QMimeData> data(m_model->mimeData({m_proxy->mapToSource(index)}));
        if (data) {
            menu.addSeparator();
            menu.addMenu(createGroupMenu(tr("Move user into group"), data.get(), false, &menu));
            menu.addMenu(createGroupMenu(tr("Copy user into group"), data.get(), true, &menu));
        }
    }
    if (menu.isEmpty())
        return;
    // A refresh may remove the row or its contact while the menu runs its own loop.
    const QPointer<WNetworkView> alive = this;
    const QPointer<KObject> target = object;
    const QPersistentModelIndex row = index;
    QAction* chosen = menu.exec(viewport()->mapToGlobal(point));
    // Whatever changed during the menu, the entry runs only if the view, the object and its row
    // all still exist.
    if (chosen && alive && target && row.isValid())
        runMenuEntry(chosen->data().toLongLong(), row, target);
}

void WNetworkView::runMenuEntry(qint64 data, const QModelIndex& index, KObject* object)
{
    // Ordinary action ids stay below 2^32, so a value this large can only come from
    // createGroupMenu().
    if (data >= GROUP_ENTRY) {
        auto* parentGroup = qobject_cast<KGroup*>(index.parent().data(NETWORKROLE_OBJECT).value<KObject*>());
        // The source group is read again from the row, as a refresh during the menu may have
        // changed its parent; without a group nothing is sent.
        if (parentGroup)
            KCmdObjects::startMoveUsers({object}, {QString::number(parentGroup->id())}, QString::number(data & 0x7FFFFFFF),
                     data & COPY_ENTRY ? QStringLiteral("YES") : QStringLiteral("NO"));
        return;
    }
    const int id = int(data & 0x7FFFFFFF);
    if (id == USERACTION_DELETEUSER || id == GROUPACTION_DELETEGROUP) {
        callDeleteIndexes({index});
        return;
    }
    if (id == USERACTION_RENAMEUSER) {
        edit(index);
        return;
    }
    if (id == GROUPACTION_ACCEPTINVITATIONS || id == GROUPACTION_REFUSEINVITATIONS) {
        // The two invitation entries act on the whole list of received invitations, not just on
        // the row that was clicked.
        const QList<KUserInviteMe*> invitations = App->network->users()->inviteMeList()->users();
        if (id == GROUPACTION_ACCEPTINVITATIONS)
            WAnswerInvitations::acceptInvitations(invitations, nullptr, this);
        else
            WAnswerInvitations::refuseInvitations(invitations, this);
        return;
    }
    object->doAction(id, this);
}

// Decides for each contact whether it leaves some groups or is deleted altogether. A first pass
// collects one contact and parent pair per removal and counts the removals per contact; the second
// compares that count with the number of groups the contact is in. Rows are read only through
// data() and parent(), so the indexes may come from the proxy or from the contacts model.
void WNetworkView::callDeleteIndexes(const QList<QModelIndex>& rows, bool ban)
{
    QList<KUserInviteMe*> invitations;
    QMap<KUser*, int> removals;
    QList<QPair<KUser*, int>> pairs;
    QList<KGroup*> groups;
    for (const QModelIndex& row : rows) {
        auto* object = row.data(NETWORKROLE_OBJECT).value<KObject*>();
        auto* parentObject = row.parent().data(NETWORKROLE_OBJECT).value<KObject*>();
        // Tested before KUser because an inviter is a KUser as well and would otherwise be taken
        // for a contact to remove.
        if (auto* inviter = qobject_cast<KUserInviteMe*>(object)) {
            invitations.append(inviter);
        } else if (auto* user = qobject_cast<KUser*>(object)) {
            // A contact row without a parent gives no place to remove it from and is skipped.
            if (parentObject) {
                ++removals[user];
                pairs.append({user, parentObject->id()});
            }
        } else if (auto* group = qobject_cast<KGroup*>(object); group && group->id() >= 1) {
            groups.append(group);
        }
    }
    for (KGroup* group : std::as_const(groups)) {
        // Deleting a group removes each member from it, so members are counted as if their own
        // rows had been chosen.
        for (KUser* member : group->users()) {
            ++removals[member];
            pairs.append({member, group->id()});
        }
    }
    // Invitations are answered in the refusal window when no contact is to be removed.
    if (removals.isEmpty() && !invitations.isEmpty()) {
        (new WAnswerInvitations(QStringLiteral("RefuseUsers"), QList<KUser*>(invitations.cbegin(), invitations.cend()), nullptr, this))
            ->show();
        return;
    }
    QList<KObject*> deleted;
    // The question below runs its own loop, in which a refresh may delete a contact: that one
    // simply drops out of the moves.
    QList<QPair<QPointer<KUser>, int>> moved;
    for (const auto& [user, parentId] : std::as_const(pairs)) {
        ASSERT_LOG_AS(removals.value(user) > 0, "count > 0");
        // Take a contact in groups 7 and 9. Removed from 7 alone, the count 1 is below 2 and it is
        // only taken out of 7; removed from both, 2 reaches 2 and it is deleted. A negative parent
        // is a built-in set, from which removal always means deletion.
        if (parentId < 0 || removals.value(user) >= user->groups().size()) {
            // A contact removed from several groups appears once per pair but must be deleted only
            // once.
            if (!deleted.contains(user))
                deleted.append(user);
        } else {
            moved.append({user, parentId});
        }
    }
    const auto sendMoves = [moved] {
        QList<KObject*> users;
        QStringList sources;
        // A contact that has vanished is skipped together with its source, so the two lists stay
        // in step: each source belongs to the user at the same position.
        for (const auto& [user, parentId] : moved) {
            if (!user)
                continue;
            users.append(user.data());
            sources.append(QString::number(parentId));
        }
        if (!users.isEmpty())
            KCmdObjects::startMoveUsers(users, sources, QStringLiteral("-1"), QString());
    };
    // Chosen groups are deleted themselves, even when each of their members stays in another
    // group.
    for (KGroup* group : std::as_const(groups))
        deleted.append(group);
    if (deleted.isEmpty()) {
        // Only removals from some groups: the contacts stay, nothing to confirm.
        sendMoves();
        return;
    }
    auto* command = new KCmdDeleteObjects;
    command->addObjects(deleted);
    // Nothing is moved before the deletion is confirmed: a refusal leaves everything as it was.
    if (command->confirmAndStart(parentWidget(), ban))
        sendMoves();
}

void WNetworkView::banUsers(const QList<QModelIndex>& rows)
{
    // Banning shares the removal logic and differs only in the flag that reaches the confirmation.
    callDeleteIndexes(rows, true);
}

void WNetworkView::onAcceptInvit(QList<KUser*> users, KGroup* group)
{
    (new WAnswerInvitations(QStringLiteral("AcceptUsers"), users, group, nullptr))->show();
}

void WNetworkView::onRefuseInvit(QList<KUser*> users)
{
    (new WAnswerInvitations(QStringLiteral("RefuseUsers"), users, nullptr, nullptr))->show();
}

void WNetworkView::onInviteUser(KGroup* group, const QString& userName)
{
    (new WInviteUser(group, userName, QString(), nullptr))->show();
}

// A click selects on release, over the row where it was pressed; only the first click of an
// empty selection selects on the press. So pressing a row and dragging it away selects nothing.
QItemSelectionModel::SelectionFlags WNetworkView::selectionCommand(const QModelIndex&, const QEvent* event) const
{
    ASSERT_LOG(selectionMode() == QAbstractItemView::SingleSelection);
    // A current row changed without an event leaves the selection alone; setPath() is not affected
    // because it gives its flags to the selection model directly.
    if (!event)
        return QItemSelectionModel::NoUpdate;
    const QItemSelectionModel::SelectionFlags select = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        // startDrag() resets the press position, so a release that ends a drag selects nothing.
        if (m_pressPos.isNull())
            return QItemSelectionModel::NoUpdate;
        const QModelIndex pressed = indexAt(m_pressPos);
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        const bool sameRow = pressed.isValid() && pressed == indexAt(mouse->position().toPoint());
        // With row B selected, pressing A changes nothing and releasing over A selects it. With
        // nothing selected, the press on A selects at once.
        const bool now = event->type() == QEvent::MouseButtonRelease || !selectionModel()->hasSelection();
        return sameRow && now ? select : QItemSelectionModel::NoUpdate;
    }
    case QEvent::KeyPress:
        return select;
    default:
        return QItemSelectionModel::NoUpdate;
    }
}

void WNetworkView::mousePressEvent(QMouseEvent* event)
{
    // Stored before the base class runs, because its press handling asks selectionCommand(), which
    // reads this position.
    m_pressPos = event->position().toPoint();
    WTreeView::mousePressEvent(event);
}

// Only the row under the press is dragged, whatever the selection, and the selection stays.
void WNetworkView::startDrag(Qt::DropActions)
{
    if (m_pressPos.isNull())
        return;
    // Taking the position also clears it: the press is used up by the drag and can no longer count
    // as a click.
    const QModelIndex index = indexAt(std::exchange(m_pressPos, QPoint()));
    if (!index.isValid() || !(index.flags() & Qt::ItemIsDragEnabled))
        return;
    QMimeData* data = m_proxy->mimeData({index});
    if (!data)
        return;
    auto* drag = new QDrag(this);
    const QPixmap picture = WView::dragPixmapFromIndexes({index}, this);
    drag->setPixmap(picture);
    // The drag object takes ownership of the data, which is why it is not deleted here.
    drag->setMimeData(data);
    // The pointer holds the picture at its middle, four pixels above the bottom edge.
    drag->setHotSpot(QPoint(picture.width() / 2, picture.height() - 4));
    drag->exec(m_proxy->supportedDragActions(), Qt::MoveAction);
}

void WNetworkView::dragEnterEvent(QDragEnterEvent* event)
{
    // Only data holding contacts is let in; for anything else the drag is refused at the border of
    // the view.
    if (!event->mimeData()->hasFormat(KObject::mimeType(OBJECTTYPE_USER))) {
        event->ignore();
        return;
    }
    // The base class is not called, so the dragging state is set by hand; dropEvent() ends it the
    // same way.
    setState(DraggingState);
    event->acceptProposedAction();
}

void WNetworkView::dragMoveEvent(QDragMoveEvent* event)
{
    const QPoint position = event->position().toPoint();
    // The timer is started near the top or bottom edge and stopped by doAutoScroll() once the
    // pointer has left that zone.
    if ((position.y() < autoScrollMargin() || position.y() > height() - 1 - autoScrollMargin()) && !m_scrollTimer->isActive())
        m_scrollTimer->start();
    const QPersistentModelIndex previous = m_dropIndex;
    m_dropIndex = QPersistentModelIndex();
    // Refused by default; the event is accepted again further down only if the set or group under
    // the pointer takes this data.
    event->ignore();
    QModelIndex target = indexAt(position);
    // A user row stands for the group or set it sits under.
    if (isUserRow(target))
        target = target.parent();
    if (target.isValid() && (target.flags() & Qt::ItemIsDropEnabled)) {
        // The target is kept here for paintEvent(), which outlines it, and for dropEvent(), which
        // drops on it.
        m_dropIndex = target;
        auto* set = qobject_cast<KUserSet*>(target.data(NETWORKROLE_OBJECT).value<KObject*>());
        if (set && set->canDropMimeData(event->mimeData()))
            event->acceptProposedAction();
    }
    // Repainting only when the target changes avoids redrawing the tree on every pointer move.
    if (previous != m_dropIndex)
        viewport()->update();
}

void WNetworkView::doAutoScroll()
{
    // The pointer is asked for directly because the timer also fires while it rests and no drag
    // event arrives. In a view 300 pixels high, scrolling goes up for y up to 15 and down from
    // 284, by 20 pixels per tick of 50 ms.
    const QPoint cursor = mapFromGlobal(QCursor::pos());
    if (cursor.y() <= 15)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - 20);
    else if (cursor.y() >= height() - 16)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + 20);
    else
        m_scrollTimer->stop();
}

void WNetworkView::dragLeaveEvent(QDragLeaveEvent* event)
{
    // Leaving the view drops the target, so that its outline does not stay behind.
    if (m_dropIndex.isValid()) {
        m_dropIndex = QPersistentModelIndex();
        viewport()->update();
    }
    m_scrollTimer->stop();
    WTreeView::dragLeaveEvent(event);
}

// The contacts model takes the row itself as the target of the drop.
void WNetworkView::dropEvent(QDropEvent* event)
{
    // Copied before m_dropIndex is cleared for the outline; the drop below still needs the row.
    const QModelIndex target = m_dropIndex;
    if (m_dropIndex.isValid()) {
        m_dropIndex = QPersistentModelIndex();
        viewport()->update();
    }
    m_scrollTimer->stop();
    setState(NoState);
    const bool taken = target.isValid()
                       && m_proxy->dropMimeData(event->mimeData(), event->proposedAction(), target.row(), target.column(), target.parent());
    // The action is confirmed only when the model took the data, so the source of the drag learns
    // whether the drop succeeded.
    if (taken)
        event->setDropAction(event->proposedAction());
    event->setAccepted(taken);
}

void WNetworkView::paintEvent(QPaintEvent* event)
{
    // The rows are painted first so that the outline lies on top of them.
    WTreeView::paintEvent(event);
    if (!m_dropIndex.isValid())
        return;
    QRect area = visualRect(m_dropIndex);
    // For an open group the outline covers its members too: it reaches down to the next row of the
    // same level or, for the last group, to the bottom of its last child. A closed group gets just
    // its own row.
    if (isExpanded(m_dropIndex)) {
        const QModelIndex next = m_dropIndex.sibling(m_dropIndex.row() + 1, 0);
        if (next.isValid())
            area.setBottom(visualRect(next).top());
        else if (const int children = m_proxy->rowCount(m_dropIndex); children > 0)
            area.setBottom(visualRect(m_proxy->index(children - 1, 0, m_dropIndex)).bottom());
    }
    // In a scroll area the contents are painted on the viewport, whose coordinates visualRect()
    // uses.
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    QStyleOption option;
    option.initFrom(this);
    option.rect = area;
    KStyle::drawDropIndicator(&painter, &option);
}
