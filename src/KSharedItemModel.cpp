/*
 * Presents the children of one shared node as a flat table, with device columns for a user share
 * and folder columns for other nodes. setPath swaps the node inside a model reset, then either
 * queues insertAllSharedItems or waits for the node's first listing. Rows are added in short timed
 * batches, and from then on the node's signals add, remove and refresh them. _itemOfRow and
 * _rowOfItem are inverse maps that have to be changed together, while _generation voids batches
 * still queued for an earlier listing. An invalid index stands for the shown node itself, whose
 * access level sets the default flags.
 */
#include "KSharedItemModel.h"

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QPixmap>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "KActionList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KSharePath.h"
#include "KSharedDirectory.h"
#include "KSharedFile.h"
#include "KSharedFolder.h"
#include "KSharedFolderMe.h"
#include "KSharedCustom.h"
#include "KTranslator.h"
#include "KUserAccepted.h"
#include "KUserMe.h"
#include "KUserShare.h"
#include "net/KUserConnection.h"
#include "net/KUserConnectionList.h"
#include "net/connectionId.h"
#include "utils/assert_log.h"

namespace {
constexpr int PICTURE_SIZE = 81;
// Access levels of a shared folder: up to 4 read only, 5 and 6 read/write, 7 and above full.
constexpr int ACCESS_WRITE = 5;
constexpr int ACCESS_FULL = 7;
constexpr quint32 BUSY_STATES = SHAREDSTATE_RENAMING | SHAREDSTATE_DELETING;

// An item with no shared folder counts as level 0, below any write access.
int accessOf(const KSharedItem* item)
{
    const KSharedFolder* folder = item->sharedFolder();
    return folder ? folder->access() : 0;
}

int ratingOf(const KSharedItem* item)
{
    return item->custom() ? item->custom()->rating() : 0;
}

QString groupsOf(const KSharedItem* item)
{
    const auto* folder = qobject_cast<const KSharedFolderMe*>(item);
    return folder ? folder->groupsString() : QString();
}
} // namespace

// Shared by all models of the process, so the next upload dialog opens where the last files were
// chosen, whichever view asks.
QString KSharedItemModel::s_uploadFolder;

KSharedItemModel::KSharedItemModel(QObject* parent)
    : KAbstractSharedItemModel(parent)
{
}

// Indexes carry no pointer to their item, only row and column. One kept across an insertion or
// removal must be a QPersistentModelIndex to keep meaning the same item.
QModelIndex KSharedItemModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex KSharedItemModel::parent(const QModelIndex&) const
{
    return {};
}

// Counts the rows announced so far, not the node's children; the two differ while a listing is
// still adding its batches.
int KSharedItemModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_itemOfRow.size());
}

int KSharedItemModel::columnCount(const QModelIndex& parent) const
{
    // Rows have no children; asked about a row, the answer is the listing's own width.
    Q_UNUSED(parent)
    return isShowingConnections(_node) ? DEVICE_COLUMNS : FOLDER_COLUMNS;
}

// An invalid index gives the shown node, which is null when the path led nowhere. A row outside
// the table gives null too.
KSharedItem* KSharedItemModel::sharedItemFromIndex(const QModelIndex& index) const
{
    if (!index.isValid())
        return _node;
    return _itemOfRow.value(index.row());
}

KSharedItem* KSharedItemModel::node() const
{
    return _node;
}

bool KSharedItemModel::isShowingConnections(const KSharedItem* node)
{
    return node && node->isUserShare();
}

QVariant KSharedItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!_node || orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return {};
    if (isShowingConnections(_node)) {
        // Indexed by section without another check, so the number of titles here must cover
        // DEVICE_COLUMNS, as those below must cover FOLDER_COLUMNS.
        const QString titles[] = {tr("Name"), tr("Connection"), tr("Version"), tr("Size")};
        return titles[section];
    }
    // The last three folder columns (access, quota and groups) have values but no title.
    const QString titles[] = {tr("Name"), tr("Size"), tr("Type"), tr("Modification date"), tr("Rating"),
                              QString(), QString(), QString()};
    return titles[section];
}

