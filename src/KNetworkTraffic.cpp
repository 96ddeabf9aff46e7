#include "KNetworkTraffic.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>

#include "KMain.h"
#include "KNetwork.h"
#include "KServerCommand.h"
#include "KSharePath.h"
#include "KSharedFolder.h"
#include "KTrafficItem.h"
#include "KUserAccepted.h"
#include "KUserMe.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"
#include "utils/assert_log.h"
#include "utils/log.h"
#include "utils/safeName.h"

namespace {
constexpr int MAX_DOWNLOADS = 32767;
constexpr int MAX_PER_KIND = 16;
constexpr qint64 MAX_UPLOAD_SPEED_LIMIT = 1048576;
// Up to four busy uploads send whole blocks; more share this many bytes per round.
constexpr qint64 UPLOAD_BLOCK_BUDGET = 32768;

qint64 readClamped(const QSettings* store, const QString& key, qint64 defaultValue, qint64 upperBound)
{
    return qBound<qint64>(0, store->value(key, defaultValue).toLongLong(), upperBound);
}

bool sameContact(const KUserAccepted* a, const KUserAccepted* b)
{
    return a && b && a->id() == b->id();
}

// The error a request about a node of my shares gets; none when the contact may have the node at
// that level. The contact's rights are checked before the node is looked for, so that a folder it
// may not open does not tell which names it holds.
int requestRefusal(const KSharePath& path, const KUserConnection* connection, int level, const QString& password,
                   bool wantContainer)
{
    switch (path.userIsAllowed(connection ? connection->user() : nullptr, level, password)) {
    case KSharePath::ACCESS_ALLOWED:
        break;
    case KSharePath::ACCESS_WRONGPASSWORD:
        return TRAFFICERROR_PROTECTED;
    case KSharePath::ACCESS_TOOLOW:
        return TRAFFICERROR_ACCESSDENIED;
    default:
        return TRAFFICERROR_FILENOTFOUND;
    }
    const KSharedItem* node = path.target();
    if (!node || !node->isLocal() || (wantContainer ? !node->isContainer() : !node->isFile()))
        return TRAFFICERROR_FILENOTFOUND;
    return TRAFFICERROR_NONE;
}
} // namespace

KNetworkTraffic::KNetworkTraffic(KNetwork* network)
    : QObject(network)
{
    _queueTimer.setSingleShot(true);
    _queueTimer.setInterval(QUEUE_INTERVAL);
    connect(&_queueTimer, &QTimer::timeout, this, &KNetworkTraffic::startNextQueuedItem);
    connect(&_newSecondTimer, &QTimer::timeout, this, &KNetworkTraffic::startNewSecond);
    _newSecondTimer.start(NEW_SECOND_INTERVAL);
    connect(&_animationTimer, &QTimer::timeout, this, &KNetworkTraffic::animateBusyItems);
    _animationTimer.start(ANIMATION_INTERVAL);
}

KNetworkTraffic::~KNetworkTraffic()
{
    for (KTrafficItem* item : QList<KTrafficItem*>(_itemsById.values())) {
        removeTrafficItem(item);
        delete item;
    }
    ASSERT_LOG(_busyItems.isEmpty());
    ASSERT_LOG(_queuedItems.isEmpty());
    ASSERT_LOG(!_busyUploadsCount);
    ASSERT_LOG(!_busySourcesCount);
}

