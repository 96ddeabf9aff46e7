#pragma once
// Base of the item models that a page shows for a navigation path (its view path). It offers the
// actions of the action table that fit the selected rows, runs one through the row's item, and
// asks its page and view, through signals, to navigate, select a row or ask for a password.
#include <QAbstractItemModel>
#include <QList>
#include <QString>
#include <QVariant>

class KItem;
class QAbstractItemView;
class QAction;

class KItemModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit KItemModel(QObject* parent);

    // The name role and the tool tip fall back on the display text of the cell (the tool tip
    // escaped: names come from other people).
    QVariant data(const QModelIndex& index, int role) const override;

    // Actions for the view's background.
    virtual QList<QAction*> actions() const;
    // The table's actions of the item of one selected row, in the item's order.
    virtual QList<QAction*> actionsForIndexes(const QList<QModelIndex>& indexes) const;
    // Runs an action the item of one selected row offers; true when it was handled.
    virtual bool doAction(int id, const QList<QModelIndex>& indexes, QAbstractItemView* view);
    virtual QModelIndex indexFromItem(KItem* item) const;

    QString path() const { return _path; }
    // The navigation path that shows the object of a share path; a null text when the path names
    // no user, or a contact who belongs to no group.
    QString pathFromSharedPath(const QString& sharedPath) const;
    // The share path text ("\\user\device\folder\...") of a "folders://" view path; a null
    // text when the path names no user of the session, or no computer of a contact.
    static QString sharedPathFromPath(const QString& path);

signals:
    void actionsChanged(const QModelIndex& index);
    void pathRequested(const QString& path, const QVariant& data);
    void selectRequested(const QString& name);
    void passwordRequested(const QString& sharedpath, int trycount);

public slots:
    virtual void setPath(const QString& path, const QVariant& data = QVariant());
    // The object shown at the root changed: a dataChanged with two invalid indexes.
    void updateRoot();
    void emit_actionsChanged(KItem* item);

private:
    QString _path;
};
