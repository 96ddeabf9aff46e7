/*
 * Presents the circle to Qt views as a three-level tree: the signed-in user and "All users" on
 * top, the fixed sets and groups under "All users", then their members. The model owns the four
 * fixed sets and its own ordered list of groups, and reads member rows straight from each set.
 * List signals drive the row changes, and each begin call must meet its end call with no other row
 * change in between. Reading goes from index to object to a helper for the role, while renames and
 * drops leave as commands or signals.
 */
#include "KNetworkViewModel.h"

#include <QDataStream>
#include <QIODevice>
#include <QFont>
#include <QFontInfo>
#include <QIcon>
#include <QMimeData>
#include <QPixmap>

#include "KCmdObjects.h"
#include "KCmdRenameObject.h"
#include "KGroup.h"
#include "KGroupList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KTranslator.h"
#include "KUserShare.h"
#include "KUserAccepted.h"
#include "KUserAcceptedList.h"
#include "KUserAcceptedSet.h"
#include "KUserAddress.h"
#include "KUserBannedList.h"
#include "KUserDrag.h"
#include "KUserInviteMe.h"
#include "KUserInviteMeList.h"
#include "KUserInvited.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "KUserSet.h"
#include "chat/KChat.h"
#include "chat/KNetworkChat.h"
#include "chat/KUserChat.h"
#include "net/KUserConnection.h"
#include "utils/assert_log.h"
#include "utils/richtext.h"

namespace {
// The fixed sets of setOfRow() fill rows 0 to 2, so the group at position n of _groups sits at row
// 3 + n. Another fixed set would have to shift this number and setOfRow() together.
constexpr int FIRST_GROUP_ROW = 3;
// Year first with padded month and day, so that comparing two such strings as text also compares
// the dates; sortKey() depends on it.
const QString DATE_FORMAT = QStringLiteral("yyyy.MM.dd");

// The internal id of an index packs the level together with the row of the parent. That is enough
// to rebuild the parent, so the tree needs no node objects that could outlive a removed row.
quintptr levelOf(const QModelIndex& index)
{
    return index.internalId() & KNetworkViewModel::LEVEL_MASK;
}

// For a user row this is the row of its set or group under "All users", which parent() and
// objectFromIndex() pass on to find that set.
int parentRowOf(const QModelIndex& index)
{
    return int(index.internalId() & KNetworkViewModel::PARENT_ROW_MASK);
}

// The type tag is what makes the static cast valid. A null object gives null, so callers can pass
// the result of a lookup without testing it first.
KUser* asUser(KObject* object)
{
    return object && object->type() == OBJECTTYPE_USER ? static_cast<KUser*>(object) : nullptr;
}

// A contact of the circle (not the signed-in user, who is an accepted user too).
KUserAccepted* asContact(KObject* object)
{
    KUser* user = asUser(object);
    return user && user->userType() == USERTYPE_ACCEPTED ? static_cast<KUserAccepted*>(user) : nullptr;
}

// False does not just mean a link that is down: null, sets, groups, invited and banned users give
// false as well. Callers that mean "offline contact" must also test asContact().
bool isConnectedContact(KObject* object)
{
    KUserAccepted* contact = asContact(object);
    return contact && contact->connections()->isConnected();
}

// A date as a sort key where a more recent date sorts first: today plus its age in days.
QString invertedDate(const QDate& date)
{
    // The age in days is added to today instead of subtracted: a date 3 days ago becomes 3 days
    // ahead and one 10 days ago becomes 10 days ahead, so in ascending text order the more recent
    // one comes first.
    const QDate today = QDate::currentDate();
    // A missing date counts as an age of 0 and so sorts along with today's dates.
    const QDate day = date.isNull() ? today : date;
    return today.addDays(day.daysTo(today)).toString(DATE_FORMAT);
}

// Text that someone else wrote: what the delegate and the tool tip show of an invitation or a
// status.
QString userMessage(KUser* user)
{
    switch (user->userType()) {
    case USERTYPE_ME:
        return static_cast<KUserAccepted*>(user)->statusText();
    case USERTYPE_INVITED: {
        auto* invited = static_cast<KUserInvited*>(user);
        // An invitation that is still pending gives an empty text; the message counts once the
        // person has refused.
        return invited->isRefused() ? invited->message() : QString();
    }
    case USERTYPE_INVITEME:
        return static_cast<KUserInviteMe*>(user)->message();
    default:
        return QString();
    }
}
} // namespace