void KNetworkTraffic::readSettings()
{
    const KUserMe* me = KUserMe::me();
    ASSERT_LOG(me);
    if (!me)
        return;
    // Kept with the account's other settings.
    QSettings* store = App->network->GetSettings();
    const QString group = QStringLiteral("Traffic/");
    const QString pathKey = group + QStringLiteral("TrafficDownloadPath");
    _downloadPath = store->value(pathKey).toString();
    if (_downloadPath.isEmpty()) {
        _downloadPath = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u'/'
            + QObject::tr("${PRODUCTNAME} Downloads") + u'/' + me->name().toLower();
        _downloadPath.replace(u'*', u'_');
        store->setValue(pathKey, _downloadPath);
    }
    QDir().mkpath(_downloadPath);
    _maxDownloads = int(readClamped(store, group + QStringLiteral("TrafficMaxDownloads"), 32767, MAX_DOWNLOADS));
    _maxUploads = int(readClamped(store, group + QStringLiteral("TrafficMaxUploads"), 4, MAX_PER_KIND));
    _maxDownloadsPerUser = int(readClamped(store, group + QStringLiteral("TrafficMaxDownloadsPerUser"), 1, MAX_PER_KIND));
    _maxUploadsPerUser = int(readClamped(store, group + QStringLiteral("TrafficMaxUploadsPerUser"), 1, MAX_PER_KIND));
    _downloadSound = store->value(group + QStringLiteral("TrafficDownloadSound"), true).toBool();
    _preAllocateDownloads = store->value(group + QStringLiteral("TrafficPreAllocateDownloads"), false).toBool();
    _limitUploadSpeed = store->value(group + QStringLiteral("TrafficLimitUploadSpeed"), false).toBool();
    _limitUploadSpeedWhileIdle = store->value(group + QStringLiteral("TrafficLimitUploadSpeedWhileIdle"), false).toBool();
    _uploadSpeedLimit = readClamped(store, group + QStringLiteral("TrafficUploadSpeedLimit"), 50, MAX_UPLOAD_SPEED_LIMIT);
}

void KNetworkTraffic::addTrafficItem(KTrafficItem* item)
{
    emit trafficItemAboutToBeAdded(item);
    ASSERT_LOG(item->isStandby());
    connect(item, &KTrafficItem::stateChanged, this, &KNetworkTraffic::trafficItemStateChanged);
    connect(item, &KTrafficItem::modified, this, &KNetworkTraffic::trafficItemModified);
    qCDebug(utils::log::debug).noquote() << "Add traffic item: " + item->path();
    ASSERT_LOG(!_itemsById.contains(item->id()));
    _itemsById.insert(item->id(), item);
    emit trafficItemAdded(item);
}

void KNetworkTraffic::removeTrafficItem(KTrafficItem* item)
{
    disconnect(item, &KTrafficItem::stateChanged, this, &KNetworkTraffic::trafficItemStateChanged);
    disconnect(item, &KTrafficItem::modified, this, &KNetworkTraffic::trafficItemModified);
    emit trafficItemAboutToBeRemoved(item);
    ASSERT_LOG(_itemsById.contains(item->id()));
    _itemsById.remove(item->id());
    const bool queueable = item->kind() == TRAFFICTYPE_SOURCE || item->kind() == TRAFFICTYPE_UPLOAD;
    if (queueable && item->state() == TRAFFICSTATE_QUEUED) {
        ASSERT_LOG(_queuedItems.contains(item));
        _queuedItems.removeAll(item);
    }
    if (item->isBusy())
        removeBusyItem(item);
    emit trafficItemRemoved(item);
}

void KNetworkTraffic::trafficItemStateChanged(KTrafficItem* item, qint32 oldState)
{
    const bool wasBusy = (oldState & KTrafficItem::STATE_BUSY_BIT) != 0;
    if (item->isBusy() != wasBusy) {
        if (item->isBusy())
            addBusyItem(item);
        else
            removeBusyItem(item);
        if (item->kind() == TRAFFICTYPE_UPLOAD)
            updateUploadBlockSize();
    }
    if (item->kind() != TRAFFICTYPE_SOURCE && item->kind() != TRAFFICTYPE_UPLOAD)
        return;
    if (item->state() == TRAFFICSTATE_QUEUED) {
        _queuedItems.append(item);
        _queueTimer.start();
    } else if (oldState == TRAFFICSTATE_QUEUED) {
        _queuedItems.removeAll(item);
    }
}

