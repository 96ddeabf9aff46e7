#pragma once
// An observable set of accepted contacts, shown like a group: the connected contacts of the
// session, or the connected members of one group. Its owner decides who enters and leaves; the
// set announces each change before and after it happens and relays its members' changes.
#include <QList>

#include "KObject.h"

class KUserAccepted;
class KUserShare;

class KUserAcceptedSet : public KObject {
    Q_OBJECT
public:
    explicit KUserAcceptedSet(QObject* parent);

    QList<KUserAccepted*> users() const { return _users; }
    bool contains(KUserAccepted* user) const { return _users.contains(user); }

    void addUser(KUserAccepted* user);
    void removeUser(KUserAccepted* user);

    QByteArray avatarData(bool* pending) override;
    // The bytes of the group picture that sets and groups show; empty when it cannot be read.
    static QByteArray groupPicture();

signals:
    void userAboutToBeAdded(KUserAccepted* user);
    void userAdded(KUserAccepted* user);
    void userAboutToBeRemoved(KUserAccepted* user);
    void userRemoved(KUserAccepted* user);
    void userModified(KUserAccepted* user);
    // A member's shared folders or their totals changed.
    void userShareModified(KUserShare* share);

public slots:
    void emit_userModified();

private:
    QList<KUserAccepted*> _users;
};
