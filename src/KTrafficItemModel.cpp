/*
 * Presents the scheduler's transfers as a tree: fixed root rows, below them folders, files and
 * uploads, then a folder's files and a file's sources. An index carries either a small root number
 * or the transfer's pointer, and index, parent and data tell the two apart by that value. Rows
 * change in pairs of signals: the first half announces the change to the views, the second
 * completes it, and a member remembers whether there was an announcement to balance. New root rows
 * may be held back and joined in batches when a root is long. Column texts, filter values, icons
 * and sort keys are cached per transfer and dropped when it is removed.
 */
#include "KTrafficItemModel.h"

#include <QAbstractItemView>
#include <QAction>
#include <QBrush>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <algorithm>

#include "KActionList.h"
#include "KMain.h"
#include "KNetworkTraffic.h"
#include "KTrafficDownloadDirectory.h"
#include "KTrafficDownloadFile.h"
#include "KTrafficDownloadFileFromUpload.h"
#include "KTrafficDownloadSource.h"
#include "KTrafficItem.h"
#include "KTrafficUserUpload.h"
#include "KTranslator.h"
#include "utils/assert_log.h"
#include "views/WProgressTraffics.h"
#include "views/WRequestPassword.h"

namespace {
// The title is kept untranslated and goes through tr() each time it is shown.
struct RootEntry {
    const char* title;
    const char* icon;
    const char* picture;
};
// The position in this table is the root id: trafficItemRootId and parent rely on downloads being
// 0 and uploads 1.
const RootEntry ROOTS[KTrafficItemModel::TRAFFICROOT_COUNT] = {
    {QT_TRANSLATE_NOOP("KTrafficItemModel", "Downloads"), ":/wtraffics/downloads", ":/largeicons/download.png"},
    {QT_TRANSLATE_NOOP("KTrafficItemModel", "Uploads"), ":/wtraffics/uploads", ":/largeicons/upload.png"},
    {QT_TRANSLATE_NOOP("KTrafficItemModel", "Uploads to private area"), ":/wtraffics/httpuploads",
     ":/largeicons/httpupload.png"},
    {QT_TRANSLATE_NOOP("KTrafficItemModel", "Audio/video preview"), ":/wtraffics/localuploads",
     ":/largeicons/localupload.png"},
};

// Indexed by column number, so the order must follow the column enum.
const char* const HEADERS[KTrafficItemModel::COLUMN_COUNT] = {
    QT_TRANSLATE_NOOP("KTrafficItemModel", "Name"),     QT_TRANSLATE_NOOP("KTrafficItemModel", "State"),
    QT_TRANSLATE_NOOP("KTrafficItemModel", "User"),     QT_TRANSLATE_NOOP("KTrafficItemModel", "Size"),
    QT_TRANSLATE_NOOP("KTrafficItemModel", "Progress"), QT_TRANSLATE_NOOP("KTrafficItemModel", "Speed"),
    QT_TRANSLATE_NOOP("KTrafficItemModel", "Remaining time"), QT_TRANSLATE_NOOP("KTrafficItemModel", "Shutdown"),
};

constexpr int ALIGN_LEFT = Qt::AlignLeft | Qt::AlignVCenter;
constexpr int ALIGN_RIGHT = Qt::AlignRight | Qt::AlignVCenter;

// Ids of the transfers' actions that act on one transfer (pause, resume, delete; upload variant
// first) and of the batch action each makes available.
struct BatchEntry {
    int upload;
    int download;
    int batch;
};
// The wanted flags in actionsForIndexes run parallel to this table, and the batch actions are
// offered in its order.
constexpr BatchEntry BATCHES[] = {
    {TRAFFICITEMACTION_PAUSEUPLOAD, TRAFFICITEMACTION_PAUSEDOWNLOAD, TRAFFICITEMACTION_PAUSETRAFFICS},
    {TRAFFICITEMACTION_RESUMEUPLOAD, TRAFFICITEMACTION_RESUMEDOWNLOAD, TRAFFICITEMACTION_RESUMETRAFFICS},
    {TRAFFICITEMACTION_DELETEUPLOAD, TRAFFICITEMACTION_DELETEDOWNLOAD, TRAFFICITEMACTION_DELETETRAFFICS},
};

// Shutting the computer down at the end of transfers is not possible on this platform: its
// actions are not offered (see KMain::shutdownOperatingSystem).
bool offered(int id)
{
    return id != TRAFFICITEMACTION_SHUTDOWNATEND && id != TRAFFICITEMACTION_CANCELSHUTDOWNATEND;
}

bool isProtected(const KTrafficItem* item)
{
    // Only the peer's refusal counts: the error must be 6 | 0x80 = 134, so a plain
    // TRAFFICERROR_PROTECTED (6) does not match.
    return item->state() == TRAFFICSTATE_ABORTED && item->error() == (TRAFFICERROR_PROTECTED | TRAFFICERROR_REMOTE);
}

// A source answers for who started it through the file download it belongs to; the other kinds
// answer for themselves.
const KTrafficItem* startedBy(const KTrafficItem* item)
{
    if (const auto* source = qobject_cast<const KTrafficDownloadSource*>(item))
        return source->download();
    return item;
}

// The share-path text of where a transfer's file is, or comes from.
QString locationOf(const KTrafficItem* item)
{
    // An upload pushed from here is located by its destination, not by the local file it reads.
    if (const auto* push = qobject_cast<const KTrafficUserUpload*>(item); push && push->isControlledByMe())
        return push->destination().toLocalPath();
    const auto* received = qobject_cast<const KTrafficDownloadFileFromUpload*>(item);
    // A file pushed by a contact is located by its destination key. Once it has no sources, its
    // share path is used instead.
    if (received && !received->isControlledByMe() && !received->sources().isEmpty())
        return received->destinationKey();
    return item->sharePath().toLocalPath();
}

// Keeps a password in a transfer and in every transfer below it.
void storePassword(KTrafficItem* item, const QString& password)
{
    // Goes down from folder to files to sources. Only sources and uploads reach the last line, so
    // the folder's and the file's own password fields stay as they were.
    if (auto* directory = qobject_cast<KTrafficDownloadDirectory*>(item)) {
        for (KTrafficDownloadFile* file : directory->downloads())
            storePassword(file, password);
        return;
    }
    if (auto* file = qobject_cast<KTrafficDownloadFile*>(item)) {
        for (KTrafficDownloadSource* source : file->sources())
            source->setPassword(password);
        return;
    }
    item->setPassword(password);
}

// True when the user answers Yes. The question's loop may outlive its parent: closing the session
// deletes the main window at once, and the box with it. A question gone that way is a No.
bool ask(QWidget* parent, const QString& text)
{
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Question, KTrafficItemModel::tr("${FULLPRODUCTNAME}"),
                                                text, QMessageBox::Yes | QMessageBox::No, parent);
    // Pressing Enter without choosing must not delete anything.
    box->setDefaultButton(QMessageBox::No);
    // The order matters: exec() runs first, and only then is the pointer tested, which is null if
    // the box was destroyed meanwhile.
    const bool yes = box->exec() == QMessageBox::Yes && box;
    // Does nothing if the box is already gone, as the pointer is then null.
    delete box;
    return yes;
}
} // namespace