KNetworkViewModel::KNetworkViewModel(KNetwork* network, QObject* parent)
    : QAbstractItemModel(parent)
    , _network(network)
    , _unconnectedGroup(new KUserSet(KUserSet::USERSET_UNCONNECTED, nullptr))
    , _allGroup(new KUserSet(KUserSet::USERSET_CONTACTS, nullptr))
    , _bannedGroup(new KUserSet(KUserSet::USERSET_BANNED, nullptr))
    , _invitedMeGroup(new KUserSet(KUserSet::USERSET_INVITATIONS, nullptr))
{
    // Agrees with flags(), where the banned set is the one fixed set that gets the drop flag.
    _bannedGroup->setAcceptDrops(true);
    // The sets have no parent object: this model owns them, and the destructor undoes the
    // registration before it deletes them.
    for (KUserSet* set : {_allGroup, _unconnectedGroup, _bannedGroup, _invitedMeGroup})
        _network->registerUserSet(set);

    KGroupList* groups = _network->groups();
    KUserList* users = _network->users();
    if (groups) {
        // The model keeps its own list so that rowCount() changes between the begin and end calls
        // of a group change, whatever the moment the group list itself changes. The order must be
        // by id, as beginGroupAdded() and endGroupAdded() count on it.
        _groups = groups->list();
        connect(groups, &KGroupList::groupAboutToBeAdded, this, &KNetworkViewModel::beginGroupAdded);
        connect(groups, &KGroupList::groupAdded, this, &KNetworkViewModel::endGroupAdded);
        connect(groups, &KGroupList::groupAboutToBeRemoved, this, &KNetworkViewModel::beginRemoveGroup);
        connect(groups, &KGroupList::groupRemoved, this, &KNetworkViewModel::endRemoveGroup);
        connect(groups, &KGroupList::userAboutToBeAddedToGroup, this, &KNetworkViewModel::beginUserAddedToGroup);
        connect(groups, &KGroupList::userAddedToGroup, this, &KNetworkViewModel::endUserAddedToGroup);
        connect(groups, &KGroupList::userAboutToBeRemovedFromGroup, this, &KNetworkViewModel::beginRemoveUserFromGroup);
        connect(groups, &KGroupList::userRemovedFromGroup, this, &KNetworkViewModel::endRemoveUserFromGroup);
    }
    connect(_network, &KNetwork::objectModified, this, &KNetworkViewModel::updateObject);
    // The network may have no chat; the alert icons are then left out too, as alertIcon() tests
    // the same pointer.
    if (KNetworkChat* chat = _network->networkChat()) {
        connect(chat, &KNetworkChat::allMessRead, this, &KNetworkViewModel::onChatNotif);
        connect(chat, &KNetworkChat::messReceivedForVisualAlert, this, &KNetworkViewModel::onChatNotif);
    }
    if (users) {
        connect(users, &KUserList::userAdded, this, &KNetworkViewModel::updateUser);
        connect(users, &KUserList::userAboutToBeDeleted, this, &KNetworkViewModel::onUserAboutToBeDeleted);
        KUserAcceptedList* contacts = users->acceptedList();
        connect(contacts, &KUserAcceptedList::UserConnected, this, &KNetworkViewModel::onUserConnected);
        connect(contacts, &KUserAcceptedList::UserDisconnected, this, &KNetworkViewModel::onUserDisconnected);
        // For the banned and invitation lists the row work is done in the "added" slot on arrival
        // and in the "about to be removed" slot on departure; the other two slots of each list are
        // empty.
        KUserBannedList* banned = users->bannedList();
        connect(banned, &KUserKindList::userAboutToBeAdded, this, &KNetworkViewModel::beginUserAddedToBanned);
        connect(banned, &KUserKindList::userAddedToList, this, &KNetworkViewModel::endUserAddedToBanned);
        connect(banned, &KUserKindList::userAboutToBeRemoved, this, &KNetworkViewModel::beginRemoveUserFromBanned);
        connect(banned, &KUserKindList::userRemovedFromList, this, &KNetworkViewModel::endRemoveUserFromBanned);
        KUserInviteMeList* invitations = users->inviteMeList();
        connect(invitations, &KUserKindList::userAboutToBeAdded, this, &KNetworkViewModel::beginUserAddedToInvitedMe);
        connect(invitations, &KUserKindList::userAddedToList, this, &KNetworkViewModel::endUserAddedToInvitedMe);
        connect(invitations, &KUserKindList::userAboutToBeRemoved, this,
                &KNetworkViewModel::beginRemoveUserFromInvitedMe);
        connect(invitations, &KUserKindList::userRemovedFromList, this, &KNetworkViewModel::endRemoveUserFromInvitedMe);
    }

    _unconnectedGroup->setName(tr("Unconnected users"));
    _allGroup->setName(tr("All users"));
    _bannedGroup->setName(tr("Banned users"));
    _invitedMeGroup->setName(tr("Received Invitations"));

    if (!users)
        return;
    // The sets are filled directly, without row signals, because no view can be attached to the
    // model while its constructor runs.
    for (KUser* user : users->allUsers()) {
        switch (user->userType()) {
        case USERTYPE_BANNED:
            _bannedGroup->addUser(user);
            break;
        case USERTYPE_INVITEME:
            _invitedMeGroup->addUser(user);
            break;
        case USERTYPE_ACCEPTED:
            // A connected contact goes into "All users" alone, and enters the unconnected set
            // later through onUserDisconnected().
            if (!isConnectedContact(user))
                _unconnectedGroup->addUser(user);
            _allGroup->addUser(user);
            followNewFiles(user);
            break;
        case USERTYPE_INVITED:
            _allGroup->addUser(user);
            break;
        default:
            break;
        }
    }
}

KNetworkViewModel::~KNetworkViewModel()
{
    // All four sets are unregistered before the first is deleted, so the network is not left with
    // a registered set that is already gone.
    for (KUserSet* set : {_allGroup, _unconnectedGroup, _bannedGroup, _invitedMeGroup})
        _network->unregisterUserSet(set);
    for (KUserSet* set : {_allGroup, _unconnectedGroup, _bannedGroup, _invitedMeGroup}) {
        // Sent while the set is still whole, so that whoever listens can drop its pointer before
        // the delete.
        emit set->aboutToBeDeleted();
        delete set;
    }
}

// --- structure ---------------------------------------------------------------------------------

QModelIndex KNetworkViewModel::index(int row, int column, const QModelIndex& parent) const
{
    // Rejecting rows outside the parent's count also gives users no children, since rowCount() is
    // 0 for them.
    if (row < 0 || column < 0 || row >= rowCount(parent) || column >= columnCount(parent))
        return QModelIndex();
    // The id holds the child's level and the parent's row. For row 2 inside the group at row 4,
    // the parent is at set level, so the id is LEVEL_USER | 4, and parent() later reads the 4 back
    // to find the group.
    quintptr id = LEVEL_TOP;
    if (parent.isValid() && levelOf(parent) == LEVEL_TOP)
        id = LEVEL_SET | quintptr(parent.row());
    else if (parent.isValid() && levelOf(parent) == LEVEL_SET)
        id = LEVEL_USER | quintptr(parent.row());
    return createIndex(row, column, id);
}

