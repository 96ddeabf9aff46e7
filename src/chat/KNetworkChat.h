#pragma once
// The chat hub of a signed-in session: the registry of live chats with one alert flag each, the
// application-wide alerts for received messages, the chat settings, the public chat while the
// session is opened, the paths that open a chat page, and the delivery of outgoing messages and
// of the messages the service stored for this user.
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "chat/ECHATEMOTICONUSE.h"
#include "chat/ECHATTYPE.h"
#include "chat/KChat.h"

class KChatMessage;
class KChatShortcuts;
class KNetwork;
class KPublicChat;
class KServerCommand;
class KUser;
class QDomElement;

struct _TNetworkChatSettings {
    int emoticons = CHATEMOTICON_ALL;
    bool publicSoundAlert = true;
    bool publicVisualAlert = true;
    bool publicOsNotifications = false;
    bool privateSoundAlert = true;
    bool privateVisualAlert = true;
    bool privateOsNotifications = false;
};

class KNetworkChat : public QObject {
    Q_OBJECT
public:
    struct _TChatPropriety {
        KChat* chat;
        bool unread;
    };
    // Stored messages are deleted on the service in batches of this many.
    static constexpr int DELETE_BATCH = 33;
    static constexpr int DELETE_RETRY_DELAY = 1800000;
    // A message the service could not be reached for is tried again after this delay, doubled
    // after each further failure up to the longest delay, and given up after the last attempt.
    static constexpr int SEND_RETRY_DELAY = 30000;
    static constexpr int SEND_RETRY_MAX_DELAY = 1800000;
    static constexpr int SEND_ATTEMPTS = 8;
    // Contacts whose private history the history check examines per step.
    static constexpr int HISTORY_CHECK_STEP = 5;

    explicit KNetworkChat(KNetwork* network);
    ~KNetworkChat() override;

    static int pubChatId() { return -1; }
    KChat* chatById(int id) const;
    KPublicChat* publicChat() const { return _publicChat; }
    bool isUnreadAlert(int id) const;
    // The emoticon shortcuts; null while the session is not opened.
    KChatShortcuts* shortcuts() const;

    void registerChatManager(KChat* chat);
    void unregisterChatManager(KChat* chat);

    _TNetworkChatSettings chatSettings();
    void setChatSettings(const _TNetworkChatSettings& settings);

    QString dataPath() const;
    QString soundAlertPath(_ECHATTYPE type) const;
    QString defaultSoundAlertPath(_ECHATTYPE type) const;
    static void playAlertSound(_ECHATTYPE type);

    // The options page's questions about histories. The private check runs in steps: it answers
    // true at once and gives its result with checkOfPrivateHistoriesEnd.
    bool isPublicHistoryEmpty() const;
    bool areAllPrivateHistoriesEmpty();
    QTimer* historyCheckTimer() { return &_historyCheckTimer; }

    // Whether the message, of that peer type, goes whole to every computer by any link, both as
    // its text and as the copy for my other computers: a longer one would be refused by the links.
    static bool fitsPeerMessages(const KChatMessage& message, short type);
    // Delivery: takes the message over.
    void sendMessage(KChatMessage* message, short type);
    void addMessageToSend(KChatMessage* message);
    void sendNextMessage();
    QList<KChatMessage*> messagesToSend() const { return _messagesToSend; }
    // The messages waiting for the service are kept in the account's chat folder, so that a
    // sign-out or a crash does not lose them; they are read back once the contacts exist.
    QString messagesToSendFilename() const;
    void writeMessagesToSend() const;
    void readMessagesToSend();
    QTimer* sendRetryTimer() { return &_sendRetryTimer; }

    // A record of a service answer: true when it was a chat record.
    bool updateChatMessageFromXml(const QDomElement& element, bool attributeLayout);
    void addMessageToDelete(int id);
    QList<int> messagesToDelete() const { return _messagesToDelete; }
    QString messagesToDeleteFilename() const;
    void writeMessagesToDelete() const;
    void readMessagesToDelete();
    KServerCommand* deleteCommand() const { return _cmdDeleteMessages; }
    KServerCommand* sendCommand() const { return _cmdSendMessage; }

signals:
    void checkOfPrivateHistoriesStart();
    void checkOfPrivateHistoriesEnd(bool areAllHistoEmpty);
    void allMessRead(_ECHATTYPE type);
    void messReceivedForVisualAlert(_ECHATTYPE type);
    void sendNotification(_ECHATTYPE type, KChatMessage* newMessage);
    void pathRequested(const QString& path);

public slots:
    void clearPublicHistory();
    void clearAllPrivateHistories();
    void partialCheckofPrivateHistory();
    void onMessagesUnreadChanged(KChat* userChat, bool unreadMessages);
    void onMessageReceived(KChat* userChat, KChatMessage* chatM);
    void goToPublicChatWindow();
    void goToPrivateChatWindow();
    void networkOpened();
    void networkClosed();
    void deleteNextMessages();
    void deleteMessagesDone();
    void sendMessageDone();
    void removeUserFromMessagesToSend(KUser* user);

private:
    _TChatPropriety* entryOf(int id) const { return _chats.value(id); }
    void raiseVisualAlert(_ECHATTYPE type);
    QString publicChatPath() const;
    void finishHistoryCheck(bool allEmpty);
    // The service refused a queued message for good: its chats say so.
    void markUndelivered(const KChatMessage* message);

    KNetwork* _network;
    QMap<int, _TChatPropriety*> _chats;
    QList<KChatMessage*> _messagesToSend;
    QList<int> _messagesToDelete;
    KServerCommand* _cmdDeleteMessages;
    KServerCommand* _cmdSendMessage;
    // Owned, but a child of the picture cache, which the session may delete first.
    QPointer<KChatShortcuts> _shortcuts;
    _TNetworkChatSettings* _settings = nullptr;
    KPublicChat* _publicChat = nullptr;
    bool _historyCheckDone = false;
    bool _allPrivateHistoriesEmpty = true;
    QTimer _historyCheckTimer;
    qint16 _historyCheckIndex = 0;
    QTimer _sendRetryTimer;
    // Failed attempts of the message at the head of the queue, in this session.
    int _sendFailures = 0;
    // The signed-in user's id, kept for the pending deletions written after the users are gone.
    int _userId = 0;
};
