#pragma once
// The registry of every user of the open session, the signed-in user included. The only place
// where users are created and destroyed: it reads the service's user records, turns each into an
// object of the right kind, registers it by id and by lower-case name, places it in the typed list
// of its kind and announces every creation, change and deletion.
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class KNetwork;
class KUser;
class KUserMe;
class KUserAcceptedList;
class KUserInvitedList;
class KUserInviteMeList;
class KUserBannedList;
class QDomElement;

class KUserList : public QObject {
    Q_OBJECT
public:
    explicit KUserList(KNetwork* network);
    ~KUserList() override;

    KUser* createUserFromXml(const QDomElement& record, bool attributeLayout);
    bool updateUserFromXml(const QDomElement& record, bool attributeLayout);
    void deleteUser(KUser* user);

    KUser* userFromId(int id) const { return _allUsers.value(id); }
    // The user registered under a name, ignoring case; with several of the same name, the latest.
    KUser* userFromName(const QString& name) const { return _allUsersByName.value(name.toLower()); }
    QList<KUser*> allUsers() const { return _allUsers.values(); }
    KUserMe* me() const { return _me; }
    KUserAcceptedList* acceptedList() const { return _acceptedList; }
    KUserInvitedList* invitedList() const { return _invitedList; }
    KUserInviteMeList* inviteMeList() const { return _inviteMeList; }
    KUserBannedList* bannedList() const { return _bannedList; }

signals:
    void userAdded(KUser* user);
    // After the user's own userAboutToBeDeleted, which took it out of its groups.
    void userAboutToBeDeleted(KUser* user);
    void userModified(KUser* user);
    void AddContact(uint id);
    void RemoveContact(uint id);

public slots:
    void emit_userModified();

private:
    KUser* createUserOfKind(int kind, int id);
    void announceInTypedList(KUser* user);
    void removeFromTypedList(KUser* user);
    void indexName(KUser* user);
    void unindexName(KUser* user);

    KNetwork* _network;
    QMap<int, KUser*> _allUsers;
    QMap<QString, KUser*> _allUsersByName;
    // The key each user is indexed under, so a rename can move the entry.
    QHash<KUser*, QString> _nameKeys;
    KUserMe* _me = nullptr;
    KUserAcceptedList* _acceptedList;
    KUserInvitedList* _invitedList;
    KUserInviteMeList* _inviteMeList;
    KUserBannedList* _bannedList;
};