QModelIndex KNetworkViewModel::parent(const QModelIndex& index) const
{
    if (!index.isValid())
        return QModelIndex();
    // A set's parent is the "All users" row, and a user's parent is rebuilt from the row kept in
    // its id. Top rows have no parent.
    switch (levelOf(index)) {
    case LEVEL_SET:
        return rootIndex();
    case LEVEL_USER:
        return this->index(parentRowOf(index), 0, rootIndex());
    default:
        return QModelIndex();
    }
}

int KNetworkViewModel::rowCount(const QModelIndex& parent) const
{
    // This test has to come first: allGroupRow() below goes through rootIndex() and index(), which
    // call back here with an invalid parent. Answering 2 at once ends that recursion.
    if (parent.row() < 0 || parent.column() < 0 || !parent.model())
        return 2;
    switch (levelOf(parent)) {
    case LEVEL_TOP:
        // The signed-in user's row is a leaf. With two groups, "All users" has 3 + 2 = 5 children.
        return parent.row() == allGroupRow() ? FIRST_GROUP_ROW + int(_groups.size()) : 0;
    case LEVEL_SET: {
        const KUserSet* set = setOfRow(parent.row());
        return set ? int(set->users().size()) : 0;
    }
    default:
        return 0;
    }
}

int KNetworkViewModel::columnCount(const QModelIndex&) const
{
    return 1;
}

// "All users" is the second top row, after the signed-in user, and acts as the parent of each
// fixed set and group.
QModelIndex KNetworkViewModel::rootIndex() const
{
    return index(1, 0, QModelIndex());
}

int KNetworkViewModel::allGroupRow() const
{
    return rootIndex().row();
}

// Turns a view row into a position in _groups, so row 5 gives 2; the rows of the fixed sets give a
// negative number.
int KNetworkViewModel::groupRow(const QModelIndex& index) const
{
    return index.row() - FIRST_GROUP_ROW;
}

// Gives -1 for a group the model does not hold, or does not hold yet. The begin and end slots use
// this to skip both halves of a change.
int KNetworkViewModel::groupRow(KGroup* group) const
{
    const qsizetype position = _groups.indexOf(group);
    return position < 0 ? -1 : FIRST_GROUP_ROW + int(position);
}

// The one place that maps rows under "All users" to sets; setIndex() is its inverse and must agree
// with it. A row past the last group gives null, as value() returns a default when out of range.
KUserSet* KNetworkViewModel::setOfRow(int row) const
{
    switch (row) {
    case 0:
        return _invitedMeGroup;
    case 1:
        return _unconnectedGroup;
    case 2:
        return _bannedGroup;
    default:
        return row >= FIRST_GROUP_ROW ? _groups.value(row - FIRST_GROUP_ROW) : nullptr;
    }
}

QModelIndex KNetworkViewModel::setIndex(const KUserSet* set) const
{
    // "All users" is not one of its own children: its index is the parent row itself.
    if (set == _allGroup)
        return rootIndex();
    if (set == _invitedMeGroup)
        return index(invitedMeGroupRow(), 0, rootIndex());
    if (set == _unconnectedGroup)
        return index(unconnectedGroupRow(), 0, rootIndex());
    if (set == _bannedGroup)
        return index(bannedGroupRow(), 0, rootIndex());
    // A set that is not a group casts to null, which is not found in _groups, so the result is an
    // invalid index.
    const int row = groupRow(qobject_cast<KGroup*>(const_cast<KUserSet*>(set)));
    return row < 0 ? QModelIndex() : index(row, 0, rootIndex());
}

KObject* KNetworkViewModel::objectFromIndex(const QModelIndex& index) const
{
    if (index.row() < 0 || index.column() < 0 || !index.model())
        return nullptr;
    const QModelIndex father = parent(index);
    // Reports an index kept from before a removal. The lookups below still return null for a row
    // past the end of a set instead of reading beyond the list.
    ASSERT_LOG(index.row() < rowCount(father));
    switch (levelOf(index)) {
    case LEVEL_TOP:
        if (index.row() == allGroupRow())
            return _allGroup;
        return KUserMe::me();
    case LEVEL_SET:
        return setOfRow(index.row());
    case LEVEL_USER: {
        const KUserSet* set = setOfRow(parentRowOf(index));
        return set ? set->users().value(index.row()) : nullptr;
    }
    default:
        ASSERT_LOG(false);
        return nullptr;
    }
}

// One user can have several rows, one for each group it belongs to. With withSets the rows in the
// banned, unconnected and invitation sets are added. Belonging to "All users" gives no row, so a
// contact in no group may yield an empty list.
QList<QModelIndex> KNetworkViewModel::indexesFromObject(KObject* object, bool withSets) const
{
    QList<QModelIndex> indexes;
    if (!object)
        return indexes;
    // The row is looked up at the moment of the call, so the indexes are valid until the next row
    // change and should not be stored.
    const auto rowUnder = [this, &indexes](KUserSet* set, KUser* user) {
        if (!set->contains(user))
            return;
        const qsizetype row = set->users().indexOf(user);
        const QModelIndex setRow = setIndex(set);
        if (row >= 0 && setRow.isValid())
            indexes.append(index(int(row), 0, setRow));
    };
    switch (object->type()) {
    case OBJECTTYPE_USER: {
        auto* user = static_cast<KUser*>(object);
        // The signed-in user has a single row at the top level, whatever groups it is in.
        if (user->isMe()) {
            indexes.append(index(0, 0, QModelIndex()));
            break;
        }
        for (KGroup* group : user->groups())
            rowUnder(group, user);
        if (withSets) {
            for (KUserSet* set : {_bannedGroup, _unconnectedGroup, _invitedMeGroup})
                rowUnder(set, user);
        }
        break;
    }
    case OBJECTTYPE_USERSET: {
        auto* set = static_cast<KUserSet*>(object);
        // Other user sets have no row in this tree and yield nothing.
        const bool fixed = set == _allGroup || set == _unconnectedGroup || set == _bannedGroup || set == _invitedMeGroup;
        if (withSets && fixed)
            indexes.append(setIndex(set));
        break;
    }
    case OBJECTTYPE_GROUP: {
        // A group is returned whatever withSets says; that flag concerns the fixed sets.
        const QModelIndex row = setIndex(static_cast<KUserSet*>(object));
        if (row.isValid())
            indexes.append(row);
        break;
    }
    default:
        break;
    }
    return indexes;
}

