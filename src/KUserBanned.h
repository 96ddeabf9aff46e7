#pragma once
// A person whom the signed-in user has blocked.
#include "KUser.h"

class KUserBanned : public KUser {
    Q_OBJECT
public:
    KUserBanned(KNetwork* network, int id);

    QIcon icon() const override;
    QList<int> actions() const override;
    bool doAction(int id, QWidget* parent) override;
    bool canRename() const override;
};
