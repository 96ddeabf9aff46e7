#pragma once
// A contact category of the signed-in user: a named, service-held set of users with an optional
// password and a creation date. Users join and leave it through their own records.
#include <QDate>

#include "KUserSet.h"

class KGroupChat;
class KGroupList;
class KNetwork;
class KUserAccepted;
class KUserAcceptedSet;

class KGroup : public KUserSet {
    Q_OBJECT
public:
    KGroup(KGroupList* list, int id);
    ~KGroup() override;

    // Empty when acceptable, else the text that tells why not.
    static QString validateName(const QString& name, KGroup* group);
    static QString validatePassword(const QString& password);

    KNetwork* GetNetwork() const;
    QString password() const { return _password; }
    QDate creationDate() const { return _creationDate; }
    KUserAcceptedSet* connectedUsers() const { return _connectedUsers; }
    KGroupChat* chat() const { return _chat; }

    QIcon icon() const override;
    QList<int> actions() const override;
    bool doAction(int id, QWidget* parent) override;
    bool canRename() const override;
    QByteArray avatarData(bool* editable) override;

    virtual void updateFromXml(const QDomElement& record, bool attributeLayout);

public slots:
    void onUserAdded(KUser* user);
    void onUserRemoved(KUser* user);
    void addConnected();
    void removeConnected();

protected:
    void addSetIntoUser(KUser* user) override;
    void removeSetFromUser(KUser* user) override;
    KUserList* dropUserList() const override;
    bool isMemberForDrop(KUser* user) const override;

private:
    KGroupList* _list;
    QString _password;
    QDate _creationDate;
    KUserAcceptedSet* _connectedUsers;
    KGroupChat* _chat;
};
