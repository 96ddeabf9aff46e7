#pragma once
// The contacts tree: the signed-in user, then "All users" with the received invitations, the
// contacts that are not connected, the banned users and the user's groups, each with its users.
// It owns the four fixed user sets (-1 to -4) that the session finds by id, keeps them and its
// rows in step with the user list, the group list and the contacts' connections, tells each
// row's data to the delegate and the proxy, renames through the service, and turns drops of
// users onto groups and sets into the "MoveUsers" command or into requests to its view.
#include <QAbstractItemModel>
#include <QList>

#include "chat/ECHATTYPE.h"

class KGroup;
class KNetwork;
class KObject;
class KUser;
class KUserAccepted;
class KUserSet;
// The signals carry lists of users.
Q_MOC_INCLUDE("KUser.h")

// How the tree names users.
enum _EUserNameType : int {
    USERNAMETYPE_DISPLAYNAME = 0,  // the surname when set, else the user name
    USERNAMETYPE_SURNAMEANDNAME = 1, // "Surname (Username)", or the user name alone
};

class KNetworkViewModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // Each index's internal id: the level of its row in the high nibble, the row of its parent in
    // the low twelve bits (so at most 4093 groups).
    static constexpr quintptr LEVEL_TOP = 0x1000;
    static constexpr quintptr LEVEL_SET = 0x2000;
    static constexpr quintptr LEVEL_USER = 0x4000;
    static constexpr quintptr LEVEL_MASK = 0xF000;
    static constexpr quintptr PARENT_ROW_MASK = 0x0FFF;

    KNetworkViewModel(KNetwork* network, QObject* parent);
    ~KNetworkViewModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDropActions() const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QModelIndex rootIndex() const;
    int allGroupRow() const;
    static int invitedMeGroupRow() { return 0; }
    static int unconnectedGroupRow() { return 1; }
    static int bannedGroupRow() { return 2; }
    int groupRow(const QModelIndex& index) const;
    int groupRow(KGroup* group) const;

    KObject* objectFromIndex(const QModelIndex& index) const;
    // Every row that shows the object; with `withSets`, also its rows under the fixed sets.
    QList<QModelIndex> indexesFromObject(KObject* object, bool withSets) const;
    QString objectNameUsedForDisplay(const KObject* object, const _EUserNameType* type = nullptr) const;

    // The contacts tree's proxy chooses how users are named; nothing is announced here.
    _EUserNameType userNameType() const { return _userNameType; }
    void setUserNameType(_EUserNameType type) { _userNameType = type; }

signals:
    void banUsers(const QList<QModelIndex>& indexes);
    void acceptInvit(QList<KUser*> users, KGroup* group);
    void refuseInvit(QList<KUser*> users);
    // A banned user dropped onto a group: the view offers to invite that user into the group.
    void inviteUserRequested(KGroup* group, const QString& userName);

public slots:
    void beginGroupAdded(KGroup* group);
    void endGroupAdded(KGroup* group);
    void beginRemoveGroup(KGroup* group);
    void endRemoveGroup(KGroup* group);
    void beginUserAddedToGroup(KUser* user, KGroup* group);
    void endUserAddedToGroup(KUser* user, KGroup* group);
    void beginRemoveUserFromGroup(KUser* user, KGroup* group);
    void endRemoveUserFromGroup(KUser* user, KGroup* group);
    void beginUserAddedToBanned(KUser* user);
    void endUserAddedToBanned(KUser* user);
    void beginRemoveUserFromBanned(KUser* user);
    void endRemoveUserFromBanned(KUser* user);
    void beginUserAddedToInvitedMe(KUser* user);
    void endUserAddedToInvitedMe(KUser* user);
    void beginRemoveUserFromInvitedMe(KUser* user);
    void endRemoveUserFromInvitedMe(KUser* user);
    void updateObject(KObject* object);
    void updateUser(KUser* user);
    void onChatNotif(_ECHATTYPE type);
    void onUserConnected(KUserAccepted* user);
    void onUserDisconnected(KUserAccepted* user);
    void onUserAboutToBeDeleted(KUser* user);

private:
    KUserSet* setOfRow(int row) const;
    QModelIndex setIndex(const KUserSet* set) const;
    // A fixed set's row change (begin, change of the set, end), then its caption; nothing when
    // the set already holds the user, or does not.
    void insertIntoSet(KUserSet* set, KUser* user);
    void removeFromSet(KUserSet* set, KUser* user);
    void addToAll(KUser* user);
    void removeFromAll(KUser* user);
    // Out of "Unconnected users" and "All users", which follow group membership.
    void leaveMembershipSets(KUser* user);
    void emitRowChanged(const QModelIndex& index);
    int containerId(const QModelIndex& userRow) const;

    QVariant caption(KObject* object) const;
    QString subtitle(KObject* object) const;
    QString toolTip(KObject* object) const;
    QVariant alertIcon(const QModelIndex& index, KObject* object) const;
    void followNewFiles(KUser* user);
    QVariant font(KObject* object) const;
    QVariant color(KObject* object) const;
    QString sortKey(KObject* object, int role) const;
    void sendMoveUsers(const QList<KUser*>& users, const QStringList& sources, KObject* target,
                       Qt::DropAction action) const;

    KNetwork* _network;
    KUserSet* _unconnectedGroup;
    KUserSet* _allGroup;
    KUserSet* _bannedGroup;
    KUserSet* _invitedMeGroup;
    _EUserNameType _userNameType = USERNAMETYPE_DISPLAYNAME;
    // The groups in row order (ascending id, as the group list keeps them).
    QList<KGroup*> _groups;
};
