#pragma once
// The results of one search as a flat list, in the order they arrived, with the search's progress
// as the background status. The rows are the search's own result list; nothing is copied.
#include <QPointer>

#include "KAbstractSharedItemModel.h"

class KNetworkSearch;
class KSearch;
Q_MOC_INCLUDE("KSearch.h")
Q_MOC_INCLUDE("KSharedItem.h")

class KSearchItemModel : public KAbstractSharedItemModel {
    Q_OBJECT
public:
    static constexpr int COLUMNS = 6;

    explicit KSearchItemModel(QObject* parent);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QList<QAction*> actionsForIndexes(const QList<QModelIndex>& indexes) const override;
    KSharedItem* sharedItemFromIndex(const QModelIndex& index) const override;

public slots:
    void setPath(const QString& path, const QVariant& data = QVariant()) override;
    void updateSearch();
    void updateItem(KSharedItem* item);
    void beginInsertItem(KSharedItem* item);
    void endInsertItem(KSharedItem* item);
    void beginRemoveItem(KSharedItem* item);
    void endRemoveItem(KSharedItem* item);

private:
    QVariant statusText() const;

    QPointer<KNetworkSearch> _hub;
    QPointer<KSearch> _search;
    // Set between the announcement of a removal and its end, so that a refused one is not ended.
    bool _removing = false;
};
