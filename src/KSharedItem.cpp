#include "KSharedItem.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QReadWriteLock>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <utility>
#include <type_traits>

#include "KActionList.h"
#include "KListingBudget.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KSharePath.h"
#include "KSharedCustom.h"
#include "KSharedDirectory.h"
#include "KSharedFile.h"
#include "KSharedFolder.h"
#include "KSharedFolderMe.h"
#include "KThumbnail.h"
#include "KTrafficDownloadDirectory.h"
#include "KTrafficDownloadSource.h"
#include "KTrafficItem.h"
#include "KTrafficUserUpload.h"
#include "KTranslator.h"
#include "KUserAccepted.h"
#include "KUserShare.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"
#include "utils/assert_log.h"
#include "utils/log.h"
#include "utils/safeName.h"

namespace {
const QString INCOMPLETE_SUFFIX = QStringLiteral(".downloading.state");

// A node of the type a record names, not yet attached; null for a type no record may carry.
KSharedItem* newNodeOfType(qint32 type, const QString& name, bool local, int id)
{
    switch (type) {
    case SHAREDTYPE_SHAREDFOLDER: {
        auto* folder = new KSharedFolder(name, local, id);
        folder->setSharedFolder(folder);
        return folder;
    }
    case SHAREDTYPE_DIRECTORY:
        return new KSharedDirectory(name, local, id);
    case SHAREDTYPE_FILE:
        return new KSharedFile(name, local, id);
    default:
        return nullptr;
    }
}

qsizetype recordSize(const KSharedItem* item)
{
    KCnxMsgOut scratch = KCnxMsgOut::forMeasure();
    item->addToMsg(scratch);
    return scratch.isOversize() ? KCnxMsgOut::MAX_PAYLOAD + 1 : scratch.length();
}
} // namespace

std::atomic<int> KSharedItem::nextId {1};
QList<KSharedItem*> KSharedItem::s_dropped;
QReadWriteLock KSharedItem::readWriteLock;

KSharedItem::KSharedItem(ESharedType type, const QString& name, bool local, int id)
    : KItem(id != 0 ? id : nextId++, nullptr)
    , _childrenVersion(id != 0 ? 0 : 1)
    , _itemVersion(id != 0 ? 0 : 1)
    , _type(type)
    , _local(local)
    , _name(name)
{
}

// A node is destroyed by its father (deleteChild) or by the owner of a root once the children are
// gone. Should one still be linked, it is unlinked here, so that no pointer to it survives.
KSharedItem::~KSharedItem()
{
    ASSERT_LOG(_children.isEmpty());
    ASSERT_LOG(!_father);
    for (KSharedItem* child : std::as_const(_children)) {
        child->_father = nullptr;
        delete child;
    }
    _children.clear();
    if (_father && _father->_children.removeOne(this))
        _father->unindexChild(this, name());
    delete _custom;
}

void KSharedItem::setSharedFolder(KSharedFolder* folder)
{
    ASSERT_LOG(!_sharedFolder);
    _sharedFolder = folder;
}

bool KSharedItem::keepsTotals() const
{
    return isUserShare() || isConnectionShare() || _local;
}

namespace {
// A total plus or minus a child's value, wrapping instead of overflowing: a contact's records can
// carry any value, and what was added is taken off again exactly.
template <class T>
T movedTotal(T total, T value, int sign)
{
    using U = std::make_unsigned_t<T>;
    return T(sign > 0 ? U(total) + U(value) : U(total) - U(value));
}
} // namespace

// For this node and each ancestor, in that order.
void KSharedItem::addToTotals(const KSharedItem* child, int sign, bool announce)
{
    moveTotals(child->_fileCount, child->_size, child->_newFileCount, sign, announce);
}

void KSharedItem::moveTotals(qint32 files, qint64 size, qint32 newFiles, int sign, bool announce)
{
    for (KSharedItem* node = this; node; node = node->_father) {
        node->_fileCount = movedTotal(node->_fileCount, files, sign);
        node->_size = movedTotal(node->_size, size, sign);
        node->_newFileCount = movedTotal(node->_newFileCount, newFiles, sign);
    }
    if (announce)
        announceTotals(newFiles != 0);
}

void KSharedItem::announceTotals(bool newFiles)
{
    for (KSharedItem* node = this; node; node = node->_father) {
        node->emit_modified();
        if (newFiles)
            emit node->newFileCountModified();
    }
}

void KSharedItem::resize(qint64 size)
{
    const qint64 before = std::exchange(_size, size);
    if (_father && _father->keepsTotals() && size != before)
        _father->moveTotals(0, movedTotal(size, before, -1), 0, 1, true);
}

void KSharedItem::addChild(KSharedItem* child, bool silent)
{
    _children.append(child);
    indexChild(child);
    child->_father = this;
    emit childAdded(child);
    if (keepsTotals())
        addToTotals(child, 1, !silent);
}

void KSharedItem::removeChild(KSharedItem* child, bool silent)
{
    emit childAboutToBeRemoved(child);
    child->releaseListing();
    child->_father = nullptr;
    if (_children.removeOne(child))
        unindexChild(child, child->name());
    if (keepsTotals())
        addToTotals(child, -1, !silent);
}