QString KNetworkViewModel::objectNameUsedForDisplay(const KObject* object, const _EUserNameType* type) const
{
    // A null type means the naming style currently chosen for the view; the filter and the tool
    // tip pass their own.
    const _EUserNameType nameType = type ? *type : _userNameType;
    const auto* user = object && object->type() == OBJECTTYPE_USER ? static_cast<const KUser*>(object) : nullptr;
    // With surname "Marie" and name "DUPONT" the result is "Marie (Dupont)"; without a surname it
    // is "Dupont". The signed-in user and objects that are not users keep their display name.
    if (user && !user->isMe() && nameType == USERNAMETYPE_SURNAMEANDNAME) {
        QString name = user->name().toLower();
        if (!name.isEmpty())
            name[0] = name.at(0).toUpper();
        return user->surname().isEmpty() ? name : user->surname() + QStringLiteral(" (") + name + u')';
    }
    return object ? object->displayName() : QString();
}

// --- following the lists -----------------------------------------------------------------------

// A new group takes its place in id order, the order of the group list.
void KNetworkViewModel::beginGroupAdded(KGroup* group)
{
    // With ids 4 and 9 present, a new group with id 7 has one smaller id before it, so its row is
    // 3 + 1 = 4. endGroupAdded() must arrive at the same place.
    const auto position = std::count_if(_groups.cbegin(), _groups.cend(),
                                        [group](const KGroup* other) { return other->id() < group->id(); });
    beginInsertRows(rootIndex(), FIRST_GROUP_ROW + int(position), FIRST_GROUP_ROW + int(position));
}

void KNetworkViewModel::endGroupAdded(KGroup* group)
{
    // The first greater id marks the same position that beginGroupAdded() counted, provided the
    // list is sorted and ids are not repeated.
    const auto at = std::find_if(_groups.begin(), _groups.end(),
                                 [group](const KGroup* other) { return other->id() > group->id(); });
    _groups.insert(at, group);
    endInsertRows();
}

void KNetworkViewModel::beginRemoveGroup(KGroup* group)
{
    // The row is read while the group is still in _groups; endRemoveGroup() takes it out. For an
    // unknown group there is no begin call here and no end call there.
    const int row = groupRow(group);
    ASSERT_LOG(row >= 0);
    if (row >= 0)
        beginRemoveRows(rootIndex(), row, row);
}

void KNetworkViewModel::endRemoveGroup(KGroup* group)
{
    if (_groups.removeOne(group))
        endRemoveRows();
}

void KNetworkViewModel::beginUserAddedToGroup(KUser*, KGroup* group)
{
    // Called before the group has the user, so its present size is the row the new user will take
    // at the end of the list. A group without a row yet announces nothing.
    const QModelIndex row = setIndex(group);
    if (row.isValid())
        beginInsertRows(row, int(group->users().size()), int(group->users().size()));
}

void KNetworkViewModel::endUserAddedToGroup(KUser* user, KGroup* group)
{
    // Same test as in beginUserAddedToGroup(), so that endInsertRows() runs just when a matching
    // begin was made.
    if (!setIndex(group).isValid())
        return;
    // The insertion into the group is closed before the fixed sets are touched, because
    // insertIntoSet() opens a row change of its own.
    endInsertRows();
    switch (user->userType()) {
    case USERTYPE_BANNED:
        insertIntoSet(_bannedGroup, user);
        break;
    case USERTYPE_ACCEPTED:
        if (!isConnectedContact(user))
            insertIntoSet(_unconnectedGroup, user);
        addToAll(user);
        break;
    default:
        break;
    }
}

void KNetworkViewModel::beginRemoveUserFromGroup(KUser* user, KGroup* group)
{
    // Leaving its last group, a user leaves the fixed sets that follow membership.
    if (user->groups().size() == 1)
        leaveMembershipSets(user);
    const QModelIndex row = setIndex(group);
    // Has to be read now, while the group still holds the user.
    const int position = int(group->users().indexOf(user));
    if (row.isValid())
        beginRemoveRows(row, position, position);
}

void KNetworkViewModel::endRemoveUserFromGroup(KUser*, KGroup* group)
{
    if (setIndex(group).isValid())
        endRemoveRows();
}

// The banned and invitation lists announce a new user before its record is read, and reading it
// may already add it to groups (and so to the banned set): each row change is made whole, once
// the list has the user, so that no other change falls between its begin and its end.
void KNetworkViewModel::beginUserAddedToBanned(KUser*) {}

void KNetworkViewModel::endUserAddedToBanned(KUser* user)
{
    // Does nothing if the user already entered the set through endUserAddedToGroup(), so the two
    // paths may come in either order.
    insertIntoSet(_bannedGroup, user);
}

void KNetworkViewModel::beginRemoveUserFromBanned(KUser* user)
{
    // The whole removal is made on the announcement, while the user is still complete.
    removeFromSet(_bannedGroup, user);
}

void KNetworkViewModel::endRemoveUserFromBanned(KUser*) {}

void KNetworkViewModel::beginUserAddedToInvitedMe(KUser*) {}

void KNetworkViewModel::endUserAddedToInvitedMe(KUser* user)
{
    insertIntoSet(_invitedMeGroup, user);
}

void KNetworkViewModel::beginRemoveUserFromInvitedMe(KUser* user)
{
    removeFromSet(_invitedMeGroup, user);
}

void KNetworkViewModel::endRemoveUserFromInvitedMe(KUser*) {}

