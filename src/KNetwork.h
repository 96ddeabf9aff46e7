#pragma once
// The session: signs in and out and owns every per-session object.
#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "EServerCommandError.h"
#include "utils/SettingsStore.h"

class KChatMessage;
class KCmdOpenNetwork;
class KGroupList;
class KNetworkCache;
class KNetworkChat;
class KNetworkSearch;
class KNetworkServer;
class KNetworkTraffic;
class KNetworkTunnel;
class KNetworkViewModel;
class KNetworkUpdate;
class KServerCommand;
class KObject;
class KThumbnails;
class KUser;
class KUserAccepted;
class KUserList;
class KUserSet;
class WNetworkWindow;

enum ENetworkState { NETWORK_CLOSED = 0, NETWORK_OPENING = 1, NETWORK_OPENED = 2, NETWORK_CLOSING = 3 };

class KNetwork : public QObject {
    Q_OBJECT
public:
    enum ECnxMode { CNXMODE_AUTOMATIC = 0, CNXMODE_DIRECT = 1 };
    static constexpr quint16 DEFAULT_PORT = 3728;

    KNetwork();
    ~KNetwork() override;

    // One state for the whole process, whichever session pointer asks.
    static int state();
    bool isOpened() const;
    bool isClosed() const;
    // The session id of the sign-in answer: a secret of the session, never logged.
    QString sid() const;
    EServerCommandError error() const;
    QString errorOption() const;
    int commandStep() const;
    // The connection mode chosen by the user (ECnxMode); a stored value it does not know reads as
    // automatic.
    int networkMode() const;
    void setNetworkMode(ECnxMode mode);
    // Whether a download looks for further sources of its file among the contacts.
    bool hasMultiSearch() const { return _multiSearch; }
    void setMultiSearch(bool multiSearch) { _multiSearch = multiSearch; }
    // The "Network" group of the general settings: the port and the mode are read at
    // construction; the sign-in dialog saves them with the multi-search flag.
    void ReadNetworkSettings();
    void SaveNetworkSettings() const;
    // The listening server, and the port it is set to listen on.
    KNetworkServer* networkServer() const { return _networkServer; }
    quint16 getServerPort() const { return _serverPort; }
    void SetServerPort(quint16 port);
    // Contacts can open direct links to this computer: the listener is listening.
    bool DirectToMeIsPossible() const;
    // The accepted contact of that id, the signed-in user included; null for 0 or outside a session.
    KUserAccepted* userAcceptedById(quint32 id) const;
    // A copy of the sign-in command's answer document.
    QDomDocument GetOpenNetworkAnswer() const;

    // The main window of the opened session; null otherwise.
    WNetworkWindow* networkWindow() const { return _networkWindow; }
    // The per-session objects; null outside a session.
    KNetworkTunnel* tunnel() const { return _tunnel; }
    // The relay connection exists and the relay accepted this client's identification.
    bool isTunnelConnected() const;
    KUserList* users() const { return _users; }
    KGroupList* groups() const { return _groups; }
    KThumbnails* thumbnails() const { return _thumbnails; }
    KNetworkUpdate* networkUpdate() const { return _networkUpdate; }
    KNetworkCache* networkCache() const { return _networkCache; }
    KNetworkChat* networkChat() const { return _networkChat; }
    KNetworkTraffic* networkTraffic() const { return _networkTraffic; }
    KNetworkSearch* networkSearch() const { return _networkSearch; }
    // The contacts tree of the open session, with its fixed user sets -1 to -4; made once the
    // users are read, so that those sets exist for every page and alert, and deleted first.
    KNetworkViewModel* networkViewModel() const { return _networkViewModel; }

    // The signed-in account: its data folder (kept after sign-out) and its settings store,
    // positioned in the group of the account's user id while signed in.
    QString dataPath() const { return _dataPath; }
    utils::SettingsStore* GetSettings() const { return _settings; }
    void enterAccount(int userId);

    // The per-session objects: all made at once (the sign-in makes them in two steps around the
    // signed-in user) and deleted when the session closes (the user list before the group list,
    // so that every user has left its groups before the groups go).
    void createSessionModel();
    void deleteSessionModel();

    // low + a draw of the process-wide generator modulo (high - low + 1).
    static int randInt(int low, int high);
    // Empty when the password is acceptable, else the rule it breaks, for the user.
    static QString validatePassword(const QString& password);

    // Navigation paths: a scheme, "://", then the user set, group and user segments ("id:name",
    // or "?" when not given), then what the page itself needs. The name is for people reading
    // the path and is never read back. objectFromPath gives the deepest of the three that is
    // given (null when it names nothing known) and, when asked and present, the segments after
    // the third.
    static KObject* objectFromPath(const QString& path, QStringList* rest = nullptr);
    // The path of a user under a scheme, shown within a set (the set of all users is replaced by
    // the user's first group).
    static QString pathFromUser(const QString& scheme, KUser* user, KUserSet* set);