void KSharedItem::deleteChild(KSharedItem* child, bool silent)
{
    child->deleteChildren(true);
    emit child->aboutToBeDeleted(child);
    removeChild(child, silent);
    delete child;
}

void KSharedItem::deleteChildren(bool silent)
{
    takeAllChildren(silent, Going::Now);
}

void KSharedItem::deleteChildren(const QList<KSharedItem*>& doomed, bool silent)
{
    takeChildren(doomed, silent, Going::Now);
}

void KSharedItem::dropChildren()
{
    takeAllChildren(false, Going::InTurns);
}

void KSharedItem::dropChildren(const QList<KSharedItem*>& going)
{
    takeChildren(going, false, Going::InTurns);
}

void KSharedItem::takeAllChildren(bool silent, Going going)
{
    _childrenByName.clear();
    destroyDetached(std::exchange(_children, {}), silent, going);
}

void KSharedItem::takeChildren(const QList<KSharedItem*>& doomed, bool silent, Going how)
{
    if (doomed.isEmpty())
        return;
    const QSet<const KSharedItem*> wanted(doomed.cbegin(), doomed.cend());
    QList<KSharedItem*> going;
    QList<KSharedItem*> kept;
    kept.reserve(_children.size());
    for (KSharedItem* child : std::as_const(_children))
        (wanted.contains(child) ? going : kept).append(child);
    if (going.isEmpty())
        return;
    _children = std::move(kept);
    for (KSharedItem* child : std::as_const(going))
        unindexChild(child, child->name());
    destroyDetached(going, silent, how);
}

void KSharedItem::deleteNodes(const QList<KSharedItem*>& nodes, bool silent)
{
    const QSet<const KSharedItem*> going(nodes.cbegin(), nodes.cend());
    QList<KSharedItem*> fathers;
    QHash<KSharedItem*, QList<KSharedItem*>> byFather;
    for (KSharedItem* node : nodes) {
        bool inside = false;
        for (const KSharedItem* above = node->_father; above && !inside; above = above->_father)
            inside = going.contains(above);
        if (inside || !node->_father)
            continue;
        QList<KSharedItem*>& siblings = byFather[node->_father];
        if (siblings.isEmpty())
            fathers.append(node->_father);
        siblings.append(node);
    }
    for (KSharedItem* father : std::as_const(fathers))
        father->deleteChildren(byFather.value(father), silent);
}

// Each child goes as deleteChild takes it, still knowing its father while it is announced. One
// that goes in turns is out of the tree and announced as gone at once, everything below it too,
// and is freed later on its own.
void KSharedItem::destroyDetached(const QList<KSharedItem*>& children, bool silent, Going going)
{
    if (children.isEmpty())
        return;
    emit childrenAboutToBeRemoved(children);
    // The totals change with each child and are announced once: a computer's folder list that goes
    // takes thousands of folders, and everything that follows a contact's shares hears of it.
    const bool totals = keepsTotals();
    bool newFiles = false;
    for (KSharedItem* child : children) {
        child->takeAllChildren(true, going);
        emit child->aboutToBeDeleted(child);
        emit childAboutToBeRemoved(child);
        if (going == Going::Now)
            child->releaseListing();
        else
            child->dropListing();
        child->_father = nullptr;
        if (totals) {
            addToTotals(child, -1, false);
            newFiles = newFiles || child->_newFileCount != 0;
        }
        if (going == Going::Now)
            delete child;
        else
            s_dropped.append(child);
    }
    if (totals && !silent)
        announceTotals(newFiles);
    if (going == Going::InTurns)
        planDroppedFrees();
}

// The nodes of a contact's largest listings cost a frame's time by the thousand to free, the
// longest texts most: they go a slice at a time, after whatever else is due.
void KSharedItem::planDroppedFrees()
{
    static bool planned = false;
    if (planned || s_dropped.isEmpty() || !QCoreApplication::instance())
        return;
    if (static bool atExit = false; !std::exchange(atExit, true))
        qAddPostRoutine(freeAllDropped);
    planned = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        planned = false;
        QElapsedTimer slice;
        slice.start();
        while (!s_dropped.isEmpty() && slice.nsecsElapsed() < qint64(DROP_SLICE_MS) * 1000 * 1000)
            KListingBudget::droppedFreed(freeLastDropped());
        planDroppedFrees();
    });
}

void KSharedItem::freeDropped(qint64 bytes)
{
    for (qint64 freed = 0; freed < bytes && !s_dropped.isEmpty();) {
        const qint64 last = freeLastDropped();
        KListingBudget::droppedFreed(last);
        freed += last;
    }
}

qint64 KSharedItem::freeLastDropped()
{
    KSharedItem* node = s_dropped.takeLast();
    const qint64 bytes = node->_listingBytes;
    delete node;
    return bytes;
}

// What is left when the program ends goes with it, counted no more.
void KSharedItem::freeAllDropped()
{
    while (!s_dropped.isEmpty())
        freeLastDropped();
}