// Derives from the node the flags its rows start with, and reports a change so that updateFather
// refreshes the rows only when needed. For a folder, level 4 adds nothing, level 5 adds drops, and
// level 7 adds drops and renaming.
bool KSharedItemModel::updateDefaultFlags()
{
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (_node && _node->isUserShare()) {
        if (_node->isLocal())
            flags |= Qt::ItemIsEditable | Qt::ItemIsDropEnabled;
    } else if (_node && !_node->isConnectionShare()) {
        const int access = accessOf(_node);
        if (access >= ACCESS_WRITE)
            flags |= Qt::ItemIsDropEnabled;
        if (access >= ACCESS_FULL)
            flags |= Qt::ItemIsEditable;
    }
    const bool changed = flags != _defaultFlags;
    _defaultFlags = flags;
    return changed;
}

Qt::ItemFlags KSharedItemModel::flags(const QModelIndex& index) const
{
    // The background only says whether it takes drops: Qt's rules keep it from being selected.
    if (!index.isValid())
        return _defaultFlags & Qt::ItemIsDropEnabled;
    const KSharedItem* item = _itemOfRow.value(index.row());
    if (!item)
        return _defaultFlags;
    // The rules below run in order, and a later one can undo an earlier one, so moving a block
    // changes the result.
    Qt::ItemFlags flags = _defaultFlags;
    // Only the name column can be edited, and an item still incomplete can't be renamed.
    if (index.column() != 0 || item->testState(SHAREDSTATE_INCOMPLETE))
        flags &= ~Qt::ItemIsEditable;
    if (item->testState(BUSY_STATES))
        flags &= ~(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled);
    if (item->isLocal() && !item->isConnectionShare()) {
        const auto* file = qobject_cast<const KSharedFile*>(item);
        if (!file || !file->isImage())
            flags |= Qt::ItemIsDropEnabled;
    }
    // Such a folder answers for its own access level. This matters when the shown node is a
    // device, as its default flags allow no drops.
    if (!item->isLocal() && item->isSharedFolder() && accessOf(item) > 4)
        flags |= Qt::ItemIsDropEnabled;
    // Devices lose the editable flag that a local user share gives its rows by default, and one
    // whose connection is down is greyed out.
    if (item->isConnectionShare()) {
        flags &= ~Qt::ItemIsEditable;
        if (item->connection() && !item->connection()->isConnected())
            flags &= ~Qt::ItemIsEnabled;
    }
    // Kept last: a writable folder passes the drop flag on to its rows, and a contact's file must
    // not take it.
    if (!item->isLocal() && item->isFile())
        flags &= ~Qt::ItemIsDropEnabled;
    return flags;
}

QList<QAction*> KSharedItemModel::actions() const
{
    QList<QAction*> result;
    if (!_node || !App->actions)
        return result;
    // A contact's topmost node has no father in the share tree but still has a level above it in
    // the path, which doAction reaches by cutting the path.
    if (_node->father() || !_node->isLocal())
        result.append(App->actions->action(ITEMACTION_PARENTFOLDER));
    if (_node->isLocal()) {
        // On the user's own side, a new share can be started only from a device. For a contact's
        // folder, the drop flag serves as the sign of write access, since updateDefaultFlags sets
        // it from level 5 up.
        if (_node->isConnectionShare())
            result.append(App->actions->action(SHAREDITEMACTION_SHARENEWFOLDER));
    } else if (!_node->isUserShare() && !_node->isConnectionShare() && (_defaultFlags & Qt::ItemIsDropEnabled)) {
        result.append(App->actions->action(SHAREDITEMACTION_CREATEDIRECTORY));
        result.append(App->actions->action(SHAREDITEMACTION_UPLOADOBJECT));
    }
    return result;
}