// Number of rows from which a root stops taking each new transfer at once; see joinsLater.
int KTrafficItemModel::joinInBatchesFrom = 500;
// Shortest time in milliseconds between two joins to such a long root; it is also the delay of the
// join timer.
int KTrafficItemModel::joinEveryMs = 100;

KTrafficItemModel::KTrafficItemModel(KNetworkTraffic* traffic, QObject* parent)
    : KItemModel(parent)
    , _traffic(traffic)
{
    _joinTimer.setSingleShot(true);
    connect(&_joinTimer, &QTimer::timeout, this, &KTrafficItemModel::joinWaitingRows);
    connect(traffic, &KNetworkTraffic::trafficItemAboutToBeAdded, this, &KTrafficItemModel::beginInsertTrafficItem);
    connect(traffic, &KNetworkTraffic::trafficItemAdded, this, &KTrafficItemModel::endInsertTrafficItem);
    connect(traffic, &KNetworkTraffic::trafficItemAboutToBeRemoved, this, &KTrafficItemModel::beginRemoveTrafficItem);
    connect(traffic, &KNetworkTraffic::trafficItemRemoved, this, &KTrafficItemModel::endRemoveTrafficItem);
    connect(traffic, &KNetworkTraffic::trafficItemModified, this, &KTrafficItemModel::updateTrafficItem);
    // The scheduler's map is by id, so the rows come in the order the transfers were made.
    for (KTrafficItem* item : traffic->items()) {
        // No rows are announced here: no view can be attached before the constructor ends, so the
        // lists are simply filled.
        insertTrafficItemInternal(item);
        // Files inside a folder and sources are registered too but get no root row; they are
        // reached through their parent.
        if (const int root = trafficItemRootId(item); root >= 0)
            appendRootRow(root, item);
    }
}

bool KTrafficItemModel::confirmDelete(QWidget* parent, const QString& name)
{
    // The text is shown as rich text, so the name is escaped: a name holding < or & would
    // otherwise be read as markup.
    const QString text = tr("If you delete the transfer, you will not be able to resume it.<br>"
                            "Are you sure that you want to delete <b>%1</b> ?")
                             .arg(name.toHtmlEscaped());
    return ask(parent, text);
}

// Gives the root under which a transfer has its own row, or -1 when it is shown below another
// transfer. The answer for a file changes when it enters or leaves a folder, so it is asked again
// at each use and not stored.
int KTrafficItemModel::trafficItemRootId(const KTrafficItem* item)
{
    switch (item->kind()) {
    case TRAFFICTYPE_DIRECTORY:
        return 0;
    case TRAFFICTYPE_DOWNLOAD: {
        const auto* file = qobject_cast<const KTrafficDownloadFile*>(item);
        return file && file->directory() ? -1 : 0;
    }
    case TRAFFICTYPE_UPLOAD:
        return 1;
    default:
        return -1;
    }
}

// Sorts a transfer into active, queued or other. A file takes the best value among its sources and
// a folder the best among its files, so neither's own state is looked at, and a file without
// sources is FILTER_OTHER.
int KTrafficItemModel::itemFilter(const KTrafficItem* item) const
{
    const auto ownValue = [](const KTrafficItem* transfer) {
        // Completed is tested by itself because its state, 1, has neither the busy nor the queued
        // bit.
        if (transfer->isCompleted() || transfer->isBusy())
            return int(FILTER_ACTIVE);
        // For example, state 21 is 0x15 and has bit 0x10, so it is queued; state 3 (aborted) has
        // neither bit and is other.
        return (transfer->state() & KTrafficItem::STATE_QUEUED_BIT) ? int(FILTER_QUEUED) : int(FILTER_OTHER);
    };
    // Relies on FILTER_QUEUED being smaller than FILTER_OTHER. One aborted and one queued source
    // give queued; the first active child ends the search, as nothing ranks above it.
    const auto childrenValue = [](const auto& children, auto value) {
        int result = FILTER_OTHER;
        for (const auto* child : children) {
            const int childValue = value(child);
            if (childValue == FILTER_ACTIVE)
                return int(FILTER_ACTIVE);
            result = std::min(result, childValue);
        }
        return result;
    };
    const auto fileValue = [&](const KTrafficDownloadFile* file) { return childrenValue(file->sources(), ownValue); };
    if (const auto* file = qobject_cast<const KTrafficDownloadFile*>(item))
        return fileValue(file);
    if (const auto* directory = qobject_cast<const KTrafficDownloadDirectory*>(item))
        return childrenValue(directory->downloads(), fileValue);
    return ownValue(item);
}

// Registers a transfer of whatever kind, with or without a row of its own: its children's signals,
// its cached values and its state changes.
void KTrafficItemModel::insertTrafficItemInternal(KTrafficItem* item)
{
    connectChildren(item, true);
    Cache entry = cacheOf(item);
    // cacheOf does not fill in the filter, so it is set here before the entry is stored.
    entry.filter = itemFilter(item);
    // An entry may exist already: a source's rows, and with them its values, can come before the
    // scheduler announces the source. The new values then replace it.
    _cache.insert_or_assign(item, std::move(entry));
    connect(item, &KTrafficItem::stateChanged, this, &KTrafficItemModel::updateFilter);
    connect(item, &KItem::actionsChanged, this, &KItemModel::emit_actionsChanged);
}

void KTrafficItemModel::appendRootRow(int rootId, KTrafficItem* item)
{
    // The size before the append is the new row: the first transfer gets row 0, the thirteenth row
    // 12.
    _rows.insert(item, int(_roots[rootId].size()));
    _roots[rootId].append(item);
}