KSharedItem* KSharedItem::searchChild(int id) const
{
    for (KSharedItem* child : _children) {
        if (child->id() == id)
            return child;
    }
    return nullptr;
}

KSharedItem* KSharedItem::searchChild(const QString& name) const
{
    if (!_local)
        return _childrenByName.value(name).first;
    for (KSharedItem* child : _children) {
        if (child->_name == name)
            return child;
    }
    return nullptr;
}

// Only a contact's nodes keep an index: their listings look every record's name up. My own nodes
// are many more (one per file on my disk) and are looked up by name one at a time, except by a
// rescan, which indexes each directory for as long as it compares it.
void KSharedItem::indexChild(KSharedItem* child)
{
    if (_local)
        return;
    NameEntry& entry = _childrenByName[child->name()];
    if (!entry.first)
        entry.first = child;
    ++entry.count;
}

// Another child of the same name, if any, stands for the name from now on. The others are looked
// for only when the count says there are some: a listing names each child once, and walking every
// sibling for each child that goes made emptying a node take the square of its children.
void KSharedItem::unindexChild(KSharedItem* child, const QString& name)
{
    if (_local)
        return;
    const auto entry = _childrenByName.find(name);
    if (entry == _childrenByName.end())
        return;
    if (--entry->count > 0 && entry->first == child) {
        const auto other = std::find_if(_children.cbegin(), _children.cend(), [child, &name](const KSharedItem* node) {
            return node != child && node->name() == name;
        });
        entry->first = other != _children.cend() ? *other : nullptr;
    }
    if (entry->count <= 0 || !entry->first)
        _childrenByName.erase(entry);
}

KSharedItem* KSharedItem::searchId(int id) const
{
    if (KSharedItem* direct = searchChild(id))
        return direct;
    for (KSharedItem* child : _children) {
        if (child->_children.isEmpty())
            continue;
        if (KSharedItem* found = child->searchId(id))
            return found;
    }
    return nullptr;
}

bool KSharedItem::isAncestorOf(const KSharedItem* item) const
{
    for (const KSharedItem* node = item ? item->_father : nullptr; node; node = node->_father) {
        if (node == this)
            return true;
    }
    return false;
}

bool KSharedItem::isSiblingOf(const KSharedItem* item) const
{
    return item && _father && _father == item->_father;
}

KUserShare* KSharedItem::userShare() const
{
    const KSharedItem* node = this;
    while (node) {
        switch (node->_type) {
        case SHAREDTYPE_USERSHARE:
            return static_cast<KUserShare*>(const_cast<KSharedItem*>(node));
        case SHAREDTYPE_CONNECTIONSHARE:
            if (node->_father && node->_father->isUserShare())
                return static_cast<KUserShare*>(node->_father);
            node = nullptr;
            break;
        case SHAREDTYPE_SHAREDFOLDER:
            node = node->_father;
            break;
        default:
            node = node->_sharedFolder;
            break;
        }
    }
    ASSERT_LOG(false);
    return nullptr;
}

void KSharedItem::raiseVersions()
{
    for (KSharedItem* node = this; node->_father; node = node->_father) {
        ++node->_father->_childrenVersion;
        node->_itemVersion = node->_father->_childrenVersion;
    }
}

bool KSharedItem::changeState(quint32 bits, bool set)
{
    const quint32 changed = set ? _state | bits : _state & ~bits;
    if (changed == _state)
        return false;
    _state = changed;
    emit actionsChanged(this);
    emit_modified();
    return true;
}

QString KSharedItem::pathOf(bool pretty) const
{
    QString text;
    for (const KSharedItem* node = this; node->_father; node = node->_father)
        text.prepend(u'\\' + (pretty ? node->displayName() : node->name()));
    const KUserAccepted* owner = user();
    return QStringLiteral("\\\\") + (owner ? owner->name() : QString()) + text;
}

QString KSharedItem::path() const
{
    return pathOf(false);
}

QString KSharedItem::prettyPath() const
{
    return pathOf(true);
}

QString KSharedItem::localPath() const
{
    ASSERT_LOG(isLocal());
    ASSERT_LOG(!isUserShare());
    QString below;
    const KSharedItem* node = this;
    while (node && node != _sharedFolder) {
        below.prepend(u'/' + node->name());
        node = node->_father;
    }
    const auto* folder = qobject_cast<const KSharedFolderMe*>(_sharedFolder);
    if (!node || !folder) {
        ASSERT_LOG(false);
        return below;
    }
    return folder->source() + below;
}

QString KSharedItem::sourceFolder() const
{
    const auto* folder = qobject_cast<const KSharedFolderMe*>(_sharedFolder);
    return folder ? folder->source() : QString();
}

void KSharedItem::setName(const QString& name)
{
    if (name == _name)
        return;
    const QString old = std::exchange(_name, name);
    if (_father) {
        _father->unindexChild(this, old);
        _father->indexChild(this);
    }
}

QString KSharedItem::displayName() const
{
    return name();
}

