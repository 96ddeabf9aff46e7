/*
 * Connects a view's selected row to its item's actions, and translates between navigation paths
 * and share paths. Selections are resolved to an item through ITEMROLE_ITEM, which subclasses have
 * to answer. The path stored by setPath also shapes the result of pathFromSharedPath, which tries
 * to stay in the set and group on view.
 */
#include "KItemModel.h"

#include <QAbstractItemView>

#include "KActionList.h"
#include "KConnectionShareAbstract.h"
#include "KGroup.h"
#include "KItem.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KSharePath.h"
#include "KSharedFolder.h"
#include "KUserAccepted.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "KUserSet.h"
#include "utils/log.h"
#include "utils/richtext.h"

namespace {

// Counts indexes, not rows: a row passed with one index per column gives null, as an empty
// selection does.
KItem* itemOfSingleRow(const QList<QModelIndex>& indexes)
{
    if (indexes.size() != 1)
        return nullptr;
    return indexes.constFirst().data(ITEMROLE_ITEM).value<KItem*>();
}

// The id part of a segment: the text before its first ":".
QString idTextOfSegment(const QString& segment)
{
    return segment.section(u':', 0, 0);
}
} // namespace

KItemModel::KItemModel(QObject* parent)
    : QAbstractItemModel(parent)
{
}

QVariant KItemModel::data(const QModelIndex& index, int role) const
{
    // Asked through the virtual data(), so a subclass's display text serves here too.
    if (role == ITEMROLE_NAME)
        return data(index, Qt::DisplayRole);
    if (role == Qt::ToolTipRole) {
        const QVariant text = data(index, Qt::DisplayRole);
        return text.isValid() ? QVariant(utils::plainToolTip(text.toString())) : text;
    }
    return QVariant();
}

QList<QAction*> KItemModel::actions() const
{
    return {};
}

QList<QAction*> KItemModel::actionsForIndexes(const QList<QModelIndex>& indexes) const
{
    QList<QAction*> result;
    KItem* item = itemOfSingleRow(indexes);
    if (!item || !App->actions)
        return result;
    for (int id : item->actions()) {
        // Ids the action table does not know are left out.
        if (QAction* action = App->actions->action(id))
            result.append(action);
    }
    return result;
}

bool KItemModel::doAction(int id, const QList<QModelIndex>& indexes, QAbstractItemView* view)
{
    KItem* item = itemOfSingleRow(indexes);
    // The item is asked again at run time, as its offer may have changed since the actions were
    // listed.
    if (!item || !item->actions().contains(id))
        return false;
    qCInfo(utils::log::action).noquote() << KActionList::actionName(id) << item->id();
    return item->doAction(id, view);
}

QModelIndex KItemModel::indexFromItem(KItem*) const
{
    // Subclasses override this; with the invalid index, emit_actionsChanged stays silent.
    return QModelIndex();
}

void KItemModel::setPath(const QString& path, const QVariant&)
{
    // The field is private, so an override must call this one for path() to follow.
    _path = path;
}

void KItemModel::updateRoot()
{
    // An empty role list tells views that all roles may have changed.
    emit dataChanged(QModelIndex(), QModelIndex(), {});
}

void KItemModel::emit_actionsChanged(KItem* item)
{
    if (!item)
        return;
    const QModelIndex index = indexFromItem(item);
    if (index.isValid())
        emit actionsChanged(index);
}

QString KItemModel::pathFromSharedPath(const QString& sharedPath) const
{
    const KSharePath parsed(sharedPath, nullptr);
    KUserAccepted* user = parsed.user();
    if (!user)
        return QString();
    const QString userSegment = QStringLiteral("/%1:%2").arg(user->id()).arg(user->displayName());
    QString tail;
    if (const KConnectionShareAbstract* computer = parsed.connexionShare())
        tail = QStringLiteral("/%1:%2").arg(proto::marshallULID(computer->connectionId()), computer->displayName());
    if (const KSharedFolder* folder = parsed.folder())
        tail += u'/' + folder->name();
    if (!parsed.subpath().isEmpty())
        tail += u'/' + parsed.subpath().join(u'/');
    // The two question marks fill the set and group places, so the user is still the third segment
    // that sharedPathFromPath reads.
    if (user->userType() == USERTYPE_ME)
        return FOLDERS_SCHEME + QStringLiteral("?/?") + userSegment + tail;

    const QList<KGroup*> groups = user->groups();
    if (groups.isEmpty())
        return QString();
    const QString groupSegment = QStringLiteral("/%1:%2").arg(groups.constFirst()->id()).arg(groups.constFirst()->displayName());
    QString prefix;
    // Outside a folders view there is no set to stay in, so the contacts set and the user's first
    // group are used.
    if (!_path.startsWith(FOLDERS_SCHEME)) {
        const KUserSet* all = App->network ? App->network->usersetFromId(KUserSet::USERSET_CONTACTS) : nullptr;
        if (!all)
            return QString();
        prefix = FOLDERS_SCHEME + QStringLiteral("%1:%2").arg(all->id()).arg(all->displayName()) + groupSegment;
    } else {
        const qsizetype set = _path.indexOf(u'/', FOLDERS_SCHEME.size());
        if (set < 0) {
            prefix = _path + groupSegment;
        } else {
            const qsizetype group = _path.indexOf(u'/', set + 1);
            prefix = group < 0 ? _path : _path.left(group);
        }
    }
    return prefix + userSegment + tail;
}

QString KItemModel::sharedPathFromPath(const QString& path)
{
    if (!path.startsWith(FOLDERS_SCHEME))
        return QString();
    QStringList parts = path.mid(FOLDERS_SCHEME.size()).split(u'/', Qt::SkipEmptyParts);
    if (parts.size() < 3)
        return QString();
    KUserList* users = App->network ? App->network->users() : nullptr;
    KUser* user = users ? users->userFromId(idTextOfSegment(parts.at(2)).toInt()) : nullptr;
    if (!user)
        return QString();
    parts.remove(0, 3);
    QString result = QStringLiteral("\\\\") + user->name();
    if (parts.isEmpty())
        return result;
    // For other user types the remaining segments are passed on unchanged, with no computer id
    // looked up. The casts below rely on this check.
    if (user->userType() != USERTYPE_ME && user->userType() != USERTYPE_ACCEPTED)
        return result + u'\\' + parts.join(u'\\');
    // Only the id goes into the share path: "ABC:Laptop/Docs" becomes "ABC\Docs" behind the user's
    // name.
    const QString device = idTextOfSegment(parts.takeFirst());
    const proto::ULID id = proto::unmarshallULID(device);
    // This client's own computer is accepted by its connection id, without being looked up in the
    // connections list.
    const bool ownComputer = user->isMe() && static_cast<KUserMe*>(user)->connectionId() == id;
    if (!ownComputer && !static_cast<KUserAccepted*>(user)->connections()->connectionById(id))
        return QString();
    result += u'\\' + device;
    if (!parts.isEmpty())
        result += u'\\' + parts.join(u'\\');
    return result;
}
