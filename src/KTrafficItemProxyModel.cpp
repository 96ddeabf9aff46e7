#include "KTrafficItemProxyModel.h"

#include "KItem.h"
#include "KTrafficItemModel.h"

KTrafficItemProxyModel::KTrafficItemProxyModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{
}

void KTrafficItemProxyModel::setSourceModel(QAbstractItemModel* model)
{
    // Known before the base sorts the new source's rows.
    _transfers = qobject_cast<const KTrafficItemModel*>(model);
    QSortFilterProxyModel::setSourceModel(model);
}

bool KTrafficItemProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    if (left.model()->parent(left).isValid()) {
        // The same answer as the base's locale-aware comparison of the sort keys, from keys the
        // transfers model prepared.
        if (_transfers && sortRole() == ITEMROLE_SORTKEY && isSortLocaleAware() &&
            sortCaseSensitivity() == Qt::CaseSensitive)
            return _transfers->sortKeyLess(left, right);
        return QSortFilterProxyModel::lessThan(left, right);
    }
    const bool less = QSortFilterProxyModel::lessThan(left, right);
    // A descending sort compares with its arguments swapped: answering the opposite keeps the
    // root rows ascending.
    return sortOrder() == Qt::DescendingOrder ? !less : less;
}
