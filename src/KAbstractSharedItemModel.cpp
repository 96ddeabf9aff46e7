/*
 * Shows shared items to views and turns edits, actions and drops into calls on the items or into
 * signals that others answer. Each read or edit first resolves its index through the concrete
 * model's sharedItemFromIndex, while the action methods reach the items through
 * ITEMROLE_SHAREDITEM. A drop takes one of two paths: onto a local item it becomes a picture
 * stored by setData; elsewhere its paths are walked on a worker thread, and the result returns to
 * the model's thread, to uploadItems and then to uploadsRequested. Questions to the user run
 * nested event loops, so items that must outlive one are held in QPointer.
 */
#include "KAbstractSharedItemModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFuture>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include "KActionList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KSharePath.h"
#include "KSharedCustom.h"
#include "KSharedDirectory.h"
#include "KSharedFile.h"
#include "KSharedFolderMe.h"
#include "KThumbnail.h"
#include "KTrafficDownloadFile.h"
#include "KTrafficDownloadSource.h"
#include "KTrafficItem.h"
#include "KTrafficItemModel.h"
#include "KTranslator.h"
#include "KUserShare.h"
#include "views/WCreateDownloads.h"
#include "views/WLabelMovie.h"
#include "utils/assert_log.h"
#include "utils/log.h"

namespace {
const QString URI_LIST = QStringLiteral("text/uri-list");

// What a walk of dropped paths found; incomplete when it went beyond the limits.
struct DropListing {
    // Each pair is the local path first, then the share path of the folder that receives it, not
    // of the file itself.
    QList<TRequestPasswordFile> files;
    bool complete = true;
};

// Adds the files below localFolder to the listing, depth first. The destination grows by one name
// per level: with destination "x\a", a file "b/c.txt" below the folder is stored with destination
// "x\a\b". Folders themselves are not recorded, so an empty one leaves no trace. The listing is
// shared by the whole recursion, which makes the file limit count the entire drop and not one
// folder.
void listFolder(const QString& localFolder, const QString& destination, int depth, DropListing& listing)
{
    // Callers start at depth 1, so levels 1 to 32 are read and a folder at level 33 ends the walk,
    // even if it is empty.
    if (depth > KAbstractSharedItemModel::MAX_DROP_DEPTH) {
        listing.complete = false;
        return;
    }
    QDirIterator entries(localFolder, QDir::AllDirs | QDir::Files | QDir::Drives | QDir::NoSymLinks
                                          | QDir::NoDotAndDotDot);
    // The flag is tested again on each turn, so that a limit hit in a deep folder also stops the
    // loops of the folders above it.
    while (listing.complete && entries.hasNext()) {
        entries.next();
        const QFileInfo entry = entries.fileInfo();
        const QString path = localFolder + u'/' + entry.fileName();
        if (entry.isDir()) {
            // Only the folder's own name is added here; the names above it are already part of the
            // destination.
            listFolder(path, destination + u'\\' + entry.fileName(), depth + 1, listing);
        } else if (listing.files.size() >= KAbstractSharedItemModel::MAX_DROP_FILES) {
            // The size is tested before appending: 10000 files fit, and it is the 10001st that
            // marks the listing incomplete.
            listing.complete = false;
        } else {
            listing.files.append({path, destination});
        }
    }
}

// Runs on a worker thread: it touches nothing but the disk.
DropListing listDroppedPaths(const QStringList& paths, const QString& destination)
{
    DropListing listing;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // QFileInfo follows symbolic links, so a link that was dropped itself is walked or listed,
        // whereas links found inside a folder are filtered out by listFolder. A path that is
        // neither folder nor file, such as one deleted meanwhile, is skipped without making the
        // listing incomplete.
        if (info.isDir())
            listFolder(path, destination + u'\\' + info.fileName(), 1, listing);
        else if (info.isFile() && listing.files.size() < KAbstractSharedItemModel::MAX_DROP_FILES)
            listing.files.append({path, destination});
        else if (info.isFile())
            listing.complete = false;
        // The remaining paths need no walk, since an incomplete listing uploads nothing at all.
        if (!listing.complete)
            break;
    }
    return listing;
}