void KNetworkViewModel::onUserConnected(KUserAccepted* user)
{
    // Leaving the unconnected set comes first; the remaining rows, those in the groups, are then
    // refreshed for the new icon, color and sort keys.
    removeFromSet(_unconnectedGroup, user);
    for (const QModelIndex& row : indexesFromObject(user, false))
        emitRowChanged(row);
}

void KNetworkViewModel::onUserDisconnected(KUserAccepted* user)
{
    ASSERT_LOG_AS(false == _unconnectedGroup->contains(user), "false == _unconnectedGroup->users().contains(user)");
    // A contact in no group is not put back into the unconnected set, in keeping with
    // beginRemoveUserFromGroup(), which takes it out when it leaves its last group.
    if (!user->groups().isEmpty())
        insertIntoSet(_unconnectedGroup, user);
    for (const QModelIndex& row : indexesFromObject(user, false))
        emitRowChanged(row);
}

// The fixed sets do not let go of a deleted user by themselves (a contact in no group stays in
// "All users" and "Unconnected users"): it leaves them here, once it has left its groups and
// before it is gone.
void KNetworkViewModel::onUserAboutToBeDeleted(KUser* user)
{
    leaveMembershipSets(user);
}

// Shared by leaving the last group and by deletion. Both steps do nothing for a user that is not
// in the set, so running it twice does no harm.
void KNetworkViewModel::leaveMembershipSets(KUser* user)
{
    removeFromSet(_unconnectedGroup, user);
    removeFromAll(user);
}

void KNetworkViewModel::updateObject(KObject* object)
{
    // Refreshes each row of the object, fixed sets included; an object without a row, or null,
    // gives no signal.
    for (const QModelIndex& row : indexesFromObject(object, true))
        emitRowChanged(row);
}

void KNetworkViewModel::updateUser(KUser* user)
{
    // The share is followed from the moment a user is added; contacts present at start are
    // followed by the constructor.
    followNewFiles(user);
    updateObject(user);
}

// A contact's row wears the new-files mark while its shares hold files new to me.
void KNetworkViewModel::followNewFiles(KUser* user)
{
    auto* contact = qobject_cast<KUserAccepted*>(user);
    if (!contact || contact->isMe() || !contact->userShare())
        return;
    // With this model as context, Qt drops the connection when either the share or the model is
    // destroyed, so the lambda does not run on a model that is gone.
    connect(contact->userShare(), &KSharedItem::newFileCountModified, this, [this, contact] { updateObject(contact); });
}

void KNetworkViewModel::onChatNotif(_ECHATTYPE type)
{
    // The public chat's alert sits on the "All users" row, so that is the row to redraw.
    if (type == CHATTYPE_PUBLIC)
        updateObject(_allGroup);
}

void KNetworkViewModel::insertIntoSet(KUserSet* set, KUser* user)
{
    // Adding twice would announce a row that never appears, so a member is left alone.
    if (set->contains(user))
        return;
    const QModelIndex row = setIndex(set);
    // The announced row is the end of the list, which has to be where addUser() places the user.
    const int position = int(set->users().size());
    beginInsertRows(row, position, position);
    set->addUser(user);
    endInsertRows();
    // The caption of the set shows its count, so its own row changes too. This comes after
    // endInsertRows(), once the model is consistent again.
    updateObject(set);
}

void KNetworkViewModel::removeFromSet(KUserSet* set, KUser* user)
{
    if (!set->contains(user))
        return;
    const QModelIndex row = setIndex(set);
    // Read before removeUser(), since afterwards the user has no position left.
    const int position = int(set->users().indexOf(user));
    beginRemoveRows(row, position, position);
    set->removeUser(user);
    endRemoveRows();
    updateObject(set);
}

// "All users" lists its users without rows of its own; only its caption changes.
void KNetworkViewModel::addToAll(KUser* user)
{
    if (_allGroup->contains(user))
        return;
    _allGroup->addUser(user);
    // No insert signals are needed, as the children of "All users" are sets and groups; the count
    // in its caption is what has changed.
    updateObject(_allGroup);
}

void KNetworkViewModel::removeFromAll(KUser* user)
{
    if (!_allGroup->contains(user))
        return;
    _allGroup->removeUser(user);
    updateObject(_allGroup);
}

void KNetworkViewModel::emitRowChanged(const QModelIndex& index)
{
    // An empty role list tells Qt that any role may have changed, which also makes a sorting or
    // filtering proxy look at the row again.
    emit dataChanged(index, index, {});
}

// --- data --------------------------------------------------------------------------------------

QVariant KNetworkViewModel::data(const QModelIndex& index, int role) const
{
    KObject* object = objectFromIndex(index);
    if (!object)
        return QVariant();
    KUser* user = asUser(object);
    switch (role) {
    case Qt::DisplayRole:
    case NETWORKROLE_CAPTION:
        return caption(object);
    case Qt::DecorationRole:
    case NETWORKROLE_STATUSICON:
        return user ? user->icon() : QIcon();
    case Qt::EditRole:
    case NETWORKROLE_EDITNAME:
        return object->displayName();
    case Qt::ToolTipRole:
        return toolTip(object);
    case Qt::FontRole:
        return font(object);
    case Qt::ForegroundRole:
        return color(object);
    case ITEMROLE_ITEM:
        // The pointer is stored as the base type KItem*, so it has to be read back as that type.
        return QVariant::fromValue<KItem*>(object);
    case ITEMROLE_PICTURE:
        return user ? QVariant::fromValue(user->avatarPixmap()) : QVariant();
    case NETWORKROLE_OBJECT:
        return QVariant::fromValue(object);
    case NETWORKROLE_CONNECTED:
        // Sets and groups count as connected, while users that are not contacts do not.
        return user ? isConnectedContact(user) : true;
    case NETWORKROLE_UPDATING:
        return object->updatingType() != OBJECTUPDATING_NONE ? 1 : 0;
    case NETWORKROLE_SUBTITLE:
        return subtitle(object);
    case NETWORKROLE_ALERTICON:
        return alertIcon(index, object);
    case NETWORKROLE_SORTBYNAME:
    case NETWORKROLE_SORTBYCONNECTION:
    case NETWORKROLE_SORTBYSTATUS:
    case NETWORKROLE_SORTBYCREATION:
        return sortKey(object, role);
    case NETWORKROLE_FILTER: {
        const _EUserNameType full = USERNAMETYPE_SURNAMEANDNAME;
        // The filter text holds surname and name whatever style is displayed, so a search can
        // match either one, and accents are removed from it.
        return KTranslator::removeAccents(objectNameUsedForDisplay(object, &full));
    }
    case NETWORKROLE_LEVEL:
        return qulonglong(levelOf(index));
    case NETWORKROLE_LINKSTATE: {
        KUserAccepted* contact = asContact(object);
        if (!contact)
            return 0;
        const net::ConnectionState state = contact->connections()->state();
        // Negotiating is reported as connecting, so views have one state fewer to handle. Rows
        // that are not contacts give 0.
        return state == net::ConnectionState::negotiating ? int(net::ConnectionState::connecting) : int(state);
    }
    default:
        return QVariant();
    }
}

