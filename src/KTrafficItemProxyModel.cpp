#include "KTrafficItemProxyModel.h"

KTrafficItemProxyModel::KTrafficItemProxyModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{
}

bool KTrafficItemProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const bool less = QSortFilterProxyModel::lessThan(left, right);
    if (left.model()->parent(left).isValid())
        return less;
    // A descending sort compares with its arguments swapped: answering the opposite keeps the
    // root rows ascending.
    return sortOrder() == Qt::DescendingOrder ? !less : less;
}
