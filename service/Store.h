#pragma once
// The stand-in's persistent state, one SQLite file in the state folder: accounts, contacts of
// every kind, groups and their members, devices and sessions. Every statement is prepared with
// bound values; passwords are kept only as salted slow hashes and session ids only as digests.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

#include "Crypto.h"

namespace standin {
struct Account {
    qint64 id = 0;
    QString name;
    int format = 2;
    bool suspended = false;
    bool admin = false;
    QString gender;
    QString email;
    QString branding;
    QString statusText;
    int avatar = 0;
    QDate creationDate;
    QString lastConnection;
};

// What an account keeps beside its sign-in data: the public profile, the e-mail notifications
// chosen, an address waiting for validation and what the client said at the last sign-in.
struct Profile {
    QString fullName;
    QString country; // a two-letter code in lower case, or empty
    QDate birthDate;
    QString description;
    bool exDirectory = false; // found only by the exact user name
    bool showInNews = false;
    QString nextEmail;
    QString community;
    QString language;
    QString version;
    int contactsLimit = 0;
    QStringList tags; // without "#", in the user's order
    QMap<QString, QString> notifications; // event -> ways joined by "|"
};

// A search of accounts: by user name, or by hashtag when the text begins with "#".
struct AccountSearch {
    QString text;
    bool like = false; // names (or tags) containing the text, else the exact one
    QString community;
    QString language;
    bool recentOnly = false; // signed in during the last 7 days
    int offset = 0;
    int limit = 0;
};

// One computer of a user, as its last sign-in described it.
struct Device {
    QString connectionId;
    QString deviceName;
    QString platform;
    QString channel;
    QString version;
    QString key;
    int port = 0;
    QString privateIp;
    QString publicIp;
};

// Another user as one account sees him: the record tag names the kind.
struct Contact {
    Account account;
    QString tag; // accepteduser, inviteduser, invitemeuser, banneduser
    QString surname;
    QString comments;
    QString message;
    int refused = 0;
};

struct Group {
    qint64 id = 0;
    QString name;
    QString password;
    QDate creationDate;
};

// A chat message kept for a recipient who had a device that was not connected.
struct ChatMessage {
    qint64 id = 0;
    qint64 senderId = 0;
    QString messageId;
    bool isPublic = false;
    QString text;
    QString html;
    QDateTime created;
};

struct Session {
    qint64 userId = 0;
    QString connectionId;
};

// The transfer totals of a session, as the sign-out reports them.
struct SignOutReport {
    QString direct;
    QString downloadSize;
    QString uploadSize;
    QString uploadSpeed;
    QString downloadSpeed;
};

// The relation an account has with another, as the command line names it.
enum class LinkKind { Accepted, Invited, Inviting, Banned };

class Store {
public:
    // What one account can make the store hold: its devices (the one that signed in least
    // recently makes room for a new one) and its open sessions (the oldest go first).
    static constexpr int MAX_DEVICES = 16;
    static constexpr int MAX_SESSIONS = 16;
    // Remote-log lines come without a session: only the newest are kept, each cut to a length.
    static constexpr int MAX_DISTANT_LOGS = 1000;
    static constexpr int MAX_DISTANT_LOG_LINE = 4096;
    // Sign-out reports: only the newest are kept, each value cut to a length.
    static constexpr int MAX_SIGN_OUTS = 1000;
    static constexpr int MAX_SIGN_OUT_VALUE = 32;

    // How many accepted contacts an account may have unless its profile says otherwise.
    static constexpr int DEFAULT_CONTACTS_LIMIT = 500;
    // The e-mails the service sends are kept for looking at, the newest ones only.
    static constexpr int MAX_SENT_MAILS = 1000;

    Store();
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    bool open(const QString& path);
    QString lastError() const { return _lastError; }

    // A new account with the given data (its id, dates, status text and avatar are the
    // service's own), password and profile (a limit of 0 takes the default).
    std::optional<qint64> addAccount(const Account& account, const QString& password, Profile profile = Profile());
    std::optional<Account> accountByName(const QString& name);
    std::optional<Account> accountById(qint64 id);
    bool checkPassword(qint64 accountId, const QString& password);
    // The current password proven by its digest (crypto::passwordDigest).
    bool checkPasswordDigest(qint64 accountId, const QString& digest);
    bool setPassword(qint64 accountId, const QString& password);
    // Account columns the owner changes: "gender" or "email" (the validated address).
    bool setAccountText(qint64 accountId, const char* column, const QString& text);
    // The account's profile; the defaults when it has none.
    Profile profile(qint64 accountId);
    bool saveProfile(qint64 accountId, const Profile& profile);
    // The address waiting for validation becomes the account's address.
    bool validateEmail(const QString& name);
    // An e-mail the service sends: "validation" to an account's new address, "invitation" to
    // someone a user invites.
    bool recordMail(qint64 accountId, const QString& address, const QString& kind, const QString& message);
    int acceptedCount(qint64 accountId);
    // The account has as many accepted contacts as its profile allows.
    bool isContactsFull(qint64 accountId);
    bool touchLastConnection(qint64 accountId);

    bool addLink(const QString& owner, const QString& other, LinkKind kind, const QString& message);
    std::optional<qint64> addGroup(const QString& owner, const QString& name, const QString& password);
    bool addMember(const QString& owner, const QString& group, const QString& member);