// Resolves indexes to items in the order given, leaving out rows that have none. An item comes
// once per index, so two cells of the same row would give it twice.
QList<KSharedItem*> itemsOf(const QList<QModelIndex>& indexes)
{
    QList<KSharedItem*> items;
    for (const QModelIndex& index : indexes) {
        if (auto* item = index.data(ITEMROLE_SHAREDITEM).value<KSharedItem*>())
            items.append(item);
    }
    return items;
}

// The item itself decides what it offers, so the menus and the filters in the action methods agree
// on the answer.
bool offers(const KSharedItem* item, int id)
{
    return item->actions().contains(id);
}

// Either action is enough, so an item that offers only the shared-folder editor also counts as
// customisable.
bool offersCustomize(const KSharedItem* item)
{
    return offers(item, SHAREDITEMACTION_CUSTOMIZE) || offers(item, SHAREDITEMACTION_EDITSHAREDFOLDER);
}

// The cast is valid only because isFile() is tested first.
bool isPicture(const KSharedItem* item)
{
    return item->isFile() && static_cast<const KSharedFile*>(item)->isImage();
}

// No is the default button and also what closing the box returns, so only a deliberate Yes
// confirms. The call blocks in a nested event loop; callers must expect items to disappear during
// it.
QMessageBox::StandardButton ask(QWidget* parent, const QString& text)
{
    return QMessageBox::question(parent, KAbstractSharedItemModel::tr("${FULLPRODUCTNAME}"), text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
}

// A picture file of any format the reader recognises by its content; null when there is none.
QImage readPicture(const QString& path)
{
    // Override cursors are stacked, so this call needs its matching restore; a return added
    // between the two would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QImage picture = WLabelMovie::readImageFile(path);
    QApplication::restoreOverrideCursor();
    return picture;
}

// Gives a null pixmap for anything but a shared folder. A folder that cannot be browsed gets the
// "invalid" picture in one of two sizes: 32 and above take the large one, 16 the small one. Other
// folders choose their own overlay.
QPixmap accessOverlay(const KSharedItem* item, int size)
{
    if (!item->isSharedFolder())
        return QPixmap();
    const auto* folder = static_cast<const KSharedFolder*>(item);
    if (!folder->canBrowse())
        return QPixmap(size >= 32 ? QStringLiteral(":/shareoverlays/invalid") : QStringLiteral(":/shareoverlays/invalid16"));
    return folder->accessOverlay(size);
}
} // namespace

KAbstractSharedItemModel::KAbstractSharedItemModel(QObject* parent)
    : KItemModel(parent)
{
    // The session's scheduler, when there is one by the time the walk of a drop is done.
    connect(this, &KAbstractSharedItemModel::uploadsRequested, this,
            [](const QList<TRequestPasswordFile>& files, const QString& password) {
                // Both pointers are looked up when the signal arrives, not when the model is
                // built; without a session the request is dropped.
                if (KNetworkTraffic* traffic = App->network ? App->network->networkTraffic() : nullptr)
                    traffic->uploadItems(files, password);
            });
}

// A null item also ends in the null date, because qobject_cast passes null through.
QDateTime KAbstractSharedItemModel::dateOf(const KSharedItem* item)
{
    if (const auto* file = qobject_cast<const KSharedFile*>(item))
        return file->fileDate();
    if (const auto* directory = qobject_cast<const KSharedDirectory*>(item))
        return directory->fileDate();
    return {};
}

KTrafficItem* KAbstractSharedItemModel::transferOf(const KSharedItem* item)
{
    const QList<KTrafficItem*> transfers = item->trafficItems();
    if (transfers.isEmpty())
        return nullptr;
    KTrafficItem* first = transfers.constFirst();
    // A download's first source stands for the whole download: its state, user and progress are
    // what the row tells.
    if (const auto* source = qobject_cast<const KTrafficDownloadSource*>(first)) {
        // With sources s1 and s2 on one download, an item whose first transfer is s1 is shown as
        // the download, while one whose first transfer is s2 is shown as that source alone.
        KTrafficDownloadFile* download = source->download();
        if (download && !download->sources().isEmpty() && download->sources().constFirst() == source)
            return download;
    }
    return first;
}

