#pragma once
// Common ground of the received-invitation and blocked-user lists: both announce every user they
// take in or let go. The user list owns the users; these lists only hold the users of their kind.
#include <QList>
#include <QObject>

#include "utils/assert_log.h"

class KNetwork;
class KUser;

class KUserKindList : public QObject {
    Q_OBJECT
public:
    KNetwork* network() const;

    // The user list announces a new user here once it has read its record and is registered.
    void emit_userAddedToList(KUser* user) { emit userAddedToList(user); }

signals:
    void userAboutToBeAdded(KUser* user);
    void userAddedToList(KUser* user);
    void userAboutToBeRemoved(KUser* user);
    void userRemovedFromList(KUser* user);

protected:
    explicit KUserKindList(KNetwork* network);

    template <class User> User* createIn(QList<User*>& users, int id)
    {
        User* user = new User(network(), id);
        emit userAboutToBeAdded(user);
        users.append(user);
        return user;
    }

    template <class User> void removeFrom(QList<User*>& users, User* user)
    {
        if (!users.contains(user)) {
            ASSERT_LOG(users.contains(user));
            return;
        }
        emit userAboutToBeRemoved(user);
        users.removeOne(user);
        emit userRemovedFromList(user);
    }
};
