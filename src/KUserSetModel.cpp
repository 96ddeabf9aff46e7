/*
 * Presents a set of connected contacts as a flat table whose row number is the contact's position
 * in the set. A path or a direct call to setUserSet picks the set; from then on its signals drive
 * the model, with the announcements before and after a change mapped to Qt's begin and end calls.
 * No copy of the contacts is kept: counts and cell values are read from the set and from each
 * contact's share when a view asks. Browsing a contact changes nothing here but emits
 * pathRequested with the place to open.
 */
#include "KUserSetModel.h"

#include <QDataStream>
#include <QIODevice>
#include <QIcon>
#include <QLocale>
#include <QMimeData>
#include <QPixmap>
#include <QUrl>

#include "KActionList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KStyle.h"
#include "KTranslator.h"
#include "KUserAccepted.h"
#include "KUserAcceptedList.h"
#include "KUserAcceptedSet.h"
#include "KUserList.h"
#include "KUserSet.h"
#include "KUserShare.h"
#include "utils/assert_log.h"
#include "utils/resources.h"

namespace {

QIcon* folderIcon = nullptr;

// Runs as a post routine when the application object is destroyed. Resetting the pointer lets
// icon() build the icon again instead of returning a deleted one.
void releaseIcon()
{
    delete folderIcon;
    folderIcon = nullptr;
}

// Computers are the share root's children, shared folders theirs.
qint64 folderCount(const KUserShare* share)
{
    qint64 count = 0;
    for (const KSharedItem* device : share->children())
        count += device->childCount();
    return count;
}
} // namespace

QIcon KUserSetModel::icon()
{
    if (!folderIcon) {
        utils::initResources();
        folderIcon = new QIcon;
        KStyle::addIcoToIcon(*folderIcon, QStringLiteral(":/icons/folders.ico"));
        qAddPostRoutine(releaseIcon);
    }
    return *folderIcon;
}

KUserSetModel::KUserSetModel(QObject* parent)
    : KItemModel(parent)
{
    // Loads the shared icon ahead of time, so that data() later only hands out copies.
    icon();
}

KUserAcceptedSet* KUserSetModel::userSet() const
{
    return _set;
}

QModelIndex KUserSetModel::index(int row, int column, const QModelIndex& parent) const
{
    // rowCount is 0 below a valid parent, so this one test also refuses children of a row and,
    // when there is no set, any index at all.
    if (row < 0 || column < 0 || row >= rowCount(parent) || column >= columnCount(parent))
        return QModelIndex();
    return createIndex(row, column, quintptr(row));
}

QModelIndex KUserSetModel::parent(const QModelIndex&) const
{
    return QModelIndex();
}

int KUserSetModel::rowCount(const QModelIndex& parent) const
{
    // The pointer is a QPointer and turns null if the set is destroyed, which leaves the model
    // empty rather than dangling.
    if (parent.isValid() || !_set)
        return 0;
    return int(_set->users().size());
}

int KUserSetModel::columnCount(const QModelIndex&) const
{
    return COLUMN_COUNT;
}

KUserAccepted* KUserSetModel::contactAt(const QModelIndex& index) const
{
    if (!index.isValid() || !_set)
        return nullptr;
    // value() yields null for a row beyond the list, so callers have to test the result even for a
    // valid index.
    return _set->users().value(index.row());
}