// Returns true for each id it knows, even when there was nothing to do, so such an action does not
// go on to the base class.
bool KSharedItemModel::doAction(int id, const QList<QModelIndex>& indexes, QAbstractItemView* view)
{
    switch (id) {
    case ITEMACTION_PARENTFOLDER:
        if (_node && _node->father()) {
            // The second argument names the folder being left. setPath reads the prefix and has
            // that item selected once the parent is listed.
            emit pathRequested(pathFromSharedPath(_node->father()->path()), QStringLiteral("selectitem:") + _node->name());
        } else if (_node && !_node->isLocal() && _node->user()) {
            const QString here = path();
            // Drops the last part of the path: "a/b/c" becomes "a/b", and a path without a slash
            // is requested as it is.
            const qsizetype cut = here.lastIndexOf(u'/');
            emit pathRequested(cut < 0 ? here : here.left(cut), QStringLiteral("selectitem:") + _node->user()->name());
        }
        return true;
    case SHAREDITEMACTION_SHARENEWFOLDER:
        emit shareNewFolderRequested();
        return true;
    case SHAREDITEMACTION_CREATEDIRECTORY:
        if (_node)
            _node->requestCreateDirectory();
        return true;
    case SHAREDITEMACTION_UPLOADOBJECT: {
        if (!_node)
            return true;
        const QStringList files = QFileDialog::getOpenFileNames(
            view, tr("Choose files to upload in %1").arg(_node->nameString()), s_uploadFolder);
        if (files.isEmpty())
            return true;
        s_uploadFolder = QFileInfo(files.constFirst()).absolutePath();
        uploadFiles(files, _node->path(), QString());
        return true;
    }
    default:
        return KAbstractSharedItemModel::doAction(id, indexes, view);
    }
}

bool KSharedItemModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                    const QModelIndex& parent)
{
    // Only a drop on the background of the user's own share means "share this folder". Drops on a
    // row or in any other place go to the base class.
    if (!_node || !_node->isLocal() || !_node->isUserShare() || parent.isValid() || action == Qt::IgnoreAction)
        return KAbstractSharedItemModel::dropMimeData(data, action, row, column, parent);
    const QList<QUrl> urls = data->urls();
    // Exactly one local directory is accepted. Several items, a remote address or a plain file are
    // refused as a whole.
    if (urls.size() != 1 || !urls.constFirst().isLocalFile())
        return false;
    const QString path = urls.constFirst().toLocalFile();
    if (!QFileInfo(path).isDir())
        return false;
    emit createSharedFolderRequested(path);
    return true;
}

// Ends the ties to the current node and returns the view that setPath counted with addView. It
// must run while _node still holds the old node, as setPath overwrites it afterwards.
void KSharedItemModel::disconnectNode()
{
    if (_root)
        disconnect(_root, &KUserShare::rootChildNeedRequest, this, &KSharedItemModel::rootChildNeedRequest);
    _root = nullptr;
    if (!_node)
        return;
    disconnect(_node, nullptr, this, nullptr);
    _node->removeView();
}

KSharedItemModel::~KSharedItemModel()
{
    // QObject drops the signal connections by itself; the view count on the node has to be given
    // back by hand.
    if (_node)
        _node->removeView();
}

