#pragma once
// A shared folder: a folder that its owner shares under a name of its own, with one access level
// for everybody who may see it, an optional byte quota for writers and an optional password.
#include <QPixmap>

#include "KSharedItem.h"

// Access levels of a shared folder; a contact's level is compared with the level an operation needs.
enum ESharedAccess : qint32 {
    SHAREDACCESS_NONE = 0,
    SHAREDACCESS_VISIBLE = 1,
    SHAREDACCESS_READ = 3,
    SHAREDACCESS_READWRITE = 5,
    SHAREDACCESS_FULL = 7,
};

class KSharedFolder : public KSharedItem {
    Q_OBJECT
public:
    // Added to the access level in a folder's record when the folder has a quota.
    static constexpr qint32 ACCESS_QUOTA_BIT = 0x10;
    // What a protected folder's record carries in place of its password.
    static const QString PROTECTED_TEXT;

    KSharedFolder(const QString& name, bool local, int id);

    qint32 access() const { return _access; }
    void setAccess(qint32 access) { _access = access; }
    qint64 quota() const { return _quota; }
    void setQuota(qint64 quota) { _quota = quota; }
    // Mine: the folder password. A contact's: the protection text of its last record, or the
    // password typed for it.
    QString password() const { return _password; }
    void setPassword(const QString& password) { _password = password; }
    virtual bool isProtected() const;
    // Whether a password given for the folder opens it: always when it has none.
    virtual bool passwordMatches(const QString& given) const;
    void setBrowsable(bool browsable) { _browsable = browsable; }

    QPixmap accessOverlay(int size) const;
    // The resource of that overlay; empty when the folder shows none.
    QString accessOverlayPath(int size) const;
    QString accessString() const;
    static QIcon iconForSharedFolder();
    static QString accessString(qint32 access);

    QIcon icon() const override;
    QVariant data(int role) const override;
    bool canBrowse() const override;
    QString fileWeightString() const override;
    KUserAccepted* user() const override;
    KUserConnection* connection() const override;
    bool updateSpecificsFromMsg(KCnxMsgIn* message) override;
    void addSpecificsToMsg(KCnxMsgOut& message) const override;

private:
    static void unInit();

    static QIcon* _icon;
    bool _browsable = true;
    qint32 _access = SHAREDACCESS_NONE;
    QString _password;
    qint64 _quota = 0;
};
