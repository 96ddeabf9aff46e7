#pragma once
// A person whom the signed-in user has invited and who has not accepted (the invitation may
// have been refused).
#include "KUser.h"

class KUserInvited : public KUser {
    Q_OBJECT
public:
    KUserInvited(KNetwork* network, int id);

    bool isRefused() const { return _refused; }
    QString message() const { return _message; }

    QIcon icon() const override;
    QList<int> actions() const override;
    bool doAction(int id, QWidget* parent) override;
    QString subtitleText() const override;
    void updateFromXml(const QDomElement& record, bool attributeLayout) override;

signals:
    void messageModified();

private:
    bool _refused = false;
    QString _message;
};