void KSharedItemModel::setPath(const QString& path, const QVariant& data)
{
    // The node, the columns, the flags and both row tables change inside one reset, so views don't
    // see rows of the old node under the new one.
    beginResetModel();
    disconnectNode();
    _rowOfItem.clear();
    _itemOfRow.clear();
    _leaving.clear();
    // A batch timer may still be pending for the former node. It carries the old number and
    // returns without touching the new rows.
    ++_generation;
    _listing = false;
    KItemModel::setPath(path, data);
    _nameToSelect.clear();
    KSharePath sharePath(sharedPathFromPath(path), nullptr);
    KSharedItem* node = sharePath.target();
    // A path to a file shows the folder holding it. A path with no known target is handed to
    // create(), which may still give null.
    if (node && node->isFile())
        node = node->father();
    else if (!node)
        node = sharePath.create();
    _node = node;
    if (_node)
        _node->addView();
    updateDefaultFlags();
    endResetModel();

    if (!_node) {
        // Queued because cdRoot can request a path or call setPath itself, which would start a
        // second change inside this one.
        QMetaObject::invokeMethod(this, &KSharedItemModel::cdRoot, Qt::QueuedConnection);
        return;
    }
    const QString select = data.toString();
    // Data of "selectitem:photo.jpg" leaves "photo.jpg" to be selected when the rows are there;
    // other data is not used here.
    if (select.startsWith(QLatin1String("selectitem:")))
        _nameToSelect = select.mid(int(qstrlen("selectitem:")));
    // The notices come from the user share at the top, which is the node itself or the share it
    // belongs to, so it is tracked apart from _node.
    _root = _node->isUserShare() ? qobject_cast<KUserShare*>(_node.data()) : _node->userShare();
    if (_root)
        connect(_root, &KUserShare::rootChildNeedRequest, this, &KSharedItemModel::rootChildNeedRequest);
    connect(_node, &KSharedItem::modified, this, &KSharedItemModel::updateFather);
    connect(_node, &KSharedItem::aboutToBeDeleted, this, &KSharedItemModel::cdRoot);
    connect(_node, &KSharedItem::childrenProtected, this, &KSharedItemModel::emit_passwordRequested);
    // The children of a local node are at hand, so no request is sent. The queued call lets views
    // finish handling the reset before rows arrive.
    if (_node->isLocal()) {
        QMetaObject::invokeMethod(this, &KSharedItemModel::insertAllSharedItems, Qt::QueuedConnection);
        return;
    }
    // A version other than 0 means the children were listed before: they are shown at once while a
    // fresh listing is requested. With version 0, the rows wait for childrenUpdated.
    if (_node->childrenVersion() != 0) {
        connect(_node, &KSharedItem::childrenUpdated, this, &KSharedItemModel::testNameToSelect);
        QMetaObject::invokeMethod(this, &KSharedItemModel::insertAllSharedItems, Qt::QueuedConnection);
    } else {
        connect(_node, &KSharedItem::childrenUpdated, this, &KSharedItemModel::insertAllSharedItems);
    }
    requestListing(true);
}

void KSharedItemModel::requestListing(bool byUser)
{
    const KUserAccepted* contact = _node ? _node->user() : nullptr;
    // Nothing is sent when the node has no contact or the contact is offline; the children already
    // known stay on show.
    if (contact && contact->connections()->isConnected())
        KUserShare::requestChildren(KSharePath(_node), QString(), 0, byUser);
}

// Listed again on this client's own: the contact's notice asks for it.
void KSharedItemModel::rootChildNeedRequest(KSharedItem* item)
{
    // With A/B shown, a notice about A, A/B or A/B/C lists it again, while one about A/D or
    // A/B/C/D does not concern its rows.
    if (_node && item && (item == _node || item->father() == _node || item->isAncestorOf(_node)))
        requestListing(false);
}

void KSharedItemModel::cdRoot()
{
    // The path may name a contact rather than a share. The view is then sent on to that contact's
    // user share, with the path it came from passed along.
    const KObject* object = KNetwork::objectFromPath(path());
    const auto* user = qobject_cast<const KUserAccepted*>(object);
    if (user && object->type() == OBJECTTYPE_USER && user->userShare()) {
        emit pathRequested(pathFromSharedPath(user->userShare()->path()), QStringLiteral("removepath:") + path());
        return;
    }
    if (!_node || _node->isUserShare())
        setPath(QString());
}

void KSharedItemModel::setPassword(const QString& path, const QString& password, int trycount)
{
    // The password prompt may be answered after the user has moved elsewhere, so a password for
    // another path is dropped.
    if (_node && path == _node->path())
        KUserShare::requestChildren(KSharePath(_node), password, trycount);
}

void KSharedItemModel::emit_passwordRequested(int trycount)
{
    emit passwordRequested(sharedPathFromPath(path()), trycount);
}