// Undoes insertTrafficItemInternal and takes the transfer out of its root. Returns true only if it
// had a row there, which is when beginRemoveTrafficItem has announced a removal that must be
// closed.
bool KTrafficItemModel::removeTrafficItemInternal(KTrafficItem* item)
{
    connectChildren(item, false);
    // The maps are keyed by pointer. An entry left behind could be taken for that of a later
    // transfer created at the same address.
    _cache.erase(item);
    _collationKeys.remove(item);
    _rows.remove(item);
    _icons.remove(item);
    disconnect(item, &KTrafficItem::stateChanged, this, &KTrafficItemModel::updateFilter);
    disconnect(item, &KItem::actionsChanged, this, &KItemModel::emit_actionsChanged);
    const int root = trafficItemRootId(item);
    if (root < 0)
        return false;
    // A row still waiting to join was never announced: it goes unseen.
    _joining[root].removeOne(item);
    // The rows below it keep their old numbers in _rows; rowIn notices and corrects them when one
    // is next asked for.
    return _roots[root].removeOne(item);
}

// Listens to the add and remove signals of a folder or a file, or stops listening. Uploads and
// sources have no children and pass through unchanged.
void KTrafficItemModel::connectChildren(KTrafficItem* item, bool connecting)
{
    if (auto* directory = qobject_cast<KTrafficDownloadDirectory*>(item)) {
        if (connecting) {
            connect(directory, &KTrafficDownloadDirectory::downloadAboutToBeAdded, this,
                    &KTrafficItemModel::beginInsertTrafficDownload);
            connect(directory, &KTrafficDownloadDirectory::downloadAdded, this,
                    &KTrafficItemModel::endInsertTrafficDownload);
            connect(directory, &KTrafficDownloadDirectory::downloadAboutToBeRemoved, this,
                    &KTrafficItemModel::beginRemoveTrafficDownload);
            connect(directory, &KTrafficDownloadDirectory::downloadRemoved, this,
                    &KTrafficItemModel::endRemoveTrafficDownload);
        } else {
            // With a null slot, whatever this model has connected to that signal is dropped, so
            // the slots need not be named again.
            disconnect(directory, &KTrafficDownloadDirectory::downloadAboutToBeAdded, this, nullptr);
            disconnect(directory, &KTrafficDownloadDirectory::downloadAdded, this, nullptr);
            disconnect(directory, &KTrafficDownloadDirectory::downloadAboutToBeRemoved, this, nullptr);
            disconnect(directory, &KTrafficDownloadDirectory::downloadRemoved, this, nullptr);
        }
        return;
    }
    auto* file = qobject_cast<KTrafficDownloadFile*>(item);
    if (!file)
        return;
    if (connecting) {
        connect(file, &KTrafficDownloadFile::sourceAboutToBeAdded, this,
                &KTrafficItemModel::beginInsertTrafficDownloadSource);
        connect(file, &KTrafficDownloadFile::sourceAdded, this, &KTrafficItemModel::endInsertTrafficDownloadSource);
        connect(file, &KTrafficDownloadFile::sourceAboutToBeRemoved, this,
                &KTrafficItemModel::beginRemoveTrafficDownloadSource);
        connect(file, &KTrafficDownloadFile::sourceRemoved, this, &KTrafficItemModel::endRemoveTrafficDownloadSource);
    } else {
        disconnect(file, &KTrafficDownloadFile::sourceAboutToBeAdded, this, nullptr);
        disconnect(file, &KTrafficDownloadFile::sourceAdded, this, nullptr);
        disconnect(file, &KTrafficDownloadFile::sourceAboutToBeRemoved, this, nullptr);
        disconnect(file, &KTrafficDownloadFile::sourceRemoved, this, nullptr);
    }
}

KTrafficItemModel::Cache KTrafficItemModel::cacheOf(const KTrafficItem* item) const
{
    // The values are given by position and must follow the order of the fields in Cache; the
    // filter keeps its default.
    return {item->sizesText(), item->progress(), item->speedText(), item->remainingTimeText()};
}

// Replaces the values shown in the columns but not the filter, which changes with the state and
// not with the bytes transferred.
void KTrafficItemModel::updateCache(KTrafficItem* item)
{
    Cache fresh = cacheOf(item);
    const auto found = _cache.find(item);
    if (found == _cache.end()) {
        // Happens for a source that gained a row before it was registered.
        _cache.emplace(item, std::move(fresh));
        return;
    }
    // Carried over because the fresh entry holds only the default filter.
    fresh.filter = found->second.filter;
    found->second = std::move(fresh);
}

// Decides whether a new transfer waits instead of getting its row at once. With the limits 500 and
// 100 ms, a root of 600 rows that last grew 40 ms ago makes it wait; one of 499 rows does not,
// unless others are already waiting.
bool KTrafficItemModel::joinsLater(int rootId) const
{
    // Joining at once would put the new transfer ahead of those already waiting and break the
    // order of creation.
    if (!_joining[rootId].isEmpty())
        return true;
    // The clock is not valid until the first row has joined after construction, so that first one
    // does not wait.
    return _roots[rootId].size() >= joinInBatchesFrom && _joined[rootId].isValid()
        && _joined[rootId].elapsed() < joinEveryMs;
}

// First half of an insertion: announces the row while the list is still unchanged. For a transfer
// that will wait, or that has no root row, nothing is announced and _announced stays empty.
void KTrafficItemModel::beginInsertTrafficItem(KTrafficItem* item)
{
    const int root = trafficItemRootId(item);
    if (root < 0 || joinsLater(root))
        return;
    const int row = int(_roots[root].size());
    beginInsertRows(rootIndex(root), row, row);
    // Tells endInsertTrafficItem that this very transfer has an open announcement.
    _announced = item;
}

void KTrafficItemModel::endInsertTrafficItem(KTrafficItem* item)
{
    // Done before the row appears, so that the values and the filter are ready when the views ask
    // for them.
    insertTrafficItemInternal(item);
    const int root = trafficItemRootId(item);
    if (root < 0)
        return;
    // Clears the mark in any case. The decision of the first half is followed and not made again,
    // because by now the clock could give another answer and leave beginInsertRows without its
    // end.
    if (std::exchange(_announced, nullptr) == item) {
        appendRootRow(root, item);
        endInsertRows();
        // The interval until the next join counts from here.
        _joined[root].start();
        return;
    }
    _joining[root].append(item);
    // A running timer is left alone: restarting it for each arrival would put the join off for as
    // long as transfers keep coming.
    if (!_joinTimer.isActive())
        _joinTimer.start(joinEveryMs);
}