// Tries the roles of the item first, then the block of transfer roles, then the base class. An
// invalid index may still resolve to an item, but its column is -1, so the roles limited to the
// first column stay empty for it.
QVariant KAbstractSharedItemModel::data(const QModelIndex& index, int role) const
{
    KSharedItem* item = sharedItemFromIndex(index);
    if (!item)
        return QVariant();
    const bool firstColumn = index.column() == 0;
    switch (role) {
    case ITEMROLE_SHAREDITEM:
        return QVariant::fromValue(item);
    case ITEMROLE_ITEM:
        return QVariant::fromValue(static_cast<KItem*>(item));
    case Qt::DecorationRole:
        return firstColumn ? QVariant(item->icon()) : QVariant();
    // This fills the inline editor; setData compares the edited text with the same name to detect
    // that nothing changed.
    case Qt::EditRole:
        return firstColumn ? QVariant(item->name()) : QVariant();
    case ITEMROLE_NAME:
        return item->name();
    // Builds a link from the share path: "x\y" becomes "quillmesh:x/y", and "quillmesh:x/y/" for a
    // container. Tolerant parsing lets names with spaces or similar characters through by encoding
    // them.
    case ITEMROLE_LINK: {
        QString text = QStringLiteral("quillmesh:") + item->path().replace(u'\\', u'/');
        if (item->isContainer())
            text += u'/';
        return QUrl(text, QUrl::TolerantMode);
    }
    // While an item is incomplete its transfer supplies the picture; without a transfer the item's
    // own thumbnail is used even then.
    case ITEMROLE_PICTURE: {
        KTrafficItem* transfer = transferOf(item);
        if (item->testState(SHAREDSTATE_INCOMPLETE) && transfer)
            return transfer->thumbnailPixmap();
        return item->thumbnailPixmap();
    }
    case ITEMROLE_CONTAINER:
        return item->isContainer();
    case ITEMROLE_TYPE:
    case ITEMROLE_ACCESS:
    case ITEMROLE_QUOTA:
        return item->data(role);
    case ITEMROLE_SIZE:
        return item->size();
    case ITEMROLE_FILECOUNT:
        return item->fileCount();
    case ITEMROLE_NEWFILES:
        return item->newFileCount() > 0;
    // Either condition disables the row. An item without a shared folder can be disabled only by
    // being incomplete.
    case ITEMROLE_DISABLED: {
        const KSharedFolder* folder = item->sharedFolder();
        return (folder && folder->access() < 2) || item->testState(SHAREDSTATE_INCOMPLETE);
    }
    case ITEMROLE_SIZETEXT:
        return item->fileWeightString();
    case ITEMROLE_DATETEXT:
        if (item->isFile())
            return KTranslator::dateString(static_cast<const KSharedFile*>(item)->fileDate());
        if (item->isDirectory())
            return KTranslator::dateString(static_cast<const KSharedDirectory*>(item)->fileDate());
        return QVariant();
    case ITEMROLE_DIMENSIONS: {
        // Only a thumbnail already made knows the picture's size: asking here makes none.
        const KThumbnail* thumbnail = isPicture(item) ? item->heldThumbnail() : nullptr;
        // A thumbnail still in the making has no size to tell yet; a ready one of 640 by 480 gives
        // "640 x 480".
        if (!thumbnail || thumbnail->state() != KThumbnail::STATE_READY)
            return QVariant();
        return QStringLiteral("%1 x %2").arg(thumbnail->size().width()).arg(thumbnail->size().height());
    }
    case ITEMROLE_GROUPS:
    case ITEMROLE_SOURCEFOLDER: {
        // Groups and source exist only for folders of this one class, so other items answer with
        // an empty value.
        const auto* folder = qobject_cast<const KSharedFolderMe*>(item);
        if (!folder)
            return QVariant();
        return role == ITEMROLE_GROUPS ? folder->groupsString() : folder->source();
    }
    case ITEMROLE_ACCESSOVERLAY32:
        return accessOverlay(item, 32);
    case ITEMROLE_ACCESSOVERLAY16:
        return accessOverlay(item, 16);
    case ITEMROLE_CANCUSTOMIZE:
    case ITEMROLE_CANRATE:
        return offersCustomize(item);
    // Files and containers differ here: a file must offer the customise action and not be an
    // image, while for the rest the shared-folder editor is enough too.
    case ITEMROLE_CANSETPICTURE:
        if (item->isFile())
            return offers(item, SHAREDITEMACTION_CUSTOMIZE) && !isPicture(item);
        return offersCustomize(item);
    case ITEMROLE_TAGS:
        return item->custom() ? QVariant(item->custom()->tags()) : QVariant();
    case ITEMROLE_CUSTOMTEXT:
        return item->custom() ? QVariant(item->custom()->comments()) : QVariant();
    case ITEMROLE_RATING:
        // An item without custom data reads as rating 0, unlike tags and comments, which then give
        // an empty value.
        return item->custom() ? item->custom()->rating() : 0;
    default:
        break;
    }
    // The comparison relies on the order of the role enumeration: a role inserted between these
    // two is passed to the transfer unless the switch above handles it.
    if (role >= ITEMROLE_TRAFFICOVERLAY && role <= ITEMROLE_TRAFFICSHUTDOWN) {
        const KTrafficItem* transfer = transferOf(item);
        // The overlay is drawn over the icon, which only the first column has; the other transfer
        // roles answer in every column.
        if (!transfer || (role == ITEMROLE_TRAFFICOVERLAY && !firstColumn))
            return QVariant();
        return transfer->data(role);
    }
    return KItemModel::data(index, role);
}

