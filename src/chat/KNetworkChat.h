#pragma once
// The chat hub of a signed-in session: the registry of live chats with one alert flag each, the
// application-wide alerts for received messages, the chat settings, the public chat while the
// session is opened, the paths that open a chat page, and the delivery of outgoing messages and
// of the messages the service stored for this user.
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include "chat/ECHATTYPE.h"
#include "chat/KChat.h"

class KChatMessage;
class KNetwork;
class KPublicChat;
class KServerCommand;
class KUser;
class QDomElement;

// How emoticons are shown: 0 as text, 1 the built-in pictures only, 2 every picture.
enum _ECHATEMOTICONUSE : int { CHATEMOTICON_NONE = 0, CHATEMOTICON_BUILTIN = 1, CHATEMOTICON_ALL = 2 };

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

    explicit KNetworkChat(KNetwork* network);
    ~KNetworkChat() override;

    static int pubChatId() { return -1; }
    KChat* chatById(int id) const;
    KPublicChat* publicChat() const { return _publicChat; }
    bool isUnreadAlert(int id) const;

    void registerChatManager(KChat* chat);
    void unregisterChatManager(KChat* chat);

    _TNetworkChatSettings chatSettings();
    void setChatSettings(const _TNetworkChatSettings& settings);

    QString dataPath() const;
    QString soundAlertPath(_ECHATTYPE type) const;
    QString defaultSoundAlertPath(_ECHATTYPE type) const;
    static void playAlertSound(_ECHATTYPE type);

    // Delivery: takes the message over.
    void sendMessage(KChatMessage* message, short type);
    void addMessageToSend(KChatMessage* message);
    void sendNextMessage();
    QList<KChatMessage*> messagesToSend() const { return _messagesToSend; }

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
    void allMessRead(_ECHATTYPE type);
    void messReceivedForVisualAlert(_ECHATTYPE type);
    void sendNotification(_ECHATTYPE type, KChatMessage* newMessage);
    void pathRequested(const QString& path);

public slots:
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

    KNetwork* _network;
    QMap<int, _TChatPropriety*> _chats;
    QList<KChatMessage*> _messagesToSend;
    QList<int> _messagesToDelete;
    KServerCommand* _cmdDeleteMessages;
    KServerCommand* _cmdSendMessage;
    _TNetworkChatSettings* _settings = nullptr;
    KPublicChat* _publicChat = nullptr;
    // The signed-in user's id, kept for the pending deletions written after the users are gone.
    int _userId = 0;
};
