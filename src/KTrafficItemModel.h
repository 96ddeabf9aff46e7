#pragma once
// Every transfer of the session's scheduler as one tree for the transfers page: four fixed root
// rows (downloads, uploads, and two kinds that never receive a transfer), the transfers below
// them, a folder download's files below the folder, and a file's sources below the file once it
// has more than one. The texts of the columns that change while data flows are kept per transfer
// and refreshed only when the transfer reports a change; a filter value per transfer (active,
// queued, other) is kept for the page's filter proxy. Under a root row that holds many rows, new
// rows join a few at a time: a view lays every row under an open row out again for each
// announcement, so a contact asking for thousands of files one after the other would otherwise
// cost a layout of all rows per file.
#include <QCollator>
#include <QElapsedTimer>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>
#include <QTimer>
#include <array>
#include <unordered_map>

#include "KItemModel.h"

class KNetworkTraffic;
class KTrafficDownloadFile;
class KTrafficDownloadSource;
class KTrafficItem;
class QWidget;

class KTrafficItemModel : public KItemModel {
    Q_OBJECT
public:
    static constexpr int TRAFFICROOT_COUNT = 4;
    static constexpr int COLUMN_COUNT = 8;
    enum Column { NAME, STATE, USER, SIZE, PROGRESS, SPEED, REMAINING, SHUTDOWN };
    // Filter values: busy or completed, queued, anything else.
    enum Filter { FILTER_ACTIVE = 1, FILTER_QUEUED = 2, FILTER_OTHER = 3 };
    // From this many rows under a root row, a new transfer's row joins it at most joinEveryMs
    // after the root's previous new rows, together with every other row added meanwhile: one
    // announcement, and one layout of the view, for all of them. Tests lower the count.
    static int joinInBatchesFrom;
    static int joinEveryMs;

    KTrafficItemModel(KNetworkTraffic* traffic, QObject* parent);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QModelIndex indexFromItem(KItem* item) const override;

    QList<QAction*> actionsForIndexes(const QList<QModelIndex>& indexes) const override;
    // Runs an action on the selected rows with the view as the parent of any question.
    void execAction(int id, const QList<QModelIndex>& indexes, QAbstractItemView* view);
    void execActionMultiple(int id, const QList<QModelIndex>& indexes, QAbstractItemView* view);

    // Asks whether the transfer of that name may be deleted, which cannot be undone; true on Yes.
    static bool confirmDelete(QWidget* parent, const QString& name);

    // The transfer of a row; null (and logged) for a root row.
    KTrafficItem* trafficItemFromIndex(const QModelIndex& index) const;
    // 0 downloads, 1 uploads, -1 for a transfer shown below another one.
    static int trafficItemRootId(const KTrafficItem* item);
    int itemFilter(const KTrafficItem* item) const;
    // Whether the transfer row left sorts before its sibling right by their sort keys in left's
    // column, as comparing those keys locale-aware says. Text keys are compared through collation
    // keys made once per row and kept until the row's key text changes: sorting 10,000 rows takes
    // some 80,000 comparisons, too many to build and collate two texts for each.
    bool sortKeyLess(const QModelIndex& left, const QModelIndex& right) const;

public slots:
    void updateTrafficItem(KTrafficItem* item);
    void updateFilter(KTrafficItem* item, int oldState);
    void beginInsertTrafficItem(KTrafficItem* item);
    void endInsertTrafficItem(KTrafficItem* item);
    void beginRemoveTrafficItem(KTrafficItem* item);
    void endRemoveTrafficItem(KTrafficItem* item);
    void beginInsertTrafficDownload(KTrafficDownloadFile* download);
    void endInsertTrafficDownload(KTrafficDownloadFile* download);
    void beginRemoveTrafficDownload(KTrafficDownloadFile* download);
    void endRemoveTrafficDownload(KTrafficDownloadFile* download);
    void beginInsertTrafficDownloadSource(KTrafficDownloadSource* source);
    void endInsertTrafficDownloadSource(KTrafficDownloadSource* source);
    void beginRemoveTrafficDownloadSource(KTrafficDownloadSource* source);
    void endRemoveTrafficDownloadSource(KTrafficDownloadSource* source);
    // The password typed for a protected transfer's folder: kept by the transfers concerned (in
    // memory only), then the transfer is resumed.
    void setPassword(const QString& path, const QString& password);

private:
    // The values of the columns that change while data flows, and the filter value.
    struct Cache {
        QString sizes;
        double progress = 0;
        QString speed;
        QString remaining;
        int filter = FILTER_OTHER;
    };
    // A row's collation key of its sort text in one column, with what it was made from.
    struct CollationKey {
        int column;
        int id;
        QString text;
        QCollatorSortKey key;
    };