void KNetworkTraffic::addBusyItem(KTrafficItem* item)
{
    ASSERT_LOG(!_busyItems.contains(item));
    _busyItems.append(item);
    if (item->kind() == TRAFFICTYPE_UPLOAD)
        ++_busyUploadsCount;
    else if (item->kind() == TRAFFICTYPE_SOURCE)
        ++_busySourcesCount;
}

void KNetworkTraffic::removeBusyItem(KTrafficItem* item)
{
    ASSERT_LOG(_busyItems.contains(item));
    if (!_busyItems.removeOne(item))
        return;
    if (item->kind() == TRAFFICTYPE_UPLOAD)
        --_busyUploadsCount;
    else if (item->kind() == TRAFFICTYPE_SOURCE)
        --_busySourcesCount;
    _queueTimer.start();
}

void KNetworkTraffic::updateUploadBlockSize()
{
    _uploadBlockSize = _busyUploadsCount == 0
        ? MAX_UPLOAD_BLOCK
        : qBound<qint64>(1, UPLOAD_BLOCK_BUDGET / _busyUploadsCount, MAX_UPLOAD_BLOCK);
}

int KNetworkTraffic::busyItems(int kind, const KUserConnection* connection) const
{
    if (!connection && kind == TRAFFICTYPE_UPLOAD)
        return _busyUploadsCount;
    if (!connection && kind == TRAFFICTYPE_SOURCE)
        return _busySourcesCount;
    return int(std::count_if(_busyItems.cbegin(), _busyItems.cend(), [&](const KTrafficItem* item) {
        return item->kind() == kind && (!connection || item->connection() == connection);
    }));
}

int KNetworkTraffic::busySources(const KUserConnection* connection) const
{
    return busyItems(TRAFFICTYPE_SOURCE, connection);
}

int KNetworkTraffic::busyUploads(const KUserConnection* connection) const
{
    return busyItems(TRAFFICTYPE_UPLOAD, connection);
}

qint64 KNetworkTraffic::allowedSizeForUpload(qint64 wanted)
{
    if (!_limitUploadSpeed || (!_limitUploadSpeedWhileIdle && !App->userPresent))
        return wanted;
    const qint64 granted = qBound<qint64>(0, wanted, _uploadAllowance);
    _uploadAllowance -= granted;
    return granted;
}

void KNetworkTraffic::startNewSecond()
{
    _uploadAllowance = _uploadSpeedLimit;
    emit newSecondStarted();
}

void KNetworkTraffic::startNextQueuedItem()
{
    if (_queuedItems.isEmpty())
        return;
    QElapsedTimer stopwatch;
    stopwatch.start();
    QList<KTrafficItem*> kept;
    while (!_queuedItems.isEmpty()) {
        KTrafficItem* item = _queuedItems.takeFirst();
        item->tryStart();
        // An item that left the queue and came back during its own start is already behind.
        if (item->state() == TRAFFICSTATE_QUEUED && !_queuedItems.contains(item))
            kept.append(item);
        if (stopwatch.elapsed() > QUEUE_PASS_BUDGET_MS)
            break;
    }
    _queuedItems += kept;
    if (!_queuedItems.isEmpty())
        _queueTimer.start();
}

void KNetworkTraffic::uploadItemNow(KTrafficItem* upload)
{
    KTrafficItem* newest = nullptr;
    KTrafficItem* sameUser = nullptr;
    for (auto it = _busyItems.crbegin(); it != _busyItems.crend() && !sameUser; ++it) {
        if ((*it)->kind() != TRAFFICTYPE_UPLOAD)
            continue;
        if (!newest)
            newest = *it;
        if (sameContact((*it)->user(), upload->user()))
            sameUser = *it;
    }
    KTrafficItem* givingWay = sameUser ? sameUser : newest;
    if (!givingWay)
        return;
    givingWay->queue();
    ASSERT_LOG(_queuedItems.contains(upload));
    _queuedItems.removeAll(upload);
    _queuedItems.prepend(upload);
    startNextQueuedItem();
}

