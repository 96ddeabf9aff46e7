#include "KSharePath.h"

#include <QElapsedTimer>
#include <QHash>

#include "KConnectionShare.h"
#include "KConnectionShareMe.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KSharedDirectory.h"
#include "KSharedFolderMe.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "KUserShare.h"
#include "net/KCnxMsgIn.h"
#include "net/KUserConnection.h"
#include "utils/assert_log.h"
#include "utils/localFiles.h"
#include "utils/safeName.h"

namespace {
// Two backslash characters once the escapes are read.
const QString DOUBLE_BACKSLASH = QStringLiteral("\\\\");
const QString CURRENT = QStringLiteral(".");

// The lookup uses the lower-case name, so the case typed in a path does not matter. Users that are
// neither the signed-in one nor accepted give null, and their paths do not parse.
KUserAccepted* userFromName(const QString& name)
{
    KUserList* users = App && App->network ? App->network->users() : nullptr;
    KUser* user = users ? users->userFromName(name.toLower()) : nullptr;
    if (!user || (user->userType() != USERTYPE_ME && user->userType() != USERTYPE_ACCEPTED))
        return nullptr;
    return qobject_cast<KUserAccepted*>(user);
}

KConnectionShareAbstract* shareOf(const KUserConnection* connection)
{
    return connection ? connection->connectionShare() : nullptr;
}

// "." only stands for the node before it; every other name below a folder must be a plain name.
bool isPathName(const QString& name)
{
    return name == CURRENT || utils::isSafeName(name);
}

// Wrong folder passwords a contact may give per folder and minute before its guesses are refused
// unread.
constexpr int PASSWORD_TRIES = 5;
constexpr qint64 PASSWORD_WINDOW_MS = 60000;

// Keyed by contact id and folder id, so failures on one folder do not count on another. The times
// are milliseconds on clock, not the time of day.
struct PasswordFailures {
    QHash<QPair<int, int>, QList<qint64>> times;
    QElapsedTimer clock;
};

PasswordFailures& passwordFailures()
{
    static PasswordFailures failures;
    if (!failures.clock.isValid())
        failures.clock.start();
    return failures;
}

// The recent failures of a contact on a folder, older ones forgotten.
QList<qint64>& recentFailures(int contact, int folder)
{
    PasswordFailures& failures = passwordFailures();
    // Creates an empty list on first use. The reference points into the hash, so it must not be
    // kept across a later insertion.
    QList<qint64>& times = failures.times[{contact, folder}];
    const qint64 now = failures.clock.elapsed();
    // With now at 70000, a failure at 9000 is dropped (61000 ms old) and one at 10000 stays
    // (exactly 60000).
    times.removeIf([now](qint64 time) { return now - time > PASSWORD_WINDOW_MS; });
    return times;
}
} // namespace

KSharePath::KSharePath() = default;

KSharePath::KSharePath(const QString& text, const KUserConnection* connection, KConnectionShareAbstract* computer)
    : _raw(text)
{
    _parseError = parse(text, connection, computer);
    // Runs after a failed parse too, so toPath() can still print the part that was resolved and
    // the names left in _subpath.
    takeNames();
}

KSharePath::KSharePath(const QString& text, const KCnxMsgIn* message)
    : KSharePath(text, message ? message->connection() : nullptr)
{
}

// A literal nullptr would fit both pointer overloads equally well and be ambiguous; this overload
// settles it as no connection.
KSharePath::KSharePath(const QString& text, std::nullptr_t)
    : KSharePath(text, static_cast<const KUserConnection*>(nullptr))
{
}

// Climbs from the node to the root, so names are met deepest first and prepend() puts them in
// order: a file f in directory d gives [d, f]. _user is found only if the climb reaches a user
// share.
KSharePath::KSharePath(const KSharedItem* node)
{
    for (const KSharedItem* item = node; item; item = item->father()) {
        switch (item->type()) {
        case SHAREDTYPE_USERSHARE:
            _user = item->user();
            break;
        case SHAREDTYPE_CONNECTIONSHARE:
            _connectionShare = qobject_cast<KConnectionShareAbstract*>(const_cast<KSharedItem*>(item));
            ASSERT_LOG(_connectionShare);
            break;
        case SHAREDTYPE_SHAREDFOLDER:
            _folder = static_cast<KSharedFolder*>(const_cast<KSharedItem*>(item));
            break;
        default:
            _subpath.prepend(item->name());
            break;
        }
    }
    takeNames();
}

// The bool only selects this overload; its value is not used. No node is resolved, so target()
// gives null for such a path, while toPath() returns the text unchanged.
KSharePath::KSharePath(const QString& diskPath, bool)
    : _raw(diskPath)
    , _local(true)
{
}

// The names are copied once, so that printing never touches the nodes again.
void KSharePath::takeNames()
{
    if (_user) {
        _userName = _user->name();
        _mine = _user->isMe();
    }
    if (_folder)
        _folderName = _folder->name();
    if (_connectionShare) {
        _computerName = _connectionShare->name();
        _computerDisplayName = _connectionShare->displayName();
    }
}