QString KSharedItem::nameString() const
{
    if (testState(SHAREDSTATE_RENAMING))
        return tr("Renaming...");
    if (testState(SHAREDSTATE_DELETING))
        return tr("Deleting...");
    if (isFile() && testState(SHAREDSTATE_INCOMPLETE)) {
        QString shown = displayName();
        if (shown.size() >= INCOMPLETE_SUFFIX.size())
            shown.chop(INCOMPLETE_SUFFIX.size());
        return shown + u' ' + tr("(Incomplete)");
    }
    if (isUserShare()) {
        const KUserAccepted* owner = user();
        const QString count = testState(SHAREDSTATE_UPDATING) ? tr("Updating content...") : QString::number(childCount());
        return QStringLiteral("%1 (%2)").arg(owner ? owner->displayName() : QString(), count);
    }
    return displayName();
}

QString KSharedItem::fileWeightString() const
{
    if (!isFile())
        return KTranslator::fileWeightString(_fileCount, _size);
    if (!testState(SHAREDSTATE_INCOMPLETE))
        return KTranslator::fileSizeString(_size);
    if (transferList().size() != 1)
        return KTranslator::fileSizeString(-1);
    const KTrafficItem* transfer = transferList().first();
    if (transfer->kind() == TRAFFICTYPE_SOURCE)
        return KTranslator::fileSizeString(transfer->sizeTransfered());
    return KTranslator::trafficSizeString(transfer->sizeTransfered(), transfer->size());
}

QString KSharedItem::passwordForMsg() const
{
    if (isUserShare() || isConnectionShare() || _local || !_sharedFolder)
        return QString();
    return _sharedFolder->password();
}

bool KSharedItem::canBrowse() const
{
    return false;
}

bool KSharedItem::updateSpecificsFromMsg(KCnxMsgIn*)
{
    return false;
}

void KSharedItem::addSpecificsToMsg(KCnxMsgOut&) const
{
}

const QList<KTrafficItem*>& KSharedItem::transferList() const
{
    static const QList<KTrafficItem*> none;
    return _trafficItems ? *_trafficItems : none;
}

void KSharedItem::addTrafficItem(KTrafficItem* item)
{
    if (transferList().contains(item))
        return;
    if (!_trafficItems)
        _trafficItems = std::make_unique<QList<KTrafficItem*>>();
    _trafficItems->append(item);
    connect(item, &KTrafficItem::modified, this, &KSharedItem::emit_modified);
    connect(item, &KItem::actionsChanged, this, &KItem::actionsChanged);
    connect(item, &KTrafficItem::aboutToBeDeleted, this, &KSharedItem::removeTrafficItem);
    emit actionsChanged(this);
    emit_modified();
}

void KSharedItem::removeTrafficItem(KTrafficItem* item)
{
    const qsizetype i = transferList().indexOf(item);
    ASSERT_LOG(i >= 0);
    if (i < 0)
        return;
    disconnect(item, &KTrafficItem::modified, this, &KSharedItem::emit_modified);
    disconnect(item, &KItem::actionsChanged, this, &KItem::actionsChanged);
    disconnect(item, &KTrafficItem::aboutToBeDeleted, this, &KSharedItem::removeTrafficItem);
    _trafficItems->removeAt(i);
    if (_trafficItems->isEmpty()) {
        _trafficItems.reset();
        KListingBudget::listingsFreed();
    }
    emit actionsChanged(this);
    emit_modified();
}

// The father hears of it first, as it did when it was connected to each child: a tree of 100,000
// nodes then needs no connection per node.
void KSharedItem::emit_modified()
{
    if (_father)
        emit _father->childModified(this);
    emit modified();
}

void KSharedItem::emit_newFileCountModified()
{
    emit newFileCountModified();
}

void KSharedItem::emit_aboutToBeDeleted()
{
    emit aboutToBeDeleted(this);
}

// Customisation ---------------------------------------------------------------------------------

void KSharedItem::setCustom(const QString& text)
{
    readWriteLock.lockForWrite();
    if (!_custom)
        _custom = new KSharedCustom(this);
    const bool hadPicture = !_custom->thumbnail().isEmpty();
    _custom->updateFromXml(text);
    const bool hasPicture = !_custom->thumbnail().isEmpty();
    if (hadPicture != hasPicture) {
        const QString lower = name().toLower();
        hasThumbnail = hasPicture
            || (isFile() && (lower.endsWith(QLatin1String(".cbr")) || lower.endsWith(QLatin1String(".cbz"))));
    }
    readWriteLock.unlock();
    // The thumbnail is made again from the new picture on its next use.
    if (KThumbnail* held = heldThumbnail())
        delete held;
    else
        emit_modified();
    // Contacts who see the folder learn that something in it changed.
    if (_sharedFolder && _sharedFolder->isLocal())
        KSharedFolderMe::incItemVersion(this);
}

QString KSharedItem::customTags() const
{
    QReadLocker locker(&readWriteLock);
    return _custom ? _custom->tags() : QString();
}

KThumbnail* KSharedItem::createThumbnail()
{
    return new KThumbnail(isContainer() ? THUMBNAILBORDER_ROUNDED : THUMBNAILBORDER_FRAMED, KSharePath(this),
                          passwordForMsg());
}