// Accepts a new name in the first column, and a rating or a picture on local items. A rename is
// checked before the isLocal() test, so it can also be asked for on a remote item. True means that
// the change was handed on, not that a requested rename has succeeded.
bool KAbstractSharedItemModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    KSharedItem* item = sharedItemFromIndex(index);
    if (!item)
        return false;
    if (role == Qt::EditRole && index.column() == 0) {
        const QString name = value.toString().trimmed();
        // Blanks around the name do not count as a change: " a " on an item called "a" returns
        // false and sends nothing.
        if (name.isEmpty() || name == item->name())
            return false;
        if (auto* folder = qobject_cast<KSharedFolderMe*>(item))
            folder->changeName(name);
        else
            item->requestRename(name);
        return true;
    }
    // Ratings and pictures are mine to give to my own items only.
    if (!item->isLocal())
        return false;
    if (role == ITEMROLE_RATING) {
        item->setCustom(QStringLiteral("<rating>%1</rating>").arg(value.toInt()));
    } else if (role == ITEMROLE_PICTURE) {
        // A null image is a valid value: the file name then stays empty and the tag written below
        // clears the item's picture.
        const QImage picture = value.value<QImage>();
        QString file;
        if (!picture.isNull()) {
            // An item with custom data replaces its thumbnail file; one without any gets a new
            // file, and its custom data is set only further down.
            file = item->custom() ? item->custom()->replaceThumbnailFile(picture)
                                  : KSharedCustom::createThumbnailFile(picture, item->isContainer());
            // An empty path would clear the item's picture and delete the file it still has.
            if (file.isEmpty()) {
                qCWarning(utils::log::action).noquote()
                    << "a custom picture could not be written into" << KSharedCustom::thumbnailsPath();
                emit pictureNotStored(KSharedCustom::pictureNotStoredText());
                return false;
            }
        }
        // The path is escaped because it is placed inside markup, where an ampersand in a folder
        // name would otherwise break the tag.
        item->setCustom(QStringLiteral("<thumbnail>%1</thumbnail>").arg(file.toHtmlEscaped()));
    } else {
        return false;
    }
    // Only the rating and picture branches get here, each after setCustom(); save() must follow
    // that call to store the new value.
    item->custom()->save();
    return true;
}

// The one format announced to views; a drag of files or folders carries its paths in it.
QStringList KAbstractSharedItemModel::mimeTypes() const
{
    return {URI_LIST};
}

