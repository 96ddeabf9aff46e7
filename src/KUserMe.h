#pragma once
// The signed-in user: the one user object of the session that stands for this client. Besides
// the contact fields it knows how this computer is reached, its device name and connection id.
// Each own record is checked against this installation and this computer's address.
#include "KUserAccepted.h"
#include "net/connectionId.h"

class KUserAddress;

class KUserMe : public KUserAccepted {
    Q_OBJECT
public:
    ~KUserMe() override;

    static KUserMe* createMe(KNetwork* network, int id);
    // The signed-in user of the open session, or null.
    static KUserMe* me();

    KUserAddress* address() const { return _address; }
    QString deviceName() const { return _deviceName; }
    proto::ULID connectionId() const { return _connectionId; }
    bool isAdmin() const { return _admin; }

    void updateFromXml(const QDomElement& record, bool attributeLayout) override;

private:
    KUserMe(KNetwork* network, int id);

    void readOwnAddress(const QDomElement& addressElement, bool attributeLayout);
    void abortSession() const;

    KUserAddress* _address;
    QString _deviceName;
    proto::ULID _connectionId = 0;
    bool _admin = false;
};
