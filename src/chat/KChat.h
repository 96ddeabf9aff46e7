#pragma once
// One conversation of the signed-in user: the public chat, a group's chat or the private chat
// with one contact. The base keeps the chat's identity and members, dispatches the chat peer
// messages, follows who is typing, rings, keeps the unread flag, announces received messages and
// carries the recommendation exchange. Every chat registers with the session's chat hub.
//
// What was said is kept in XML history files in a folder of the chat's own: "chat-000.xml" takes
// every new message; past 512000 bytes it is pushed down the numbered series of older files
// (up to "chat-199.xml", the oldest falling off the end). An append seeks back to the closing tag
// instead of parsing the file.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include "chat/ECHATTYPE.h"
#include "net/messageTypes.h"

class KChatMessage;
class KCnxMsgIn;
class QDomDocument;
class QDomElement;
class QFile;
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
    // The current history file is pushed down the series once it is larger than this.
    static constexpr qint64 HISTORY_ROTATION_SIZE = 512000;
    static constexpr int HISTORY_LAST_NUMBER = 199;
    // A history file holds messages only when it is larger than this.
    static constexpr qint64 HISTORY_EMPTY_SIZE = 24;
    // Messages a chat page shows when it opens.
    static constexpr int HISTORY_FIRST_READ = 20;

    KChat(_ECHATTYPE type, const QList<KUserAccepted*>& users, KNetworkChat* hub, int id, QObject* parent);
    KChat(_ECHATTYPE type, KUserAccepted* user, KNetworkChat* hub, int id, QObject* parent);
    ~KChat() override;

    int id() const { return _id; }
    _ECHATTYPE type() const { return _type; }
    KNetworkChat* hub() const;
    bool hasUnreadMessages() const { return _hasUnreadMessages; }
    bool sendToOfflineUsers() const { return _sendToOfflineUsers; }
    bool isBellTimerRunning() const { return _bellTimer.isActive(); }

    // The HTML the user has typed in this chat's page and not sent yet.
    QString unsentText() const { return _unsentText; }
    void setUnsentText(const QString& html) { _unsentText = html; }

    virtual QList<KUserAccepted*> usersList() const;
    virtual bool isWritingMessage() const;
    virtual QString writingMessageText() const;
    virtual QString warningText() const;
    // The chat's history folder, ending with "/".
    virtual QString historyFilename() const = 0;
    // Some history file of the chat holds messages.
    virtual bool hasHistory() const;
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
    // Whether the user asked me in this chat, during this session, to recommend them and the
    // request is still open: the recommendation links of the chat page act only then.
    bool hasPendingRequest(const KUser* user) const;
    void sendRecommendation(KUser* user);
    void sendBell(KUserAccepted* user, short reserved);

    // History files. The readers return new messages, oldest first, that the caller owns; the
    // flag tells whether older messages remain.
    static QString historyFileName(int number);
    void writeHistory(KChatMessage* message) const;
    bool rotateHistoryFilesIfNeeded() const;
    QList<KChatMessage*> readMessagesFromHistory(qint32 count, bool* olderRemain) const;
    QList<KChatMessage*> readHistory(bool* olderRemain = nullptr) const;
    QList<KChatMessage*> readCompleteHistory() const;
    // Writes where the history files are and how large they are into the log, for a problem the
    // user reports; their content goes only into the local log.
    void sendDebugData() const;
    // A history file written by older versions in Latin-1 is rewritten in UTF-8 when every
    // message of it reads; false when it was left as it was.
    static bool rewriteHistoryFileWithCorrectEncoding(const QString& path);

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
    void deleteHistory();
    virtual void sendBell() = 0;
    void setSendToOfflineUsers(bool force);
    void clearWritingMessage();
    bool manageHistorySizeLimit();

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
    // Hands a copy of my own message to a chat: announced, and recorded when asked, not marked
    // unread.
    static void showOwnMessage(KChat* chat, KChatMessage* message, bool record);

    QList<KUserAccepted*> _users;
    QString _writingMessageText;

private:
    void init();
    // Pushes every history file one number down the series; the current file is gone afterwards.
    void rotateHistoryFiles() const;
    // Starts a new current file holding only the message's element.
    static void writeNewHistory(QFile& file, const QDomDocument& document, const QDomElement& element);
    static QList<KChatMessage*> readHistoryFile(const QString& path);

    int _id;
    // The hub goes at sign-out, possibly before a chat that outlives it.
    QPointer<KNetworkChat> _hub;
    bool _hasUnreadMessages = false;
    _ECHATTYPE _type;
    QTimer _writingTimer;
    bool _sendToOfflineUsers = false;
    QString _warningText;
    QTimer _bellTimer;
    QString _unsentText;
    // Ids of the users whose recommendation request waits for my answer.
    QSet<int> _pendingRequests;
};