    void insertTrafficItemInternal(KTrafficItem* item);
    void appendRootRow(int rootId, KTrafficItem* item);
    bool removeTrafficItemInternal(KTrafficItem* item);
    void updateCache(KTrafficItem* item);
    Cache cacheOf(const KTrafficItem* item) const;
    QModelIndex rootIndex(int rootId) const;
    // The row of a file download among its parent's children (its folder's files or root 0).
    QModelIndex fileIndex(KTrafficDownloadFile* file) const;
    // The row of a transfer in the list of its parent's children, -1 when it is not there. Rows
    // are looked up, not searched: a folder of 10,000 files reports a change of one of them on
    // every block.
    template <typename T>
    int rowIn(const QList<T*>& siblings, const KTrafficItem* item) const;
    // The filter value again, for a transfer and the downloads that hold it.
    void refreshFilters(KTrafficItem* item);
    QVariant rootData(int rootId, int column, int role) const;
    QVariant transferData(const QModelIndex& index, KTrafficItem* item, int role) const;
    QVariant sortKey(const KTrafficItem* item, int column) const;
    QIcon iconOf(const KTrafficItem* item) const;
    // The sort key of the columns whose keys are texts (name, state, user).
    static QString sortText(const KTrafficItem* item, int column);
    QCollatorSortKey collationKey(const KTrafficItem* item, int column) const;
    // Drops the row's collation key once its sort text has changed.
    void refreshCollationKey(const KTrafficItem* item);
    void connectChildren(KTrafficItem* item, bool connecting);
    // Whether a new row of the root waits to join with others rather than join now.
    bool joinsLater(int rootId) const;
    // The rows waiting to join, each under its root in the order they came.
    void joinWaitingRows();

    KNetworkTraffic* _traffic;
    std::array<QList<KTrafficItem*>, TRAFFICROOT_COUNT> _roots;
    // Transfers registered but not yet rows of their root: they have no index until they join.
    std::array<QList<KTrafficItem*>, TRAFFICROOT_COUNT> _joining;
    // When each root's last new rows joined.
    std::array<QElapsedTimer, TRAFFICROOT_COUNT> _joined;
    QTimer _joinTimer;
    // The transfer whose row insertion was announced and is still to be made.
    const KTrafficItem* _announced = nullptr;
    // One entry per transfer, in a map of nodes: growing past some thousand transfers relinks
    // them, where an open hash would move every entry at once, some tens of milliseconds for a
    // folder's files and sources in the turn that adds one of them.
    std::unordered_map<const KTrafficItem*, Cache> _cache;
    // Made when the proxy first compares a row, for the column it sorts by.
    mutable QHash<const KTrafficItem*, CollationKey> _collationKeys;
    // The insertion or removal of a folder's file, or of a file's source, was announced.
    bool _insertingDownload = false;
    bool _removingDownload = false;
    bool _insertingSource = false;
    bool _removingSource = false;
    // The row of each transfer of the root lists and the folders' lists that was looked up.
    mutable QHash<const KTrafficItem*, int> _rows;
    // Each row's icon with the path it was found for: every paint asks for it, and finding a
    // file's type from its name costs more than painting the row.
    struct Icon {
        QString path;
        QIcon icon;
    };
    mutable QHash<const KTrafficItem*, Icon> _icons;
};
