#pragma once
// The transfers page's sort and filter proxy: it sorts like its base, except that the fixed root
// rows keep their order (downloads, uploads, ...) whichever way a column is sorted.
#include <QSortFilterProxyModel>

class KTrafficItemModel;

class KTrafficItemProxyModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit KTrafficItemProxyModel(QObject* parent);

    void setSourceModel(QAbstractItemModel* model) override;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    // The source when it is the transfers model, which compares its own rows' sort keys.
    const KTrafficItemModel* _transfers = nullptr;
};
