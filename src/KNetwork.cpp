#include "KNetwork.h"

#include "KGroupList.h"
#include "KThumbnails.h"
#include "KUserList.h"
#include "KUserSet.h"

int KNetwork::s_state = NETWORK_CLOSED;

KNetwork::KNetwork() = default;

KNetwork::~KNetwork()
{
    deleteSessionModel();
}

int KNetwork::state()
{
    return s_state;
}

bool KNetwork::isOpened() const
{
    return s_state == NETWORK_OPENED;
}

QString KNetwork::sid() const
{
    return m_sid;
}

void KNetwork::createSessionModel()
{
    _thumbnails = new KThumbnails(this);
    _users = new KUserList(this);
    _groups = new KGroupList(this);
}

void KNetwork::deleteSessionModel()
{
    delete _users;
    _users = nullptr;
    delete _groups;
    _groups = nullptr;
    delete _thumbnails;
    _thumbnails = nullptr;
}

void KNetwork::registerUserSet(KUserSet* set)
{
    if (!_userSets.contains(set))
        _userSets.append(set);
}

void KNetwork::unregisterUserSet(KUserSet* set)
{
    _userSets.removeOne(set);
}

KUserSet* KNetwork::usersetFromId(int id) const
{
    for (KUserSet* set : _userSets) {
        if (set->id() == id)
            return set;
    }
    return nullptr;
}

bool KNetwork::updateObjectFromXml(const QDomElement& element, bool attributeLayout)
{
    return (_groups && _groups->updateGroupFromXml(element, attributeLayout))
        || (_users && _users->updateUserFromXml(element, attributeLayout));
}

void KNetwork::onModified()
{
    if (auto* object = qobject_cast<KObject*>(sender()))
        emit objectModified(object);
}