QVariant KNetworkViewModel::caption(KObject* object) const
{
    // While an operation is under way on the object, its text replaces the name and the counts.
    if (object->updatingType() != OBJECTUPDATING_NONE)
        return KObject::updatingString(EObjectUpdatingType(object->updatingType()));
    const QString name = objectNameUsedForDisplay(object);
    const auto count = [](const KUserSet* set) { return int(set->users().size()); };
    switch (object->type()) {
    case OBJECTTYPE_USER:
        return name;
    case OBJECTTYPE_GROUP: {
        auto* group = static_cast<KGroup*>(object);
        const QList<KUser*> members = group->users();
        // Banned members stay in the group but are left out of the total: with 5 members, 1 of
        // them banned and 2 connected, the caption ends in "(2/4)".
        const auto notBanned = std::count_if(members.cbegin(), members.cend(),
                                             [](const KUser* user) { return user->userType() != USERTYPE_BANNED; });
        return name + QStringLiteral(" (%1/%2)").arg(group->connectedUsers()->users().size()).arg(notBanned);
    }
    case OBJECTTYPE_USERSET: {
        auto* set = static_cast<KUserSet*>(object);
        if (set == _unconnectedGroup) {
            const QList<KUser*> members = set->users();
            // On connecting, a contact leaves this set only when onUserConnected() runs.
            // Subtracting members already connected keeps the number right until then: 6 members
            // with 1 connected show 5.
            const auto connected = std::count_if(members.cbegin(), members.cend(), isConnectedContact);
            return name + QStringLiteral(" (%1)").arg(members.size() - connected);
        }
        if (set == _allGroup || set == _bannedGroup || set == _invitedMeGroup)
            return name + QStringLiteral(" (%1)").arg(count(set));
        return name;
    }
    default:
        return QString();
    }
}

QString KNetworkViewModel::subtitle(KObject* object) const
{
    // The name is the fallback wherever there is nothing more specific to say, so a subtitle equal
    // to the name means "no detail".
    const QString name = objectNameUsedForDisplay(object);
    KUser* user = asUser(object);
    if (!user) {
        ASSERT_LOG(false);
        return name;
    }
    if (object->updatingType() != OBJECTUPDATING_NONE)
        return name;
    if (KUserAccepted* contact = asContact(user)) {
        // A direct connection takes priority; presence is consulted only without one, to tell a
        // contact that is offline from one that is online but not reached.
        if (contact->connections()->isConnected())
            return contact->stateString();
        switch (contact->connections()->presenceState()) {
        case PresenceState::offline:
            return contact->statusText();
        case PresenceState::online:
            return tr("Unreachable");
        case PresenceState::onlineWithPrimary:
            return tr("Connected with my other device");
        default:
            return name;
        }
    }
    // A pending invitation falls through to the name, since userMessage() would be empty for it.
    if (user->isMe() || user->userType() == USERTYPE_INVITEME
        || (user->userType() == USERTYPE_INVITED && static_cast<KUserInvited*>(user)->isRefused()))
        return userMessage(user);
    return name;
}

// Names and messages come from other people: the tool tip shows them as text.
QString KNetworkViewModel::toolTip(KObject* object) const
{
    KUser* user = asUser(object);
    if (!user)
        return utils::plainToolTip(objectNameUsedForDisplay(object));
    // The full name is used whatever style the tree displays.
    const _EUserNameType full = USERNAMETYPE_SURNAMEANDNAME;
    QString text = objectNameUsedForDisplay(user, &full);
    QString detail;
    if (KUserAccepted* contact = asContact(user))
        detail = contact->connections()->isConnected() ? contact->stateString() : contact->statusText();
    else
        detail = userMessage(user);
    // Without a detail the separator is left out too, so the tool tip does not end in a dash.
    if (!detail.isEmpty())
        text += QStringLiteral(" - ") + detail;
    return utils::plainToolTip(text);
}

QVariant KNetworkViewModel::alertIcon(const QModelIndex& index, KObject* object) const
{
    KNetworkChat* hub = _network->networkChat();
    if (KUserAccepted* contact = asContact(object)) {
        KUserChat* chat = contact->userChat();
        // A contact being updated shows no alert, even with unread messages or new files.
        if (object->updatingType() != OBJECTUPDATING_NONE)
            return QIcon();
        // One icon fits on a row, and unread private messages win over new files. With the private
        // alert switched off in the chat settings, the folder icon can still appear.
        if (chat && chat->hasUnreadMessages() && hub && hub->chatSettings().privateVisualAlert)
            return QIcon(QStringLiteral(":/icons/alert-chat-private.png"));
        if (contact->userShare() && contact->userShare()->newFileCount() > 0)
            return QIcon(QStringLiteral(":/icons/alert-folder.png"));
        return QIcon();
    }
    // The public chat has no row of its own, so its alert is shown on the "All users" row at the
    // top level.
    if (object == _allGroup && levelOf(index) == LEVEL_TOP && hub) {
        KChat* chat = hub->chatById(KNetworkChat::pubChatId());
        if (chat && chat->hasUnreadMessages() && hub->chatSettings().publicVisualAlert)
            return QIcon(QStringLiteral(":/icons/alert-chat-public.png"));
    }
    return QIcon();
}