QVariant KUserSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) {
        // The invalid index stands for the root, which has just a picture to offer.
        if (role != ITEMROLE_PICTURE)
            return QVariant();
        utils::initResources();
        return QVariant::fromValue(QPixmap(QStringLiteral(":/avatars/group")));
    }
    KUserAccepted* contact = contactAt(index);
    if (!contact)
        return QVariant();
    const KUserShare* share = contact->userShare();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case 0:
            return share->nameString();
        case 1:
            return QLocale().toString(share->childCount());
        case 2:
            return QLocale().toString(folderCount(share));
        case 3:
            return QLocale().toString(share->fileCount());
        // Column 4, the size, falls through to here; index() lets no higher column exist.
        default:
            return KTranslator::fileSizeString(share->size());
        }
    case Qt::DecorationRole:
        return column == 0 ? icon() : QIcon();
    case Qt::TextAlignmentRole:
        return int(column == 0 ? Qt::AlignLeft : Qt::AlignRight);
    case ITEMROLE_ITEM:
        return QVariant::fromValue<KItem*>(contact);
    case ITEMROLE_NAME:
        return contact->name();
    case ITEMROLE_LINK:
        return QUrl(QStringLiteral("quillmesh://%1").arg(contact->name()));
    // Raw numbers rather than the displayed text: as text "10" would sort before "9", and sizes in
    // different units could not be compared. The columns must stay in step with those of the
    // display role.
    case ITEMROLE_SORTKEY:
        switch (column) {
        case 0:
            return contact->displayName();
        case 1:
            return qint64(share->childCount());
        case 2:
            return int(folderCount(share));
        case 3:
            return share->fileCount();
        default:
            return share->size();
        }
    case ITEMROLE_TYPE:
        return tr("Shared folders from %1").arg(contact->displayName());
    case ITEMROLE_SIZE:
        return share->size();
    case ITEMROLE_FILECOUNT:
        return share->fileCount();
    case ITEMROLE_NEWFILES:
        return share->newFileCount();
    case ITEMROLE_SIZETEXT:
        return share->fileWeightString();
    case ITEMROLE_SHAREDITEM:
        return QVariant::fromValue(contact);
    default:
        return QVariant();
    }
}

QVariant KUserSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    // These numbers must match the column cases in data() and stay below COLUMN_COUNT.
    switch (section) {
    case 0:
        return tr("User");
    case 1:
        return tr("Devices");
    case 2:
        return tr("Folders");
    case 3:
        return tr("Files");
    case 4:
        return tr("Size");
    default:
        return QVariant();
    }
}

