#include "KConnectionShare.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTimer>
#include <limits>

#include "KListingBudget.h"
#include "KSharePath.h"
#include "KSharedCustom.h"
#include "KSharedFolderMe.h"
#include "KTrafficDownloadDirectory.h"
#include "KUserAccepted.h"
#include "KUserShare.h"
#include "net/KBlowFish.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"
#include "utils/LogRepeats.h"
#include "utils/assert_log.h"
#include "utils/cpuTime.h"
#include "utils/log.h"

namespace {
const QString CURRENT_SUFFIX = QStringLiteral("\\.");

bool existsOnDisk(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Removes what my tree holds below a directory, depth first; what it does not hold stays.
void emptyDirectory(const KSharedItem* directory, const QString& diskPath)
{
    QDir disk(diskPath);
    for (const KSharedItem* child : directory->children()) {
        const QString childPath = diskPath + u'/' + child->name();
        // A link is removed as a link: what it points to is no part of the share.
        if (child->isDirectory() && !QFileInfo(childPath).isSymLink()) {
            emptyDirectory(child, childPath);
            if (!disk.rmdir(child->name()))
                qCWarning(utils::log::debug).noquote() << "error removing dir" << diskPath << child->name();
        } else if (!QFile::remove(childPath)) {
            qCWarning(utils::log::debug).noquote() << "error removing file" << childPath;
        }
    }
}

// The children of `node` by id, and with `deep` every node below it, the one searchChild(int) or
// searchId() finds where ids repeat: the children first, then what lies below each, in order. A
// message names thousands of ids: the tree is walked once for all of them, not once for each.
// With `wanted`, only those ids are taken, and the walk ends once each was found: a contact's
// tree may hold hundreds of thousands of nodes, and a notice names a few.
void indexIds(const KSharedItem* node, bool deep, QHash<qint32, KSharedItem*>& byId,
              const QSet<qint32>* wanted = nullptr)
{
    const QList<KSharedItem*> children = node->children();
    for (KSharedItem* child : children) {
        if ((!wanted || wanted->contains(child->id())) && !byId.contains(child->id()))
            byId.insert(child->id(), child);
    }
    for (const KSharedItem* child : children) {
        if (wanted && byId.size() == wanted->size())
            return;
        if (deep && child->childCount() > 0)
            indexIds(child, deep, byId, wanted);
    }
}

// The fields of an item record after its name, read and dropped.
void skipRecordTail(KCnxMsgIn* message)
{
    qint32 number = 0;
    QDateTime date;
    *message >> number >> date >> number >> number;
    if (number != 0)
        *message >> date;
    *message >> number;
    if (number != 0)
        KSharedCustom::skipMsg(message);
}
// Reads the records of a page one at a time: the record's id, type and name, then `take` reads the
// rest of it or skips it. A record of another kind leaves the rest of the page unreadable.
template <typename Take>
void readPageRecords(KCnxMsgIn* message, qint32 count, Take take)
{
    for (qint32 i = 0; i < count && message->status() == QDataStream::Ok; ++i) {
        qint32 id = 0;
        qint32 type = 0;
        QString name;
        *message >> id >> type >> name;
        if (!KSharedItem::isRecordType(type))
            break;
        take(id, type, name);
    }
}
} // namespace

int KConnectionShare::requestDelayMs = 500;
int KConnectionShare::retryDelayMs = 8000;
int KConnectionShare::maxChildren = 200000;
int KConnectionShare::maxFolders = 4096;
int KConnectionShare::relistWaitMs = 4000;
int KConnectionShare::relistWaitMostMs = 600000;

KConnectionShare::KConnectionShare(KUserConnection* connection)
    : KConnectionShareAbstract(connection->connectionId(), false)
    , _connection(connection)
{
    connect(connection, &KUserConnection::connected, this, &KConnectionShare::OnRequestSharedFolders);
    connect(connection, &KUserConnection::disconnected, this, &KConnectionShare::OnReset);
    _requestTimer.setSingleShot(true);
    _retryTimer.setSingleShot(true);
    _noticeTimer.setSingleShot(true);
    connect(&_requestTimer, &QTimer::timeout, this, &KConnectionShare::askOwn);
    connect(&_retryTimer, &QTimer::timeout, this, &KConnectionShare::checkFolderList);
    connect(&_noticeTimer, &QTimer::timeout, this, &KConnectionShare::actOnNotices);
}

KConnectionShare::~KConnectionShare()
{
    OnReset();
    if (KSharedItem* owner = father())
        owner->removeChild(this);
}

bool KConnectionShare::msgEvent(qint16 type, KCnxMsgIn* message)
{
    // Her answers and notices cost what deciphering them took and what reading them takes, counted
    // against all her listings; her requests of my shares are bounded where they are served.
    const auto kind = quint16(type);
    const bool hers = kind != SHARINGMSG_REQUESTOBJECTS && kind != SHARINGMSG_DELETEOBJECTS
        && kind != SHARINGMSG_RENAMEOBJECT && kind != SHARINGMSG_CREATEDIRECTORY;
    const QPointer<KUserAccepted> owner = hers ? user() : nullptr;
    const qint64 started = owner ? utils::threadCpuNs() : 0;
    const qint64 bytes = owner ? message->remaining() : 0;
    _sent = Sent::Unasked;
    switch (kind) {
    case SHARINGMSG_REQUESTOBJECTS:
        onMsgRequestObjects(message);
        break;
    case SHARINGMSG_OBJECTSMODIFIED:
        onMsgObjectsModified(message);
        break;
    case SHARINGMSG_OBJECTSDELETED:
        onMsgObjectsDeleted(message);
        break;
    case SHARINGMSG_OBJECTLIST:
        onMsgObjectList(message);
        break;
    case SHARINGMSG_OBJECTLISTPROTECTED:
        onMsgObjectListProtected(message);
        break;
    case SHARINGMSG_OBJECTLISTNOTFOUND:
        onMsgObjectListNotFound(message);
        break;
    case SHARINGMSG_DELETEOBJECTS:
        onMsgDeleteObjects(message);
        break;
    case SHARINGMSG_RENAMEOBJECT:
        onMsgRenameObject(message);
        break;
    case SHARINGMSG_RENAMEOBJECTERROR:
        onMsgRequestRefused(message, SHAREDSTATE_RENAMING);
        break;
    case SHARINGMSG_CREATEDIRECTORY:
        onMsgCreateDirectory(message);
        break;
    case SHARINGMSG_CREATEDIRECTORYERROR:
        onMsgRequestRefused(message, SHAREDSTATE_CREATINGDIRECTORY);
        break;
    case SHARINGMSG_DELETEOBJECTSERROR:
        onMsgDeleteObjectsError(message);
        break;
    case SHARINGMSG_OBJECTPATH:
        onMsgObjectPath(message);
        break;
    default:
        break;
    }
    // What the user asked for costs her nothing; what she sent unasked holds her links as well.
    if (owner && _sent != Sent::AskedByUser)
        owner->listingBudget().spent(utils::threadCpuNs() - started + qint64(double(bytes) * KBlowFish::nsPerByte()),
                                     _sent == Sent::Unasked);
    return true;
}

void KConnectionShare::askSent(const KSharedItem* target, bool byUser)
{
    _answerRoom = KListingBudget::maxBytes;
    if (byUser && target)
        _userAsks.insert(target->id(), KListingBudget::maxBytes);
}

void KConnectionShare::OnReset()
{
    // A computer that went is asked for nothing until it comes back.
    _requestTimer.stop();
    _retryTimer.stop();
    _noticeTimer.stop();
    _retryWanted = false;
    _retryAsks = false;
    _foldersComing = false;
    _askAgain = false;
    _askedByUser = false;
    _foldersRefused = false;
    _folderRecords = 0;
    _noticePending = false;
    _noticedFolders.clear();
    _answerRoom = 0;
    _userAsks.clear();
    // The waits of a list dropped stay: a computer that links again is no reason to ask sooner.
    _wholeSince.invalidate();
    // What nothing needs is freed in turns: the folder lists of a computer that leaves may hold
    // tens of megabytes of the longest texts.
    QList<KSharedItem*> needed;
    QList<KSharedItem*> unneeded;
    for (KSharedItem* folder : children())
        (folder->dropUnneededListings(nullptr) ? needed : unneeded).append(folder);
    deleteChildren(needed);
    dropChildren(unneeded);
    setChildrenVersion(0);
    changeState(~0u, false);
}

void KConnectionShare::requestFolders()
{
    const KSharePath path(this);
    if (path.isOk() && path.target())
        KUserShare::requestChildren(path, QString(), 0, !_asking);
}

qint64 KConnectionShare::holdMs() const
{
    qint64 hold = _relistAt.isForever() ? 0 : _relistAt.remainingTime();
    if (KUserAccepted* owner = user())
        hold = qMax(hold, owner->listingBudget().paidBackInMs());
    return hold;
}

void KConnectionShare::askOwn()
{
    if (const qint64 hold = holdMs(); hold > 0) {
        _requestTimer.start(int(qMin<qint64>(hold, std::numeric_limits<int>::max())));
        return;
    }
    if (std::exchange(_retryWanted, false)) {
        _retryTimer.start(retryDelayMs);
        _retryAsks = true;
    }
    _asking = true;
    requestFolders();
    _asking = false;
}

void KConnectionShare::listDropped()
{
    const auto waitAfter = [](int drops) {
        return qMin<qint64>(relistWaitMostMs, qint64(relistWaitMs) << qMin(drops - 1, 30));
    };
    // A list that stayed whole for as long as the longest wait was no lever: the waits begin again.
    if (_wholeSince.isValid() && _wholeSince.elapsed() >= relistWaitMostMs)
        _drops = 0;
    _wholeSince.invalidate();
    _drops = qMin(_drops + 1, 31);
    _relistAt.setRemainingTime(waitAfter(_drops));
}

void KConnectionShare::OnRequestSharedFolders()
{
    const KSharePath path(this);
    if (!path.isOk() || !path.target())
        return;
    // An ask already to come, and no later than this one would be, covers this one too.
    const qint64 due = qMax<qint64>(requestDelayMs, holdMs());
    if (!_requestTimer.isActive() || _requestTimer.remainingTime() > due)
        _requestTimer.start(int(qMin<qint64>(due, std::numeric_limits<int>::max())));
    _retryWanted = true;
}

// An answer whose pages keep coming is waited for. One whose pages stopped ends here, whoever
// asked for it, since every ask made meanwhile waits for its end; it is asked for again, whole
// (its pages set no version), while anyone still waits for the list. Otherwise an ask made at
// link-up or after a change notice that has still brought no list is made again.
void KConnectionShare::checkFolderList()
{
    const bool retry = std::exchange(_retryAsks, false);
    if (_foldersComing) {
        if (_lastFolderPage.elapsed() < retryDelayMs) {
            _retryAsks = retry;
            _retryTimer.start(int(retryDelayMs - _lastFolderPage.elapsed()));
            return;
        }
        if (_foldersRefused)
            listDropped();
        const bool waited = testState(SHAREDSTATE_UPDATING) && !_askAgain;
        answerGone();
        if (waited)
            askOwn();
        return;
    }
    if (retry && testState(SHAREDSTATE_UPDATING))
        askOwn();
}

bool KConnectionShare::mayAskFolders()
{
    if (!_foldersComing) {
        _ownAsk = _asking;
        return true;
    }
    _askAgain = true;
    _askedByUser = _askedByUser || !_asking;
    return false;
}

void KConnectionShare::answerGone()
{
    _foldersComing = false;
    _foldersRefused = false;
    _folderRecords = 0;
    if (!std::exchange(_askAgain, false))
        return;
    if (std::exchange(_askedByUser, false))
        requestFolders();
    else
        askOwn();
}

void KConnectionShare::endFolderList()
{
    if (_foldersRefused)
        listDropped();
    else
        _wholeSince.start();
    KListingBudget::listingsFreed();
    answerGone();
}

void KConnectionShare::dropFolderList(const KSharedItem* keep)
{
    if (isShown() || this == keep)
        return;
    QList<KSharedItem*> going;
    for (KSharedItem* folder : children()) {
        if (!folder->dropUnneededListings(keep))
            going.append(folder);
    }
    _requestTimer.stop();
    _retryWanted = false;
    _retryAsks = false;
    _askAgain = false;
    _askedByUser = false;
    // The rest of an answer coming is dropped; asked for again meanwhile, its end keeps no version,
    // and counts the drop.
    if (_foldersComing)
        _foldersRefused = true;
    else
        listDropped();
    setChildrenVersion(0);
    changeState(SHAREDSTATE_UPDATING, false);
    dropChildren(going);
}

KUserAccepted* KConnectionShare::requester() const
{
    KUserAccepted* contact = user();
    if (!contact)
        utils::assert_log("useraccepted", __FILE__, __LINE__, Q_FUNC_INFO);
    return contact;
}

// Serving -----------------------------------------------------------------------------------------

void KConnectionShare::onMsgRequestObjects(KCnxMsgIn* message)
{
    quint32 version = 0;
    QString text;
    QString password;
    qint32 tries = 0;
    *message >> version >> text >> password >> tries;
    if (!_connection)
        return;
    const KSharePath path(text, message);
    _connection->whenRoom([share = QPointer<KConnectionShare>(this), path, version, text, password, tries] {
        if (share)
            share->serveListing(path, version, text, password, tries);
        return true;
    });
}

// Access is checked before the password: a contact who may not see a folder learns nothing of it,
// and wrong passwords are throttled by the access check. Both are checked when the listing is
// made, which may be later than the request came.
void KConnectionShare::serveListing(const KSharePath& path, quint32 version, const QString& text,
                                    const QString& password, qint32 tries)
{
    KUserAccepted* contact = requester();
    const KSharedItem* target = path.target();
    if (contact && _connection && target && target->isLocal() && !target->isFile()) {
        if (!path.folder()) {
            target->sendChildrenToUser(contact, _connection, version);
            return;
        }
        switch (path.userIsAllowed(contact, SHAREDACCESS_VISIBLE, password)) {
        case KSharePath::ACCESS_ALLOWED:
            target->sendChildrenToUser(contact, _connection, version);
            return;
        case KSharePath::ACCESS_WRONGPASSWORD:
            _connection->sendMessage(SHARINGMSG_OBJECTLISTPROTECTED, text, tries);
            return;
        default:
            break;
        }
    }
    if (_connection)
        _connection->sendMessage(SHARINGMSG_OBJECTLISTNOTFOUND, text);
}

void KConnectionShare::onMsgRenameObject(KCnxMsgIn* message)
{
    QString text;
    QString password;
    QString name;
    *message >> text >> password >> name;
    KUserAccepted* contact = requester();
    const KSharePath path(text, message);
    const KSharedItem* target = path.target();
    bool renamed = false;
    // A file arriving keeps the name its download writes to.
    if (contact && target && (target->isCompleteFile() || target->isDirectory())
        && KSharedFolderMe::isWritableName(name)
        && path.userIsAllowed(contact, SHAREDACCESS_FULL, password) == KSharePath::ACCESS_ALLOWED) {
        const QString from = path.localPathFromPath();
        const QString to = QFileInfo(from).path() + u'/' + name;
        // A rename must never replace what is already there.
        renamed = !from.isEmpty() && !existsOnDisk(to) && QDir().rename(from, to);
    }
    if (!renamed && _connection)
        _connection->sendMessage(SHARINGMSG_RENAMEOBJECTERROR, text, name);
}

void KConnectionShare::onMsgCreateDirectory(KCnxMsgIn* message)
{
    QString text;
    QString password;
    *message >> text >> password;
    KUserAccepted* contact = requester();
    const KSharePath path(text, message);
    const KSharedItem* target = path.target();
    const auto* folder = qobject_cast<const KSharedFolderMe*>(path.folder());
    bool created = false;
    if (contact && target && target->isContainer() && folder && folder->recursive()
        && path.userIsAllowed(contact, SHAREDACCESS_READWRITE, password) == KSharePath::ACCESS_ALLOWED) {
        const QString parent = path.localPathFromPath();
        const QString base = tr("New folder");
        QString name = base;
        for (int counter = 2; existsOnDisk(parent + u'/' + name); ++counter)
            name = QStringLiteral("%1 (%2)").arg(base).arg(counter);
        created = !parent.isEmpty() && QDir().mkpath(parent + u'/' + name);
    }
    if (!created && _connection)
        _connection->sendMessage(SHARINGMSG_CREATEDIRECTORYERROR, text);
}

void KConnectionShare::onMsgDeleteObjects(KCnxMsgIn* message)
{
    QString text;
    QString password;
    qint32 count = 0;
    *message >> text >> password >> count;
    QList<int> ids;
    for (qint32 i = 0; i < count; ++i) {
        qint32 id = 0;
        *message >> id;
        if (message->status() != QDataStream::Ok)
            break;
        ids.append(id);
    }
    const QString extended = text + CURRENT_SUFFIX;
    KUserAccepted* contact = requester();
    const KSharePath path(extended, message);
    const KSharedItem* target = path.target();
    const QString disk = target ? path.localPathFromPath() : QString();
    QList<qint32> refused = ids;
    if (contact && target && !disk.isEmpty()
        && path.userIsAllowed(contact, SHAREDACCESS_FULL, password) == KSharePath::ACCESS_ALLOWED) {
        refused.clear();
        QHash<qint32, KSharedItem*> byId;
        indexIds(target, false, byId);
        QDir directory(disk);
        for (const qint32 id : std::as_const(ids)) {
            const KSharedItem* child = byId.value(id);
            const QString childPath = disk + u'/' + (child ? child->name() : QString());
            bool removed = false;
            if (child && child->isFile()) {
                removed = QFile::remove(childPath);
            } else if (child && child->isDirectory()) {
                if (QFileInfo(childPath).isSymLink()) {
                    removed = QFile::remove(childPath);
                } else {
                    emptyDirectory(child, childPath);
                    removed = directory.rmdir(child->name());
                }
            }
            if (!removed)
                refused.append(id);
        }
    }
    if (!refused.isEmpty() && _connection)
        _connection->sendMessage(SHARINGMSG_DELETEOBJECTSERROR, extended, qint32(refused.size()), refused);
}

// Browsing ----------------------------------------------------------------------------------------

KTrafficDownloadDirectory* KConnectionShare::belowListingLeftOut(const KSharePath& path) const
{
    if (!path.folder() || !_connection || path.connexion() != _connection)
        return nullptr;
    const KSharedItem* node = path.nearestNode();
    int depth = 0;
    qsizetype below = 0;
    KTrafficDownloadDirectory* directory =
        KTrafficDownloadDirectory::awaitingListing(node, _connection, &depth, &below);
    return directory && directory->leftListingOut() ? directory : nullptr;
}

// Listings and answers change only the nodes of the computer they came from.
KSharedItem* KConnectionShare::answerTarget(const KSharePath& path) const
{
    KSharedItem* target = path.target();
    if (!target || !_connection || path.connexion() != _connection) {
        utils::assert_log("false", __FILE__, __LINE__, Q_FUNC_INFO);
        return nullptr;
    }
    return target;
}

// What notices start waits while what her pages cost is not paid back, every notice of that time
// then acted on at once.
void KConnectionShare::onMsgObjectsModified(KCnxMsgIn* message)
{
    qint32 id = 0;
    *message >> id;
    const KSharedItem* folder = searchChild(id);
    if (folder && folder->isSharedFolder())
        _noticedFolders.insert(id);
    _noticePending = true;
    if (!_noticeTimer.isActive())
        actOnNotices();
}

void KConnectionShare::actOnNotices()
{
    KUserAccepted* owner = user();
    if (const qint64 hold = owner ? owner->listingBudget().paidBackInMs() : 0; hold > 0) {
        _noticeTimer.start(int(qMin<qint64>(hold, std::numeric_limits<int>::max())));
        return;
    }
    if (!std::exchange(_noticePending, false))
        return;
    for (const qint32 id : std::exchange(_noticedFolders, {})) {
        KSharedItem* folder = searchChild(id);
        if (folder && folder->isSharedFolder())
            emit rootChildNeedRequest(folder);
    }
    OnRequestSharedFolders();
    // The user's shares changed: downloads look there again for the files they lack.
    if (KSharedItem* root = father())
        root->emit_modified();
}

// The nodes that go leave each father at once.
void KConnectionShare::onMsgObjectsDeleted(KCnxMsgIn* message)
{
    qint16 count = 0;
    *message >> count;
    QList<qint32> values;
    QSet<qint32> wanted;
    for (qint16 i = 0; i < count && message->status() == QDataStream::Ok; ++i) {
        qint32 value = 0;
        *message >> value;
        if (message->status() != QDataStream::Ok)
            break;
        // The lowest value negates to no id at all.
        if (value == std::numeric_limits<qint32>::min())
            continue;
        values.append(value);
        wanted.insert(value > 0 ? value : -value);
    }
    QHash<qint32, KSharedItem*> byId;
    if (!wanted.isEmpty())
        indexIds(this, true, byId, &wanted);
    QList<KSharedItem*> doomed;
    for (const qint32 value : std::as_const(values)) {
        KSharedItem* node = byId.value(value > 0 ? value : -value);
        if (!node)
            continue;
        if (value > 0)
            doomed.append(node);
        else
            node->changeState(SHAREDSTATE_DELETING, false);
    }
    deleteNodes(doomed);
}

// A listing is taken only when it was asked for: by a view, which marks the node updating until
// the list ends, or by a folder download waiting for its folder's tree, within its limits.
// Anything else a computer lists is dropped, as are a page that would give a node more children
// than any folder has and the folders past those one computer shares, so that it cannot grow my
// mirror of its shares at will.
// The computer's folder list sets the version that the next ask sends only at its end, and only
// when every folder it gave was taken: an answer cut short, or whose folders were refused, is
// asked for again from the version held before it.
void KConnectionShare::onMsgObjectList(KCnxMsgIn* message)
{
    const qint64 pageBytes = message->remaining();
    quint32 version = 0;
    QString text;
    qint32 count = 0;
    *message >> version >> text >> count;
    const KSharePath path(text, message);
    // What the page's records cost at most: every record a new node, every byte of the page a text
    // held. Measured before any of it is read, so that a page past the budget changes nothing.
    qint64 cost = qint64(qMax(0, count)) * KListingBudget::NODE_BYTES + message->remaining();
    // The pages below what a folder download left out of its listing find no node; the download
    // knows its listing is not whole.
    if (!path.target()) {
        if (KTrafficDownloadDirectory* directory = belowListingLeftOut(path)) {
            takeAsAnswer(nullptr, pageBytes, false);
            directory->listingDropped(count, cost);
            return;
        }
    }
    KSharedItem* target = answerTarget(path);
    if (!target)
        return;
    int depth = 0;
    qsizetype below = 0;
    KTrafficDownloadDirectory* directory =
        KTrafficDownloadDirectory::awaitingListing(target, _connection, &depth, &below);
    if (!directory && !target->testState(SHAREDSTATE_UPDATING)) {
        qCWarning(utils::log::recieved).noquote() << "listing nobody asked for dropped:" << target->id();
        return;
    }
    takeAsAnswer(target, pageBytes, count == 0);
    if (directory && !directory->takesListing(depth, count, cost))
        return;
    // A computer's answer is read no further than the folders its list takes: pages past them, or
    // past a page that named more, cost only their deciphering, and do not keep the answer waited
    // for, so that pages sent on past them for ever hold no ask back.
    qint32 unread = 0;
    if (target == this && count > 0) {
        _foldersComing = true;
        const qint64 room = qMax<qint64>(0, maxFolders - _folderRecords);
        _folderRecords += count;
        if (room == 0) {
            _foldersRefused = true;
            return;
        }
        _lastFolderPage.start();
        // Whoever asked, an answer that stops before its end is found out within the interval.
        if (!_retryTimer.isActive() || _retryTimer.remainingTime() > retryDelayMs)
            _retryTimer.start(retryDelayMs);
        unread = count - qint32(qMin<qint64>(count, room));
    }
    // A computer that lists folders held again (an answer to an ask with the version held, or one
    // of a computer that sends all again) needs room only for what they grow by: else each refresh
    // would take other contacts' lists for room it does not use.
    if (target == this && count > 0 && childCount() > 0) {
        KCnxMsgIn page(*message);
        qint16 type = 0;
        quint32 pageVersion = 0;
        QString pageText;
        qint32 records = 0;
        page >> type >> pageVersion >> pageText >> records;
        cost = recordsGrowth(&page, count - unread);
    }
    if (count > 0 && !fitsBudget(cost, target)) {
        // A folder download that misses a page of its folder does not offer the rest as whole.
        if (directory && !target->testState(SHAREDSTATE_UPDATING))
            directory->listingPastBudget(cost);
        else if (target != this)
            _cutListings.insert(target->id());
        if (target == this)
            _foldersRefused = true;
        return;
    }
    if (target != this) {
        if (count > maxChildren - target->childCount()) {
            qCWarning(utils::log::recieved).noquote() << "listing past the children a node takes dropped:" << target->id();
            return;
        }
        if (directory && !target->testState(SHAREDSTATE_UPDATING))
            takeDownloadPage(target, directory, below, message, count);
        else if (count == 0 && _cutListings.remove(target->id()))
            target->updateChildrenFromMsg(message, 0, count);
        else
            target->updateChildrenFromMsg(message, version, count);
        return;
    }
    if (count > 0) {
        if (!takeFolders(message, count - unread) || unread > 0) {
            _foldersRefused = true;
            qCWarning(utils::log::recieved).noquote()
                << "folders past those a computer shares, or named past what a folder may be, dropped";
        }
        return;
    }
    if (count < 0)
        return;
    updateChildrenFromMsg(message, _foldersRefused ? childrenVersion() : version, 0);
    endFolderList();
}

void KConnectionShare::takeAsAnswer(const KSharedItem* target, qint64 bytes, bool ended)
{
    const auto user = target ? _userAsks.find(target->id()) : _userAsks.end();
    if (user != _userAsks.end() && *user >= bytes) {
        *user -= bytes;
        _sent = Sent::AskedByUser;
    } else if (_answerRoom >= bytes) {
        _answerRoom -= bytes;
        _sent = Sent::Asked;
    }
    if (ended && user != _userAsks.end())
        _userAsks.erase(user);
}

bool KConnectionShare::fitsBudget(qint64 cost, const KSharedItem* target)
{
    KUserAccepted* owner = user();
    if (!owner)
        return true;
    KListingBudget& budget = owner->listingBudget();
    // A list that was not taken whole before (it went to make room for other contacts' listings,
    // or passed her budget) and is asked for again on this client's own takes the room there is,
    // and from the others' lists only what they hold past an equal share, when hers stays within it:
    // else whole lists would change places with each other at every ask, nobody looking at them.
    // The user opening the computer asks as before.
    const bool othersLists = target != this || !_ownAsk || _drops == 0;
    if (budget.makeRoom(cost, false, target, othersLists))
        return true;
    if (budget.refuse()) {
        const utils::LogRepeats::About about(owner->id());
        qCWarning(utils::log::recieved).noquote()
            << "listing past what one contact's listings may hold, dropped:" << owner->name();
    }
    return false;
}

// Folders already held are updated however many there are (a change notice brings exactly those
// again); only folders new to the list count against maxFolders. A folder is named as my own
// editor lets a folder be named, and its record's texts are cut where mine are
// (KSharedCustom::MAX_TEXT): the bytes one computer's list holds are bounded with its count.
bool KConnectionShare::takeFolders(KCnxMsgIn* message, qint32 count)
{
    bool whole = true;
    readPageRecords(message, count, [&](qint32 id, qint32 type, const QString& name) {
        if (name.size() <= KSharedFolderMe::MAX_NAME_LENGTH && (searchChild(name) || childCount() < maxFolders)) {
            updateChildFromMsg(message, id, type, name);
        } else {
            whole = false;
            skipRecord(message, type);
        }
    });
    return whole;
}

// A page that only a folder download asked for keeps what the download uses of each record, and
// no entry past what the folder download takes. The node keeps the version it had: a view that
// lists it later is sent every child whose record was not kept whole.
void KConnectionShare::takeDownloadPage(KSharedItem* node, KTrafficDownloadDirectory* directory, qsizetype below,
                                        KCnxMsgIn* message, qint32 count)
{
    if (count <= 0) {
        node->updateChildrenFromMsg(message, node->childrenVersion(), count);
        return;
    }
    KUserAccepted* owner = user();
    const qint64 held = owner ? owner->listingBudget().used() : 0;
    readPageRecords(message, count, [&](qint32 id, qint32 type, const QString& name) {
        if (directory->takesEntry(below, type, name))
            node->updateChildFromMsg(message, id, type, name, Kept::ForDownload);
        else
            skipRecord(message, type);
    });
    if (owner)
        directory->listingTook(owner->listingBudget().used() - held);
}

void KConnectionShare::onMsgObjectListProtected(KCnxMsgIn* message)
{
    QString text;
    qint32 tries = 0;
    *message >> text >> tries;
    if (KSharedItem* target = answerTarget(KSharePath(text, message))) {
        target->changeState(SHAREDSTATE_UPDATING, false);
        emit target->childrenProtected(tries);
    }
}

void KConnectionShare::onMsgObjectListNotFound(KCnxMsgIn* message)
{
    QString text;
    *message >> text;
    KSharedItem* target = answerTarget(KSharePath(text, message));
    if (!target)
        return;
    // The computer stays whatever it answers; its list has ended all the same.
    if (target == this) {
        changeState(SHAREDSTATE_UPDATING, false);
        endFolderList();
    } else if (target->father())
        target->father()->deleteChild(target);
}

// A refused rename or directory creation: the node it was about leaves that pending state.
void KConnectionShare::onMsgRequestRefused(KCnxMsgIn* message, quint32 pending)
{
    QString text;
    *message >> text;
    if (KSharedItem* target = answerTarget(KSharePath(text, message)))
        target->changeState(pending, false);
}

void KConnectionShare::onMsgDeleteObjectsError(KCnxMsgIn* message)
{
    QString text;
    qint32 count = 0;
    *message >> text >> count;
    KSharedItem* target = answerTarget(KSharePath(text, message));
    QHash<qint32, KSharedItem*> byId;
    if (target && count > 0)
        indexIds(target, false, byId);
    for (qint32 i = 0; target && i < count && message->status() == QDataStream::Ok; ++i) {
        qint32 id = 0;
        *message >> id;
        if (KSharedItem* child = message->status() == QDataStream::Ok ? byId.value(id) : nullptr)
            child->changeState(SHAREDSTATE_DELETING, false);
    }
}

void KConnectionShare::onMsgObjectPath(KCnxMsgIn* message)
{
    qint32 count = 0;
    *message >> count;
    ASSERT_LOG_AS(count > 0, "n > 0");
    KSharedItem* node = this;
    for (qint32 i = 0; i < count && node && message->status() == QDataStream::Ok; ++i) {
        qint32 id = 0;
        qint32 type = 0;
        QString name;
        *message >> id >> type >> name;
        // The owner's own computer node is this node: its record is read, not applied.
        if (i == 0 && type == SHAREDTYPE_CONNECTIONSHARE)
            skipRecordTail(message);
        else
            node = node->updateChildFromMsg(message, id, type, name);
    }
}

QIcon KConnectionShare::icon() const
{
    return _connection ? QIcon(_connection->iconName()) : QIcon();
}

bool KConnectionShare::canBrowse() const
{
    return true;
}

QString KConnectionShare::displayName() const
{
    return _connection ? _connection->name() : name();
}

KUserAccepted* KConnectionShare::user() const
{
    return _connection ? _connection->user() : nullptr;
}

KUserConnection* KConnectionShare::connection() const
{
    return _connection;
}