void KSharedItemModel::insertAllSharedItems()
{
    if (!_node)
        return;
    // This connection is for the first listing only; if it stayed, each later update would start
    // the whole listing again.
    disconnect(_node, &KSharedItem::childrenUpdated, this, &KSharedItemModel::insertAllSharedItems);
    // This can run more than once for the same node. Without UniqueConnection, each signal would
    // then reach its slot twice, and a new child would be reported as already listed.
    connect(_node, &KSharedItem::childAdded, this, &KSharedItemModel::insertSharedItem, Qt::UniqueConnection);
    connect(_node, &KSharedItem::childAboutToBeRemoved, this, &KSharedItemModel::removeSharedItem,
            Qt::UniqueConnection);
    connect(_node, &KSharedItem::childrenAboutToBeRemoved, this, &KSharedItemModel::removeSharedItems,
            Qt::UniqueConnection);
    connect(_node, &KSharedItem::childModified, this, &KSharedItemModel::updateSharedItem, Qt::UniqueConnection);
    // From here until the last batch, insertSharedItem leaves new children to the batches, and a
    // missing row is not treated as an error.
    _listing = true;
    // Growing the tables of a large folder midway would hold one turn for long.
    _rowOfItem.reserve(_node->childCount());
    _itemOfRow.reserve(_node->childCount());
    // The new number stops any earlier series of batches. This one goes on from the rows already
    // present, as it starts at the size of _itemOfRow.
    insertNextSharedItems(++_generation);
}

// Rows stay in the node's order: row r is the node's child r, so children added meanwhile (at
// the end) and children removed meanwhile keep the next batch where it should start.
void KSharedItemModel::insertNextSharedItems(quint64 generation)
{
    if (!_node || generation != _generation)
        return;
    // Rows go in by small steps, each announced at once (views and proxies sort them as they
    // come), until the turn has taken its share of a frame.
    constexpr int STEP = 32;
    // About half of a 60 Hz frame, leaving the rest for painting and input. The clock is read
    // after each step, so at least one step is made per turn.
    constexpr qint64 TURN_MS = 8;
    QElapsedTimer turn;
    turn.start();
    // Read again on each turn, because children may have come or gone since the last one.
    const QList<KSharedItem*> children = _node->children();
    int first = int(_itemOfRow.size());
    do {
        // For 100 children the steps are rows 0 to 31, 32 to 63, 64 to 95 and 96 to 99. The check
        // below stops an empty folder before beginInsertRows, which must not be given a last row
        // before the first.
        const int end = int(std::min<qsizetype>(children.size(), first + STEP));
        if (first >= end)
            break;
        beginInsertRows(QModelIndex(), first, end - 1);
        for (int row = first; row < end; ++row) {
            _rowOfItem.insert(children.at(row), row);
            _itemOfRow.append(children.at(row));
        }
        endInsertRows();
        first = end;
    } while (turn.elapsed() < TURN_MS);
    if (first < children.size()) {
        // A zero timer returns to the event loop first, so the window stays responsive between
        // turns.
        QTimer::singleShot(0, this, [this, generation] { insertNextSharedItems(generation); });
        return;
    }
    _listing = false;
    // The name can be selected only now that its row exists.
    testNameToSelect();
}

void KSharedItemModel::testNameToSelect()
{
    if (!_node)
        return;
    // The wait for childrenUpdated is good for one call, so later updates do not move the user's
    // selection.
    disconnect(_node, &KSharedItem::childrenUpdated, this, &KSharedItemModel::testNameToSelect);
    if (!_nameToSelect.isEmpty() && _node->searchChild(_nameToSelect))
        emit selectRequested(_nameToSelect);
}

void KSharedItemModel::insertSharedItem(KSharedItem* item)
{
    // A listing under way reaches the new child in its turn.
    if (_listing)
        return;
    // An item has one row at most, as _rowOfItem can hold only one for it. A repeated child is
    // logged and its row refreshed.
    if (_rowOfItem.contains(item)) {
        ASSERT_LOG(!"item listed twice");
        updateSharedItem(item);
        return;
    }
    const int row = int(_itemOfRow.size());
    beginInsertRows(QModelIndex(), row, row);
    _rowOfItem.insert(item, row);
    _itemOfRow.append(item);
    endInsertRows();
}

