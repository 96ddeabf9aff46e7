#pragma once
// An item that the service knows and addresses by type and id: users, user sets and groups.
// Every change of something shown is announced with modified().
#include <QByteArray>

#include "KItem.h"

// The service's object kinds; each value's name is its type text.
enum EObjectType : int {
    OBJECTTYPE_GROUP = 0,
    OBJECTTYPE_USER = 1,
    OBJECTTYPE_INVITEME = 2,
    OBJECTTYPE_CHATMESSAGE = 3,
    OBJECTTYPE_USERSET = 4,
    OBJECTTYPE_UNKNOWN = 5,
};

// Kind of service command running on an object.
enum EObjectUpdatingType : int {
    OBJECTUPDATING_NONE = 0,
    OBJECTUPDATING_GENERIC = 1,
    OBJECTUPDATING_DELETE = 2,
    OBJECTUPDATING_RENAME = 3,
    OBJECTUPDATING_PROFILE = 4,
};

class KObject : public KItem {
    Q_OBJECT
public:
    KObject(EObjectType type, int id, QObject* parent);

    EObjectType type() const { return _type; }
    int updatingType() const { return _updatingType; }
    int avatarVersion() const { return _avatarVersion; }
    bool isAvatarEditable() const { return _avatarEditable; }

    QIcon icon() const override;
    QString path() const override;
    QString prettyPath() const override;
    QString mimeType() const override;

    virtual bool canRename() const;
    virtual void setName(const QString& name);
    virtual QString displayName() const;
    virtual QString subtitleText() const;
    virtual QString descriptionText() const;
    virtual QByteArray avatarData(bool* pending) = 0;

    void startUpdating(int kind);
    void endUpdating();
    void setAvatarVersion(int version);
    void setAvatarEditable(bool editable);

    static QString typeString(EObjectType type);
    static QString mimeType(EObjectType type);
    static QString updatingString(EObjectUpdatingType kind);

signals:
    void modified();
    void avatarDataChanged();
    void avatarVersionChanged(int version);
    void aboutToBeDeleted();

public slots:
    void emit_modified() override;

private:
    void setUpdatingType(int kind);

    EObjectType _type;
    int _updatingType = OBJECTUPDATING_NONE;
    int _avatarVersion = 0;
    bool _avatarEditable = false;
};
