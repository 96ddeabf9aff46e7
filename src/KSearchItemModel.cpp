/*
 * Presents the results of one search to a view as a flat table. setPath() finds the search through
 * the hub and connects to its signals; from then on each pair of signals around a change in the
 * result list becomes a matching begin and end call for the rows. Since rows are read straight
 * from that list, these calls must enclose the moment the list changes. The invalid index stands
 * for the background, through which data() gives the progress text and picture.
 */
#include "KSearchItemModel.h"

#include <QPixmap>

#include "KActionList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkSearch.h"
#include "KSearch.h"
#include "KSharedCustom.h"
#include "KSharedDirectory.h"
#include "KSharedFile.h"
#include "KSharedFolder.h"
#include "KTranslator.h"
#include "KUserAccepted.h"
#include "utils/assert_log.h"

namespace {
// The access levels from which flags() grants more: at 5 or 6 a container takes drops but names
// stay fixed, from 7 names can be edited too.
constexpr int ACCESS_WRITE = 5;
constexpr int ACCESS_FULL = 7;
} // namespace

// App must exist by now. Without a network the hub is null, setPath() finds no search and the
// model stays empty.
KSearchItemModel::KSearchItemModel(QObject* parent)
    : KAbstractSharedItemModel(parent)
    , _hub(App->network ? App->network->networkSearch() : nullptr)
{
}

QModelIndex KSearchItemModel::index(int row, int column, const QModelIndex& parent) const
{
    // rowCount() is 0 without a search, so this test also guards the use of _search below.
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= COLUMNS)
        return {};
    return createIndex(row, column, _search->results().at(row));
}

QModelIndex KSearchItemModel::parent(const QModelIndex&) const
{
    return {};
}

int KSearchItemModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !_search ? 0 : int(_search->results().size());
}

int KSearchItemModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : COLUMNS;
}

KSharedItem* KSearchItemModel::sharedItemFromIndex(const QModelIndex& index) const
{
    if (!index.isValid() || !_search)
        return nullptr;
    // value() gives null for a row past the end, so an index that outlived its row yields no item.
    return _search->results().value(index.row());
}

void KSearchItemModel::setPath(const QString& path, const QVariant& data)
{
    // The row count changes as soon as _search does, so the switch to another search has to lie
    // inside the reset.
    beginResetModel();
    // Otherwise the former search would go on inserting and removing rows in a list that is no
    // longer shown.
    if (_search)
        disconnect(_search, nullptr, this, nullptr);
    _search = _hub ? _hub->searchFromPath(path) : nullptr;
    KItemModel::setPath(path, data);
    if (_search) {
        // Both signals change only the status text: fewer contacts are awaited, or none.
        connect(_search, &KSearch::searchFinished, this, &KSearchItemModel::updateSearch);
        connect(_search, &KSearch::userRemoved, this, &KSearchItemModel::updateSearch);
        connect(_search, &KSearch::itemAboutToBeAdded, this, &KSearchItemModel::beginInsertItem);
        connect(_search, &KSearch::itemAdded, this, &KSearchItemModel::endInsertItem);
        connect(_search, &KSearch::itemAboutToBeRemoved, this, &KSearchItemModel::beginRemoveItem);
        connect(_search, &KSearch::itemRemoved, this, &KSearchItemModel::endRemoveItem);
        connect(_search, &KSearch::itemModified, this, &KSearchItemModel::updateItem);
    }
    endResetModel();
}

void KSearchItemModel::beginInsertItem(KSharedItem*)
{
    // The item is not in the list yet and will be appended, so its row is the present count: with
    // 3 results it becomes row 3.
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
}

void KSearchItemModel::endInsertItem(KSharedItem*)
{
    endInsertRows();
}

void KSearchItemModel::beginRemoveItem(KSharedItem* item)
{
    // This runs before the item leaves the list, which is the last moment its row can be found.
    const int row = _search ? int(_search->results().indexOf(item)) : -1;
    if (row < 0) {
        ASSERT_LOG_AS(row >= 0, "i >= 0");
        return;
    }
    _removing = true;
    beginRemoveRows(QModelIndex(), row, row);
}

void KSearchItemModel::endRemoveItem(KSharedItem*)
{
    // beginRemoveItem() opened no removal for an unknown item, and Qt requires each
    // endRemoveRows() to follow a beginRemoveRows().
    if (!_removing)
        return;
    _removing = false;
    endRemoveRows();
}

void KSearchItemModel::updateItem(KSharedItem* item)
{
    const int row = _search ? int(_search->results().indexOf(item)) : -1;
    if (row < 0) {
        ASSERT_LOG(row >= 0);
        return;
    }
    emit dataChanged(index(row, 0), index(row, COLUMNS - 1));
}

void KSearchItemModel::updateSearch()
{
    // The status is read from the background; rows repaint through the whole range.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, COLUMNS - 1));
    updateRoot();
}

