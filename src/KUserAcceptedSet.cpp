/*
 * Keeps an ordered set of contacts without duplicates and forwards their signals as its own.
 * Adding wires a contact and its share root to the set, and removing undoes both, so a contact
 * outside the set is no longer relayed. The "about to" signals fire while the list is still
 * unchanged, the others once it has changed.
 */
#include "KUserAcceptedSet.h"

#include <QFile>

#include "KUserAccepted.h"
#include "KUserShare.h"
#include "utils/resources.h"

KUserAcceptedSet::KUserAcceptedSet(QObject* parent)
    : KObject(OBJECTTYPE_USERSET, 0, parent)
{
}

void KUserAcceptedSet::addUser(KUserAccepted* user)
{
    if (_users.contains(user))
        return;
    emit userAboutToBeAdded(user);
    _users.append(user);
    connect(user, &KObject::modified, this, &KUserAcceptedSet::emit_userModified);
    // The totals reach the share root; computers are its children.
    KUserShare* share = user->userShare();
    const auto relay = [this, share] { emit userShareModified(share); };
    connect(share, &KSharedItem::modified, this, relay);
    connect(share, &KSharedItem::childAdded, this, relay);
    emit userAdded(user);
}

void KUserAcceptedSet::removeUser(KUserAccepted* user)
{
    if (!_users.contains(user))
        return;
    emit userAboutToBeRemoved(user);
    disconnect(user, &KObject::modified, this, &KUserAcceptedSet::emit_userModified);
    // Drops both relay lambdas at once: they were connected with this set as context, so naming it
    // as receiver finds them.
    disconnect(user->userShare(), nullptr, this, nullptr);
    _users.removeOne(user);
    emit userRemoved(user);
}

QByteArray KUserAcceptedSet::avatarData(bool* pending)
{
    if (pending)
        *pending = false;
    return groupPicture();
}

QByteArray KUserAcceptedSet::groupPicture()
{
    utils::initResources();
    QFile file(QStringLiteral(":/avatars/group"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void KUserAcceptedSet::emit_userModified()
{
    // The contact comes from sender(), so this slot must be reached through a signal; a direct
    // call would announce null.
    emit userModified(qobject_cast<KUserAccepted*>(sender()));
}
