/*
 * Runs the life cycle of the groups. A record enters through updateGroupFromXml, which removes the
 * group, queues it for an update or hands the record to createGroupFromXml; new groups enter the
 * map in addGroup alone and leave it in removeGroup. Between the two, each group's signals arrive
 * at the emit_ slots, which find the group through sender() and add it to the signal they pass on.
 */
#include "KGroupList.h"

#include <QDomElement>

#include "KGroup.h"
#include "KNetwork.h"
#include "KNetworkUpdate.h"
#include "KUser.h"
#include "utils/xml.h"

KGroupList::KGroupList(KNetwork* network)
    : QObject(network)
{
}

KGroupList::~KGroupList()
{
    // list() returns a copy, so removeGroup can take entries out of _groups while the loop runs.
    for (KGroup* group : list())
        removeGroup(group);
}

KNetwork* KGroupList::network() const
{
    return static_cast<KNetwork*>(parent());
}

// A record for a group that is already listed updates it: replacing the entry would leave an
// unlisted group behind that its members still name.
KGroup* KGroupList::createGroupFromXml(const QDomElement& record, bool attributeLayout)
{
    const int id = utils::xmlId(record, attributeLayout);
    if (KGroup* existing = _groups.value(id)) {
        existing->updateFromXml(record, attributeLayout);
        return existing;
    }
    return addGroup(new KGroup(this, id), &record, attributeLayout);
}

KGroup* KGroupList::createDefaultGroup()
{
    // A second call gives back the listed group 0; inserting another would drop the first from the
    // map without deleting it.
    if (KGroup* existing = _groups.value(0))
        return existing;
    auto* group = new KGroup(this, 0);
    // Named before addGroup connects the relays, so this does not show up as groupModified.
    group->setName(KGroup::tr("Default group"));
    return addGroup(group, nullptr, false);
}

KGroup* KGroupList::addGroup(KGroup* group, const QDomElement* record, bool attributeLayout)
{
    connect(group, &KObject::modified, this, &KGroupList::emit_groupModified);
    connect(group, &KUserSet::userAdded, this, &KGroupList::emit_userAddedToGroup);
    connect(group, &KUserSet::userAboutToBeRemoved, this, &KGroupList::emit_userAboutToBeRemovedFromGroup);
    connect(group, &KUserSet::userRemoved, this, &KGroupList::emit_userRemovedFromGroup);
    connect(group, &KUserSet::userAboutToBeAdded, this, &KGroupList::emit_userAboutToBeAddedToGroup);
    emit groupAboutToBeAdded(group);
    // Listed before the record is applied: changes the record brings are relayed as groupModified,
    // and by then groupFromId finds the group, although groupAdded is still to come.
    _groups.insert(group->id(), group);
    if (record)
        group->updateFromXml(*record, attributeLayout);
    emit groupAdded(group);
    emit network()->objectCreated(group);
    // Connected last, so that filling a new group from its record does not reach
    // KNetwork::onModified.
    connect(group, &KObject::modified, network(), &KNetwork::onModified);
    return group;
}

bool KGroupList::updateGroupFromXml(const QDomElement& record, bool attributeLayout)
{
    const QString tag = record.tagName();
    if (tag == QLatin1String("groupnotfound")) {
        // An id that is not listed gives null, which removeGroup ignores.
        removeGroup(groupFromId(utils::xmlId(record, attributeLayout)));
        return true;
    }
    if (tag != QLatin1String("group"))
        return false;
    const int id = utils::xmlId(record, attributeLayout);
    // Such a record only queues the id; its other fields are not applied.
    if (utils::xmlInt(record, QStringLiteral("needupdate"), attributeLayout) != 0) {
        if (KNetworkUpdate* update = network()->networkUpdate())
            update->addObjectToUpdate(OBJECTTYPE_GROUP, id, 'G');
        return true;
    }
    createGroupFromXml(record, attributeLayout);
    return true;
}

// The members leave first, each with the usual removal signals, so that no user keeps a group
// that is about to be deleted.
void KGroupList::removeGroup(KGroup* group)
{
    if (!group)
        return;
    for (KUser* user : group->users())
        group->removeUser(user);
    emit groupAboutToBeRemoved(group);
    // Receivers of groupRemoved no longer find the group by id, but the pointer they get stays
    // valid until the delete below.
    _groups.remove(group->id());
    emit groupRemoved(group);
    group->endUpdating();
    emit group->aboutToBeDeleted();
    delete group;
}

KGroup* KGroupList::groupFromName(const QString& name) const
{
    // The map runs in ascending id order, so if two names differ only in case the lower id wins.
    for (KGroup* group : _groups) {
        if (group->name().compare(name, Qt::CaseInsensitive) == 0)
            return group;
    }
    return nullptr;
}

KGroup* KGroupList::senderGroup() const
{
    return qobject_cast<KGroup*>(sender());
}

void KGroupList::emit_groupModified()
{
    emit groupModified(senderGroup());
}

void KGroupList::emit_userAboutToBeAddedToGroup(KUser* user)
{
    emit userAboutToBeAddedToGroup(user, senderGroup());
}

void KGroupList::emit_userAddedToGroup(KUser* user)
{
    emit userAddedToGroup(user, senderGroup());
}

void KGroupList::emit_userAboutToBeRemovedFromGroup(KUser* user)
{
    emit userAboutToBeRemovedFromGroup(user, senderGroup());
}

void KGroupList::emit_userRemovedFromGroup(KUser* user)
{
    emit userRemovedFromGroup(user, senderGroup());
}
