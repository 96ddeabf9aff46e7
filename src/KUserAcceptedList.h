#pragma once
// The accepted contacts of the session, in creation order. The user list owns the contacts.
#include <QList>
#include <QObject>

class KNetwork;
class KUserAccepted;

class KUserAcceptedList : public QObject {
    Q_OBJECT
public:
    explicit KUserAcceptedList(KNetwork* network);

    KUserAccepted* createUser(int id);
    void removeUser(KUserAccepted* user);
    QList<KUserAccepted*> users() const { return _users; }

    // The user list announces a new contact here once it has read its first record.
    void emit_userAdded(KUserAccepted* user) { emit userAdded(user); }

signals:
    void userAdded(KUserAccepted* user);
    void userAboutToBeDeleted(KUserAccepted* user);

private:
    QList<KUserAccepted*> _users;
};