void KSharedItemModel::removeSharedItem(KSharedItem* item)
{
    // removeSharedItems has already taken this row out, and the item's own removal notice comes
    // after it. Forgetting the item here keeps the set from growing and the assertion below quiet.
    if (_leaving.remove(item))
        return;
    const int removed = _rowOfItem.value(item, -1);
    if (removed < 0) {
        // During a listing, an item may go before its batch has come; at other times a missing row
        // means the tables have lost step with the node.
        ASSERT_LOG(_listing || !"removed item has no row");
        return;
    }
    beginRemoveRows(QModelIndex(), removed, removed);
    _rowOfItem.remove(item);
    _itemOfRow.removeAt(removed);
    // The rows below move up by one: with row 2 of five removed, the former rows 3 and 4 are
    // recorded as 2 and 3.
    for (int row = removed; row < _itemOfRow.size(); ++row)
        _rowOfItem[_itemOfRow.at(row)] = row;
    endRemoveRows();
}

// Children that go together (their computer left, their folder was emptied) take their rows in as
// many steps as they make runs of rows, from the last run up: a sorting proxy pays for each step
// with the whole list, and so would renumbering the rows after each one. Scattered over many runs,
// they go in one reset.
void KSharedItemModel::removeSharedItems(const QList<KSharedItem*>& items)
{
    constexpr qsizetype MAX_RUNS = 16;
    QList<int> rows;
    for (const KSharedItem* item : items) {
        // Items not yet listed have no row and are passed over. One named twice counts once,
        // because its entry is removed at the first meeting.
        const int row = _rowOfItem.value(item, -1);
        if (row < 0)
            continue;
        rows.append(row);
        // Marks the item for two readers: the filter used with a reset, and removeSharedItem when
        // the item's own notice arrives.
        _leaving.insert(item);
        _rowOfItem.remove(item);
    }
    if (rows.isEmpty())
        return;
    // The items come in no promised order, and the run search needs rising rows. Rows 2, 3, 4, 7,
    // 9 and 10 become the runs 2 to 4, 7 to 7 and 9 to 10.
    std::sort(rows.begin(), rows.end());
    QList<std::pair<int, int>> runs;
    for (const int row : std::as_const(rows)) {
        if (!runs.isEmpty() && runs.last().second == row - 1)
            runs.last().second = row;
        else
            runs.append({row, row});
    }
    if (runs.size() > MAX_RUNS) {
        beginResetModel();
        _itemOfRow.removeIf([this](const KSharedItem* item) { return _leaving.contains(item); });
    } else {
        // Going from the last run to the first keeps the remaining numbers right: taking out 9 to
        // 10 does not move 7 or 2 to 4.
        for (auto run = runs.crbegin(); run != runs.crend(); ++run) {
            beginRemoveRows(QModelIndex(), run->first, run->second);
            _itemOfRow.remove(run->first, run->second - run->first + 1);
            endRemoveRows();
        }
    }
    // One pass renumbers everything from the first removed row. Until then _rowOfItem is behind
    // for later rows, but data() and flags() look items up through _itemOfRow, which is already
    // right when each step is announced.
    for (int row = rows.constFirst(); row < _itemOfRow.size(); ++row)
        _rowOfItem[_itemOfRow.at(row)] = row;
    // The reset ends only after renumbering, so views reading the model again find both tables in
    // agreement.
    if (runs.size() > MAX_RUNS)
        endResetModel();
}

