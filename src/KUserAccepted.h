#pragma once
// A contact in the signed-in user's circle, and the base of the signed-in user: adds the
// contact's presence status, status message and profile tags to the user fields.
#include <QStringList>

#include "KUser.h"

// The presence status that a user chooses.
enum EUserStatus : qint32 {
    USERSTATUS_AVAILABLE = 0,
    USERSTATUS_BUSY = 1,
    USERSTATUS_AWAY = 2,
};

class KUserAccepted : public KUser {
    Q_OBJECT
public:
    KUserAccepted(KNetwork* network, bool isMe, int id);

    EUserStatus status() const { return _status; }
    QString statusText() const { return _statusText; }
    QStringList tags() const { return _tags; }

    bool canRename() const override;
    QString descriptionText() const override;
    void updateFromXml(const QDomElement& record, bool attributeLayout) override;

    virtual void setStatus(EUserStatus status);
    virtual void setStatusText(const QString& text);

    static QString statusString(EUserStatus status);
    QString statusString() const { return statusString(_status); }

signals:
    void statusTextModified(const QString& text);

private:
    EUserStatus _status = USERSTATUS_AVAILABLE;
    QString _statusText;
    QStringList _tags;
};
