#pragma once
// The users whom the signed-in user has blocked, in order of creation.
#include "KUserBanned.h"
#include "KUserKindList.h"

class KUserBannedList : public KUserKindList {
    Q_OBJECT
public:
    explicit KUserBannedList(KNetwork* network);
    ~KUserBannedList() override;

    KUserBanned* createUser(int id) { return createIn(_bannedUsers, id); }
    void removeUser(KUserBanned* user) { removeFrom(_bannedUsers, user); }
    QList<KUserBanned*> users() const { return _bannedUsers; }

private:
    QList<KUserBanned*> _bannedUsers;
};
