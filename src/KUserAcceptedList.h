#pragma once
// The accepted contacts of the session, in creation order, and those of them connected now. The
// user list owns the contacts; this list re-announces their connections and share changes and
// keeps the connected direct links alive while the session is open.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class KCnxMsgOut;
class KNetwork;
class KUserAccepted;
class KUserAcceptedSet;

class KUserAcceptedList : public QObject {
    Q_OBJECT
public:
    static constexpr int STILL_ALIVE_INTERVAL = 180000;
    // The reconnect interval is this plus a random 0 to 511 ms, drawn once per opened session.
    static constexpr int RECONNECT_INTERVAL = 2000;

    explicit KUserAcceptedList(KNetwork* network);
    ~KUserAcceptedList() override;

    KUserAccepted* createUser(int id);
    void removeUser(KUserAccepted* user);
    QList<KUserAccepted*> users() const { return _users; }
    KUserAcceptedSet* connectedUsers() const { return _connectedUsers; }
    QTimer* stillAliveTimer() { return &_stillAliveTimer; }
    QTimer* reconnectTimer() { return &_reconnectTimer; }

    // The whole contact list for the relay: type, operation 128, then every id in list order;
    // null when there is no contact.
    KCnxMsgOut* createContactList() const;
    // Tells the relay the whole contact list, so that it reports their computers' presence.
    void SendContactList();

    // The user list announces a new contact here once it has read its first record.
    void emit_userAdded(KUserAccepted* user) { emit userAdded(user); }

signals:
    void userAdded(KUserAccepted* user);
    void userAboutToBeDeleted(KUserAccepted* user);
    void UserConnected(KUserAccepted* user);
    void UserDisconnected(KUserAccepted* user);
    // The contact's share root announced a change: downloads look for their file there again. Said
    // once per pass of the event loop for any number of changes: a listing changes a contact's tree
    // record by record, and every download listens.
    void userShareModified(KUserAccepted* user);

public slots:
    void onNetworkStateChanged();
    void OnTunnelStateChanged(bool identified);
    void emit_userShareModified();
    void sendStillAlive();
    // Every computer of every contact, then the signed-in user's other devices, takes its next
    // connection step.
    void tryConnectAll();

private:
    void onUserConnected(KUserAccepted* user);
    void onUserDisconnected(KUserAccepted* user);
    void announceShareChanges();

    QList<KUserAccepted*> _users;
    QList<QPointer<KUserAccepted>> _sharesChanged;
    KUserAcceptedSet* _connectedUsers;
    QTimer _stillAliveTimer;
    QTimer _reconnectTimer;
};
