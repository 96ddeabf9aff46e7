#pragma once
// An observable set of users, shown as one node of the contacts tree. Every membership change is
// announced before and after it happens, and every change of a member is relayed. Plain
// instances with negative ids are the fixed sets of the contacts tree; groups derive from it.
#include <QByteArray>
#include <QList>
#include <QSet>

#include "KObject.h"

class KUser;
class KUserList;
class QMimeData;

class KUserSet : public KObject {
    Q_OBJECT
public:
    // Ids of the fixed sets of the contacts tree.
    enum FixedSet {
        USERSET_CONTACTS = -1,      // accepted contacts and sent invitations
        USERSET_UNCONNECTED = -2,   // accepted contacts that are not connected
        USERSET_BANNED = -3,        // blocked users
        USERSET_INVITATIONS = -4,   // received invitations
    };

    KUserSet(EObjectType type, int id, QObject* parent);
    KUserSet(int id, QObject* parent);
    KUserSet(int id, const QList<KUser*>& users, QObject* parent);

    QList<KUser*> users() const { return _users; }
    // Without walking the list: the fixed sets hold every contact of large circles.
    bool contains(KUser* user) const { return _members.contains(user); }
    bool acceptDrops() const { return _acceptDrops; }
    void setAcceptDrops(bool accept) { _acceptDrops = accept; }

    QList<int> actions() const override;
    bool doAction(int id, QWidget* parent) override;
    QString subtitleText() const override;
    QByteArray avatarData(bool* editable) override;

    virtual bool canDropMimeData(const QMimeData* data) const;

signals:
    void userAboutToBeAdded(KUser* user);
    void userAdded(KUser* user);
    void userAboutToBeRemoved(KUser* user);
    void userRemoved(KUser* user);
    void userModified(KUser* user);

public slots:
    void addUser(KUser* user);
    void removeUser(KUser* user);
    void emit_userModified();

protected:
    virtual void addSetIntoUser(KUser* user);
    virtual void removeSetFromUser(KUser* user);

    // Where dragged user ids are looked up, and whether a dragged user is already here.
    virtual KUserList* dropUserList() const;
    virtual bool isMemberForDrop(KUser* user) const;

    bool _acceptDrops = false;

private:
    static void initPictures();
    static void releasePictures();
    bool isInvitationSet() const;

    QList<KUser*> _users;
    QSet<KUser*> _members;
    bool _removeOnDelete = false;

    static QByteArray _avatarData;
    static QByteArray grayAvatarData;
};
