/*
 * Turns a path into the rows of one group's connected members. setPath lets go of the previous
 * group, resolves the new path and hands the group's connectedUsers to the base model; with no
 * group resolved, the model offers no actions and leaves data to the base class.
 */
#include "KGroupModel.h"

#include <QMetaObject>

#include "KActionList.h"
#include "KGroup.h"
#include "KGroupList.h"
#include "KMain.h"
#include "KNetwork.h"

namespace {
const QString SELECT_ITEM = QStringLiteral("selectitem:");
} // namespace

KGroupModel::KGroupModel(QObject* parent)
    : KUserSetModel(parent)
{
}

void KGroupModel::releaseGroup()
{
    // Otherwise changes of the former group would go on refreshing the root. The pointer may
    // already be null if that group was deleted.
    if (_group)
        disconnect(_group, &KObject::modified, this, &KItemModel::updateRoot);
    _group = nullptr;
}

void KGroupModel::setPath(const QString& path, const QVariant& data)
{
    releaseGroup();
    KItemModel::setPath(path, data);
    if (!path.startsWith(FOLDERS_SCHEME))
        return;
    KObject* object = KNetwork::objectFromPath(path, nullptr);
    if (!object || object->type() != OBJECTTYPE_GROUP)
        return;
    KGroupList* groups = App->network ? App->network->groups() : nullptr;
    KGroup* group = groups ? groups->groupFromId(object->id()) : nullptr;
    if (!group)
        return;
    _group = group;
    connect(group, &KObject::modified, this, &KItemModel::updateRoot);
    setUserSet(group->connectedUsers());
    const QString request = data.toString();
    // Queued: the view selects the member once it has taken the new rows.
    if (request.startsWith(SELECT_ITEM)) {
        // "selectitem:anna" gives "anna".
        const QString name = request.mid(SELECT_ITEM.size());
        QMetaObject::invokeMethod(this, [this, name] { emit_selectRequested(name); }, Qt::QueuedConnection);
    }
}

void KGroupModel::emit_selectRequested(const QString& name)
{
    emit selectRequested(name);
}

QVariant KGroupModel::data(const QModelIndex& index, int role) const
{
    // An invalid index stands for the root, which here is the group itself.
    if (_group && !index.isValid() && role == ITEMROLE_PICTUREDATA)
        return _group->avatarData(nullptr);
    return KUserSetModel::data(index, role);
}

QList<QAction*> KGroupModel::actions() const
{
    if (!_group || !App->actions)
        return {};
    return {App->actions->action(ITEMACTION_PARENTFOLDER)};
}

bool KGroupModel::doAction(int id, const QList<QModelIndex>& indexes, QAbstractItemView* view)
{
    if (id != ITEMACTION_PARENTFOLDER)
        return KUserSetModel::doAction(id, indexes, view);
    // Cuts the last segment: a path ending in "/a/b" becomes one ending in "/a".
    if (_group)
        emit pathRequested(path().left(path().lastIndexOf(u'/')), QVariant());
    return true;
}