// Only copying is offered, so a drag source is not told to remove its files after the drop.
Qt::DropActions KAbstractSharedItemModel::supportedDropActions() const
{
    return Qt::CopyAction;
}

// One selected row gets Browse, if the item can be browsed, followed by what the base class
// offers. Several rows get a fixed choice of actions, each shown as soon as one item offers it;
// doAction() later skips the items that do not.
QList<QAction*> KAbstractSharedItemModel::actionsForIndexes(const QList<QModelIndex>& indexes) const
{
    QList<QAction*> result;
    if (!App->actions || indexes.isEmpty())
        return result;
    if (indexes.size() == 1) {
        const auto* item = indexes.constFirst().data(ITEMROLE_SHAREDITEM).value<KSharedItem*>();
        if (item && item->canBrowse())
            result.append(App->actions->action(SHAREDITEMACTION_BROWSE));
        return result + KItemModel::actionsForIndexes(indexes);
    }
    const QList<KSharedItem*> items = itemsOf(indexes);
    const auto anyOffers = [&items](auto test) { return std::any_of(items.begin(), items.end(), test); };
    if (anyOffers([](const KSharedItem* item) { return offers(item, SHAREDITEMACTION_STARTDOWNLOAD); }))
        result.append(App->actions->action(SHAREDITEMACTION_STARTDOWNLOAD));
    if (anyOffers(offersCustomize))
        result.append(App->actions->action(SHAREDITEMACTION_CUSTOMIZE));
    if (anyOffers([](const KSharedItem* item) { return offers(item, SHAREDITEMACTION_DELETE); }))
        result.append(App->actions->action(SHAREDITEMACTION_DELETE));
    if (anyOffers([](const KSharedItem* item) { return offers(item, SHAREDITEMACTION_UNSHARE); }))
        result.append(App->actions->action(SHAREDITEMACTION_UNSHARE));
    return result;
}

// Actions that work on several items are handled first, whatever the selection size. The rest need
// exactly one item, which gets the first chance; then come the cases that need the model or view,
// and finally the base class. The result tells whether the action was handled.
bool KAbstractSharedItemModel::doAction(int id, const QList<QModelIndex>& indexes, QAbstractItemView* view)
{
    if (id == SHAREDITEMACTION_DELETE || id == SHAREDITEMACTION_UNSHARE) {
        doDelete(indexes, view);
        return true;
    }
    if (id == SHAREDITEMACTION_STARTDOWNLOAD) {
        doStartDownload(indexes, view);
        return true;
    }
    if (id == SHAREDITEMACTION_CUSTOMIZE) {
        QList<KSharedItem*> items;
        for (KSharedItem* item : itemsOf(indexes)) {
            if (offersCustomize(item))
                items.append(item);
        }
        emit customizeRequested(items);
        return true;
    }
    // Held weakly because the confirmation below can run an event loop in which the item is
    // destroyed.
    QPointer<KSharedItem> item =
        indexes.size() == 1 ? indexes.constFirst().data(ITEMROLE_SHAREDITEM).value<KSharedItem*>() : nullptr;
    if (!item)
        return KItemModel::doAction(id, indexes, view);

    if (id == TRAFFICITEMACTION_DELETEDOWNLOAD || id == TRAFFICITEMACTION_DELETEUPLOAD) {
        // The second test matters after a Yes: the item may have gone while the question was open.
        if (!KTrafficItemModel::confirmDelete(view, item->nameString()) || !item)
            return false;
    }
    if (item->doAction(id, view))
        return true;
    switch (id) {
    // The editor's text comes back through setData() with Qt::EditRole, where the rename really
    // happens.
    case SHAREDITEMACTION_RENAME:
        if (view)
            view->edit(indexes.constFirst());
        return true;
    case SHAREDITEMACTION_BROWSE:
        emit pathRequested(pathFromSharedPath(item->path()), QVariant());
        return true;
    case SHAREDITEMACTION_EDITSHAREDFOLDER:
        emit editSharedFolderRequested(item);
        return true;
    // The picture goes to the invalid index, hence to whatever item the concrete model returns for
    // it, and not to the selected file. An unreadable file changes nothing, yet the action counts
    // as handled.
    case SHAREDITEMACTION_SETASFOLDERTHUMBNAIL: {
        const QImage picture = readPicture(item->localPath());
        if (!picture.isNull())
            setData(QModelIndex(), picture, ITEMROLE_PICTURE);
        return true;
    }
    case ITEMACTION_GOTOLOCATION: {
        const QString path = item->path();
        // Splits the path at its last separator: "x\y\z.jpg" requests the folder "x\y" with the
        // argument "selectitem:z.jpg".
        const qsizetype cut = path.lastIndexOf(u'\\');
        emit pathRequested(pathFromSharedPath(path.left(cut)), QStringLiteral("selectitem:") + path.mid(cut + 1));
        return true;
    }
    default:
        return KItemModel::doAction(id, indexes, view);
    }
}

