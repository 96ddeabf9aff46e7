#pragma once
// The address of one node of anybody's share tree: a user, one computer of that user, one shared
// folder of that computer and the names below it. It travels in every sharing, search, thumbnail
// and transfer message, keys transfers and thumbnails, and turns a text received from a peer into
// a node of the local mirror of that peer's tree or, on the serving side, into a node of my own
// tree and its file on disk. It also decides whether a contact may act on one of my folders.
//
// Text forms: two backslashes, then names separated by one backslash: the user, the computer's
// connection id (the canonical form) or its display name (the pretty form) or nothing (the form
// for peers that know one computer per user), the folder, and each name below it.
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstddef>

class KCnxMsgIn;
class KConnectionShareAbstract;
class KSharedFolder;
class KSharedItem;
class KUserAccepted;
class KUserConnection;

class KSharePath {
public:
    // Answers of the owner's access check.
    enum EAccessResult { ACCESS_ALLOWED = 0, ACCESS_NONE = 1, ACCESS_WRONGPASSWORD = 2, ACCESS_TOOLOW = 3 };

    KSharePath();
    // Parses a text as seen through the computer it came from (which tells whose tree a path
    // without a computer names), or, without one, as naming user and computer itself. The
    // computer node, when given, names the computer of a path that names none.
    KSharePath(const QString& text, const KUserConnection* connection,
               KConnectionShareAbstract* computer = nullptr);
    // A text received in a peer message, relative to the computer the message came from.
    KSharePath(const QString& text, const KCnxMsgIn* message);
    KSharePath(const QString& text, std::nullptr_t);
    // The path of a node.
    explicit KSharePath(const KSharedItem* node);
    // A plain disk path (or key), kept as it is: never parsed, never resolved to a node.
    KSharePath(const QString& diskPath, bool local);

    // The signed-in user or an accepted contact; null when the first name did not resolve.
    KUserAccepted* user() const;
    KSharedFolder* folder() const;
    KConnectionShareAbstract* connexionShare() const;
    // The live connection of the computer named; null for this computer and when none is named.
    KUserConnection* connexion() const;
    QStringList subpath() const { return _subpath; }
    int parseError() const { return _parseError; }
    QString parsed() const { return _raw; }
    bool isLocal() const { return _local; }
    bool isOk() const;

    QString toPath(bool withComputer, bool pretty) const;
    QString toLocalPath() const { return toPath(true, false); }
    QString toPrettyPath() const { return toPath(true, true); }
    QString toDistantPath() const { return toPath(false, false); }

    // The node the whole path names in the trees held here, or null.
    KSharedItem* target() const;
    // The node the path names or, where it is not there, the deepest node on the way to it.
    KSharedItem* nearestNode() const;
    KSharedFolder* targetFolder() const;
    // For a path into a connected contact's computer whose nodes are not listed yet: makes
    // placeholder folder and directory nodes for the missing names and answers the last one.
    KSharedItem* create();
    // The disk file of a path into my own shares: only a node that my tree holds, and only when
    // its real place stays inside the folder's source. A local path answers its own text.
    QString localPathFromPath() const;
    QString filename() const;

    // The owner's check: may this contact act with this level on the folder, given this password?
    int userIsAllowed(const KUserAccepted* contact, int neededLevel, const QString& password) const;

private:
    // The deepest node of the path held here, and whether it is the one the whole path names.
    KSharedItem* walk(bool* whole) const;
    int parse(const QString& text, const KUserConnection* connection, KConnectionShareAbstract* computer);
    void takeNames();

    QPointer<KUserAccepted> _user;
    QPointer<KSharedFolder> _folder;
    QPointer<KConnectionShareAbstract> _connectionShare;
    QStringList _subpath;
    int _parseError = 0;
    QString _userName;
    QString _folderName;
    QString _computerName;
    QString _computerDisplayName;
    QString _raw;
    bool _local = false;
    bool _mine = false;
};

Q_DECLARE_METATYPE(KSharePath)
