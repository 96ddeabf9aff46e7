#pragma once
// Developers' table of the session's peer connections as they were when the model was made: the
// signed-in user's computers, then each accepted contact's, with the state of the direct and the
// relayed link, the addresses and the ids. Read-only; a connection that goes leaves an empty row.
#include <QList>
#include <QPointer>

#include "KItemModel.h"

class KUserConnection;

class KConnectionModel : public KItemModel {
    Q_OBJECT
public:
    static constexpr int COLUMN_COUNT = 17;

    // Needs an open session with its signed-in user.
    explicit KConnectionModel(QObject* parent);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    QList<QAction*> actions() const override;
    QList<QAction*> actionsForIndexes(const QList<QModelIndex>& indexes) const override;
    bool doAction(int id, const QList<QModelIndex>& indexes, QAbstractItemView* view) override;

    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDropActions() const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

private:
    QVariant display(KUserConnection* connection, int column) const;

    QList<QPointer<KUserConnection>> _connections;
};