// Gives the waiting transfers their rows, one announcement per root. 30 of them joining a root of
// 700 rows are announced as rows 700 to 729.
void KTrafficItemModel::joinWaitingRows()
{
    for (int root = 0; root < TRAFFICROOT_COUNT; ++root) {
        if (_joining[root].isEmpty())
            continue;
        // The waiting list is emptied before the rows are announced, so a transfer does not count
        // as waiting while it has a row.
        const QList<KTrafficItem*> joining = std::exchange(_joining[root], {});
        const int first = int(_roots[root].size());
        beginInsertRows(rootIndex(root), first, first + int(joining.size()) - 1);
        for (KTrafficItem* item : joining)
            appendRootRow(root, item);
        endInsertRows();
        _joined[root].start();
    }
}

void KTrafficItemModel::beginRemoveTrafficItem(KTrafficItem* item)
{
    const int root = trafficItemRootId(item);
    if (root < 0)
        return;
    // A transfer that still waits to join gets -1 as well. Nothing is announced for it, and
    // removeTrafficItemInternal returns false in the second half.
    const int row = rowIn(_roots[root], item);
    // A file that left its folder just now is in no root list: nothing to announce.
    if (row >= 0)
        beginRemoveRows(rootIndex(root), row, row);
}

void KTrafficItemModel::endRemoveTrafficItem(KTrafficItem* item)
{
    // The row leaves the list only here, between the two calls, so that the views still find it
    // when the removal is announced.
    if (removeTrafficItemInternal(item))
        endRemoveRows();
}

// A transfer's children have rows only once the transfer's own row has joined: until then
// nothing of them is announced, and they show with it.
void KTrafficItemModel::beginInsertTrafficDownload(KTrafficDownloadFile* download)
{
    KTrafficDownloadDirectory* directory = download->directory();
    ASSERT_LOG_AS(directory, "directory");
    const QModelIndex folder = directory ? indexFromItem(directory) : QModelIndex();
    // Remembered for the second half: a folder could join its root in between, and asking again
    // would then close an announcement that was not made.
    _insertingDownload = folder.isValid();
    if (!_insertingDownload)
        return;
    // The file is not in the folder's list yet, so the present size is its future row.
    const int row = int(directory->downloads().size());
    beginInsertRows(folder, row, row);
}

void KTrafficItemModel::endInsertTrafficDownload(KTrafficDownloadFile* download)
{
    // Here the file is already the last of the list, hence size - 1. Its row is noted even for a
    // folder that is not shown, ready for when it joins.
    if (KTrafficDownloadDirectory* directory = download->directory())
        _rows.insert(download, int(directory->downloads().size()) - 1);
    // Balanced with the announcement, which a file without a shown folder did not make.
    if (std::exchange(_insertingDownload, false))
        endInsertRows();
}

// Runs while the file is still in its folder's list; both its row and the folder's index are taken
// from there.
void KTrafficItemModel::beginRemoveTrafficDownload(KTrafficDownloadFile* download)
{
    KTrafficDownloadDirectory* directory = download->directory();
    const int row = directory ? rowIn(directory->downloads(), download) : -1;
    ASSERT_LOG_AS(row >= 0, "i >= 0");
    const QModelIndex folder = row >= 0 ? indexFromItem(directory) : QModelIndex();
    _removingDownload = folder.isValid();
    if (_removingDownload)
        beginRemoveRows(folder, row, row);
}

void KTrafficItemModel::endRemoveTrafficDownload(KTrafficDownloadFile*)
{
    // The file may have left its folder by now, so the flag stands in for the checks made in the
    // first half.
    if (std::exchange(_removingDownload, false))
        endRemoveRows();
}

void KTrafficItemModel::beginInsertTrafficDownloadSource(KTrafficDownloadSource* source)
{
    KTrafficDownloadFile* file = source->download();
    const int count = int(file->sources().size());
    // With no source so far, the new one will be alone, and a lone source has no row.
    const QModelIndex row = count > 0 ? fileIndex(file) : QModelIndex();
    _insertingSource = row.isValid();
    if (!_insertingSource)
        return;
    // The only source had no row: it appears together with the new one.
    if (count == 1)
        beginInsertRows(row, 0, 1);
    else
        beginInsertRows(row, count, count);
}

void KTrafficItemModel::endInsertTrafficDownloadSource(KTrafficDownloadSource* source)
{
    KTrafficDownloadFile* file = source->download();
    // A source without a row kept no fresh values while hidden.
    if (file->sources().size() >= 2) {
        for (KTrafficDownloadSource* each : file->sources())
            updateCache(each);
    }
    if (std::exchange(_insertingSource, false))
        endInsertRows();
}

void KTrafficItemModel::beginRemoveTrafficDownloadSource(KTrafficDownloadSource* source)
{
    KTrafficDownloadFile* file = source->download();
    const int count = int(file->sources().size());
    const QModelIndex row = count > 1 ? fileIndex(file) : QModelIndex();
    // Sources have rows from the second one on.
    _removingSource = row.isValid();
    if (!_removingSource)
        return;
    // Searched for directly, as source rows are not kept in _rows.
    const int at = int(file->sources().indexOf(source));
    ASSERT_LOG_AS(at >= 0, "i >= 0");
    // When one of two goes, the other loses its row too, so both are removed. With three sources,
    // only the row of the one that goes is removed.
    if (count == 2)
        beginRemoveRows(row, 0, 1);
    else
        beginRemoveRows(row, at, at);
}

void KTrafficItemModel::endRemoveTrafficDownloadSource(KTrafficDownloadSource*)
{
    if (std::exchange(_removingSource, false))
        endRemoveRows();
}

QModelIndex KTrafficItemModel::rootIndex(int rootId) const
{
    // The root number takes the place of a pointer. Values below TRAFFICROOT_COUNT are too small
    // to be the address of a transfer, so the two cannot be confused.
    return createIndex(rootId, 0, quintptr(rootId));
}

// Gives a file's index, or an invalid one when it has no visible row: its folder has not joined
// yet, or the file itself is waiting or in neither list.
QModelIndex KTrafficItemModel::fileIndex(KTrafficDownloadFile* file) const
{
    KTrafficDownloadDirectory* directory = file->directory();
    if (directory && !indexFromItem(directory).isValid())
        return QModelIndex();
    // A file without a folder is a row of the downloads root.
    const int row = directory ? rowIn(directory->downloads(), file) : rowIn(_roots[0], file);
    return row < 0 ? QModelIndex() : createIndex(row, 0, file);
}