    // Records the device a sign-in came from; its key is made once and never changes. A new
    // device beyond the account's limit replaces the one that signed in least recently, whose
    // sessions end with it.
    std::optional<Device> saveDevice(qint64 userId, Device device);
    std::optional<Device> device(qint64 userId, const QString& connectionId);
    QList<Device> devices(qint64 userId);

    // A new session: returns the session id, which is stored only as its digest. The account's
    // oldest sessions beyond its limit end.
    std::optional<QString> createSession(qint64 userId, const QString& connectionId);
    std::optional<Session> session(const QString& sid);
    bool deleteSession(const QString& sid);

    QList<Contact> contacts(qint64 userId);
    std::optional<Contact> contact(qint64 userId, qint64 otherId);
    QList<Group> groups(qint64 ownerId);
    std::optional<Group> group(qint64 ownerId, qint64 groupId);
    // The users who accepted the user and whom the user accepted.
    QSet<qint64> mutualContacts(qint64 userId);
    // The owner's groups that hold the member.
    QList<qint64> groupIdsOf(qint64 ownerId, qint64 memberId);

    // What is kept for one recipient, and so the most his sign-in answer carries: messages, and
    // their characters (id, text and HTML).
    static constexpr int MAX_KEPT_CHAT_MESSAGES = 200;
    static constexpr qint64 MAX_KEPT_CHAT_CHARACTERS = 1024 * 1024;
    std::optional<qint64> addChatMessage(qint64 recipientId, const ChatMessage& message);
    // The oldest messages kept for the recipient, as many as the bound holds (the oldest one
    // always, so that what a store kept before the bound never stops the others); the rest waits
    // until these are deleted.
    QList<ChatMessage> chatMessages(qint64 recipientId);
    // How many messages are kept for the recipient, and their characters (id, text and HTML).
    struct Kept {
        int count = 0;
        qint64 characters = 0;
    };
    Kept keptChatMessages(qint64 recipientId);
    bool deleteChatMessage(qint64 recipientId, qint64 id);

    // Keeps the line (cut to its limit) and forgets the oldest beyond the limit of lines.
    bool recordDistantLog(int severity, const QString& uid, const QString& line);
    // Keeps the report (values cut to their limit) and forgets the oldest beyond the limit.
    bool recordSignOut(const Session& session, const SignOutReport& report);

    // What the signed-in user changes on his own circle. Each is false when nothing matched.
    bool setStatusText(qint64 userId, const QString& text);
    bool setLinkText(qint64 ownerId, qint64 otherId, const char* column, const QString& text);
    bool deleteLink(qint64 ownerId, qint64 otherId);
    bool banUser(qint64 ownerId, qint64 otherId);
    // `ownerId` invites `otherId` (again), with a message; a block of `otherId` is lifted.
    bool invite(qint64 ownerId, qint64 otherId, const QString& message);
    // Answers an invitation `otherId` sent to `ownerId`: accepted both ways (what each calls the
    // other is kept), or refused with the refusal's message in place of the invitation's.
    bool acceptInvitation(qint64 ownerId, qint64 otherId);
    bool refuseInvitation(qint64 ownerId, qint64 otherId, const QString& message);
    std::optional<qint64> createGroup(qint64 ownerId, const QString& name, const QString& password);
    // The owner's group of that name, whatever its letter case.
    std::optional<Group> groupByName(qint64 ownerId, const QString& name);
    // Puts the member in that group of the owner and takes him out of the owner's others
    // (group 0, the default group, is no group of the store).
    bool fileInGroup(qint64 ownerId, qint64 memberId, qint64 groupId);
    bool deleteGroup(qint64 ownerId, qint64 groupId);
    // Group columns changed by the owner: "name" (unique per owner) or "password".
    bool setGroupText(qint64 ownerId, qint64 groupId, const char* column, const QString& text);
    bool addMemberById(qint64 ownerId, qint64 groupId, qint64 memberId);
    bool removeMember(qint64 ownerId, qint64 groupId, qint64 memberId);

    // Avatars of users and groups, by the type text and id of the object.
    struct Avatar {
        int version = 0;
        QString format;
        QByteArray data;
    };
    std::optional<Avatar> avatar(const QString& type, qint64 id);
    // Stores a new picture and returns its version (one above the last).
    std::optional<int> putAvatar(const QString& type, qint64 id, const QString& format, const QByteArray& data,
        const QByteArray& thumbnail);

    // Accounts that are not suspended, page by page in name order. Accounts kept out of the
    // directory are found only by their exact name.
    QList<Account> searchAccounts(const AccountSearch& search);
    // Hashtags of any account that begin with the text (letter case aside), each once.
    QStringList tagsStartingWith(const QString& text, int limit);

private:
    bool createSchema();
    // Forgets the account's devices (and their sessions) but the `keep` latest signed in.
    bool dropLeastRecentDevices(qint64 userId, int keep);
    std::optional<qint64> accountId(const QString& name);
    // Compares a secret with the salt, hash and iterations that the statement selects for an id.
    bool verifyStored(const QString& sql, qint64 accountId, const QString& secret);
    bool saveProfileRows(qint64 accountId, const Profile& profile);
    bool fail(const QString& message);

    QString _connectionName;
    QSqlDatabase _db;
    QString _lastError;
};
} // namespace standin
