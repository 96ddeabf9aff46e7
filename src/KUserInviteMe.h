#pragma once
// A person who invites the signed-in user.
#include "KUser.h"

class KUserInviteMe : public KUser {
    Q_OBJECT
public:
    KUserInviteMe(KNetwork* network, int id);

    QString message() const { return _message; }
    // The inviter has as many contacts as the service allows: accepting cannot succeed.
    bool isContactsFull() const { return _contactsFull; }
    void setContactsFull();

    QIcon icon() const override;
    QList<int> actions() const override;
    bool doAction(int id, QWidget* parent) override;
    void updateFromXml(const QDomElement& record, bool attributeLayout) override;

signals:
    void messageModified();

private:
    QString _message;
    bool _contactsFull = false;
};
