/*
 * Keeps an ordered list of users next to a hash of the same users, so both a stable order and
 * quick membership tests are available; addUser and removeUser change the two together. Each
 * change is framed by one signal before and one after it, with a hook for derived classes called
 * in between, and ends with modified. The set of received invitations also offers actions that
 * answer them, and canDropMimeData tells whether dragged users would bring in someone new. The
 * avatar pictures are static and shared.
 */
#include "KUserSet.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QMimeData>

#include "KActionList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KUserInviteMeList.h"
#include "KUserList.h"
#include "views/WAnswerInvitations.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KUser.h"
#include "KUserList.h"
#include "utils/assert_log.h"
#include "utils/resources.h"

QByteArray KUserSet::_avatarData;
QByteArray KUserSet::grayAvatarData;

KUserSet::KUserSet(EObjectType type, int id, QObject* parent)
    : KObject(type, id, parent)
    , _removeOnDelete(true)
{
    initPictures();
}

KUserSet::KUserSet(int id, QObject* parent)
    : KObject(OBJECTTYPE_USERSET, id, parent)
{
    initPictures();
}

KUserSet::KUserSet(int id, const QList<KUser*>& users, QObject* parent)
    : KObject(OBJECTTYPE_USERSET, id, parent)
    , _users(users)
    , _members(users.cbegin(), users.cend())
{
    initPictures();
}

// Runs from each constructor, but the null test lets only the first call do the work. The post
// routine empties both arrays when the application object goes, which also makes them null again.
void KUserSet::initPictures()
{
    if (!_avatarData.isNull())
        return;
    utils::initResources();
    const QPixmap picture(QStringLiteral(":/avatars/group"));
    _avatarData = utils::pngBytes(picture.toImage());
    // QIcon hands out no pixmap larger than its source, so the huge size asks for the full
    // picture; the Disabled mode gives the grayed look.
    grayAvatarData = utils::pngBytes(QIcon(picture).pixmap(QSize(32767, 32767), QIcon::Disabled, QIcon::Off).toImage());
    qAddPostRoutine(releasePictures);
}

void KUserSet::releasePictures()
{
    _avatarData = QByteArray();
    grayAvatarData = QByteArray();
}

bool KUserSet::isInvitationSet() const
{
    return type() == OBJECTTYPE_USERSET && id() == USERSET_INVITATIONS;
}

// Adding a member twice or removing a non-member would leave the list and the views' rows out of
// step, so such a call is logged and changes nothing.
void KUserSet::addUser(KUser* user)
{
    ASSERT_LOG(user);
    if (!user)
        return;
    if (contains(user)) {
        ASSERT_LOG_AS(false, "!_users.contains(user)");
        return;
    }
    // Listeners that mirror the set as rows must hear of the insertion while the old count still
    // holds: with 3 users present, the new one becomes row 3.
    emit userAboutToBeAdded(user);
    _users.append(user);
    _members.insert(user);
    addSetIntoUser(user);
    emit userAdded(user);
    if (_removeOnDelete)
        connect(user, &KUser::userAboutToBeDeleted, this, &KUserSet::removeUser);
    connect(user, &KObject::modified, this, &KUserSet::emit_userModified);
    if (isInvitationSet() && _users.size() == 1)
        emit actionsChanged(this);
    emit modified();
}

void KUserSet::removeUser(KUser* user)
{
    if (!contains(user)) {
        ASSERT_LOG(_users.contains(user));
        return;
    }
    // Undoes what addUser connected. Were the links left in place, a user removed and added again
    // would be connected twice and each change relayed twice.
    if (_removeOnDelete)
        disconnect(user, &KUser::userAboutToBeDeleted, this, &KUserSet::removeUser);
    disconnect(user, &KObject::modified, this, &KUserSet::emit_userModified);
    emit userAboutToBeRemoved(user);
    _users.removeOne(user);
    _members.remove(user);
    removeSetFromUser(user);
    emit userRemoved(user);
    if (isInvitationSet() && _users.isEmpty())
        emit actionsChanged(this);
    emit modified();
}

// Takes the user from sender(), so it works only as the slot of a member's modified signal, not as
// a plain call.
void KUserSet::emit_userModified()
{
    emit userModified(qobject_cast<KUser*>(sender()));
}

void KUserSet::addSetIntoUser(KUser*) {}

void KUserSet::removeSetFromUser(KUser*) {}

QList<int> KUserSet::actions() const
{
    // Depends on the set being empty or not, which is why addUser and removeUser emit
    // actionsChanged when the first invitation arrives and the last one leaves.
    if (updatingType() != OBJECTUPDATING_NONE || !isInvitationSet() || _users.isEmpty())
        return {};
    return {GROUPACTION_ACCEPTINVITATIONS, GROUPACTION_REFUSEINVITATIONS};
}

// The received invitations are answered all at once, from their set.
bool KUserSet::doAction(int id, QWidget* parent)
{
    if (id != GROUPACTION_ACCEPTINVITATIONS && id != GROUPACTION_REFUSEINVITATIONS)
        return KObject::doAction(id, parent);
    KUserList* users = App->network->users();
    const QList<KUserInviteMe*> invitations = users ? users->inviteMeList()->users() : QList<KUserInviteMe*>();
    if (id == GROUPACTION_ACCEPTINVITATIONS)
        WAnswerInvitations::acceptInvitations(invitations, nullptr, parent);
    else
        WAnswerInvitations::refuseInvitations(invitations, parent);
    return true;
}

QString KUserSet::subtitleText() const
{
    return tr("%n user(s)", nullptr, int(_users.size()));
}

QByteArray KUserSet::avatarData(bool* editable)
{
    if (editable)
        *editable = false;
    return id() == USERSET_UNCONNECTED ? grayAvatarData : _avatarData;
}

KUserList* KUserSet::dropUserList() const
{
    return App && App->network ? App->network->users() : nullptr;
}

bool KUserSet::isMemberForDrop(KUser* user) const
{
    return contains(user);
}

// The data is a run of qint32 pairs, user id then source set; the source is read only to reach the
// next pair. One known user who is not yet here is enough: for 12, -1, 15, -1 with 12 already a
// member and 15 not, the answer is true. Unknown ids are passed over, and a truncated pair ends
// the reading.
bool KUserSet::canDropMimeData(const QMimeData* data) const
{
    if (!_acceptDrops || !data->hasFormat(KObject::mimeType(OBJECTTYPE_USER)))
        return false;
    KUserList* list = dropUserList();
    QDataStream stream(data->data(KObject::mimeType(OBJECTTYPE_USER)));
    while (!stream.atEnd()) {
        qint32 userId = 0;
        qint32 fromSet = 0;
        stream >> userId >> fromSet;
        if (stream.status() != QDataStream::Ok)
            break;
        KUser* user = list ? list->userFromId(userId) : nullptr;
        if (user && !isMemberForDrop(user))
            return true;
    }
    return false;
}
