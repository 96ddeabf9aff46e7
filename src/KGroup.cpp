/*
 * Keeps a group's connected members and its chat in step with its membership. The set's userAdded
 * and userRemoved signals lead to onUserAdded and onUserRemoved, which hook or unhook an accepted
 * contact's own connected and disconnected signals; from then on addConnected and removeConnected
 * move that contact in and out of _connectedUsers. Name, password and creation date arrive through
 * updateFromXml, while the static validators only judge text and store nothing. Users hold the
 * reverse link, a list of their groups, kept by addSetIntoUser and removeSetFromUser.
 */
#include "KGroup.h"

#include <algorithm>

#include "KMain.h"

#include "KActionList.h"
#include "KCmdDeleteObjects.h"
#include "KGroupList.h"
#include "KNetwork.h"
#include "KUserAccepted.h"
#include "KUserAcceptedSet.h"
#include "chat/KGroupChat.h"
#include "chat/KNetworkChat.h"
#include "utils/assert_log.h"
#include "utils/resources.h"
#include "utils/xml.h"
#include "views/WGroupEdit.h"
#include "views/WInviteUser.h"

KGroup::KGroup(KGroupList* list, int id)
    : KUserSet(OBJECTTYPE_GROUP, id, nullptr)
    , _list(list)
    , _connectedUsers(new KUserAcceptedSet(nullptr))
{
    _acceptDrops = true;
    connect(this, &KUserSet::userAdded, this, &KGroup::onUserAdded);
    connect(this, &KUserSet::userRemoved, this, &KGroup::onUserRemoved);
    _chat = new KGroupChat(this, {}, GetNetwork()->networkChat(), nullptr);
    // The chat carries the group's name as its object name.
    connect(this, &KObject::modified, _chat, [this] { _chat->setObjectName(name()); });
}

KGroup::~KGroup()
{
    // KGroupList::removeGroup takes out the members and the map entry before it deletes the group,
    // so both checks hold on that path.
    ASSERT_LOG(_connectedUsers->users().isEmpty());
    ASSERT_LOG(!_list->list().contains(this));
    // Listeners are told while the set still exists, since the next line frees it.
    emit _connectedUsers->aboutToBeDeleted();
    delete _connectedUsers;
    delete _chat;
}

namespace {
const QString FORBIDDEN_NAME_CHARS = QStringLiteral("#/+&\\");
constexpr int MAX_NAME_LENGTH = 32;
constexpr int MAX_PASSWORD_LENGTH = 16;

bool isPasswordChar(QChar c)
{
    // The ASCII limit is needed because isLetterOrNumber accepts letters of every script: é (233)
    // fails here, a (97) passes.
    return c.unicode() < 128 && (c.isLetterOrNumber() || QStringLiteral("-.*_").contains(c));
}

// Only accepted contacts can be connected; other members are not followed.
KUserAccepted* acceptedContact(KUser* user)
{
    if (user->userType() != USERTYPE_ACCEPTED)
        return nullptr;
    auto* contact = qobject_cast<KUserAccepted*>(user);
    ASSERT_LOG_AS(contact, "accepted");
    return contact;
}
} // namespace

// The group is the one being renamed, or null for a new one, which is then checked against the
// groups of App's network. With no network or group list the search for duplicates is skipped.
QString KGroup::validateName(const QString& name, KGroup* group)
{
    const QString used = tr("This name is already used");
    const QString length = tr("The name should have between 1 and 32 chars.\nYou can't use %1.").arg(FORBIDDEN_NAME_CHARS);
    KGroup* other = nullptr;
    if (KNetwork* network = group ? group->GetNetwork() : App->network; network && network->groups())
        other = network->groups()->groupFromName(name);
    // The lookup ignores case, so changing "Work" to "work" finds the group itself, which must not
    // count as a clash.
    if (other && other != group)
        return used;
    // Only group 0 may go without a name, as updateFromXml gives it the default one. 32 characters
    // pass, 33 do not.
    if ((name.isEmpty() && (!group || group->id() != 0)) || name.size() > MAX_NAME_LENGTH)
        return length;
    for (QChar c : FORBIDDEN_NAME_CHARS) {
        if (name.contains(c))
            return length;
    }
    if (name != name.trimmed())
        return used;
    return QString();
}

QString KGroup::validatePassword(const QString& password)
{
    // all_of is true for an empty string, so emptiness needs its own test.
    if (!password.isEmpty() && password.size() <= MAX_PASSWORD_LENGTH && std::all_of(password.begin(), password.end(), isPasswordChar))
        return QString();
    return tr("The password must have between 1 and 16 characters. It can only contains letters, digits or the "
              "following characters: -.*_");
}