void KNetworkTraffic::animateBusyItems()
{
    ++_animationStep;
    // Items may change state while they are told; walk a copy.
    const QList<KTrafficItem*> busy = _busyItems;
    if (_animationStep % 2 != 0) {
        for (KTrafficItem* item : busy)
            item->emit_modified();
        return;
    }
    double download = 0;
    double upload = 0;
    for (KTrafficItem* item : busy) {
        item->nextSpeedSample();
        const double speed = item->speed();
        if (speed > 0 && item->kind() == TRAFFICTYPE_SOURCE)
            download += speed;
        else if (speed > 0 && item->kind() == TRAFFICTYPE_UPLOAD)
            upload += speed;
        item->emit_modified();
    }
    // Written as negated equality so that a NaN always counts as a change.
    const bool changed = !(download == _downloadSpeed) || !(upload == _uploadSpeed);
    _downloadSpeed = download;
    _uploadSpeed = upload;
    _maxDownloadSpeed = qMax(_maxDownloadSpeed, download);
    _maxUploadSpeed = qMax(_maxUploadSpeed, upload);
    if (changed)
        emit trafficSpeedChanged(download, upload);
}

void KNetworkTraffic::addDownloadedBytes(qint64 bytes)
{
    _downloadedBytes += bytes;
}

void KNetworkTraffic::addUploadedBytes(qint64 bytes)
{
    _uploadedBytes += bytes;
}

void KNetworkTraffic::addTotalsTo(KServerCommand* command) const
{
    command->addParameter(QStringLiteral("dwnlSize"), QString::number(downloadedTotal()));
    command->addParameter(QStringLiteral("uplSize"), QString::number(uploadedTotal()));
    command->addParameter(QStringLiteral("uplSpeed"), QString::number(_maxUploadSpeed, 'g', 6));
    command->addParameter(QStringLiteral("dwnlSpeed"), QString::number(_maxDownloadSpeed, 'g', 6));
}

void KNetworkTraffic::sendTrafficMsg(KUserConnection* connection, EMessageType type,
                                     std::initializer_list<qint32> fields)
{
    if (!connection)
        return;
    KCnxMsgOut* message = connection->newOut();
    *message << type;
    for (qint32 field : fields)
        *message << field;
    connection->sendMsg(message, true);
}

void KNetworkTraffic::sendErrorToUser(KUserConnection* connection, int itemId, int error) const
{
    sendTrafficMsg(connection, TRAFFICMSG_ERROR, {itemId, error});
}

bool KNetworkTraffic::msgEvent(short type, KCnxMsgIn* message, KUserConnection* connection)
{
    switch (quint16(type)) {
    case TRAFFICMSG_REQUESTOBJECT:
        onMsgRequestObject(message, connection);
        break;
    case TRAFFICMSG_SEARCHOBJECT:
        onMsgSearchObject(message);
        break;
    case TRAFFICMSG_REQUESTDIRECTORY:
        onMsgRequestDirectory(message, connection);
        break;
    case TRAFFICMSG_REQUESTFILECRC:
        onMsgRequestFileCrc(message);
        break;
    case TRAFFICMSG_UPLOADOBJECT:
        onMsgUploadObject(message, connection);
        break;
    default:
        if (quint16(type) > TRAFFICMSG_MASK && quint16(type) < TRAFFICMSG_UPLOADOBJECT)
            onMsgForTrafficItem(type, message, connection);
        break;
    }
    return true;
}

void KNetworkTraffic::onMsgForTrafficItem(short type, KCnxMsgIn* message, KUserConnection* connection)
{
    qint32 itemId = 0;
    *message >> itemId;
    if (KTrafficItem* item = _itemsById.value(itemId)) {
        item->msgEvent(type, message);
        return;
    }
    // A reply to a transfer of the peer's own: its item learns that ours is gone.
    const auto replyType = quint16(type);
    if (replyType == TRAFFICMSG_REQUESTOBJECTOK || replyType == TRAFFICMSG_OBJECTQUEUED
        || replyType == TRAFFICMSG_UPLOADFREE) {
        qint32 senderId = 0;
        *message >> senderId;
        sendErrorToUser(connection, senderId, TRAFFICERROR_DELETED);
    }
}

