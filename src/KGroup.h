#pragma once
// A contact category of the signed-in user: a named, service-held set of users with an optional
// password and a creation date. Users join and leave it through their own records.
#include <QDate>

#include "KUserSet.h"

class KGroupList;
class KNetwork;

class KGroup : public KUserSet {
    Q_OBJECT
public:
    KGroup(KGroupList* list, int id);
    ~KGroup() override;

    KNetwork* GetNetwork() const;
    QString password() const { return _password; }
    QDate creationDate() const { return _creationDate; }

    QIcon icon() const override;
    bool canRename() const override;
    QByteArray avatarData(bool* editable) override;

    virtual void updateFromXml(const QDomElement& record, bool attributeLayout);

protected:
    void addSetIntoUser(KUser* user) override;
    void removeSetFromUser(KUser* user) override;
    KUserList* dropUserList() const override;
    bool isMemberForDrop(KUser* user) const override;

private:
    KGroupList* _list;
    QString _password;
    QDate _creationDate;
};
