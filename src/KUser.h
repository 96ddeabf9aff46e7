#pragma once
// A person known to the session, of any kind. Holds the profile fields every kind shares, reads
// them from the service's user record in both layouts, keeps the user's group memberships in step
// with that record, and supplies the process-wide avatar pictures and composed list icons.
#include <QByteArray>
#include <QCache>
#include <QColor>
#include <QDate>
#include <QIcon>
#include <QList>
#include <QMap>
#include <QPixmap>

#include "KObject.h"

class KCmdGetAvatar;
class KGroup;
class KNetwork;
class QDomElement;

// The kind of a user, named by the tag of its service record.
enum EUserType : int {
    USERTYPE_ME = 0,
    USERTYPE_ACCEPTED = 1,
    USERTYPE_INVITED = 2,
    USERTYPE_INVITEME = 3,
    USERTYPE_BANNED = 4,
    USERTYPE_NOTFOUND = 5,
    USERTYPE_UNKNOWN = 6,
};

enum EUserGender : qint32 {
    USERGENDER_UNKNOWN = -1,
    USERGENDER_MALE = 0,
    USERGENDER_FEMALE = 1,
};

class KUser : public KObject {
    Q_OBJECT
public:
    // Parts of a composed icon's key: kind + presence + gender (presence + gender stays below 16,
    // so that no two keys meet). The busy presence stands for busy and away alike.
    enum IconKind { ICON_ME = 0, ICON_CONTACT = 16, ICON_INVITED = 32, ICON_REFUSED = 48, ICON_INVITEME = 64, ICON_BANNED = 80 };
    enum IconPresence { PRESENCE_AVAILABLE = 0, PRESENCE_BUSY = 4, PRESENCE_UNCONNECTED = 8, PRESENCE_NONE = 12 };
    enum IconGender { ICONGENDER_MALE = 0, ICONGENDER_FEMALE = 2 };

    ~KUser() override;

    KNetwork* network() const { return _network; }
    EUserType userType() const { return _userType; }
    bool isMe() const { return _userType == USERTYPE_ME; }
    QList<KGroup*> groups() const { return _groups; }
    QString surname() const { return _surname; }
    QString comments() const { return _comments; }
    EUserGender gender() const { return _gender; }
    QDate creationDate() const { return _creationDate; }
    QDate lastConnectionDate() const { return _lastConnectionDate; }
    QString communityName() const { return _communityName; }
    QColor communityEnabledColor() const { return _communityEnabledColor; }
    QColor communityDisabledColor() const { return _communityDisabledColor; }
    QColor communityTextColor() const { return _communityTextColor; }

    QString displayName() const override;
    QByteArray avatarData(bool* loading) override;
    QPixmap avatarPixmap();

    virtual void updateFromXml(const QDomElement& record, bool attributeLayout);
    // The group memberships of a record alone: the signed-in user's record is read before the
    // groups of the sign-in answer exist, so they are applied again once they do.
    void updateGroupsFromXml(const QDomElement& record);
    // The signed-in user's notes on this user, as a record or the notes command sets them.
    void setComments(const QString& comments);
    void setCommunity(const QString& name, const QColor& textColor, const QColor& enabledColor, QColor disabledColor);

    static EUserType typeFromString(const QString& tag);
    static QByteArray defaultData(EUserGender gender);
    static QString validateSurname(const QString& surname, KUser* user);
    static QIcon iconForUser(int kind, int presence, EUserGender gender);
    static void createIcons();
    static QPixmap createPixmap(int width, int kind, int presence, int gender);
    static void init();
    static void unInit();

    // Process-wide: rendered avatars by user id, and the composed icons by key.
    static QCache<int, QPixmap>* avatars;
    static QMap<int, QIcon>* icons;

signals:
    void surnameChanged(const QString& surname);
    void commentsChanged(const QString& comments);
    void communityChanged();
    void genderChanged(EUserGender gender);
    void userAboutToBeDeleted(KUser* user);

public slots:
    void getAvatarDone();

protected:
    KUser(KNetwork* network, EUserType type, int id);

    // The message of an invitation record; the service's markers for invitations sent by e-mail or
    // through Facebook are translated in the given context.
    static QString invitationMessage(const QDomElement& record, bool attributeLayout, const char* context);

    // Asks the user to confirm, then deletes this user's record at the service.
    void deleteAtService(QWidget* parent);

    // Gender changes that come from peers go through here too.
    void setGender(EUserGender gender);

private:
    friend class KGroup; // a group records itself in its members' list of groups
    friend class KUserConnection; // identifications bring the contact's gender

    void applyField(const QString& field, const QString& value);
    void readCommunity(const QDomElement& community, bool attributeLayout);
    KGroup* groupOfRecord(const QDomElement& element) const;
    bool updateGroups(const QList<KGroup*>& recordGroups);
    bool fetchedCurrentAvatar() const;
    void startAvatarFetch();

    KNetwork* _network;
    EUserType _userType;
    QList<KGroup*> _groups;
    QString _surname;
    QString _comments;
    EUserGender _gender = USERGENDER_UNKNOWN;
    QDate _creationDate;
    QDate _lastConnectionDate;
    QString _communityName;
    QColor _communityEnabledColor;
    QColor _communityDisabledColor;
    QColor _communityTextColor;
    KCmdGetAvatar* _avatarCmdGet = nullptr;
    // The user's avatar version and gender when the last fetch started; -1: fetch on demand.
    int _avatarFetchVersion = -1;
    EUserGender _avatarFetchGender = USERGENDER_UNKNOWN;
};