    // The fixed user sets of the contacts tree, registered by its model in the order -1 to -4.
    void registerUserSet(KUserSet* set);
    void unregisterUserSet(KUserSet* set);
    KUserSet* usersetFromId(int id) const;

    // Offers one record of a service answer to the group list, then the user list, then the chat
    // hub; true when one of them took it.
    bool updateObjectFromXml(const QDomElement& element, bool attributeLayout);
    void setState(ENetworkState state, EServerCommandError error = SERVERERROR_OK);
    // The messages of a chat history file that older versions wrote in binary form, oldest first;
    // the caller owns them. Empty for a file that is missing, of another kind or newer.
    QList<KChatMessage*> readMessagesFromHistory(const QString& path) const;
    // Converts every such file of the account's chat folder into a history folder, once.
    void convertOldChatHistory() const;
    bool hasUserToInviteAtConnect() const;
    // Carries out the request taken from a link, in the opened session: asks the views for the
    // invitation wizard or the invitation answer, tells why it cannot, or starts the download.
    void executeInvitationAtConnect();

signals:
    void commandStepChanged(int step);
    void opened();
    void closed();
    void stateChanged();
    void openedChanged(bool opened);
    void objectCreated(KObject* object);
    void objectModified(KObject* object);
    // A link asks to invite someone who is not a contact yet (a user name or "#" and a
    // hashtag): the invitation wizard opens for that name and message, without group.
    void inviteUserRequested(const QString& userName, const QString& message);
    // A link names a user who invites me: the answer dialog that accepts that invitation opens.
    void acceptInvitationRequested(KUser* user);

public slots:
    // Signs out through the disconnection dialog, which shows the user's avatar while it does.
    void OnClose();
    // Asks again for a sign-in of the remembered user, through the sign-in dialog.
    void OnReopen();
    void open(const QString& userName, const QString& password);
    // Signs in again with the same account: at once when signed out, else once signed out.
    void reopen();
    // Signs out: the session closes when the service has answered, whatever it answers.
    void close();
    // Stops a sign-in under way; the session is closed with ABORTED.
    void cancelOpen();
    void abort(EServerCommandError error = SERVERERROR_ABORTED, const QString& text = QString());
    void cmdCloseNetworkDone();
    void checkUpdate();
    void onModified();
    // Takes a product link (an invitation, a hashtag or a download), asks the user, and keeps
    // the request until the session is opened.
    void inviteUserAtConnect(QString const& link);
    void cmdOpenNetworkDone();
    void sharedFoldersRead();

private:
    void setCommandStep(int step);
    // The objects of a session, in the order the sign-in makes them: first the relay connection,
    // refresh queue, picture cache, chat hub, thumbnail store and the user and group lists; the
    // transfer scheduler and the search hub once the signed-in user exists.
    void createSessionLists();
    void createSessionServices();
    void readSignInPeople(const QDomElement& root, bool attributeLayout);
    void tearDown();
    void deleteNetworkWindow();
    KObject* objectFromSegments(const QStringList& segments) const;
    void emit_stateChanged();

    static int s_state;
    KCmdOpenNetwork* _cmdOpenNetwork = nullptr;
    KServerCommand* _cmdCloseNetwork = nullptr;
    int _networkMode = CNXMODE_AUTOMATIC;
    bool _multiSearch = true;
    quint16 _serverPort = DEFAULT_PORT;
    KNetworkServer* _networkServer = nullptr;
    int _commandStep = 0;
    EServerCommandError _error = SERVERERROR_OK;
    QString _errorOption;
    QString m_sid;
    WNetworkWindow* _networkWindow = nullptr;
    // Kept in memory only, so that the session can sign in again; never written anywhere.
    QString _userName;
    QString _password;
    // Set by reopen: the sign-out's completion signs in again, and the next session's main window
    // shows at once.
    bool _reopen = false;
    utils::SettingsStore* _settings;
    QString _dataPath;
    KNetworkTunnel* _tunnel = nullptr;
    KNetworkUpdate* _networkUpdate = nullptr;
    KNetworkCache* _networkCache = nullptr;
    KNetworkChat* _networkChat = nullptr;
    KThumbnails* _thumbnails = nullptr;
    KUserList* _users = nullptr;
    KGroupList* _groups = nullptr;
    KNetworkTraffic* _networkTraffic = nullptr;
    KNetworkSearch* _networkSearch = nullptr;
    KNetworkViewModel* _networkViewModel = nullptr;
    QList<KUserSet*> _userSets;
    // The request taken from a link: a user name or "#" and a hashtag, an invitation message, and
    // the download link in the scheduler's form (two backslashes, user, path with backslashes).
    QString m_userToInvite;
    QString m_inviteMessage;
    QString m_downloadLink;
};

// The scheme of the folder pages' navigation paths, with its separator.
inline const QString FOLDERS_SCHEME = QStringLiteral("folders://");
