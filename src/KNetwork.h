#pragma once
// The session: signs in and out and owns every per-session object.
#include <QDomElement>
#include <QList>
#include <QObject>
#include <QString>

class KGroupList;
class KNetworkUpdate;
class KObject;
class KThumbnails;
class KUserList;
class KUserSet;

enum ENetworkState { NETWORK_CLOSED = 0, NETWORK_OPENING = 1, NETWORK_OPENED = 2, NETWORK_CLOSING = 3 };

class KNetwork : public QObject {
    Q_OBJECT
public:
    KNetwork();
    ~KNetwork() override;

    static int state();
    bool isOpened() const;
    QString sid() const;

    // The per-session objects; null outside a session.
    KUserList* users() const { return _users; }
    KGroupList* groups() const { return _groups; }
    KThumbnails* thumbnails() const { return _thumbnails; }
    KNetworkUpdate* networkUpdate() const { return _networkUpdate; }

    // The people model of a session: made from the sign-in answer (thumbnail store, user list,
    // group list, in this order) and deleted when the session closes (the user list before the
    // group list, so that every user has left its groups before the groups go).
    void createSessionModel();
    void deleteSessionModel();

    // The fixed user sets of the contacts tree, registered by its model in the order -1 to -4.
    void registerUserSet(KUserSet* set);
    void unregisterUserSet(KUserSet* set);
    KUserSet* usersetFromId(int id) const;

    // Offers one record of a service answer to the group list, then the user list; true when one
    // of them took it.
    bool updateObjectFromXml(const QDomElement& element, bool attributeLayout);

signals:
    void stateChanged();
    void objectCreated(KObject* object);
    void objectModified(KObject* object);

public slots:
    void onModified();

private:
    static int s_state;
    QString m_sid;
    KThumbnails* _thumbnails = nullptr;
    KUserList* _users = nullptr;
    KGroupList* _groups = nullptr;
    KNetworkUpdate* _networkUpdate = nullptr;
    QList<KUserSet*> _userSets;
};