int KSharePath::parse(const QString& text, const KUserConnection* connection, KConnectionShareAbstract* computer)
{
    if (!text.startsWith(DOUBLE_BACKSLASH))
        return 1;
    // Empty parts are skipped, so doubled or trailing backslashes make no difference.
    _subpath = text.mid(2).split(u'\\', Qt::SkipEmptyParts);
    if (_subpath.isEmpty())
        return 1;
    KUserAccepted* user = userFromName(_subpath.takeFirst());
    if (!user)
        return 1;
    _user = user;
    KUserMe* me = KUserMe::me();
    // Chooses the computer for a path that names none: the one at the other end of the connection
    // if the path names its user, or this computer if it names the signed-in user. For a third
    // user none is chosen here.
    if (connection) {
        if (connection->user() == user)
            _connectionShare = shareOf(connection);
        else if (user == me)
            _connectionShare = me->connectionShareMe();
    }
    if (_subpath.isEmpty())
        return 0;

    // The first name may be a computer's id or already a folder. Only an id that matches is
    // removed from _subpath; a match also overrides the computer chosen above.
    const ulid::ULID id = proto::unmarshallULID(_subpath.first());
    if (KUserConnection* named = user->connections()->connectionById(id)) {
        _connectionShare = shareOf(named);
        _subpath.removeFirst();
    } else if (user == me && id == me->connectionId()) {
        _connectionShare = me->connectionShareMe();
        _subpath.removeFirst();
    } else if (computer && computer->user() && computer->user()->id() == user->id()) {
        // The name stays in _subpath here, because it is taken for the folder on the given
        // computer.
        _connectionShare = computer;
    } else if (!connection) {
        return 1;
    }
    if (_subpath.isEmpty())
        return 0;
    if (!_connectionShare)
        return 1;

    // When the folder is unknown, the user, the computer and the full _subpath stay set, and
    // create() relies on that.
    KSharedItem* child = _connectionShare->searchChild(_subpath.first());
    if (!child || !child->isSharedFolder())
        return 1;
    // Names from a peer below the folder: none may leave the folder or name two levels at once.
    for (const QString& name : std::as_const(_subpath)) {
        if (!isPathName(name))
            return 1;
    }
    _folder = static_cast<KSharedFolder*>(child);
    _subpath.removeFirst();
    return 0;
}

KUserAccepted* KSharePath::user() const
{
    return _user;
}

KSharedFolder* KSharePath::folder() const
{
    return _folder;
}

KConnectionShareAbstract* KSharePath::connexionShare() const
{
    return _connectionShare;
}

KUserConnection* KSharePath::connexion() const
{
    return _connectionShare ? _connectionShare->connection() : nullptr;
}

// Says that the names were resolved down to the folder, not that the names below it exist;
// target() tells that.
bool KSharePath::isOk() const
{
    return _parseError == 0 && _user;
}

QString KSharePath::toPath(bool withComputer, bool pretty) const
{
    if (_local)
        return _raw;
    if (_userName.isEmpty())
        return QString();
    QString text = DOUBLE_BACKSLASH + _userName;
    // With an unknown computer, the path of another user ends after the user name, while one's own
    // goes on with the folder. parse() looks a computer up by id, not by the display name that
    // pretty prints.
    if (withComputer) {
        if (!_computerName.isEmpty())
            text += u'\\' + (pretty ? _computerDisplayName : _computerName);
        else if (!_mine)
            return text;
    }
    if (!_folderName.isEmpty())
        text += u'\\' + _folderName;
    for (const QString& name : _subpath)
        text += u'\\' + name;
    return text;
}

KSharedItem* KSharePath::target() const
{
    bool whole = false;
    KSharedItem* node = walk(&whole);
    return whole ? node : nullptr;
}

// For docs\a\b where b does not exist, this gives the node of a, while target() gives null.
KSharedItem* KSharePath::nearestNode() const
{
    bool whole = false;
    return walk(&whole);
}

KSharedItem* KSharePath::walk(bool* whole) const
{
    *whole = false;
    if (!isOk())
        return nullptr;
    if (_folder) {
        KSharedItem* node = _folder;
        for (const QString& name : _subpath) {
            // The name stands for the node already reached, so docs\.\a leads to the same node as
            // docs\a.
            if (name == CURRENT)
                continue;
            KSharedItem* child = node->searchChild(name);
            if (!child)
                return node;
            node = child;
        }
        *whole = true;
        return node;
    }
    *whole = true;
    // Without a folder the path ends at a computer or, failing that, at the user, and counts as
    // followed whole.
    if (_connectionShare)
        return _connectionShare;
    return _user->userShare();
}

KSharedFolder* KSharePath::targetFolder() const
{
    KSharedItem* node = target();
    // The type is checked before the cast, so a directory or file below the folder gives null.
    return node && node->isSharedFolder() ? static_cast<KSharedFolder*>(node) : nullptr;
}