void KNetworkTraffic::onMsgRequestObject(KCnxMsgIn* message, KUserConnection* connection)
{
    qint32 myId = 0;
    qint32 requesterId = 0;
    QString path;
    QString password;
    *message >> myId >> requesterId >> path >> password;
    if (myId > 0) {
        const KTrafficItem* item = _itemsById.value(myId);
        const bool takenUp = item && connection && sameContact(item->user(), connection->user())
            && (item->remoteId() == 0 || item->remoteId() == requesterId);
        if (!takenUp) {
            sendErrorToUser(connection, requesterId, TRAFFICERROR_DELETED);
            return;
        }
    }
    const int refusal = requestRefusal(KSharePath(path, nullptr), connection, SHAREDACCESS_READ, password, false);
    if (refusal != TRAFFICERROR_NONE)
        sendErrorToUser(connection, requesterId, refusal);
}

void KNetworkTraffic::onMsgRequestDirectory(KCnxMsgIn* message, KUserConnection* connection)
{
    qint32 requesterId = 0;
    QString path;
    QString password;
    *message >> requesterId >> path >> password;
    // The final "." names the folder itself.
    const KSharePath folder(path + QStringLiteral("\\."), message);
    const int refusal = requestRefusal(folder, connection, SHAREDACCESS_READ, password, true);
    if (refusal != TRAFFICERROR_NONE)
        sendErrorToUser(connection, requesterId, refusal);
}

void KNetworkTraffic::onMsgSearchObject(KCnxMsgIn* message)
{
    qint32 requesterId = 0;
    QString name;
    qint64 size = 0;
    qint64 unused = 0;
    qint32 crc = 0;
    *message >> requesterId >> name >> size >> unused >> crc;
    // Only a file of my shares with that size and CRC is answered, and none is known: no answer.
}

void KNetworkTraffic::onMsgRequestFileCrc(KCnxMsgIn* message)
{
    qint32 requesterId = 0;
    QString path;
    *message >> requesterId >> path;
    // The path names no file of my shares: the question gets no reply.
}

// A contact pushes one of its files into a folder of mine: the folder must be one my tree holds,
// open to the contact for writing, with room for the file, and the name a plain file name.
void KNetworkTraffic::onMsgUploadObject(KCnxMsgIn* message, KUserConnection* connection)
{
    qint32 senderId = 0;
    qint32 unused = 0;
    QString name;
    qint64 size = 0;
    QDateTime date;
    QString destination;
    QString password;
    *message >> senderId >> unused >> name >> size >> date >> destination >> password;
    const KSharePath target(destination, nullptr);
    int refusal = requestRefusal(target, connection, SHAREDACCESS_READWRITE, password, true);
    if (refusal == TRAFFICERROR_FILENOTFOUND || !utils::isSafeName(name))
        refusal = TRAFFICERROR_NODESTINATION;
    const KSharedFolder* folder = target.folder();
    if (refusal == TRAFFICERROR_NONE && folder->quota() != 0 && folder->size() + size > folder->quota())
        refusal = TRAFFICERROR_QUOTAOVERFLOW;
    if (refusal != TRAFFICERROR_NONE)
        sendErrorToUser(connection, senderId, refusal);
}

// A download needs the contact's share tree to find the file in, and no share tree is read yet:
// nothing starts. Only the user's name is logged, not what the link asks for.
void KNetworkTraffic::downloadItemFromUrl(const QString& link)
{
    qCWarning(utils::log::debug) << "No download can start yet from a link to" << link.section(u'\\', 2, 2);
}