// Records ---------------------------------------------------------------------------------------

void KSharedItem::addToMsg(KCnxMsgOut& message) const
{
    message << qint32(id()) << qint32(_type) << name();
    addSpecificsToMsg(message);
    message << _newFileCount << _addedDate << hasThumbnail;
    const KThumbnail* held = heldThumbnail();
    if (held && held->state() == KThumbnail::STATE_READY)
        message << qint32(1) << held->date();
    else
        message << qint32(0);
    message << qint32(_custom ? 1 : 0);
    if (_custom)
        _custom->addToMsg(message);
}

void KSharedItem::updateFromMsg(KCnxMsgIn* message, Kept kept)
{
    bool changed = updateSpecificsFromMsg(message);
    qint32 newFiles = 0;
    *message >> newFiles;
    const bool newFilesChanged = newFiles != _newFileCount;
    if (newFilesChanged) {
        _newFileCount = newFiles;
        changed = true;
    }
    QDateTime added;
    qint32 wanted = 0;
    *message >> added >> wanted;
    if (added != _addedDate || (wanted != 0) != hasThumbnail) {
        _addedDate = added;
        hasThumbnail = wanted != 0;
        changed = true;
    }
    qint32 ready = 0;
    *message >> ready;
    if (ready != 0) {
        QDateTime date;
        *message >> date;
        // The owner's picture changed: a new thumbnail is asked for on next use.
        if (KThumbnail* held = heldThumbnail(); held && held->date() != date)
            delete held;
    } else if (!heldThumbnail()) {
        changed = true;
    }
    qint32 customised = 0;
    *message >> customised;
    if (customised != 0 && kept == Kept::ForDownload) {
        KSharedCustom::skipMsg(message);
    } else if (customised != 0) {
        if (!_custom)
            _custom = new KSharedCustom(this);
        changed = _custom->updateFromMsg(message) || changed;
    }
    if (changed)
        emit_modified();
    if (newFilesChanged)
        emit newFileCountModified();
}

qint64 KSharedItem::recordsGrowth(KCnxMsgIn* message, qint32 count) const
{
    qint64 growth = 0;
    for (qint32 i = 0; i < count && message->status() == QDataStream::Ok; ++i) {
        qint32 id = 0;
        qint32 type = 0;
        QString name;
        *message >> id >> type >> name;
        if (!isRecordType(type))
            break;
        const std::unique_ptr<KSharedItem> scratch{newNodeOfType(type, name, false, -1)};
        scratch->updateFromMsg(message);
        const KSharedItem* held = searchChild(name);
        const qint64 holds = held && held->_type == type ? held->_listingBytes : 0;
        growth += qMax<qint64>(0, scratch->listingCost() - holds);
    }
    return growth;
}

bool KSharedItem::isRecordType(qint32 type)
{
    return type == SHAREDTYPE_SHAREDFOLDER || type == SHAREDTYPE_DIRECTORY || type == SHAREDTYPE_FILE;
}

void KSharedItem::skipRecord(KCnxMsgIn* message, qint32 type)
{
    if (const std::unique_ptr<KSharedItem> scratch{newNodeOfType(type, QString(), false, -1)})
        scratch->updateFromMsg(message);
}

KSharedItem* KSharedItem::readChildRecord(KCnxMsgIn* message, bool* readable)
{
    qint32 id = 0;
    qint32 type = 0;
    QString name;
    *message >> id >> type >> name;
    return readChildRecord(message, id, type, name, readable);
}

KSharedItem* KSharedItem::readChildRecord(KCnxMsgIn* message, qint32 id, qint32 type, const QString& name,
                                          bool* readable, Kept kept)
{
    if (!isRecordType(type)) {
        *readable = false;
        return nullptr;
    }
    // The name becomes a share-path segment here and a file name wherever it is downloaded to.
    if (!utils::isSafeName(name)) {
        qCWarning(utils::log::recieved).noquote() << "item record skipped, its name is no plain name:" << id;
        skipRecord(message, type);
        return nullptr;
    }
    // A contact's directory or file is a file or folder here once downloaded: a name no file can
    // have is of no use, and would cost what the contact likes (folders are named as my editor
    // names them, see KConnectionShare::takeFolders).
    if (!_local && type != SHAREDTYPE_SHAREDFOLDER && !utils::fitsFileName(name)) {
        if (KListingBudget* budget = listingBudget(); budget && budget->refuseName())
            qCWarning(utils::log::recieved).noquote() << "item record skipped, its name is longer than a file's may be:" << id;
        skipRecord(message, type);
        return nullptr;
    }
    KSharedItem* child = searchChild(name);
    if (child && child->_type == type) {
        if (child->id() == -1)
            child->setId(id);
        child->updateFromMsg(message, kept);
        if (kept == Kept::Whole)
            child->_keptForDownload = false;
        child->chargeListing();
        return child;
    }
    if (child)
        deleteChild(child);
    child = newNodeOfType(type, name, _local, id);
    if (!child->isSharedFolder())
        child->setSharedFolder(_sharedFolder);
    child->updateFromMsg(message, kept);
    child->_keptForDownload = kept == Kept::ForDownload;
    addChild(child);
    if (!child->user()) {
        qCWarning(utils::log::recieved).noquote() << "updating a shared item on an unexisting user. Item: " << name
                                                 << id << type;
        deleteChild(child);
        return nullptr;
    }
    child->chargeListing();
    // Transfers that began before this node was listed take it up now: a download started from a
    // link or a search, or else a push upload whose file arrives here, and a folder download.
    if (KNetworkTraffic* traffic = App->network ? App->network->networkTraffic() : nullptr) {
        // Made once: a listing brings thousands of records in one read.
        const QString path = child->path();
        if (KTrafficDownloadSource* source = traffic->downloadSourceFromPath(path))
            child->addTrafficItem(source);
        else if (KTrafficUserUpload* push = traffic->userUploadFromDestination(path))
            child->addTrafficItem(push);
        if (KTrafficDownloadDirectory* directory = traffic->downloadDirectoryFromPath(path))
            child->addTrafficItem(directory);
    }
    return child;
}

