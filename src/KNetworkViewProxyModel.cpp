#include "KNetworkViewProxyModel.h"

#include "KItem.h"
#include "KNetworkViewModel.h"
#include "KUser.h"
#include "KUserAccepted.h"
#include "KUserSet.h"
#include "net/KUserConnectionList.h"

KNetworkViewProxyModel::KNetworkViewProxyModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
    setRecursiveFilteringEnabled(false);
}

namespace {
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
    change(this, m_filter, text);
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
    model->setUserNameType(_EUserNameType(type));
    invalidate();
}

bool KNetworkViewProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    const quintptr level = index.internalId() & KNetworkViewModel::LEVEL_MASK;
    auto* object = index.data(NETWORKROLE_OBJECT).value<KObject*>();
    if (level == KNetworkViewModel::LEVEL_SET) {
        if (auto* set = qobject_cast<KUserSet*>(object); set && set->type() == OBJECTTYPE_USERSET) {
            if (set->id() == KUserSet::USERSET_BANNED && !m_showBanned)
                return false;
            if (set->id() == KUserSet::USERSET_UNCONNECTED && !(m_showUnconnected && m_groupUnconnected))
                return false;
        }
        if (m_filter.isEmpty())
            return true;
        // A set or group stays while one of its users matches.
        for (int row = 0; row < sourceModel()->rowCount(index); ++row) {
            if (filterAcceptsRow(row, index))
                return true;
        }
        return false;
    }
    if (level != KNetworkViewModel::LEVEL_USER)
        return true;
    auto* user = qobject_cast<KUser*>(object);
    if (!user)
        return true;
    if (user->userType() == USERTYPE_INVITED && !m_showInvited)
        return false;
    auto* contact = qobject_cast<KUserAccepted*>(user);
    const bool unconnected = contact && !user->isMe() && !contact->connections()->isConnected();
    auto* parentSet = sourceParent.data(NETWORKROLE_OBJECT).value<KObject*>();
    const bool underUnconnectedSet = parentSet && parentSet->type() == OBJECTTYPE_USERSET && parentSet->id() == KUserSet::USERSET_UNCONNECTED;
    if (unconnected && !underUnconnectedSet && (!m_showUnconnected || m_groupUnconnected))
        return false;
    return m_filter.isEmpty() || index.data(NETWORKROLE_FILTER).toString().contains(m_filter, Qt::CaseInsensitive);
}