// Finds a transfer's row without searching in the usual case. _rows is only a hint and is checked
// against the list before it is believed. If A, B and C are rows 0, 1 and 2 and A goes, C's noted
// row 2 is past the end; the search finds 1, and B and C are numbered 0 and 1.
template <typename T>
int KTrafficItemModel::rowIn(const QList<T*>& siblings, const KTrafficItem* item) const
{
    // The size is tested before at(), because a noted row may lie beyond a list that has shrunk.
    const auto known = _rows.constFind(item);
    if (known != _rows.cend() && *known < siblings.size() && siblings.at(*known) == item)
        return *known;
    // A transfer still waiting to join its root has no row: searched for at each of its changes, a
    // root of many thousand rows (a large folder's uploads) cost more than the changes themselves.
    if (known == _rows.cend()
        && std::any_of(_joining.cbegin(), _joining.cend(), [item](const QList<KTrafficItem*>& joining) {
               return std::find(joining.cbegin(), joining.cend(), item) != joining.cend();
           }))
        return -1;
    // Reached when the noted row is out of date, or when none was noted, as for the files a folder
    // already had when the model was built.
    const qsizetype row = siblings.indexOf(item);
    if (row < 0)
        return -1;
    // Rows moved up when one before them went: the whole list is numbered again at once, as its
    // other rows are asked for soon after.
    for (int each = 0; each < int(siblings.size()); ++each)
        _rows.insert(siblings.at(each), each);
    return int(row);
}

QModelIndex KTrafficItemModel::index(int row, int column, const QModelIndex& parent) const
{
    // rowCount is 0 for a parent outside column 0 and for a file with a single source, so past
    // this check the at() calls below stay within their lists.
    if (row < 0 || column < 0 || row >= rowCount(parent) || column >= columnCount(parent))
        return QModelIndex();
    // A top row's own number becomes its internal id, in each of its columns, which is how its
    // children find their root.
    if (!parent.isValid())
        return createIndex(row, column, quintptr(row));
    if (parent.internalId() < TRAFFICROOT_COUNT)
        return createIndex(row, column, _roots[parent.internalId()].at(row));
    // Neither the top nor a root, so the internal value is the pointer of a transfer.
    auto* item = static_cast<KTrafficItem*>(parent.internalPointer());
    if (auto* directory = qobject_cast<KTrafficDownloadDirectory*>(item))
        return createIndex(row, column, directory->downloads().at(row));
    if (auto* file = qobject_cast<KTrafficDownloadFile*>(item))
        return createIndex(row, column, file->sources().at(row));
    ASSERT_LOG(false);
    return QModelIndex();
}

// Goes up by what the transfer is, not by what the index says: source to file, file to folder or
// downloads root, folder to downloads root, upload to uploads root. The parent given is in column
// 0, the only column with children.
QModelIndex KTrafficItemModel::parent(const QModelIndex& index) const
{
    if (!index.isValid() || index.internalId() < TRAFFICROOT_COUNT)
        return QModelIndex();
    auto* item = static_cast<KTrafficItem*>(index.internalPointer());
    switch (item->kind()) {
    case TRAFFICTYPE_DIRECTORY:
        return rootIndex(0);
    case TRAFFICTYPE_DOWNLOAD:
        if (auto* file = qobject_cast<KTrafficDownloadFile*>(item); file && file->directory())
            return indexFromItem(file->directory());
        return rootIndex(0);
    case TRAFFICTYPE_UPLOAD:
        return rootIndex(1);
    case TRAFFICTYPE_SOURCE:
        if (auto* source = qobject_cast<KTrafficDownloadSource*>(item))
            return fileIndex(source->download());
        break;
    default:
        break;
    }
    ASSERT_LOG(false);
    return QModelIndex();
}

int KTrafficItemModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return TRAFFICROOT_COUNT;
    // By Qt's convention only the first column has children; without this, each cell of a row
    // would claim the same ones.
    if (parent.column() != 0)
        return 0;
    if (parent.internalId() < TRAFFICROOT_COUNT)
        return int(_roots[parent.internalId()].size());
    const auto* item = static_cast<const KTrafficItem*>(parent.internalPointer());
    // Asked of every row whenever the view lays its rows out: the kind tells the rows that have
    // none before any cast.
    if (item->kind() != TRAFFICTYPE_DIRECTORY && item->kind() != TRAFFICTYPE_DOWNLOAD)
        return 0;
    if (const auto* directory = qobject_cast<const KTrafficDownloadDirectory*>(item))
        return int(directory->downloads().size());
    if (const auto* file = qobject_cast<const KTrafficDownloadFile*>(item)) {
        const int sources = int(file->sources().size());
        // A single source is not shown as a row. The source insert and remove methods announce
        // their rows by the same rule, and the two must be changed together.
        return sources > 1 ? sources : 0;
    }
    return 0;
}

int KTrafficItemModel::columnCount(const QModelIndex& parent) const
{
    return !parent.isValid() || parent.column() == 0 ? COLUMN_COUNT : 0;
}

Qt::ItemFlags KTrafficItemModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (index.internalId() < TRAFFICROOT_COUNT)
        return flags;
    // The view lays out every row again whenever one is added: rows said to have no children
    // spare it asking each of thousands of uploads for them.
    const int kind = static_cast<const KTrafficItem*>(index.internalPointer())->kind();
    return kind == TRAFFICTYPE_UPLOAD || kind == TRAFFICTYPE_SOURCE ? flags | Qt::ItemNeverHasChildren : flags;
}

QVariant KTrafficItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= COLUMN_COUNT)
        return QVariant();
    return tr(HEADERS[section]);
}

KTrafficItem* KTrafficItemModel::trafficItemFromIndex(const QModelIndex& index) const
{
    // Root rows and invalid indexes have no transfer. They give null, and the assertion logs the
    // call, so callers are expected to pass transfer rows.
    if (!index.isValid() || index.internalId() < TRAFFICROOT_COUNT) {
        ASSERT_LOG(index.internalId() >= TRAFFICROOT_COUNT);
        return nullptr;
    }
    return static_cast<KTrafficItem*>(index.internalPointer());
}

// Gives the column 0 index of a transfer, or an invalid one if it has no row at present. Callers
// use the invalid answer as a test for whether anything must be announced to the views.
QModelIndex KTrafficItemModel::indexFromItem(KItem* object) const
{
    auto* item = qobject_cast<KTrafficItem*>(object);
    if (!item)
        return QModelIndex();
    if (auto* source = qobject_cast<KTrafficDownloadSource*>(item)) {
        const QList<KTrafficDownloadSource*>& sources = source->download()->sources();
        // Sources are rows only from two up, and even then only if their file has a row itself.
        const int row = sources.size() > 1 ? int(sources.indexOf(source)) : -1;
        return row < 0 || !fileIndex(source->download()).isValid() ? QModelIndex() : createIndex(row, 0, item);
    }
    if (auto* file = qobject_cast<KTrafficDownloadFile*>(item))
        return fileIndex(file);
    // Folders and uploads remain here. One that is still waiting to join gets -1 from rowIn.
    const int root = trafficItemRootId(item);
    const int row = root < 0 ? -1 : rowIn(_roots[root], item);
    return row < 0 ? QModelIndex() : createIndex(row, 0, item);
}

