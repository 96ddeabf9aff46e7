#pragma once
// A contact in the signed-in user's circle, and the base of the signed-in user: adds the
// contact's computers, presence status, status message and profile tags to the user fields, and
// is the switch through which every peer message from the contact reaches its owner.
#include <QMap>
#include <QStringList>

#include "KListingBudget.h"
#include "KUser.h"
#include "net/KUserConnectionList.h"

class KCnxMsgIn;
class KUserChat;
class KUserConnection;
class KUserShare;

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
    ~KUserAccepted() override;

    KUserConnectionList* connections() { return &_computers; }
    const KUserConnectionList* connections() const { return &_computers; }
    KUserChat* userChat() const { return _userChat; }
    // The root of the user's share tree; for the signed-in user, the root of my own shares.
    KUserShare* userShare() const { return _share; }
    // Replaces the root held; the former one is neither deleted nor detached.
    void setShare(KUserShare* share) { _share = share; }
    // What the user's listings hold here (KListingBudget).
    KListingBudget& listingBudget() { return _listingBudget; }
    EUserStatus status() const { return _status; }
    QString statusText() const { return _statusText; }
    QStringList tags() const { return _tags; }

    QIcon icon() const override;
    QVariant data(int role) const override;
    QList<int> actions() const override;
    bool doAction(int id, QWidget* parent) override;
    bool canRename() const override;
    QString subtitleText() const override;
    QString descriptionText() const override;
    void updateFromXml(const QDomElement& record, bool attributeLayout) override;

    virtual void setStatus(EUserStatus status);
    virtual void setStatusText(const QString& text);

    static QString statusString(EUserStatus status);
    QString statusString() const { return statusString(_status); }
    // The presence part of a connected user's icon for a status.
    static int statusPresence(EUserStatus status);
    QString stateString() const;

    // Routes one received peer message, positioned after its type, to the owner of its family;
    // true when the message was taken.
    bool msgEvent(qint16 type, KCnxMsgIn* message, KUserConnection* connection);
    // A computer of the user told its status (identification or status message). A contact's
    // status is the one its connected computers told last: when the computer that told it
    // leaves, the status of a computer still connected comes back.
    void reportStatus(KUserConnection* computer, EUserStatus status);
    void StallTraffic(uchar code);

signals:
    void TrafficStalled(uchar code);
    void connected();
    void disconnected();
    void statusTextModified(const QString& text);

private:
    bool onProfileMsg(qint16 type, KCnxMsgIn* message, KUserConnection* connection);
    bool onChatMsg(qint16 type, KCnxMsgIn* message);
    void on_msg_statusChanged(KCnxMsgIn* message, KUserConnection* connection);
    void on_msg_needUpdate(KCnxMsgIn* message);
    void on_msg_genderChanged(KCnxMsgIn* message);
    void on_msg_statusTextChanged(KCnxMsgIn* message);
    void on_msg_avatarChanged(KCnxMsgIn* message);
    void shareOnFacebook() const;
    void takeStatusOfConnectedComputers();

    // What each computer told last, numbered in the order it was told.
    struct ReportedStatus {
        quint64 order = 0;
        EUserStatus status = USERSTATUS_AVAILABLE;
    };

    KUserConnectionList _computers;
    KUserChat* _userChat;
    KUserShare* _share = nullptr;
    KListingBudget _listingBudget;
    EUserStatus _status = USERSTATUS_AVAILABLE;
    QString _statusText;
    QStringList _tags;
    // Under the computer's id, which no other computer of the user has while it is one of hers.
    QMap<ulid::ULID, ReportedStatus> _reportedStatuses;
    quint64 _statusReports = 0;
};