Qt::ItemFlags KUserSetModel::flags(const QModelIndex& index) const
{
    // Qt's model rules allow only "drop enabled" or nothing for the root.
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

// The rows belong to no set of their own: each contact is dragged "from" -1.
QMimeData* KUserSetModel::mimeData(const QModelIndexList& indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    QByteArray pairs;
    QDataStream stream(&pairs, QIODevice::WriteOnly);
    for (const QModelIndex& index : indexes) {
        // A selected row may arrive as one index per column; taking column 0 alone writes each
        // contact once, so five cells of a row give one pair. Indexes from other columns add
        // nothing.
        KUserAccepted* contact = index.column() == 0 ? contactAt(index) : nullptr;
        // User id first, then source set, both as qint32: KUserSet::canDropMimeData reads the
        // pairs back in this order and width.
        if (contact)
            stream << qint32(contact->id()) << qint32(-1);
    }
    auto* data = new QMimeData;
    data->setData(KObject::mimeType(OBJECTTYPE_USER), pairs);
    return data;
}

QList<QAction*> KUserSetModel::actionsForIndexes(const QList<QModelIndex>& indexes) const
{
    // The size counts indexes, not rows, so a single contact must be passed as a single index.
    // Without an action list there is nothing to offer.
    QAction* browse = indexes.size() == 1 && App->actions ? App->actions->action(USERACTION_BROWSEFOLDERS) : nullptr;
    return browse ? QList<QAction*>{browse} : QList<QAction*>{};
}

// A contact sharing from one computer opens straight into that computer's folders.
bool KUserSetModel::doAction(int id, const QList<QModelIndex>& indexes, QAbstractItemView*)
{
    // False means the action was not handled here. Once it is recognised the answer is true, even
    // if the index yields no contact and nothing is opened.
    if (id != USERACTION_BROWSEFOLDERS || indexes.size() != 1)
        return false;
    auto* contact = indexes.constFirst().data(ITEMROLE_SHAREDITEM).value<KUserAccepted*>();
    if (!contact)
        return true;
    const KUserShare* share = contact->userShare();
    const QString sharedPath = share->childCount() == 1 ? share->children().constFirst()->path() : share->path();
    emit pathRequested(pathFromSharedPath(sharedPath), QVariant());
    return true;
}

QModelIndex KUserSetModel::indexFromItem(KItem* item) const
{
    auto* contact = qobject_cast<KUserAccepted*>(item);
    // Membership is tested first so that indexOf below finds a position; a foreign item or one of
    // another type gives an invalid index.
    if (!_set || !contact || !_set->contains(contact))
        return QModelIndex();
    return index(int(_set->users().indexOf(contact)), 0);
}

void KUserSetModel::setPath(const QString& path, const QVariant& data)
{
    KUserAcceptedSet* set = nullptr;
    // Only folder paths are resolved. For the rest the object stays null, the set stays null, and
    // the model is emptied.
    KObject* object = path.startsWith(FOLDERS_SCHEME) ? KNetwork::objectFromPath(path, nullptr) : nullptr;
    KUserList* users = App->network ? App->network->users() : nullptr;
    if (object && object->type() == OBJECTTYPE_USERSET && object->id() == KUserSet::USERSET_CONTACTS && users)
        set = users->acceptedList()->connectedUsers();
    setUserSet(set);
    KItemModel::setPath(path, data);
}

// The whole swap lies between the begin and end of a reset, so views drop their old indexes and
// never match them with the new set. It may be called with null, and with the same set again,
// which simply connects anew.
void KUserSetModel::setUserSet(KUserAcceptedSet* set)
{
    beginResetModel();
    // Cuts all links from the old set to this model, including the lambda below, whose context
    // object is the model. Otherwise a set no longer shown would still insert and remove rows.
    if (_set)
        _set->disconnect(this);
    _set = set;
    if (_set) {
        connect(_set, &KUserAcceptedSet::userAboutToBeAdded, this, &KUserSetModel::beginInsertUser);
        connect(_set, &KUserAcceptedSet::userAdded, this, &KUserSetModel::endInsertUser);
        connect(_set, &KUserAcceptedSet::userAboutToBeRemoved, this, &KUserSetModel::beginRemoveUser);
        connect(_set, &KUserAcceptedSet::userRemoved, this, &KUserSetModel::endRemoveUser);
        connect(_set, &KUserAcceptedSet::userModified, this, &KUserSetModel::updateUser);
        connect(_set, &KUserAcceptedSet::userShareModified, this, &KUserSetModel::updateUserShare);
        // A set that goes away takes its rows with it.
        connect(_set, &KObject::aboutToBeDeleted, this, [this] { setUserSet(nullptr); });
    }
    endResetModel();
}

void KUserSetModel::beginInsertUser(KUserAccepted*)
{
    // New contacts go to the end, so the row is the count before the insertion. The signal must
    // therefore come while the contact is not yet in the set.
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
}

void KUserSetModel::endInsertUser(KUserAccepted*)
{
    endInsertRows();
    updateRoot();
}

void KUserSetModel::beginRemoveUser(KUserAccepted* user)
{
    // Here the contact must still be in the set, since its row is looked up there; endRemoveUser
    // follows once it is gone.
    const int row = int(_set->users().indexOf(user));
    beginRemoveRows(QModelIndex(), row, row);
}

void KUserSetModel::endRemoveUser(KUserAccepted*)
{
    endRemoveRows();
    updateRoot();
}

// Refreshes the full row, columns 0 to 4, because name, counts and size may all have changed. The
// contact is expected to be in the shown set.
void KUserSetModel::updateUser(KUserAccepted* user)
{
    const QModelIndex first = indexFromItem(user);
    emit dataChanged(first, index(first.row(), columnCount() - 1));
}

// A share has no row of its own; its change is shown on the row of the contact who owns it. A
// share without an owner is logged and otherwise ignored.
void KUserSetModel::updateUserShare(KUserShare* share)
{
    KUserAccepted* owner = share ? share->user() : nullptr;
    ASSERT_LOG_AS(owner, "user");
    if (owner)
        updateUser(owner);
}