QVariant KTrafficItemModel::data(const QModelIndex& index, int role) const
{
    // The invalid index stands for the whole tree and has a title and a picture of its own.
    if (!index.isValid()) {
        if (role == ITEMROLE_TITLE)
            return tr("All transfers");
        if (role == ITEMROLE_PICTURE)
            return QPixmap(QStringLiteral(":/largeicons/transfers.png"));
        return QVariant();
    }
    if (index.internalId() < TRAFFICROOT_COUNT)
        return rootData(int(index.internalId()), index.column(), role);
    return transferData(index, static_cast<KTrafficItem*>(index.internalPointer()), role);
}

QVariant KTrafficItemModel::rootData(int rootId, int column, int role) const
{
    const RootEntry& root = ROOTS[rootId];
    switch (role) {
    case Qt::DisplayRole:
        // Counts the rows that have joined; transfers still waiting are not included until
        // joinWaitingRows adds them.
        return column == 0 ? QVariant(tr(root.title) + QStringLiteral(" (%1)").arg(_roots[rootId].size()))
                           : QVariant();
    case Qt::DecorationRole:
        return column == 0 ? QVariant(QIcon(QString::fromLatin1(root.icon))) : QVariant();
    case Qt::TextAlignmentRole:
        return ALIGN_LEFT;
    case ITEMROLE_SORTKEY:
        // The number itself, which keeps the roots in their fixed order rather than sorted by
        // title.
        return rootId;
    case ITEMROLE_FILTER:
        // The same text that an active transfer has in transferData, so that a root is not told
        // apart from one by this role.
        return QStringLiteral("BQ");
    case ITEMROLE_PICTURE:
        return column == 0 ? QVariant(QPixmap(QString::fromLatin1(root.picture))) : QVariant();
    case ITEMROLE_TYPE:
        return column == 0 ? QVariant(tr(root.title)) : QVariant();
    default:
        return QVariant();
    }
}

QVariant KTrafficItemModel::transferData(const QModelIndex& index, KTrafficItem* item, int role) const
{
    const int column = index.column();
    if (column >= COLUMN_COUNT)
        return KItemModel::data(index, role);
    // Takes the changing columns from the cache, so that repainting does not format sizes and
    // times again. They are as fresh as the last updateTrafficItem.
    const auto cached = [this, item] {
        const auto found = _cache.find(item);
        // A source's rows appear before the scheduler registers it.
        return found != _cache.end() ? found->second : cacheOf(item);
    };
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case NAME:
            return item->nameString();
        case STATE:
            return item->stateString();
        case USER:
            return item->userString();
        case SIZE:
            return cached().sizes;
        case PROGRESS:
            return cached().progress;
        case SPEED:
            return cached().speed;
        case REMAINING:
            return cached().remaining;
        default:
            return item->shutdownAtEnd();
        }
    case Qt::DecorationRole:
        return column == NAME ? QVariant(iconOf(item)) : QVariant();
    case Qt::ToolTipRole:
        // Cut down, not rounded: 0.999 gives 99%, and 100% appears only when the progress has
        // reached 1.
        if (column == PROGRESS)
            return QString::number(int(item->progress() * 100)) + u'%';
        if (column == SHUTDOWN)
            return item->shutdownAtEnd() ? tr("Yes") : tr("No");
        return KItemModel::data(index, role);
    case Qt::TextAlignmentRole:
        return column == SIZE || column == SPEED || column == REMAINING ? ALIGN_RIGHT : ALIGN_LEFT;
    case Qt::ForegroundRole:
        // In this column the foreground is the colour of the bar, which the delegate reads as a
        // brush.
        if (column == PROGRESS)
            return QBrush(item->progressColor());
        return item->isConnectedViaVpn() ? App->colors.blue
                                         : App->colors.palette.color(QPalette::Current, QPalette::ButtonText);
    case ITEMROLE_ITEM:
        return QVariant::fromValue<KItem*>(item);
    case ITEMROLE_SORTKEY:
        return sortKey(item, column);
    case ITEMROLE_FILTER: {
        const auto found = _cache.find(item);
        // A transfer that is not registered yet counts as FILTER_OTHER and gives no filter text.
        const int filter = found != _cache.end() ? found->second.filter : int(FILTER_OTHER);
        // An active transfer's text also contains the letter given for a queued one.
        if (filter == FILTER_ACTIVE)
            return QStringLiteral("BQ");
        return filter == FILTER_QUEUED ? QVariant(QStringLiteral("Q")) : QVariant();
    }
    case ITEMROLE_PICTURE:
        return item->thumbnailPixmap();
    case ITEMROLE_TYPE:
        return item->data(ITEMROLE_TYPE);
    case ITEMROLE_SIZE:
        // A source counts as no bytes here and as no file below, so adding up a file and its
        // sources counts the file once.
        return item->kind() == TRAFFICTYPE_SOURCE ? qint64(0) : item->size();
    case ITEMROLE_FILECOUNT:
        if (const auto* directory = qobject_cast<const KTrafficDownloadDirectory*>(item))
            return directory->fileCount();
        return item->kind() == TRAFFICTYPE_SOURCE ? 0 : 1;
    case ITEMROLE_SIZETEXT:
        return KTranslator::fileSizeString(item->size());
    case ITEMROLE_DATETEXT:
        return KTranslator::dateString(item->date());
    case ITEMROLE_LOCATION:
        return item->data(ITEMROLE_LOCATION);
    case ITEMROLE_TRAFFICOVERLAY:
    case ITEMROLE_TRAFFICSTATE:
    case ITEMROLE_TRAFFICUSER:
    case ITEMROLE_TRAFFICSPEED:
    case ITEMROLE_TRAFFICREMAINING:
    case ITEMROLE_TRAFFICSIZE:
    case ITEMROLE_TRAFFICPROGRESS:
    case ITEMROLE_TRAFFICCOLOR:
    case ITEMROLE_TRAFFICSHUTDOWN:
        return item->data(role);
    case ITEMROLE_SHAREDITEM:
        return startedBy(item)->isControlledByMe();
    default:
        return KItemModel::data(index, role);
    }
}

