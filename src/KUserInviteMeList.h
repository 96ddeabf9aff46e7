#pragma once
// The users who invite the signed-in user, in order of creation.
#include "KUserInviteMe.h"
#include "KUserKindList.h"

class KUserInviteMeList : public KUserKindList {
    Q_OBJECT
public:
    explicit KUserInviteMeList(KNetwork* network);
    ~KUserInviteMeList() override;

    KUserInviteMe* createUser(int id) { return createIn(_inviteMeUsers, id); }
    void removeUser(KUserInviteMe* user) { removeFrom(_inviteMeUsers, user); }
    QList<KUserInviteMe*> users() const { return _inviteMeUsers; }

private:
    QList<KUserInviteMe*> _inviteMeUsers;
};
