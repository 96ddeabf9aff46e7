/*
 * Declares the owner of the groups: callers get plain pointers that stay valid until removeGroup
 * or the list's destructor deletes the group. Changes are announced in pairs, one signal before
 * and one after.
 */
#pragma once
// The groups of the open session by id. Creates, updates and removes them from the service's
// group records and relays every change of any group and of any group's membership.
#include <QList>
#include <QMap>
#include <QObject>

class KGroup;
class KNetwork;
class KUser;
class QDomElement;

class KGroupList : public QObject {
    Q_OBJECT
public:
    explicit KGroupList(KNetwork* network);
    ~KGroupList() override;

    KGroup* createGroupFromXml(const QDomElement& record, bool attributeLayout);
    KGroup* createDefaultGroup();
    bool updateGroupFromXml(const QDomElement& record, bool attributeLayout);
    void removeGroup(KGroup* group);

    // A copy in ascending id order, so groups may be removed while walking it.
    QList<KGroup*> list() const { return _groups.values(); }
    // Null when the id is not listed.
    KGroup* groupFromId(int id) const { return _groups.value(id); }
    KGroup* groupFromName(const QString& name) const;

signals:
    void groupAboutToBeAdded(KGroup* group);
    void groupAdded(KGroup* group);
    void groupModified(KGroup* group);
    void groupAboutToBeRemoved(KGroup* group);
    void groupRemoved(KGroup* group);
    void userAboutToBeAddedToGroup(KUser* user, KGroup* group);
    void userAddedToGroup(KUser* user, KGroup* group);
    void userAboutToBeRemovedFromGroup(KUser* user, KGroup* group);
    void userRemovedFromGroup(KUser* user, KGroup* group);

public slots:
    // Meant to be reached by a group's signal, since each asks sender() which group it was.
    void emit_groupModified();
    void emit_userAboutToBeAddedToGroup(KUser* user);
    void emit_userAddedToGroup(KUser* user);
    void emit_userAboutToBeRemovedFromGroup(KUser* user);
    void emit_userRemovedFromGroup(KUser* user);

private:
    KNetwork* network() const;
    // Takes a group not yet listed; a null record skips the filling.
    KGroup* addGroup(KGroup* group, const QDomElement* record, bool attributeLayout);
    KGroup* senderGroup() const;

    QMap<int, KGroup*> _groups;
};
