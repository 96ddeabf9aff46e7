#pragma once
// The signed-in user: the one user object of the session that stands for this client.
#include "KUserAccepted.h"

class KUserMe : public KUserAccepted {
    Q_OBJECT
public:
    static KUserMe* createMe(KNetwork* network, int id);
    // The signed-in user of the open session, or null.
    static KUserMe* me();

    bool isAdmin() const { return _admin; }

    void updateFromXml(const QDomElement& record, bool attributeLayout) override;

private:
    KUserMe(KNetwork* network, int id);

    bool _admin = false;
};