void KAbstractSharedItemModel::doStartDownload(const QList<QModelIndex>& indexes, QWidget* parent)
{
    QList<KSharedItem*> items;
    for (KSharedItem* item : itemsOf(indexes)) {
        if (offers(item, SHAREDITEMACTION_STARTDOWNLOAD))
            items.append(item);
    }
    if (!items.isEmpty())
        WCreateDownloads::createDownloads(items, parent);
}

void KAbstractSharedItemModel::doDelete(const QList<QModelIndex>& indexes, QWidget* parent)
{
    // The questions run a nested event loop, in which any item may go away.
    QList<QPointer<KSharedItem>> deletions;
    QList<QPointer<KSharedItem>> unshares;
    // An item that offers both actions is only deleted, so it is never asked about twice. Items
    // that offer neither are ignored.
    for (KSharedItem* item : itemsOf(indexes)) {
        if (offers(item, SHAREDITEMACTION_DELETE))
            deletions.append(item);
        else if (offers(item, SHAREDITEMACTION_UNSHARE))
            unshares.append(item);
    }
    if (!deletions.isEmpty()) {
        // The message is rich text, so a name is escaped before it goes in; otherwise a "<" in it
        // would be read as a tag.
        const QString text =
            deletions.size() == 1
                ? tr("If you delete %1, you will <b>not</b> be able to recover it.")
                          .arg(deletions.constFirst()->name().toHtmlEscaped())
                      + QStringLiteral("<br>") + tr("Are you sure you want to delete it ?")
                : tr("If you delete these %1 elements, you will <b>not</b> be able to recover them.")
                          .arg(deletions.size())
                      + QStringLiteral("<br>") + tr("Are you sure you want to delete selected elements ?");
        // A No here ends the whole request, including the folders that were only to be unshared.
        if (ask(parent, text) == QMessageBox::No)
            return;
        QList<KSharedItem*> remaining;
        for (const QPointer<KSharedItem>& item : std::as_const(deletions)) {
            if (item)
                remaining.append(item);
        }
        // Wrapped in weak pointers once more, because deleting one item may destroy others that
        // are still waiting in the list.
        QList<QPointer<KSharedItem>> targets;
        for (KSharedItem* item : KUserShare::simplifiedList(remaining))
            targets.append(item);
        for (const QPointer<KSharedItem>& item : std::as_const(targets)) {
            if (item)
                item->doAction(SHAREDITEMACTION_DELETE, parent);
        }
    }
    if (unshares.isEmpty())
        return;
    const QString text = unshares.size() == 1
                             ? tr("Are you sure you want to unshare %1 ?").arg(unshares.constFirst()->name().toHtmlEscaped())
                             : tr("Are you sure you want to unshare these %1 shared folders ?").arg(unshares.size());
    if (ask(parent, text) == QMessageBox::No)
        return;
    for (const QPointer<KSharedItem>& item : std::as_const(unshares)) {
        if (item)
            item->doAction(SHAREDITEMACTION_UNSHARE, parent);
    }
}

