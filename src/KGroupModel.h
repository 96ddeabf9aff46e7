#pragma once
// The connected members of one group of the user, chosen by a "folders://" path whose group
// segment names the group; offers the parent folder and answers the group's avatar at the root.
#include <QPointer>

#include "KUserSetModel.h"

class KGroup;

class KGroupModel : public KUserSetModel {
    Q_OBJECT
public:
    explicit KGroupModel(QObject* parent);

    KGroup* group() const { return _group; }

    QVariant data(const QModelIndex& index, int role) const override;
    QList<QAction*> actions() const override;
    bool doAction(int id, const QList<QModelIndex>& indexes, QAbstractItemView* view) override;

public slots:
    void setPath(const QString& path, const QVariant& data = QVariant()) override;
    void emit_selectRequested(const QString& name);

private:
    void releaseGroup();

    // Cleared by itself when the group is deleted.
    QPointer<KGroup> _group;
};