QVariant KNetworkViewModel::font(KObject* object) const
{
    QFont font;
    // QFontInfo gives the size in pixels actually in use; QFont::pixelSize() returns -1 when the
    // font was set in points. From 13 pixels, users get 14 and sets and groups 15.
    const int pixelSize = QFontInfo(font).pixelSize();
    if (object->type() == OBJECTTYPE_USER) {
        font.setPixelSize(pixelSize + 1);
    } else {
        font.setPixelSize(pixelSize + 2);
        // Bold, together with the orange of color(), draws attention to the invitations as long as
        // the set has some.
        if (object == _invitedMeGroup && !_invitedMeGroup->users().isEmpty())
            font.setWeight(QFont::Bold);
    }
    return font;
}

QVariant KNetworkViewModel::color(KObject* object) const
{
    const utils::Colors& colors = App->colors;
    const QColor buttonText = colors.palette.color(QPalette::ButtonText);
    if (KUser* user = asUser(object)) {
        if (user->isMe()) {
            KUserAddress* address = static_cast<KUserMe*>(user)->address();
            // Blue marks that my own address goes through a relay; a missing address keeps the
            // normal color.
            return address && address->isRelayed() ? colors.blue : buttonText;
        }
        // Gray is for contacts that are not connected. Invited and banned users also have no
        // connection, but keep the normal color.
        if (asContact(user) && !isConnectedContact(user))
            return colors.txtGray();
        return buttonText;
    }
    if (object == _invitedMeGroup && !_invitedMeGroup->users().isEmpty())
        return colors.orange;
    return colors.txtGray();
}

QString KNetworkViewModel::sortKey(KObject* object, int role) const
{
    const QString name = objectNameUsedForDisplay(object);
    // Each kind of object supplies its four keys in this order and the role selects one. The keys
    // are text, so the leading digit ranks kinds before names or dates are compared.
    const auto pick = [role](const QString& byName, const QString& byConnection, const QString& byStatus,
                             const QString& byCreation) {
        switch (role) {
        case NETWORKROLE_SORTBYNAME:
            return byName;
        case NETWORKROLE_SORTBYCONNECTION:
            return byConnection;
        case NETWORKROLE_SORTBYSTATUS:
            return byStatus;
        default:
            return byCreation;
        }
    };
    if (KUser* user = asUser(object)) {
        const QString userName = user->name();
        const QString created = QStringLiteral("2") + invertedDate(user->creationDate()) + name;
        if (user->isMe())
            return pick(u'0' + name, u'0' + name, u'0' + userName, u'0' + name);
        if (KUserAccepted* contact = asContact(user)) {
            // By connection, connected contacts start with 0 and share today's date, so the name
            // decides among them. Contacts that are not connected start with 1, followed by the
            // inverted date of their last connection, and other users come after them with 2.
            if (contact->connections()->isConnected())
                return pick(u'1' + name, u'0' + QDate::currentDate().toString(DATE_FORMAT) + name,
                            QString::number(contact->status()) + userName, created);
            return pick(u'1' + name, u'1' + invertedDate(user->lastConnectionDate()) + name, userName, created);
        }
        return pick(u'1' + name, u'2' + name, QStringLiteral("100") + userName, created);
    }
    // By connection, a group's key is 1 plus its name. Invitations have 0, unconnected users 2 and
    // banned users 3, so in ascending order the groups fall between the invitations and the other
    // two sets.
    if (object->type() == OBJECTTYPE_GROUP)
        return pick(u'1' + name, u'1' + name, QStringLiteral("1"), u'1' + name);
    // By connection and by status the rank stands alone, while by name and by creation the set's
    // name follows it.
    const auto fixed = [&](QChar rank) { return pick(rank + name, rank, rank, rank + name); };
    if (object == _invitedMeGroup)
        return fixed(u'0');
    if (object == _allGroup)
        return fixed(u'1');
    if (object == _unconnectedGroup)
        return fixed(u'2');
    if (object == _bannedGroup)
        return fixed(u'3');
    return pick(name, QString(), QString(), name);
}

Qt::ItemFlags KNetworkViewModel::flags(const QModelIndex& index) const
{
    // Qt's model rules allow only "drop enabled" or nothing for the root.
    if (!index.isValid())
        return Qt::NoItemFlags;
    KObject* object = objectFromIndex(index);
    // An object being updated can still be selected but is not enabled, so it accepts neither
    // edits nor drops until the operation ends.
    if (!object || object->updatingType() != OBJECTUPDATING_NONE)
        return Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled;
    const KUser* user = asUser(object);
    // Groups, the banned set and other users carry the drop flag; the signed-in user and the other
    // fixed sets do not.
    if (object->type() == OBJECTTYPE_GROUP || object == _bannedGroup || (user && !user->isMe()))
        flags |= Qt::ItemIsDropEnabled;
    if (object->canRename())
        flags |= Qt::ItemIsEditable;
    return flags;
}

// --- renaming, drag and drop -------------------------------------------------------------------

bool KNetworkViewModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    KObject* object = objectFromIndex(index);
    if (role != Qt::EditRole || !object)
        return false;
    const QString name = value.toString().trimmed();
    // Renaming is handed to a command and no dataChanged is sent here; the row is refreshed
    // through updateObject() when the network reports the object as modified. An unchanged name
    // sends no command but still counts as accepted.
    if (name != object->displayName())
        KCmdRenameObject::renameObject(object, name);
    return true;
}