void KSharedItem::removeView()
{
    if (_views > 0 && --_views == 0)
        KListingBudget::listingsFreed();
}

// Bottom up, so that a listing goes whole from the highest node nothing needs. Whatever lies below
// a transfer's node stays: a folder download walks it, a file download is found through it.
bool KSharedItem::dropUnneededListings(const KSharedItem* keep)
{
    // My own shared folders are no listing: a look for room walks my other computers' nodes only.
    if ((_local && !isUserShare()) || _keptForDownload || _listingSetAside || (_trafficItems && !_trafficItems->isEmpty()))
        return true;
    bool needed = _views > 0 || this == keep || isUserShare() || testState(SHAREDSTATE_UPDATING) || !mayDropListing();
    QList<KSharedItem*> unneeded;
    for (KSharedItem* child : std::as_const(_children)) {
        if (child->dropUnneededListings(keep))
            needed = true;
        else if (!child->_children.isEmpty())
            unneeded.append(child);
    }
    if (!needed)
        return false;
    for (KSharedItem* child : std::as_const(unneeded)) {
        child->dropChildren();
        child->setChildrenVersion(0);
        child->listingDropped();
    }
    return true;
}

KListingBudget* KSharedItem::listingBudget() const
{
    if (_local)
        return nullptr;
    const KUserShare* root = userShare();
    KUserAccepted* owner = root ? root->user() : nullptr;
    return owner ? &owner->listingBudget() : nullptr;
}

qint64 KSharedItem::listingCost() const
{
    qint64 bytes = KListingBudget::NODE_BYTES + KListingBudget::textBytes(_name);
    if (_custom) {
        bytes += KListingBudget::CUSTOM_BYTES + KListingBudget::textBytes(_custom->tags())
            + KListingBudget::textBytes(_custom->comments()) + KListingBudget::textBytes(_custom->thumbnail());
    }
    return bytes;
}

void KSharedItem::chargeListing()
{
    KListingBudget* budget = listingBudget();
    if (!budget)
        return;
    // Set aside for a folder download, then listed for a view: it stays, and counts as held again.
    if (std::exchange(_listingSetAside, false)) {
        budget->giveSetAside(_listingBytes);
        budget->take(_listingBytes);
    }
    const qint64 cost = listingCost();
    if (cost > _listingBytes)
        budget->take(cost - _listingBytes);
    else if (cost < _listingBytes)
        budget->give(_listingBytes - cost);
    _listingBytes = qint32(cost);
}

void KSharedItem::dropListing()
{
    if (KListingBudget* budget = listingBudget())
        budget->drop(_listingSetAside ? 0 : _listingBytes, _listingSetAside ? _listingBytes : 0);
    else
        _listingBytes = 0;
    _listingSetAside = false;
}

void KSharedItem::releaseListing()
{
    if (_listingBytes == 0)
        return;
    if (KListingBudget* budget = listingBudget()) {
        if (_listingSetAside)
            budget->giveSetAside(_listingBytes);
        else
            budget->give(_listingBytes);
    }
    _listingBytes = 0;
    _listingSetAside = false;
}

void KSharedItem::setListingAside()
{
    KListingBudget* budget = listingBudget();
    if (!budget)
        return;
    for (KSharedItem* child : std::as_const(_children)) {
        child->setListingAside();
        if (child->_keptForDownload && child->_listingBytes > 0 && !child->_listingSetAside) {
            budget->setAside(child->_listingBytes);
            child->_listingSetAside = true;
        }
    }
}

// Bottom up: a node goes with everything below it only when all of that was listed for a
// download alone; a directory a view listed keeps its place, and what lies above it. What went
// is gone from the tree: the next call goes on where this one stopped.
bool KSharedItem::dropKeptForDownload(int& most)
{
    QList<KSharedItem*> going;
    bool whole = true;
    for (KSharedItem* child : std::as_const(_children)) {
        if (most <= 0 || !child->dropKeptForDownload(most)) {
            whole = false;
            break;
        }
        if (child->_keptForDownload && child->_children.isEmpty() && !child->_trafficItems) {
            going.append(child);
            --most;
        }
    }
    deleteChildren(going, true);
    return whole;
}