// Picks the target from the row under the drop, or from the model's current path when there is
// none. A local target takes exactly one picture; any other takes local files and folders as
// uploads. True after an upload drop means only that the walk has started, since refusals arrive
// later by signal.
bool KAbstractSharedItemModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int, int,
                                            const QModelIndex& parent)
{
    if (action == Qt::IgnoreAction)
        return true;
    QString destination = sharedPathFromPath(path());
    KSharedItem* target = nullptr;
    if (parent.isValid()) {
        target = parent.data(ITEMROLE_SHAREDITEM).value<KSharedItem*>();
        if (!target) {
            utils::assert_log("shareditem", __FILE__, __LINE__, Q_FUNC_INFO);
            return false;
        }
        destination += u'\\' + target->name();
    } else {
        target = KSharePath(destination, nullptr).target();
        if (!target) {
            utils::assert_log("shareditem", __FILE__, __LINE__, Q_FUNC_INFO);
            return false;
        }
    }

    const QList<QUrl> urls = data->urls();
    if (target->isLocal()) {
        // Accepts either image data without URLs or a single URL; two dropped files are refused
        // even if both are pictures.
        if (urls.isEmpty() ? !data->hasImage() : urls.size() != 1)
            return false;
        if (!parent.isValid())
            return false;
        const QImage picture = urls.isEmpty() ? qvariant_cast<QImage>(data->imageData())
                                              : readPicture(urls.constFirst().toLocalFile());
        if (!picture.isNull())
            setData(parent, picture, ITEMROLE_PICTURE);
        return true;
    }

    if (urls.isEmpty())
        return false;
    QStringList paths;
    // URLs that do not name a local file are left out, so in a mixed drop only the local ones are
    // uploaded.
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    // The password is asked for only when the drop lands on the row of a protected folder. In the
    // other cases the empty password passed below makes uploadItems() use the one the target
    // supplies.
    const auto* folder = parent.isValid() && target->isSharedFolder() ? static_cast<KSharedFolder*>(target) : nullptr;
    expandAndUpload(paths, destination, QString(), folder && folder->isProtected());
    return true;
}

// Walks in the calling thread, so a large folder blocks the caller. The folder's own name is not
// added to the destination here, unlike in a drop, where listDroppedPaths() appends it first.
QList<TRequestPasswordFile> KAbstractSharedItemModel::allFilesFromDroppedDirectory(const QString& localFolder,
                                                                                   const QString& destination) const
{
    DropListing listing;
    listFolder(localFolder, destination, 1, listing);
    return listing.complete ? listing.files : QList<TRequestPasswordFile>();
}

void KAbstractSharedItemModel::uploadFiles(const QStringList& paths, const QString& destination, const QString& password)
{
    expandAndUpload(paths, destination, password, false);
}

void KAbstractSharedItemModel::expandAndUpload(const QStringList& paths, const QString& destination,
                                               const QString& password, bool askPassword)
{
    // The walk gets copies of its arguments and touches no member. Passing this as context brings
    // the continuation back to the model's thread and cancels it if the model is destroyed first.
    QtConcurrent::run(listDroppedPaths, paths, destination)
        .then(this, [this, destination, password, askPassword](const DropListing& listing) {
            if (!listing.complete) {
                qCWarning(utils::log::action).noquote()
                    << "upload refused: more than" << MAX_DROP_FILES << "files or" << MAX_DROP_DEPTH
                    << "folder levels";
                emit uploadRefused(tr("Nothing was uploaded: an upload takes at most %L1 files, and folders at most "
                                      "%L2 levels deep.")
                                       .arg(MAX_DROP_FILES)
                                       .arg(MAX_DROP_DEPTH));
                return;
            }
            // The listing is passed along with the question, so the answer can go straight to
            // uploadItems() without a second walk.
            if (askPassword)
                emit uploadPasswordRequested(listing.files, destination);
            else
                uploadItems(listing.files, destination, password);
        });
}

void KAbstractSharedItemModel::uploadItems(const QList<TRequestPasswordFile>& files, const QString& destination,
                                           const QString& password)
{
    // The target is looked up again from its path, since the walk or the password question took
    // time in which the folder or its connection may have gone; the upload is then dropped
    // silently.
    const KSharedItem* target = KSharePath(destination, nullptr).target();
    if (!target || !target->connection())
        return;
    // A password given by the caller wins; an empty one is replaced by the target's own.
    emit uploadsRequested(files, password.isEmpty() ? target->passwordForMsg() : password);
}
