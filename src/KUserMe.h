#pragma once
// The signed-in user: the one user object of the session that stands for this client. Besides
// the contact fields it knows how this computer is reached, its device name and connection id.
// Each own record is checked against this installation and this computer's address.
#include <QPointer>

#include "KUserAccepted.h"
#include "net/connectionId.h"
#include "net/messageTypes.h"

class KCnxMsgOut;
class KConnectionShareMe;
class KUserAddress;

// Protocol number that every identification carries.
constexpr qint32 NETWORK_NEWPROTOCOL = 0x300;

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
    // This computer's node in my share tree, the father of my shared folders; null until my
    // own record has been read.
    KConnectionShareMe* connectionShareMe() const;
    bool isAdmin() const { return _admin; }

    QIcon icon() const override;
    QList<int> actions() const override;
    bool doAction(int id, QWidget* parent) override;
    QString subtitleText() const override;
    void updateFromXml(const QDomElement& record, bool attributeLayout) override;
    void setStatus(EUserStatus status) override;
    void setStatusText(const QString& text) override;
    // A status chosen by hand: kept for the next sessions of this account.
    void forceStatus(EUserStatus status);

    // The first message of a direct connection, and the answer of the accepting computer; both
    // are addressed to the receiving computer and their bodies follow its protocol version.
    KCnxMsgOut* createIdentificationMessage(int receiverId, proto::ULID receiverConnectionId, quint32 peerVersion) const;
    KCnxMsgOut* createIdentificationOk(int receiverId, proto::ULID receiverConnectionId, quint32 peerVersion) const;

signals:
    // My profile was saved from the profile editor.
    void profileChanged();

public slots:
    void onRealStatusChanged(bool active);
    void onGenderChanged();
    void onAvatarVersionChanged();

private:
    KUserMe(KNetwork* network, int id);

    void readOwnAddress(const QDomElement& addressElement, bool attributeLayout);
    void abortSession() const;
    KCnxMsgOut* createIdentification(bool acknowledgement, int receiverId, proto::ULID receiverConnectionId,
                                     quint32 peerVersion) const;
    // Sends one profile change to every connected computer of every connected contact.
    template <class Value>
    void announce(EMessageType type, const Value& value) const;

    KUserAddress* _address;
    QString _deviceName;
    proto::ULID _connectionId = 0;
    QPointer<KConnectionShareMe> _connectionShareMe;
    bool _admin = false;
    bool _awayChosenByHand = false;
};