QString KTrafficItemModel::sortText(const KTrafficItem* item, int column)
{
    // The id at the end sets transfers of the same name apart, so their order stays the same from
    // one sort to the next.
    const QString tail = item->nameString() + QString::number(item->id());
    switch (column) {
    case NAME:
        // The leading digit puts folders before files: folder \"b\" with id 7 gives 0b7, file
        // \"a\" with id 3 gives 1a3, and the folder comes first.
        return (item->isDirectory() ? QStringLiteral("0") : QStringLiteral("1")) + tail;
    case STATE:
        return item->stateString() + tail;
    default:
        return item->userString() + tail;
    }
}

QIcon KTrafficItemModel::iconOf(const KTrafficItem* item) const
{
    // A folder's icon is the same whatever its path, and its files have their own.
    if (item->kind() == TRAFFICTYPE_DIRECTORY)
        return item->icon();
    // The path is what the stored icon is checked against: the icon is fetched again only when the
    // path has changed.
    const QString path = item->path();
    // Creates an empty entry for a transfer not seen before; its null icon makes the next test
    // fetch one.
    Icon& known = _icons[item];
    if (known.icon.isNull() || known.path != path)
        known = {path, item->icon()};
    return known.icon;
}

// Packs the column's value and the transfer's id into one key, with the id deciding between equal
// values. Text columns give the plain text, while sortKeyLess compares those through collationKey.
QVariant KTrafficItemModel::sortKey(const KTrafficItem* item, int column) const
{
    const qint64 id = qint64(item->id());
    switch (column) {
    case NAME:
    case STATE:
    case USER:
        return sortText(item, column);
    case SIZE:
        // The id fills the low 20 bits: size 3 with id 5 gives 3 * 1048576 + 5 = 3145733. This
        // holds for ids below 1048576 and sizes below 2^43 bytes.
        return (item->size() << 20) | id;
    case PROGRESS:
        // The id adds a millionth for each unit: progress 0.5 with id 7 gives 0.500007.
        return double(id) / 1000000.0 + item->progress();
    case SPEED:
        // A transfer's speed starts at -1, so with small ids those without a measured speed sort
        // below those at 0.
        return double(id) / 1000000.0 + item->speed();
    case REMAINING:
        // A 32-bit id fits whole below the time: a remaining time of 2 with id 5 gives 8589934597.
        return (qint64(item->remainingTime()) << 32) | id;
    default:
        // The flag sits above the id: with id 5 the key is 16777221 when set and 5 when not.
        return (qint64(item->shutdownAtEnd() ? 1 : 0) << 24) | id;
    }
}

// Keeps the costly collation key between comparisons. There is one entry per transfer, for the
// last column asked for, so sorting by another text column replaces it.
QCollatorSortKey KTrafficItemModel::collationKey(const KTrafficItem* item, int column) const
{
    auto found = _collationKeys.find(item);
    // A renumbered transfer has another key text.
    if (found != _collationKeys.end() && found->column == column && found->id == item->id())
        return found->key;
    // The text is stored beside the key so that refreshCollationKey can tell whether the key is
    // still right.
    const QString text = sortText(item, column);
    // The collator of QString::localeAwareCompare, so that the order is the one the keys give.
    CollationKey entry{column, item->id(), text, QCollator::defaultSortKey(text)};
    if (found != _collationKeys.end())
        *found = std::move(entry);
    else
        found = _collationKeys.insert(item, std::move(entry));
    return found->key;
}

// Drops a key whose text has changed; the next comparison builds it anew. While only bytes and
// speed change, a key for the name column stays valid and is kept.
void KTrafficItemModel::refreshCollationKey(const KTrafficItem* item)
{
    const auto found = _collationKeys.find(item);
    if (found != _collationKeys.end() && sortText(item, found->column) != found->text)
        _collationKeys.erase(found);
}

// Both indexes must be transfers in the same column: the pointers are used without a check, and a
// root row holds a number there.
bool KTrafficItemModel::sortKeyLess(const QModelIndex& left, const QModelIndex& right) const
{
    const auto* first = static_cast<const KTrafficItem*>(left.internalPointer());
    const auto* second = static_cast<const KTrafficItem*>(right.internalPointer());
    const int column = left.column();
    // Relies on name, state and user being the first three columns.
    if (column <= USER)
        return collationKey(first, column).compare(collationKey(second, column)) < 0;
    const QVariant one = sortKey(first, column);
    const QVariant other = sortKey(second, column);
    // Whole-number keys are compared as such: a double is exact only up to 2^53, so a large size
    // key would lose the id in its low bits.
    return one.typeId() == QMetaType::Double ? one.toDouble() < other.toDouble()
                                             : one.toLongLong() < other.toLongLong();
}

void KTrafficItemModel::updateTrafficItem(KTrafficItem* item)
{
    // A source without a row keeps fresh values too: it shows them as soon as a second source
    // makes it a row.
    updateCache(item);
    // Done before dataChanged, because a view that sorts again on that signal would otherwise
    // compare with the old key.
    refreshCollationKey(item);
    const QModelIndex first = indexFromItem(item);
    // A waiting transfer or a lone source has no row to repaint; its cached values are up to date
    // all the same.
    if (!first.isValid())
        return;
    emit dataChanged(first, first.siblingAtColumn(COLUMN_COUNT - 1));
}

// Recomputes the filter only when the change can matter. Going from 38 to 41 stays within the busy
// bit and is skipped.
void KTrafficItemModel::updateFilter(KTrafficItem* item, int oldState)
{
    const int state = item->state();
    if (state == oldState)
        return;
    constexpr int BITS = KTrafficItem::STATE_BUSY_BIT | KTrafficItem::STATE_QUEUED_BIT;
    // Completed needs its own tests: state 1 has neither bit, just like aborted (3), yet it
    // filters as active.
    if (state != TRAFFICSTATE_COMPLETED && oldState != TRAFFICSTATE_COMPLETED && (state & BITS) == (oldState & BITS))
        return;
    refreshFilters(item);
}

// A file's value is made from its sources and a folder's from its files, so a change is carried
// upwards: the transfer itself, then its file, then the folder.
void KTrafficItemModel::refreshFilters(KTrafficItem* item)
{
    const auto refresh = [this](const KTrafficItem* transfer) { _cache[transfer].filter = itemFilter(transfer); };
    refresh(item);
    // From here on, item is the file, so the two steps below serve a source and a file alike.
    if (auto* source = qobject_cast<KTrafficDownloadSource*>(item))
        item = source->download();
    if (item->kind() == TRAFFICTYPE_DOWNLOAD)
        refresh(item);
    if (auto* file = qobject_cast<KTrafficDownloadFile*>(item); file && file->directory())
        refresh(file->directory());
}

