/*
 * Turns each user record into a creation, an update, a replacement or a deletion, and keeps the
 * two maps, the typed lists and the listeners in step. A record enters through updateUserFromXml,
 * which compares its kind with the object registered under the same id. A new user is built by
 * createUserOfKind, filled from the record, indexed and then announced. deleteUser undoes all of
 * this, and the destructor relies on it to empty both maps before the typed lists go.
 */
#include "KUserList.h"

#include <QDomElement>

#include "KNetwork.h"
#include "KNetworkUpdate.h"
#include "KUserAccepted.h"
#include "KUserAcceptedList.h"
#include "KUserBannedList.h"
#include "KUserInviteMeList.h"
#include "KUserInvitedList.h"
#include "KUserMe.h"
#include "utils/assert_log.h"
#include "utils/xml.h"

KUserList::KUserList(KNetwork* network)
    : QObject(network)
    , _network(network)
    , _acceptedList(new KUserAcceptedList(network))
    , _invitedList(new KUserInvitedList(network))
    , _inviteMeList(new KUserInviteMeList(network))
    , _bannedList(new KUserBannedList(network))
{
}

KUserList::~KUserList()
{
    // allUsers() returns a separate list, so deleteUser can shrink the map during the loop. The
    // signed-in user goes last, so me() still answers while the others are being announced as
    // deleted.
    for (KUser* user : allUsers()) {
        if (user != _me)
            deleteUser(user);
    }
    if (_me)
        deleteUser(_me);
    ASSERT_LOG(_allUsers.isEmpty());
    ASSERT_LOG(_allUsersByName.isEmpty());
    delete _acceptedList;
    delete _invitedList;
    delete _inviteMeList;
    delete _bannedList;
}

KUser* KUserList::createUserFromXml(const QDomElement& record, bool attributeLayout)
{
    const int id = utils::xmlId(record, attributeLayout);
    ASSERT_LOG(id > 0);
    // A known id gives null and leaves the registered object as it is.
    if (_allUsers.contains(id))
        return nullptr;
    const int kind = KUser::typeFromString(record.tagName());
    KUser* user = createUserOfKind(kind, id);
    if (!user) {
        ASSERT_LOG(false);
        return nullptr;
    }
    // The record is read before indexName, which needs the name, and before modified is connected,
    // so filling a new user does not pass through emit_userModified.
    user->updateFromXml(record, attributeLayout);
    _allUsers.insert(id, user);
    indexName(user);
    announceInTypedList(user);
    connect(user, &KObject::modified, _network, &KNetwork::onModified);
    connect(user, &KObject::modified, this, &KUserList::emit_userModified);
    emit _network->objectCreated(user);
    emit userAdded(user);
    return user;
}

KUser* KUserList::createUserOfKind(int kind, int id)
{
    switch (kind) {
    case USERTYPE_ME:
        // Set before the record is read, so me() already answers while updateFromXml runs.
        _me = KUserMe::createMe(_network, id);
        return _me;
    case USERTYPE_ACCEPTED:
        return _acceptedList->createUser(id);
    case USERTYPE_INVITED:
        return _invitedList->createUser(id);
    case USERTYPE_INVITEME:
        return _inviteMeList->createUser(id);
    case USERTYPE_BANNED:
        return _bannedList->createUser(id);
    default:
        return nullptr;
    }
}

// Runs once the user is in both maps, so a listener can already find it by id or name.
void KUserList::announceInTypedList(KUser* user)
{
    switch (user->userType()) {
    case USERTYPE_ACCEPTED:
        _acceptedList->emit_userAdded(static_cast<KUserAccepted*>(user));
        break;
    case USERTYPE_INVITEME:
        _inviteMeList->emit_userAddedToList(user);
        break;
    case USERTYPE_BANNED:
        _bannedList->emit_userAddedToList(user);
        break;
    default:
        break;
    }
}

