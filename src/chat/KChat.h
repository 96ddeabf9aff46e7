#pragma once
// One conversation of the signed-in user: the public chat, a group's chat or the private chat
// with one contact. The base keeps the chat's identity and members, dispatches the chat peer
// messages, follows who is typing, rings, keeps the unread flag, announces received messages and
// carries the recommendation exchange. Every chat registers with the session's chat hub.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "chat/ECHATTYPE.h"
#include "net/messageTypes.h"

class KChatMessage;
class KCnxMsgIn;
class KNetworkChat;
class KUser;
class KUserAccepted;

// Application of an application step: only the recommendation exchange exists.
enum _ECHATAPPNAME : qint32 { CHATAPP_MAKEMETURN = 1 };
// Steps of the recommendation exchange.
enum _ECHATSTEP : qint32 { CHATSTEP_REQUEST = 1, CHATSTEP_CANCEL = 2, CHATSTEP_ACCEPT = 3, CHATSTEP_REFUSE = 4 };
using ECHATSTEP = _ECHATSTEP;

// Copies of a message that the user sent from another of their own devices.
constexpr unsigned short CHATMSG_HISTORYPUBLICMESSAGE = 0x020B;
constexpr unsigned short CHATMSG_HISTORYPRIVATEMESSAGE = 0x020C;

class KChat : public QObject {
    Q_OBJECT
public:
    static constexpr int WRITING_TIMEOUT = 6000;
    static constexpr int BELL_INTERVAL = 15000;

    KChat(_ECHATTYPE type, const QList<KUserAccepted*>& users, KNetworkChat* hub, int id, QObject* parent);
    KChat(_ECHATTYPE type, KUserAccepted* user, KNetworkChat* hub, int id, QObject* parent);
    ~KChat() override;

    int id() const { return _id; }
    _ECHATTYPE type() const { return _type; }
    KNetworkChat* hub() const;
    bool hasUnreadMessages() const { return _hasUnreadMessages; }
    bool sendToOfflineUsers() const { return _sendToOfflineUsers; }
    bool isBellTimerRunning() const { return _bellTimer.isActive(); }

    virtual QList<KUserAccepted*> usersList() const;
    virtual bool isWritingMessage() const;
    virtual QString writingMessageText() const;
    virtual QString warningText() const;
    virtual void sendWritingMessage(bool writing) = 0;
    virtual void createWritingMessageText(bool writing, KUserAccepted* user) = 0;
    virtual bool canBell() const = 0;
    virtual QString textFromMakeMeTurn(_ECHATSTEP step, const KUser* actor, const QList<KUser*>& users) const = 0;
    virtual bool messageIsValid(const KChatMessage* message) const = 0;
    // Records and announces a message, then deletes it: the chat owns every message given here.
    virtual void addMessageReceived(KChatMessage* message, bool isApplication, _ECHATSTEP step, int userId);

    // A chat peer message: false when it belongs to the other kind of chat.
    bool onMsg(short type, KCnxMsgIn* message);
    void setHasUnreadMessages(bool unread);
    void addMessageReceived(KChatMessage* message);
    void makeMeTurnStep(_ECHATSTEP step, KUser* actor, KUser* target);
    void sendRecommendation(KUser* user);
    void sendBell(KUserAccepted* user, short reserved);

signals:
    void userModified();
    void userAboutToBeDeleted(KUser* user);
    void newUserAdded(KUserAccepted* user);
    void historyDeleted(KChat* chatM);
    void messageReceived(KChat* chatM, KChatMessage* message);
    void appMessageReceived(KChat* chatM, KChatMessage* message, ECHATSTEP step, int userId);
    void writingMessage(bool writing);
    void canBellChanged();
    void unreadMessagesChanged(KChat* chatM, bool unreadMessages);

public slots:
    virtual void sendBell() = 0;
    void setSendToOfflineUsers(bool force);
    void clearWritingMessage();

protected:
    virtual bool onMsgMessage(KCnxMsgIn* message, _ECHATTYPE type) = 0;
    virtual bool onMsgWritingMessage(KCnxMsgIn* message, _ECHATTYPE type);
    virtual bool onMsgBell(KCnxMsgIn* message, _ECHATTYPE type);
    virtual bool onMsgApplicationMessage(KCnxMsgIn* message, _ECHATTYPE type);
    virtual bool onMsgHistoryMessage(KCnxMsgIn* message, _ECHATTYPE type);
    virtual void sendApplicationStep(_ECHATAPPNAME application, _ECHATSTEP step, KChatMessage* message);

    // The contact that owns the connection a message came on; null when there is none.
    static KUserAccepted* senderOf(KCnxMsgIn* message);
    // Sends one message of the type with its 32-bit values on every connected computer of the
    // contact, with priority.
    static void sendToComputers(KUserAccepted* user, unsigned short type, const QList<qint32>& values = {});
    // The link of a recommendation notice that the chat page turns into the accept step.
    static QString acceptRequestLink(const KUser* actor, const QString& text);
    // The chats of the session's groups whose connected members hold the user.
    static QList<KChat*> groupChatsConnectedWith(KUserAccepted* user);
    // The notice of an accepted recommendation, by who accepted: the actor named `name`, or me.
    static QString acceptStepText(const KUser* actor, const QString& name, const QList<KUser*>& users);
    static bool isFemale(const KUser* user);
    // Hands a copy of my own message to a chat: recorded and announced, not marked unread.
    static void showOwnMessage(KChat* chat, KChatMessage* message);

    QList<KUserAccepted*> _users;
    QString _writingMessageText;

private:
    void init();

    int _id;
    // The hub goes at sign-out, possibly before a chat that outlives it.
    QPointer<KNetworkChat> _hub;
    bool _hasUnreadMessages = false;
    _ECHATTYPE _type;
    QTimer _writingTimer;
    bool _sendToOfflineUsers = false;
    QString _warningText;
    QTimer _bellTimer;
};