void KSharedItemModel::updateSharedItem(KSharedItem* item)
{
    const int row = _rowOfItem.value(item, -1);
    // An item changed before its batch has come needs no signal: its values will be read when its
    // row is inserted.
    if (row < 0) {
        ASSERT_LOG(_listing || !"modified item has no row");
        return;
    }
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void KSharedItemModel::updateFather()
{
    // The shown folder changes with every file added to it or removed from it, which the rows
    // already follow: a reset would throw away the view's selection, current row and scroll
    // position each time. Only new default flags touch every row.
    if (updateDefaultFlags() && !_itemOfRow.isEmpty())
        emit dataChanged(index(0, 0), index(int(_itemOfRow.size()) - 1, columnCount() - 1));
    // The folder's own state (its status text) is shown at the root.
    updateRoot();
}

QVariant KSharedItemModel::statusText() const
{
    // The first condition that holds gives the text, so work in progress hides the access notes.
    // The bracketed prefix stays untranslated, which lets a reader tell the kind of message in any
    // language.
    if (!_node)
        return QStringLiteral("[WARNING]") + tr("The path doesn't exist");
    if (_node->testState(SHAREDSTATE_UPDATING))
        return QStringLiteral("[UPDATING]") + tr("Updating content...");
    if (_node->testState(SHAREDSTATE_CREATINGDIRECTORY))
        return QStringLiteral("[UPDATING]") + tr("Creating new directory...");
    if (const KSharedFolder* folder = _node->sharedFolder()) {
        if (!folder->canBrowse())
            return QStringLiteral("[WARNING]") + tr("The source path doesn't exist");
        if (folder->access() >= ACCESS_WRITE) {
            const QString quota = folder->data(ITEMROLE_QUOTA).toString();
            return QStringLiteral("[INFO]")
                + (folder->quota() > 0 ? tr("This folder can be written to but is limited at %1").arg(quota)
                                       : tr("This folder can be written to"));
        }
        // Levels 2 to 4 add no note: a folder that can simply be read falls through to the empty
        // text at the end.
        if (folder->access() <= 1)
            return QStringLiteral("[WARNING]") + tr("This folder is only visible");
    }
    // Only the top of a contact's share says that the contact is offline; for the user's own
    // share, the pointer stays null.
    const KUserAccepted* contact = _node->isUserShare() && !_node->isLocal() ? _node->user() : nullptr;
    if (contact && !contact->connections()->isConnected())
        return QStringLiteral("[WARNING]") + tr("This user is not connected");
    return QString();
}

QVariant KSharedItemModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) {
        if (role == ITEMROLE_STATUSTEXT)
            return statusText();
        if (!_node && role == ITEMROLE_PICTURE)
            return KSharedFolder::iconForSharedFolder().pixmap(PICTURE_SIZE, PICTURE_SIZE);
        return {};
    }
    const KSharedItem* item = _itemOfRow.value(index.row());
    if (!item)
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(index.column() == 1 || index.column() == 6 ? Qt::AlignRight : Qt::AlignLeft);
    if (role == Qt::DisplayRole || role == ITEMROLE_SORTKEY) {
        // The display text and the sort key come from the same function, which keeps the two in
        // line for each column.
        const QVariant value = isShowingConnections(_node) ? deviceData(item, index.column(), role)
                                                           : folderData(item, index.column(), role);
        // A folder column without a value of its own is passed to the base class, while a device
        // column's answer is final even when empty.
        if (value.isValid() || isShowingConnections(_node))
            return value;
    }
    return KAbstractSharedItemModel::data(index, role);
}