// One selected row offers that transfer's own actions; several offer only the batch actions that
// at least one of them can use.
QList<QAction*> KTrafficItemModel::actionsForIndexes(const QList<QModelIndex>& indexes) const
{
    QList<QAction*> result;
    if (indexes.isEmpty() || !App->actions)
        return result;
    if (indexes.size() == 1) {
        for (QAction* action : KItemModel::actionsForIndexes(indexes)) {
            if (offered(action->data().toInt()))
                result.append(action);
        }
        const auto* item = qobject_cast<const KTrafficItem*>(indexes.constFirst().data(ITEMROLE_ITEM).value<KItem*>());
        // Offered only for a transfer that has a user.
        if (item && item->user())
            result.append(App->actions->action(ITEMACTION_GOTOLOCATION));
        return result;
    }
    bool wanted[std::size(BATCHES)] = {};
    for (const QModelIndex& index : indexes) {
        KItem* object = index.data(ITEMROLE_ITEM).value<KItem*>();
        // Root rows carry no item and are passed over.
        if (!object)
            continue;
        const auto* item = qobject_cast<const KTrafficItem*>(object);
        ASSERT_LOG_AS(item, "trafficitem");
        if (!item)
            continue;
        const QList<int> ids = item->actions();
        // One transfer that can be paused is enough to offer the batch pause, even if the others
        // cannot.
        for (size_t i = 0; i < std::size(BATCHES); ++i)
            wanted[i] = wanted[i] || ids.contains(BATCHES[i].upload) || ids.contains(BATCHES[i].download);
    }
    for (size_t i = 0; i < std::size(BATCHES); ++i) {
        if (wanted[i])
            result.append(App->actions->action(BATCHES[i].batch));
    }
    return result;
}

// Several rows go to execActionMultiple. For a single one, a refused password, a deletion and
// going to the location are handled here, and the rest is left to the transfer's doAction.
void KTrafficItemModel::execAction(int id, const QList<QModelIndex>& indexes, QAbstractItemView* view)
{
    if (indexes.isEmpty())
        return;
    if (indexes.size() > 1) {
        execActionMultiple(id, indexes, view);
        return;
    }
    KItem* object = indexes.constFirst().data(ITEMROLE_ITEM).value<KItem*>();
    if (!object)
        return;
    // Becomes null if the transfer is deleted while the question below is open.
    QPointer<KTrafficItem> item = qobject_cast<KTrafficItem*>(object);
    ASSERT_LOG_AS(item, "trafficitem");
    if (!item)
        return;
    if ((id == TRAFFICITEMACTION_RESUMEUPLOAD || id == TRAFFICITEMACTION_RESUMEDOWNLOAD) && isProtected(item)) {
        // A push upload is found again by its own name: its share path is only the local file,
        // which other push uploads may send too.
        const auto* push = qobject_cast<const KTrafficUserUpload*>(item.data());
        const QString path = push ? push->objectName() : item->sharePath().toLocalPath();
        WRequestPassword* prompt = WRequestPassword::requestPassword(path, 0, view);
        // Only the path is kept for the answer, not the transfer: setPassword looks it up again,
        // so a transfer deleted meanwhile does no harm.
        connect(prompt, qOverload<const QString&, const QString&, qint32>(&WRequestPassword::passwordAccepted), this,
                [this](const QString& path, const QString& password) { setPassword(path, password); });
        // Once the state changes, the refusal the prompt was opened for no longer stands, so the
        // prompt is closed.
        connect(item, &KTrafficItem::stateChanged, prompt, &WRequestPassword::reject);
        // Nothing is resumed yet; setPassword does that when a password is accepted.
        return;
    }
    if (id == TRAFFICITEMACTION_DELETEUPLOAD || id == TRAFFICITEMACTION_DELETEDOWNLOAD
        || id == TRAFFICITEMACTION_DELETETRAFFICS) {
        // The question runs a nested event loop, in which the transfer may end.
        if (!confirmDelete(view, item->nameString()) || !item)
            return;
    }
    if (id == ITEMACTION_GOTOLOCATION) {
        const QString location = locationOf(item);
        // Splits at the last backslash: a\\b\\c.txt opens folder a\\b and selects c.txt. Without a
        // backslash the cut is -1, and the whole text serves as both folder and name.
        const qsizetype cut = location.lastIndexOf(u'\\');
        const QString folder = cut >= 0 && cut < location.size() ? location.left(cut) : location;
        emit pathRequested(pathFromSharedPath(folder), QVariant(QStringLiteral("selectitem:") + location.mid(cut + 1)));
        return;
    }
    item->doAction(id, view);
}

void KTrafficItemModel::execActionMultiple(int id, const QList<QModelIndex>& indexes, QAbstractItemView* view)
{
    // The question runs a nested event loop, in which transfers may end.
    QList<QPointer<KTrafficItem>> selected;
    for (const QModelIndex& index : indexes) {
        // Root rows fail the cast and are left out.
        if (auto* item = qobject_cast<KTrafficItem*>(index.data(ITEMROLE_ITEM).value<KItem*>()))
            selected.append(item);
    }
    if (id == TRAFFICITEMACTION_DELETETRAFFICS) {
        const QString text = tr("If you delete those %1 transfers, you will not be able to resume them.<br>"
                                "Are you sure that you want to delete them ?")
                                 .arg(indexes.size());
        if (!ask(view, text))
            return;
    }
    // Gathered after the question, leaving out the transfers that ended while it was open.
    QList<KTrafficItem*> items;
    for (const QPointer<KTrafficItem>& item : std::as_const(selected)) {
        if (item)
            items.append(item);
    }
    WProgressTraffics::doAction(id, KNetworkTraffic::simplifiedList(items), view);
}

// Receives an accepted password, finds the transfer again by the path the prompt was opened with,
// and resumes it.
void KTrafficItemModel::setPassword(const QString& path, const QString& password)
{
    KTrafficItem* item = nullptr;
    // Follows the choice made in execAction: push uploads are asked for by their own name, the
    // others by share path.
    if (KTrafficUserUpload::isPathFromUserUpload(path))
        item = _traffic->userUploadFromPath(path);
    else
        item = _traffic->downloadSourceFromPath(path);
    // The transfer may have ended or changed state since the prompt opened; it is resumed only if
    // the peer's refusal still stands.
    if (!item || !isProtected(item))
        return;
    // Stored before resuming, so that the transfer already has the password when the action runs.
    storePassword(item, password);
    item->doAction(item->kind() == TRAFFICTYPE_UPLOAD ? TRAFFICITEMACTION_RESUMEUPLOAD : TRAFFICITEMACTION_RESUMEDOWNLOAD,
                   nullptr);
}