// False means only that the tag is no user kind; a recognised record gives true even when it
// changes nothing.
bool KUserList::updateUserFromXml(const QDomElement& record, bool attributeLayout)
{
    const int kind = KUser::typeFromString(record.tagName());
    if (kind == USERTYPE_UNKNOWN)
        return false;
    const int id = utils::xmlId(record, attributeLayout);
    // A flagged record is not applied: just its id is passed on. Without the element the text is
    // empty, toInt gives 0 and the record is read at once.
    if (record.firstChildElement(QStringLiteral("needupdate")).text().toInt() != 0) {
        if (KNetworkUpdate* update = _network->networkUpdate())
            update->addObjectToUpdate(OBJECTTYPE_USER, id, 'U');
        return true;
    }
    if (KUser* user = _allUsers.value(id)) {
        if (kind == USERTYPE_NOTFOUND) {
            if (!user->isMe()) {
                deleteUser(user);
                emit RemoveContact(uint(id));
            }
            return true;
        }
        // With the kind unchanged the object stays, and so do the pointers others hold to it.
        if (kind == user->userType()) {
            user->updateFromXml(record, attributeLayout);
            return true;
        }
        if (user->isMe()) {
            ASSERT_LOG(user->isMe() == false);
            return true;
        }
        // The class depends on the kind, so a new kind needs a new object under the same id. If
        // user 7 is registered as invited and a record calls it accepted, the old object is
        // deleted here, a KUserAccepted is created below and AddContact(7) follows.
        deleteUser(user);
    } else if (kind == USERTYPE_NOTFOUND) {
        return true;
    }
    if (createUserFromXml(record, attributeLayout) && kind == USERTYPE_ACCEPTED)
        emit AddContact(uint(id));
    return true;
}

void KUserList::deleteUser(KUser* user)
{
    // The order matters: both userAboutToBeDeleted signals go out while the user is still
    // registered and in its typed list, and aboutToBeDeleted only after it has left them. The
    // delete is immediate, so no caller may use the pointer afterwards.
    user->endUpdating();
    emit user->userAboutToBeDeleted(user);
    emit userAboutToBeDeleted(user);
    removeFromTypedList(user);
    if (_allUsers.value(user->id()) == user)
        _allUsers.remove(user->id());
    unindexName(user);
    if (user == _me)
        _me = nullptr;
    emit user->aboutToBeDeleted();
    delete user;
}

void KUserList::removeFromTypedList(KUser* user)
{
    switch (user->userType()) {
    case USERTYPE_ME:
        break;
    case USERTYPE_ACCEPTED:
        _acceptedList->removeUser(static_cast<KUserAccepted*>(user));
        break;
    case USERTYPE_INVITED:
        _invitedList->removeUser(static_cast<KUserInvited*>(user));
        break;
    case USERTYPE_INVITEME:
        _inviteMeList->removeUser(static_cast<KUserInviteMe*>(user));
        break;
    case USERTYPE_BANNED:
        _bannedList->removeUser(static_cast<KUserBanned*>(user));
        break;
    default:
        ASSERT_LOG(false);
        break;
    }
}

void KUserList::emit_userModified()
{
    // sender() names the user because this slot is reached through the connection made in
    // createUserFromXml.
    KUser* user = qobject_cast<KUser*>(sender());
    // A rename moves the user's entry in the name index.
    if (user && _nameKeys.contains(user) && _nameKeys.value(user) != user->name().toLower()) {
        // The old entry is found by the key kept in _nameKeys, since name() already gives the new
        // one.
        unindexName(user);
        indexName(user);
    }
    emit userModified(user);
}

// The name index holds, for every lower-case name, the latest registered user of that name; it
// follows renames and, when that user goes, falls back to another user of the same name.
void KUserList::indexName(KUser* user)
{
    const QString key = user->name().toLower();
    _nameKeys.insert(user, key);
    _allUsersByName.insert(key, user);
}

void KUserList::unindexName(KUser* user)
{
    const QString key = _nameKeys.take(user);
    // A namesake holds the entry, so it must stay.
    if (_allUsersByName.value(key) != user)
        return;
    _allUsersByName.remove(key);
    // take() has already dropped the leaving user, so it cannot be picked again. The highest id
    // wins in whatever order the hash is walked: if 8 leaves and 3 and 5 share its name, 3 may be
    // inserted first but 5 then replaces it.
    for (auto it = _nameKeys.cbegin(); it != _nameKeys.cend(); ++it) {
        KUser* other = it.key();
        if (it.value() == key && (!_allUsersByName.contains(key) || other->id() > _allUsersByName.value(key)->id()))
            _allUsersByName.insert(key, other);
    }
}