KSharedItem* KSharedItem::updateChildFromMsg(KCnxMsgIn* message)
{
    bool readable = true;
    return readChildRecord(message, &readable);
}

KSharedItem* KSharedItem::updateChildFromMsg(KCnxMsgIn* message, qint32 id, qint32 type, const QString& name,
                                             Kept kept)
{
    bool readable = true;
    return readChildRecord(message, id, type, name, &readable, kept);
}

void KSharedItem::updateChildrenFromMsg(KCnxMsgIn* message, quint32 version, qint32 count)
{
    _childrenVersion = version;
    if (count > 0) {
        bool readable = true;
        for (qint32 i = 0; i < count && readable && message->status() == QDataStream::Ok; ++i)
            readChildRecord(message, &readable);
        return;
    }
    if (count < 0)
        return;
    // A placeholder whose listing is coming stays: the owner's list may leave out a folder she
    // serves (shared after she answered, past the folders a computer's list gives, dropped for the
    // listing budget), and the pages of its listing would find no node, what came before lost.
    QList<KSharedItem*> placeholders;
    for (KSharedItem* child : std::as_const(_children)) {
        if (child->id() == -1 && !child->awaitsListing())
            placeholders.append(child);
    }
    deleteChildren(placeholders);
    changeState(SHAREDSTATE_CREATINGDIRECTORY | SHAREDSTATE_UPDATING, false);
    KListingBudget::listingsFreed();
    emit childrenUpdated();
}

bool KSharedItem::awaitsListing() const
{
    if (testState(SHAREDSTATE_UPDATING))
        return true;
    for (KTrafficItem* item : transferList()) {
        const auto* directory = qobject_cast<const KTrafficDownloadDirectory*>(item);
        if (directory && directory->awaitsListing())
            return true;
    }
    return std::any_of(_children.cbegin(), _children.cend(),
                       [](const KSharedItem* child) { return child->id() == -1 && child->awaitsListing(); });
}

void KSharedItem::sendChildrenList(KUserConnection* connection, const QList<const KSharedItem*>& children) const
{
    KCnxMsgOut* message = connection->newOut();
    *message << SHARINGMSG_OBJECTLIST << _childrenVersion << KSharePath(this) << qint32(children.size());
    for (const KSharedItem* child : children)
        child->addToMsg(*message);
    connection->sendMsg(message, false);
}

QList<const KSharedItem*> KSharedItem::sendChildrenToUser(KUserAccepted* user, KUserConnection* connection,
                                                          quint32 version) const
{
    ASSERT_LOG_AS(user->id() == connection->user()->id(), "user->id() == conn->user()->id()");
    QList<const KSharedItem*> selected;
    for (const KSharedItem* child : _children) {
        if (child->_itemVersion <= version)
            continue;
        if (child->isSharedFolder()) {
            const auto* folder = qobject_cast<const KSharedFolderMe*>(child);
            if (!folder || folder->accessForUser(user, nullptr) == 0 || !folder->canBrowse())
                continue;
        }
        selected.append(child);
    }
    // Pages by count and by bytes: long names, tags and comments must never overflow a frame, nor
    // the head, whose path grows with the depth and the names of my directories.
    const std::unique_ptr<KCnxMsgOut> head(connection->newOut());
    *head << SHARINGMSG_OBJECTLIST << _childrenVersion << KSharePath(this) << qint32(0);
    const qsizetype room = LIST_BYTES - head->length();
    QList<const KSharedItem*> page;
    qsizetype bytes = 0;
    for (const KSharedItem* child : std::as_const(selected)) {
        const qsizetype size = recordSize(child);
        if (size > room) {
            qCWarning(utils::log::send).noquote() << "item record too large to list:" << child->id();
            continue;
        }
        if (page.size() == LIST_RECORDS || bytes + size > room) {
            sendChildrenList(connection, page);
            page.clear();
            bytes = 0;
        }
        page.append(child);
        bytes += size;
    }
    if (!page.isEmpty())
        sendChildrenList(connection, page);
    sendChildrenList(connection, {});
    return selected;
}

void KSharedItem::sendObjectPathToUser(KUserAccepted* user, KUserConnection* connection) const
{
    ASSERT_LOG_AS(user->id() == connection->user()->id(), "user->id() == conn->user()->id()");
    QList<const KSharedItem*> chain;
    for (const KSharedItem* node = this; node && !node->isUserShare(); node = node->_father)
        chain.prepend(node);
    KCnxMsgOut* message = connection->newOut();
    *message << SHARINGMSG_OBJECTPATH << qint32(chain.size());
    for (const KSharedItem* node : std::as_const(chain))
        node->addToMsg(*message);
    // The search result that names the node follows on the priority queue: the path must not fall
    // behind it.
    connection->sendMsg(message, true);
}

