#pragma once
// A person who invites the signed-in user.
#include "KUser.h"

class KUserInviteMe : public KUser {
    Q_OBJECT
public:
    KUserInviteMe(KNetwork* network, int id);

    QString message() const { return _message; }

    QIcon icon() const override;
    QList<int> actions() const override;
    void updateFromXml(const QDomElement& record, bool attributeLayout) override;

signals:
    void messageModified();

private:
    QString _message;
};
