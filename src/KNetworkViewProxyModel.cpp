/*
 * Decides which rows of the contacts tree are shown and how they compare when sorted. The display
 * choices and the search text are kept as fields that filterAcceptsRow reads, and a setter that
 * changes one has the rows evaluated again. The way users are named is not kept here but in the
 * source model.
 */
#include "KNetworkViewProxyModel.h"

#include "KGroupList.h"
#include "KItem.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkViewModel.h"
#include "KUser.h"
#include "KUserAccepted.h"
#include "KUserInvited.h"
#include "net/KUserConnectionList.h"
#include "utils/assert_log.h"

KNetworkViewProxyModel::KNetworkViewProxyModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    // Always on, also without a filter: rows that arrive after a reset are placed in order.
    setDynamicSortFilter(true);
    setSortLocaleAware(true);
    setSortCaseSensitivity(Qt::CaseInsensitive);
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    setFilterRole(NETWORKROLE_FILTER);
    setFilterKeyColumn(0);
}

namespace {
// Leaving early on an equal value spares a full new filter and sort of the tree, which
// invalidate() causes.
template <class T> void change(KNetworkViewProxyModel* proxy, T& field, T value)
{
    if (field == value)
        return;
    field = value;
    proxy->invalidate();
}
} // namespace

void KNetworkViewProxyModel::setShowUnconnected(bool show)
{
    change(this, m_showUnconnected, show);
}

void KNetworkViewProxyModel::setShowInvited(bool show)
{
    change(this, m_showInvited, show);
}

void KNetworkViewProxyModel::setShowBanned(bool show)
{
    change(this, m_showBanned, show);
}

void KNetworkViewProxyModel::setGroupUnconnected(bool group)
{
    change(this, m_groupUnconnected, group);
}

void KNetworkViewProxyModel::setFilterText(const QString& text)
{
    if (m_filter == text)
        return;
    // Must be stored before setFilterWildcard(), which filters again at once and so calls
    // filterAcceptsRow(), where m_filter decides between search and display choices.
    m_filter = text;
    setFilterWildcard(text);
}

int KNetworkViewProxyModel::nameType() const
{
    auto* model = qobject_cast<KNetworkViewModel*>(sourceModel());
    return model ? int(model->userNameType()) : 0;
}

void KNetworkViewProxyModel::setNameType(int type)
{
    auto* model = qobject_cast<KNetworkViewModel*>(sourceModel());
    if (!model || int(model->userNameType()) == type)
        return;
    // The model announces nothing when this changes, so the proxy has to invalidate itself.
    model->setUserNameType(_EUserNameType(type));
    invalidate();
}

// Works by the level of the parent: top rows stay, rows below the top level are sets and groups,
// and rows below those are users. For users an active search comes first, then the fixed sets,
// then the choices for invited and unconnected contacts.
bool KNetworkViewProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (!sourceParent.isValid())
        return true;
    auto* model = qobject_cast<KNetworkViewModel*>(sourceModel());
    const quintptr parentLevel = sourceParent.data(NETWORKROLE_LEVEL).toULongLong();
    if (parentLevel == KNetworkViewModel::LEVEL_TOP) {
        if (sourceRow == KNetworkViewModel::unconnectedGroupRow())
            return m_groupUnconnected;
        if (sourceRow == KNetworkViewModel::bannedGroupRow())
            return m_showBanned;
        return true;
    }
    if (parentLevel != KNetworkViewModel::LEVEL_SET) {
        ASSERT_LOG(false);
        return true;
    }
    // A search shows every user it finds, whatever the display choices. A pattern that is no
    // wildcard ("[" left open) finds nobody, and is not matched row by row to a warning each.
    if (!m_filter.isEmpty())
        return filterRegularExpression().isValid() && QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
    if (sourceParent.row() == KNetworkViewModel::unconnectedGroupRow())
        return m_showUnconnected && m_groupUnconnected;
    if (sourceParent.row() == KNetworkViewModel::bannedGroupRow())
        return m_showBanned;
    const KNetwork* network = App->network;
    // A row number at or past the end of the group list is no group's, so the choices below do not
    // apply to its users.
    if (model && network && model->groupRow(sourceParent) >= int(network->groups()->list().size()))
        return true;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    auto* user = qobject_cast<KUser*>(index.data(NETWORKROLE_OBJECT).value<KObject*>());
    if (!user)
        return true;
    if (user->userType() == USERTYPE_INVITED) {
        const auto* invited = static_cast<KUserInvited*>(user);
        // A refused invitation stays visible even when invited users are hidden.
        return m_showInvited || invited->isRefused();
    }
    // With the default choices (shown, not grouped) unconnected contacts stay in their groups.
    // Once grouping is on they leave them, and the check of the unconnected set above lets them
    // appear there instead.
    if (user->userType() == USERTYPE_ACCEPTED && (m_groupUnconnected || !m_showUnconnected))
        return static_cast<KUserAccepted*>(user)->connections()->isConnected();
    return true;
}