QList<int> KGroup::actions() const
{
    if (updatingType() != OBJECTUPDATING_NONE)
        return {};
    // The default group cannot be deleted.
    if (id() == 0)
        return {GROUPACTION_INVITEUSER, GROUPACTION_EDITGROUP};
    return {GROUPACTION_INVITEUSER, GROUPACTION_EDITGROUP, GROUPACTION_DELETEGROUP};
}

bool KGroup::doAction(int id, QWidget* parent)
{
    switch (id) {
    case GROUPACTION_INVITEUSER:
        (new WInviteUser(this, QString(), QString(), parent))->show();
        return true;
    case GROUPACTION_EDITGROUP:
        WGroupEdit::editGroup(this, parent);
        return true;
    // True says that the action was recognised, not that the user confirmed the deletion.
    case GROUPACTION_DELETEGROUP: {
        auto* command = new KCmdDeleteObjects;
        command->addObject(this);
        command->confirmAndStart(parent, false);
        return true;
    }
    default:
        return KUserSet::doAction(id, parent);
    }
}

void KGroup::onUserAdded(KUser* user)
{
    KUserAccepted* contact = acceptedContact(user);
    if (!contact)
        return;
    connect(contact, &KUserAccepted::connected, this, &KGroup::addConnected);
    connect(contact, &KUserAccepted::disconnected, this, &KGroup::removeConnected);
    // The signals tell only later changes, so a contact that is already connected when it joins
    // has to be added here.
    if (contact->connections()->isConnected())
        _connectedUsers->addUser(contact);
    _chat->addMember(contact);
}

void KGroup::onUserRemoved(KUser* user)
{
    KUserAccepted* contact = acceptedContact(user);
    if (!contact)
        return;
    // Without this, a contact that left the group would be put back into _connectedUsers the next
    // time it connects.
    disconnect(contact, &KUserAccepted::connected, this, &KGroup::addConnected);
    disconnect(contact, &KUserAccepted::disconnected, this, &KGroup::removeConnected);
    _connectedUsers->removeUser(contact);
    _chat->removeMember(contact);
}

void KGroup::addConnected()
{
    // The contact is known only through sender(), so this has to run as a slot of the contact's
    // signal.
    if (auto* contact = qobject_cast<KUserAccepted*>(sender()))
        _connectedUsers->addUser(contact);
    emit modified();
}

void KGroup::removeConnected()
{
    if (auto* contact = qobject_cast<KUserAccepted*>(sender()))
        _connectedUsers->removeUser(contact);
    emit modified();
}

KNetwork* KGroup::GetNetwork() const
{
    // The cast holds because KGroupList's constructor makes the network its parent.
    return static_cast<KNetwork*>(_list->parent());
}

QIcon KGroup::icon() const
{
    utils::initResources();
    return QIcon(QStringLiteral(":/icons/group"));
}

bool KGroup::canRename() const
{
    return true;
}

QByteArray KGroup::avatarData(bool* editable)
{
    if (editable)
        *editable = false;
    return KUserAcceptedSet::groupPicture();
}

void KGroup::updateFromXml(const QDomElement& record, bool attributeLayout)
{
    // A field that the record lacks leaves the stored value alone, whereas one that is present but
    // empty is applied; for group 0 an empty name becomes the default text.
    if (const auto name = utils::xmlField(record, QStringLiteral("name"), attributeLayout))
        setName(name->isEmpty() && id() == 0 ? tr("Default group") : *name);
    if (const auto password = utils::xmlField(record, QStringLiteral("password"), attributeLayout)) {
        if (*password != _password) {
            _password = *password;
            emit modified();
        }
    }
    if (const auto dateText = utils::xmlField(record, QStringLiteral("creationdate"), attributeLayout)) {
        // Text that is not an ISO date gives a null QDate, which is compared and stored like any
        // other value.
        const QDate date = QDate::fromString(*dateText, Qt::ISODate);
        if (date != _creationDate) {
            _creationDate = date;
            emit modified();
        }
    }
}

void KGroup::addSetIntoUser(KUser* user)
{
    // A reference, so that the append reaches the user's own list and not a copy.
    QList<KGroup*>& _groups = user->_groups;
    KGroup* group = this;
    ASSERT_LOG(!_groups.contains(group));
    _groups.append(group);
}

void KGroup::removeSetFromUser(KUser* user)
{
    const qsizetype i = user->_groups.indexOf(this);
    ASSERT_LOG(i >= 0);
    // indexOf gives -1 when the user does not hold this group, and removeAt must not get that.
    if (i >= 0)
        user->_groups.removeAt(i);
}

KUserList* KGroup::dropUserList() const
{
    return GetNetwork()->users();
}

bool KGroup::isMemberForDrop(KUser* user) const
{
    return user->groups().contains(const_cast<KGroup*>(this));
}
