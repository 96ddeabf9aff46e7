#pragma once
// The flat list of a set of connected contacts (the session's connected contacts, or the
// connected members of one group), one row per contact in the set's order, five columns: user,
// devices, folders, files, size. The set is followed, not owned.
#include <QPointer>

#include "KItemModel.h"

class KUserAccepted;
class QIcon;
class KUserAcceptedSet;
class KUserShare;

class KUserSetModel : public KItemModel {
    Q_OBJECT
public:
    static constexpr int COLUMN_COUNT = 5;

    explicit KUserSetModel(QObject* parent);

    // The folder icon of every row.
    static QIcon icon();

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QList<QAction*> actionsForIndexes(const QList<QModelIndex>& indexes) const override;
    bool doAction(int id, const QList<QModelIndex>& indexes, QAbstractItemView* view) override;
    QModelIndex indexFromItem(KItem* item) const override;

    KUserAcceptedSet* userSet() const;

public slots:
    // "folders://" paths of the fixed set -1 show the session's connected contacts; any other
    // path shows nothing.
    void setPath(const QString& path, const QVariant& data = QVariant()) override;
    // Shows a set, or none; resets the model every time.
    void setUserSet(KUserAcceptedSet* set);

    void beginInsertUser(KUserAccepted* user);
    void endInsertUser(KUserAccepted* user);
    void beginRemoveUser(KUserAccepted* user);
    void endRemoveUser(KUserAccepted* user);
    void updateUser(KUserAccepted* user);
    void updateUserShare(KUserShare* share);

private:
    KUserAccepted* contactAt(const QModelIndex& index) const;

    QPointer<KUserAcceptedSet> _set;
};
