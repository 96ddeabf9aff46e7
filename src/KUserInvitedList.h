#pragma once
// The users whom the signed-in user has invited, in order of creation. Nobody follows this list,
// so it announces nothing.
#include <QList>
#include <QObject>

#include "KUserInvited.h"

class KUserInvitedList : public QObject {
    Q_OBJECT
public:
    explicit KUserInvitedList(KNetwork* network);
    ~KUserInvitedList() override;

    KUserInvited* createUser(int id);
    void removeUser(KUserInvited* user);
    QList<KUserInvited*> users() const { return _invitedUsers; }

private:
    QList<KUserInvited*> _invitedUsers;
};