QStringList KNetworkViewModel::mimeTypes() const
{
    return {KObject::mimeType(OBJECTTYPE_USER)};
}

Qt::DropActions KNetworkViewModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

// Tells where a dragged user was taken from. The caller must have checked that the row has a
// parent object, as the container is used without a test.
int KNetworkViewModel::containerId(const QModelIndex& userRow) const
{
    KObject* container = objectFromIndex(parent(userRow));
    if (container->type() == OBJECTTYPE_GROUP)
        return container->id();
    const bool fixed = container == _allGroup || container == _unconnectedGroup || container == _bannedGroup
        || container == _invitedMeGroup;
    return fixed ? container->id() : 0;
}

QMimeData* KNetworkViewModel::mimeData(const QModelIndexList& indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    QByteArray pairs;
    QDataStream stream(&pairs, QIODevice::WriteOnly);
    QString text;
    for (const QModelIndex& index : indexes) {
        KUser* user = asUser(objectFromIndex(index));
        // One row that cannot be dragged cancels the whole drag: the signed-in user, a banned
        // user, or a row that is not a user.
        if (!user || user->isMe() || user->userType() == USERTYPE_BANNED)
            return nullptr;
        // Tested before containerId(), which needs a container to work on.
        KObject* container = objectFromIndex(parent(index));
        if (!container || (container->type() != OBJECTTYPE_GROUP && container->type() != OBJECTTYPE_USERSET))
            return nullptr;
        // Each user is written as two 32-bit integers, its id and then its container's id.
        // KUserDrag::read() takes the data apart in dropMimeData(), so both sides must keep this
        // layout.
        stream << qint32(user->id()) << qint32(containerId(index));
        text += user->displayName() + u' ';
    }
    // Created once all rows have passed, so an early return has nothing to free. Ownership goes to
    // the caller, as Qt expects of mimeData().
    auto* data = new QMimeData;
    data->setData(KObject::mimeType(OBJECTTYPE_USER), pairs);
    data->setText(text.trimmed());
    return data;
}

bool KNetworkViewModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                     const QModelIndex& parent)
{
    // An ignored drop changes nothing.
    ASSERT_LOG(action != Qt::IgnoreAction);
    if (action == Qt::IgnoreAction)
        return false;
    const QString format = KObject::mimeType(OBJECTTYPE_USER);
    // The target is the item at this row and column under parent, not parent itself. Coordinates
    // of -1 therefore find no target and the drop is refused.
    KObject* target = objectFromIndex(index(row, column, parent));
    if (!target || (target->type() != OBJECTTYPE_GROUP && target->type() != OBJECTTYPE_USERSET) || !data
        || !data->hasFormat(format))
        return false;
    KUserList* users = _network->users();
    QList<KUser*> dropped;
    QStringList sources;
    for (const auto& [user, from] : KUserDrag::read(data->data(format), users)) {
        dropped.append(user);
        // A user taken from a fixed set comes from its first group; one in no group keeps the
        // set, so that every user has its source (the service pairs them by position).
        const qint32 source = from < 0 && !user->groups().isEmpty() ? user->groups().constFirst()->id() : from;
        // Added in step with dropped, so that both lists keep the same length and order. For a
        // user in groups 12 and 15 with a negative source, 12 is sent; a source that is not
        // negative is sent as it is.
        sources.append(QString::number(source));
    }
    auto* group = target->type() == OBJECTTYPE_GROUP ? static_cast<KGroup*>(target) : nullptr;
    // Splits the dropped users by kind: wanted true keeps those of the kind, false keeps the
    // others, in the order they were dropped.
    const auto ofKind = [&dropped](EUserType kind, bool wanted) {
        QList<KUser*> result;
        for (KUser* user : dropped) {
            if ((user->userType() == kind) == wanted)
                result.append(user);
        }
        return result;
    };
    // The first source decides for the whole drop, and ofKind() then leaves out dropped users that
    // are not received invitations.
    if (group && !sources.isEmpty() && sources.constFirst() == QLatin1String("-4")) {
        emit acceptInvit(ofKind(USERTYPE_INVITEME, true), group);
    } else if (group && sources == QStringList{QStringLiteral("-3")}) {
        // Reached only when there is exactly one source, so dropped has exactly one user and
        // constFirst() is valid.
        emit inviteUserRequested(group, dropped.constFirst()->name());
    } else if (target == _bannedGroup && !sources.isEmpty()) {
        // A drop on the banned set can be mixed: received invitations are refused and the other
        // users banned, each through its own signal, sent only if it has something to carry.
        const QList<KUser*> refused = ofKind(USERTYPE_INVITEME, true);
        QList<QModelIndex> rows;
        // Yields one row for each group of the user, so a user in two groups appears twice in the
        // list sent with banUsers.
        for (KUser* user : ofKind(USERTYPE_INVITEME, false))
            rows += indexesFromObject(user, false);
        if (!refused.isEmpty())
            emit refuseInvit(refused);
        if (!rows.isEmpty())
            emit banUsers(rows);
    } else if (!dropped.isEmpty()) {
        // Everything else becomes a move or a copy. An empty drop ends in the last branch and
        // returns false, so that it is not taken as done.
        sendMoveUsers(dropped, sources, target, action);
    } else {
        return false;
    }
    return true;
}

void KNetworkViewModel::sendMoveUsers(const QList<KUser*>& users, const QStringList& sources, KObject* target,
                                      Qt::DropAction action) const
{
    // The users and sources lists are parallel: the entry at a position in one belongs to the same
    // position in the other. The last argument says whether the users stay in their source, "YES"
    // for a copy and "NO" for a move. The model changes no rows here; it follows the list signals.
    KCmdObjects::startMoveUsers(QList<KObject*>(users.cbegin(), users.cend()), sources, QString::number(target->id()),
                                action == Qt::CopyAction ? QStringLiteral("YES") : QStringLiteral("NO"));
}
