#pragma once
// The users of one group or fixed user set, one row per user in the set's order, two columns:
// the user and the last connection. The set is chosen by a navigation path and followed, not
// owned. Actions, deletion and drops send service commands; the rows change when the set does.
#include <QPointer>

#include "KItemModel.h"

class KUser;
class KUserSet;
class QWidget;

class KUserModel : public KItemModel {
    Q_OBJECT
public:
    static constexpr int COLUMN_COUNT = 2;

    explicit KUserModel(QObject* parent);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDropActions() const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QList<QAction*> actions() const override;
    QList<QAction*> actionsForIndexes(const QList<QModelIndex>& indexes) const override;
    bool doAction(int id, const QList<QModelIndex>& indexes, QAbstractItemView* view) override;

    KUserSet* userSet() const;
    KUser* userFromIndex(const QModelIndex& index) const;
    QList<KUser*> usersFromIndexes(const QList<QModelIndex>& indexes) const;
    // Deletes the users of the indexes, or takes them out of the shown group when they stay in
    // another one; the widget asked (it parents the question).
    void doDelete(const QList<QModelIndex>& indexes, QWidget* widget);

public slots:
    // A group or a fixed user set; any other path shows nothing.
    void setPath(const QString& path, const QVariant& data = QVariant()) override;

    void updateUser(KUser* user);
    void beginInsertUser(KUser* user);
    void endInsertUser(KUser* user);
    void beginRemoveUser(KUser* user);
    void endRemoveUser(KUser* user);

private:
    QString toolTip(const QModelIndex& index, KUser* user) const;
    QVariant foreground(KUser* user) const;
    void answerInvitations(const QString& command, const QList<KUser*>& users, bool toGroup, QWidget* parent) const;

    QPointer<KUserSet> _set;
    // Set while a removal the set announced is under way (a user it does not hold removes nothing).
    bool _removing = false;
};