KSharedItem* KSharePath::create()
{
    // Nothing is created below a folder that parse() found: a missing name there makes this null.
    // Nodes are built only after a failed parse whose user and computer are known and connected.
    if (isOk())
        return target();
    KUserConnection* connection = connexion();
    if (!_user || !_connectionShare || !connection || !connection->isConnected())
        return nullptr;
    // The names become nodes, and later the names of downloaded files.
    for (const QString& name : std::as_const(_subpath)) {
        // Every name is checked before the first node is added, so a refused path leaves the tree
        // untouched.
        if (!utils::isSafeName(name))
            return nullptr;
    }
    // Noted before the loop, which sets _folder itself; the step after the loop needs to know
    // whether the folder is new.
    const bool hadFolder = _folder;
    KSharedItem* node = hadFolder ? static_cast<KSharedItem*>(_folder) : _connectionShare;
    // The names stay in the path, which goes on naming the same node and printing the same text.
    for (const QString& name : std::as_const(_subpath)) {
        // Containers already there are reused, so no second node of the same name is added for
        // them.
        if (KSharedItem* existing = node->searchChild(name); existing && existing->isContainer()) {
            node = existing;
            continue;
        }
        KSharedItem* child = nullptr;
        // The level decides the type. For [docs, a] on a computer, docs becomes a shared folder
        // that is its own shared folder, and a becomes a directory belonging to docs.
        if (node->isConnectionShare()) {
            auto* folder = new KSharedFolder(name, node->isLocal(), -1);
            folder->setSharedFolder(folder);
            child = folder;
        } else {
            child = new KSharedDirectory(name, false, -1);
            child->setSharedFolder(_folder);
        }
        node->addChild(child);
        node = child;
        if (child->isSharedFolder())
            _folder = static_cast<KSharedFolder*>(child);
    }
    if (!hadFolder && _folder) {
        // The folder's name moves from the names below it to the folder.
        _folderName = _folder->name();
        _subpath.removeFirst();
    }
    // The path now counts as parsed, so a second create() goes to target() instead of building
    // again.
    _parseError = 0;
    return node;
}

QString KSharePath::localPathFromPath() const
{
    if (_local)
        return _raw;
    if (_parseError != 0 || !_user || !_user->isMe())
        return QString();
    // The cast yields null for a folder that is not one of the signed-in user's, and also when the
    // path has no folder.
    auto* folder = qobject_cast<KSharedFolderMe*>(_folder.data());
    KSharedItem* node = target();
    if (!folder || !node || !node->isLocal() || node->isConnectionShare() || node->isUserShare())
        return QString();
    const QString path = node->localPath();
    // The node's disk path is given out only if it lies within the source directory of its folder;
    // otherwise the result is an empty string.
    return utils::staysInside(path, folder->source()) ? path : QString();
}

QString KSharePath::filename() const
{
    QString name;
    if (!_subpath.isEmpty()) {
        name = _subpath.last();
    } else {
        // Either separator may come last: in C:/dir\x.txt they stand at 2 and 6, so the name
        // starts at 7 and is x.txt. A text without any is taken whole.
        const qsizetype slash = qMax(_raw.lastIndexOf(u'/'), _raw.lastIndexOf(u'\\'));
        name = slash > 0 ? _raw.mid(slash + 1) : _raw;
    }
    // The name may become the name of a file on this computer.
    return utils::isSafeName(name) ? name : QString();
}

int KSharePath::userIsAllowed(const KUserAccepted* contact, int neededLevel, const QString& password) const
{
    if (_parseError != 0)
        return _parseError;
    if (!_user || !_user->isMe())
        return ACCESS_NONE;
    auto* folder = qobject_cast<KSharedFolderMe*>(_folder.data());
    // Without a folder the level is 0, and the test below then stops before it touches the null
    // pointer.
    const int level = folder ? folder->accessForUser(contact, nullptr) : 0;
    // A folder whose directory is missing is not offered: asked for all the same, it is not found,
    // rather than served empty as if its files were gone.
    if (level == 0 || folder->isSourceMissing())
        return ACCESS_NONE;
    if (folder->isProtected()) {
        // A null contact is counted under id 0.
        QList<qint64>& failures = recentFailures(contact ? contact->id() : 0, folder->id());
        // After five recent failures even the right password is refused, as it is not compared at
        // all.
        if (failures.size() >= PASSWORD_TRIES || !folder->passwordMatches(password)) {
            // Refused tries are not recorded, so the list stops at five and the block ends by
            // itself. With failures at 0, 10, 20, 30 and 40 s, a try at 50 s is refused, but at 61
            // s the first has expired and the password is compared again.
            if (failures.size() < PASSWORD_TRIES)
                failures.append(passwordFailures().clock.elapsed());
            return ACCESS_WRONGPASSWORD;
        }
    }
    // Tested after the password, so on a protected folder a contact learns that its level is too
    // low only once the password matches.
    if (level < neededLevel)
        return ACCESS_TOOLOW;
    return ACCESS_ALLOWED;
}