QVariant KSearchItemModel::statusText() const
{
    if (!_search)
        return {};
    if (_search->state() == KSearch::SEARCHSTATE_FINISHED)
        return tr("The search is completed");
    // Contacts destroyed meanwhile are null and not counted: three entries with one null read as
    // waiting for 2 users. With nobody left to name, the plain text is used.
    QList<const KUserAccepted*> waiting;
    for (const QPointer<KUserAccepted>& user : _search->users()) {
        if (user)
            waiting.append(user);
    }
    QString text;
    if (waiting.size() > 1)
        text = tr("Searching... (Waiting for %1 users result)").arg(waiting.size());
    else if (waiting.size() == 1)
        text = tr("Searching...(Waiting for %1's result)").arg(waiting.constFirst()->displayName());
    else
        text = tr("Searching...");
    return QStringLiteral("[UPDATING]") + text;
}

QVariant KSearchItemModel::data(const QModelIndex& index, int role) const
{
    // The background has no item, so its roles are answered before the lookup.
    if (!index.isValid()) {
        if (role == ITEMROLE_STATUSTEXT)
            return statusText();
        if (role == ITEMROLE_PICTURE)
            return QPixmap(QStringLiteral(":/actions/search.png"));
        return {};
    }
    const KSharedItem* item = sharedItemFromIndex(index);
    if (!item)
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(index.column() == 1 ? Qt::AlignRight : Qt::AlignLeft);
    // Answered by the item itself, whatever the column, instead of by the base class.
    if (role == ITEMROLE_LOCATION)
        return item->data(ITEMROLE_LOCATION);
    if (role != Qt::DisplayRole && role != ITEMROLE_SORTKEY)
        return KAbstractSharedItemModel::data(index, role);
    // From here on a column gives either the text to show or a raw value to sort by.
    const bool display = role == Qt::DisplayRole;
    switch (index.column()) {
    case 0:
        // The type number comes first in the sort key, so items of one type stay together: type 2
        // named "a" gives "2_a".
        return display ? item->nameString() : QString::number(int(item->type())) + u'_' + item->nameString();
    case 1:
        if (display)
            return item->fileWeightString();
        // The plain number sorts 9 before 10, which text would not. Anything that is not a file
        // counts as 0.
        return item->isFile() ? item->size() : qint64(0);
    case 2:
        return item->data(ITEMROLE_TYPE);
    case 3: {
        const QDateTime date = dateOf(item);
        // An invalid date shows as an empty cell, while the sort key passes the date on as it is.
        if (display)
            return date.isValid() ? KTranslator::dateString(date) : QString();
        return date;
    }
    case 4:
        // Items without custom data rate 0.
        return item->custom() ? item->custom()->rating() : 0;
    case 5:
        return item->data(ITEMROLE_LOCATION);
    default:
        return KAbstractSharedItemModel::data(index, role);
    }
}

QVariant KSearchItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= COLUMNS)
        return {};
    // The order must match the column cases in data(), and the number of titles must match
    // COLUMNS. The titles are translated on each call, so they follow a change of language once
    // the header is read again.
    const QString titles[] = {tr("Name"), tr("Size"), tr("Type"), tr("Modification date"), tr("Rating"), tr("Location")};
    return titles[section];
}

// Starts from a row that can only be selected and adds rights step by step. An item being renamed
// or deleted gets no flags at all, so it can't be picked until that ends.
Qt::ItemFlags KSearchItemModel::flags(const QModelIndex& index) const
{
    const KSharedItem* item = sharedItemFromIndex(index);
    if (!item || item->testState(SHAREDSTATE_RENAMING | SHAREDSTATE_DELETING))
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const KSharedFolder* folder = item->sharedFolder();
    if (!folder) {
        // Nothing tells what the row may take: it can be selected and downloaded, no more.
        ASSERT_LOG(folder);
        return flags;
    }
    // Local items stop here: they can't be renamed or dropped on from the search results.
    if (item->isLocal())
        return flags;
    // Only the name column can be edited, and only with the higher access level.
    if (index.column() == 0 && folder->access() >= ACCESS_FULL)
        flags |= Qt::ItemIsEditable;
    if (item->isContainer() && folder->access() >= ACCESS_WRITE)
        flags |= Qt::ItemIsDropEnabled;
    return flags;
}

QList<QAction*> KSearchItemModel::actionsForIndexes(const QList<QModelIndex>& indexes) const
{
    QList<QAction*> result = KAbstractSharedItemModel::actionsForIndexes(indexes);
    // Going to a location makes sense for a single row only, so a selection of several keeps just
    // the actions of the base class.
    if (indexes.size() == 1 && App->actions)
        result.append(App->actions->action(ITEMACTION_GOTOLOCATION));
    return result;
}
