#include "KSharedItem.h"

#include "KSharedFolder.h"
#include "KSharedFolderMe.h"
#include "KTrafficItem.h"
#include "KTranslator.h"
#include "KUserAccepted.h"
#include "KUserShare.h"
#include "utils/assert_log.h"

namespace {
const QString INCOMPLETE_SUFFIX = QStringLiteral(".downloading.state");
} // namespace

std::atomic<int> KSharedItem::nextId {1};

KSharedItem::KSharedItem(ESharedType type, const QString& name, bool local, int id)
    : KItem(id != 0 ? id : nextId++, nullptr)
    , _childrenVersion(id != 0 ? 0 : 1)
    , _itemVersion(id != 0 ? 0 : 1)
    , _type(type)
    , _local(local)
{
    setObjectName(name);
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
    if (_father)
        _father->_children.removeOne(this);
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

// For this node and each ancestor, in that order.
void KSharedItem::addToTotals(const KSharedItem* child, int sign, bool announce)
{
    for (KSharedItem* node = this; node; node = node->_father) {
        node->_fileCount += sign * child->_fileCount;
        node->_size += sign * child->_size;
        node->_newFileCount += sign * child->_newFileCount;
        if (!announce)
            continue;
        node->emit_modified();
        if (child->_newFileCount != 0)
            emit node->newFileCountModified();
    }
}

void KSharedItem::addChild(KSharedItem* child, bool silent)
{
    _children.append(child);
    connect(child, &KSharedItem::modified, this, &KSharedItem::emit_childModified);
    child->_father = this;
    emit childAdded(child);
    if (keepsTotals())
        addToTotals(child, 1, !silent);
}

void KSharedItem::removeChild(KSharedItem* child, bool silent)
{
    emit childAboutToBeRemoved(child);
    child->_father = nullptr;
    _children.removeOne(child);
    disconnect(child, &KSharedItem::modified, this, &KSharedItem::emit_childModified);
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
    for (KSharedItem* child : children())
        deleteChild(child, silent);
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
    for (KSharedItem* child : _children) {
        if (child->name() == name)
            return child;
    }
    return nullptr;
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

void KSharedItem::setName(const QString& name)
{
    if (name != objectName())
        setObjectName(name);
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
        const QString count = testState(SHAREDSTATE_UPDATING) ? tr("Updating content...")
                                                               : QString::number(_children.size());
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
    if (_trafficItems.size() != 1)
        return KTranslator::fileSizeString(-1);
    const KTrafficItem* transfer = _trafficItems.first();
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

void KSharedItem::addTrafficItem(KTrafficItem* item)
{
    if (_trafficItems.contains(item))
        return;
    _trafficItems.append(item);
    connect(item, &KTrafficItem::modified, this, &KSharedItem::emit_modified);
    connect(item, &KItem::actionsChanged, this, &KItem::actionsChanged);
    connect(item, &KTrafficItem::aboutToBeDeleted, this, &KSharedItem::removeTrafficItem);
    emit actionsChanged(this);
    emit_modified();
}

void KSharedItem::removeTrafficItem(KTrafficItem* item)
{
    const qsizetype i = _trafficItems.indexOf(item);
    ASSERT_LOG(i >= 0);
    if (i < 0)
        return;
    disconnect(item, &KTrafficItem::modified, this, &KSharedItem::emit_modified);
    disconnect(item, &KItem::actionsChanged, this, &KItem::actionsChanged);
    disconnect(item, &KTrafficItem::aboutToBeDeleted, this, &KSharedItem::removeTrafficItem);
    _trafficItems.removeAt(i);
    emit actionsChanged(this);
    emit_modified();
}

void KSharedItem::emit_modified()
{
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

void KSharedItem::emit_childModified()
{
    if (auto* child = qobject_cast<KSharedItem*>(sender()))
        emit childModified(child);
}