QVariant KSharedItemModel::deviceData(const KSharedItem* item, int column, int role) const
{
    const bool display = role == Qt::DisplayRole;
    KUserConnection* computer = item->connection();
    switch (column) {
    case 0:
        return display ? QVariant(item->nameString()) : QVariant(item->name());
    case 1: {
        if (!computer) {
            // The user's own computer may have no connection and shows a blank. For a contact's
            // device this is unexpected: it is logged and shown as unknown, and the key -1 puts it
            // before the others.
            if (!item->isLocal())
                ASSERT_LOG(!"contact device without connection");
            return display ? QVariant(item->isLocal() ? QString() : tr("Unknown")) : QVariant(-1);
        }
        const int method = computer->connectionMethod();
        // Administrators see the technical line instead of the short text; sorting is the same for
        // everyone.
        if (display && KUserMe::me() && KUserMe::me()->isAdmin())
            return connectionDiagnostic(computer);
        if (display) {
            const QString texts[] = {tr("Disconnected"), tr("Connected"), tr("Connected via VPN")};
            // The method is used as an index, so it must stay within 0 (disconnected), 1 (direct)
            // and 2 (through the tunnel).
            return texts[method];
        }
        // Sorted direct first, then relayed, then disconnected.
        return method == 1 ? 0 : method == 2 ? 1 : 2;
    }
    case 2: {
        quint32 version = 0;
        if (computer)
            version = computer->version();
        else if (item->isLocal() && KUserMe::me() && KUserMe::me()->address())
            version = KUserMe::me()->address()->_version;
        else {
            ASSERT_LOG(!"contact device without connection");
            return display ? QVariant(tr("Unknown")) : QVariant(-1);
        }
        // The number, not the text, is the sort key: as text, a part of 10 would come before one
        // of 9.
        return display ? QVariant(proto::marshallVersion(version)) : QVariant(version);
    }
    case 3:
        return display ? QVariant(item->fileWeightString()) : QVariant(item->size());
    default:
        return {};
    }
}

QString KSharedItemModel::connectionDiagnostic(KUserConnection* computer)
{
    const int method = computer->connectionMethod();
    const KUserAddress& address = computer->toldAddress();
    const net::Connection* relayed = computer->tunnel();
    // All seven values go in by a single arg() call, so a percent sign inside one of them is not
    // taken for a placeholder. A connection without a tunnel prints the unconnected state.
    return QStringLiteral("%1-%2 | direct: %3 | tunnel: %4 | ip: %5 - %6 | id: %7;")
        .arg(method == 2 ? QStringLiteral("tunnel") : method == 1 ? QStringLiteral("direct") : QStringLiteral("disconnected"),
             computer->isIncoming() ? QStringLiteral("incoming") : QStringLiteral("outgoing"),
             computer->direct()->stateStr(),
             relayed ? relayed->stateStr() : net::Connection::getStateStr(net::ConnectionState::unconnected),
             address._publicIp.toString(),
             address._privateIp.toString(), proto::marshallULID(computer->connectionId()));
}

QVariant KSharedItemModel::folderData(const KSharedItem* item, int column, int role) const
{
    const bool display = role == Qt::DisplayRole;
    switch (column) {
    case 0:
        // The type number leads the key, so items of one type stay together and are ordered by
        // name within it, as in "2_docs" before "2_music".
        return display ? item->nameString() : QString::number(int(item->type())) + u'_' + item->name();
    case 1:
        if (display)
            return item->isDirectory() ? QString() : item->fileWeightString();
        // Directories show no size and sort as 0, alongside empty files.
        return item->isDirectory() ? qint64(0) : item->size();
    case 2: {
        const QString type = item->data(ITEMROLE_TYPE).toString();
        // The name after the type decides between items of the same type.
        return display ? type : type + u'_' + item->name();
    }
    case 3: {
        const QDateTime date = dateOf(item);
        if (display)
            return date.isValid() ? KTranslator::dateString(date) : QString();
        // Sorted by the date itself, since the translated text would not follow the order of time.
        // An invalid date is passed on as the key.
        return date;
    }
    case 4:
        return ratingOf(item);
    case 5:
        if (display)
            return item->data(ITEMROLE_ACCESS);
        // Sorted by level rather than by its wording; items that are not shared folders count as
        // 0.
        return item->isSharedFolder() ? accessOf(item) : 0;
    case 6:
        if (display)
            return item->data(ITEMROLE_QUOTA);
        // A quota limits writing, so it counts only from level 5 up; a read-only folder sorts as 0
        // whatever its quota.
        return item->isSharedFolder() && accessOf(item) > 4 ? item->sharedFolder()->quota() : qint64(0);
    case 7:
        return groupsOf(item);
    default:
        return {};
    }
}