// Actions and requests --------------------------------------------------------------------------

int KSharedItem::folderAccess() const
{
    return _sharedFolder ? _sharedFolder->access() : SHAREDACCESS_NONE;
}

// A file a folder download has still to make is being downloaded too, with no transfer on its node.
bool KSharedItem::isBeingDownloaded() const
{
    const KNetworkTraffic* traffic = App->network ? App->network->networkTraffic() : nullptr;
    return isFile() && traffic && traffic->isBeingDownloaded(path());
}

QList<int> KSharedItem::actions() const
{
    QList<int> list;
    if (testState(SHAREDSTATE_RENAMING | SHAREDSTATE_DELETING))
        return list;
    bool readable = false;
    bool full = false;
    if (!_local && _sharedFolder) {
        readable = folderAccess() >= SHAREDACCESS_READ;
        full = folderAccess() >= SHAREDACCESS_FULL;
    }
    if (transferList().size() == 1) {
        for (const int id : transferList().constFirst()->actions())
            addAction(list, id);
    }
    if (isFile() && testState(SHAREDSTATE_INCOMPLETE)) {
        if (!_local && full)
            addAction(list, SHAREDITEMACTION_DELETE);
        return list;
    }
    if (!_local) {
        if (transferList().isEmpty() && readable && !isBeingDownloaded())
            addAction(list, SHAREDITEMACTION_STARTDOWNLOAD);
        if (full && !isSharedFolder() && !isConnectionShare())
            addAction(list, SHAREDITEMACTION_RENAME);
        if (full && !isSharedFolder())
            addAction(list, SHAREDITEMACTION_DELETE);
        return list;
    }
    if (!isConnectionShare() && !(isSharedFolder() && !canBrowse()))
        addAction(list, ITEMACTION_OPEN);
    if (!isSharedFolder() && !isConnectionShare())
        addAction(list, SHAREDITEMACTION_CUSTOMIZE);
    if (isFile() && static_cast<const KSharedFile*>(this)->isImage())
        addAction(list, SHAREDITEMACTION_SETASFOLDERTHUMBNAIL);
    if (isSharedFolder())
        addAction(list, SHAREDITEMACTION_EDITSHAREDFOLDER);
    addAction(list, ITEMACTION_SHAREONFACEBOOK);
    if (isSharedFolder())
        addAction(list, SHAREDITEMACTION_UNSHARE);
    if (isConnectionShare())
        addAction(list, SHAREDITEMACTION_RENAME_DEVICE);
    return list;
}

bool KSharedItem::doAction(int id, QWidget* parent)
{
    if (!actions().contains(id))
        return false;
    if (transferList().size() == 1 && transferList().constFirst()->doAction(id, parent))
        return true;
    switch (id) {
    case ITEMACTION_OPEN:
        QDesktopServices::openUrl(QUrl::fromLocalFile(localPath()));
        return true;
    case ITEMACTION_SHAREONFACEBOOK: {
        QString link = QStringLiteral("quillmesh:") + path().replace(u'\\', u'/');
        if (isContainer())
            link += u'/';
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(link));
        QDesktopServices::openUrl(QUrl(KTranslator::url(QStringLiteral("share_facebook!") + encoded)));
        return true;
    }
    case SHAREDITEMACTION_DELETE:
        if (_father)
            _father->requestDeleteChildren({this});
        return true;
    default:
        return false;
    }
}

KUserConnection* KSharedItem::requestConnection() const
{
    KUserConnection* conn = connection();
    ASSERT_LOG(conn);
    if (!conn)
        return nullptr;
    ASSERT_LOG(conn->isConnected());
    return conn->isConnected() ? conn : nullptr;
}

void KSharedItem::requestRename(const QString& name)
{
    KUserConnection* conn = requestConnection();
    if (!conn)
        return;
    conn->sendMessage(SHARINGMSG_RENAMEOBJECT, KSharePath(this), passwordForMsg(), name);
    ASSERT_LOG(!testState(SHAREDSTATE_RENAMING));
    changeState(SHAREDSTATE_RENAMING, true);
}

void KSharedItem::requestCreateDirectory()
{
    KUserConnection* conn = requestConnection();
    if (!conn)
        return;
    conn->sendMessage(SHARINGMSG_CREATEDIRECTORY, KSharePath(this), passwordForMsg());
    ASSERT_LOG(!testState(SHAREDSTATE_CREATINGDIRECTORY));
    changeState(SHAREDSTATE_CREATINGDIRECTORY, true);
}

void KSharedItem::requestDeleteChildren(const QList<KSharedItem*>& children)
{
    if (children.isEmpty())
        return;
    KUserConnection* conn = requestConnection();
    if (!conn)
        return;
    QList<int> ids;
    for (KSharedItem* item : children) {
        ASSERT_LOG(!item->testState(SHAREDSTATE_DELETING));
        item->changeState(SHAREDSTATE_DELETING, true);
        ids.append(item->id());
    }
    conn->sendMessage(SHARINGMSG_DELETEOBJECTS, KSharePath(this), passwordForMsg(), qint32(ids.size()), ids);
}
