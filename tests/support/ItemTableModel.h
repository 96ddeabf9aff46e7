#pragma once
// A flat item model for the views' tests: rows with a name, a size, a filter text, an address, a
// picture and an item offering actions; columns whose header texts the test chooses (an empty
// text makes a column the views hide). It records what the views hand back to it.
#include <QList>
#include <QPixmap>
#include <QUrl>

#include "KItem.h"
#include "KItemModel.h"

// An item offering a fixed list of actions; it records the ones it runs.
class TableItem : public KItem {
    Q_OBJECT
public:
    TableItem(int id, const QString& name, QList<int> offered, QObject* parent);
    QIcon icon() const override;
    QString path() const override;
    QString prettyPath() const override;
    QList<int> actions() const override;
    bool doAction(int id, QWidget* parent) override;
    void emit_modified() override;

    QList<int> offered;
    QList<int> ran;
    // Runs inside doAction, as a model action that opens another path would.
    std::function<void()> onAction;
};

class ItemTableModel : public KItemModel {
    Q_OBJECT
public:
    struct Row {
        QString name;
        qint64 size = 0;
        QString filter;
        QUrl link;
        QPixmap picture;
        bool canSetPicture = false;
        bool selectable = true;
        bool dropTarget = false;
        QList<int> actions;
    };

    explicit ItemTableModel(const QStringList& headers = {"Name", "Size", "", "Date"});

    // n rows named "row 0" to "row n-1", sizes counting down.
    static QList<Row> numbered(int n);
    void setRows(const QList<Row>& rows);
    void appendRows(const QList<Row>& rows);
    TableItem* item(int row) const { return m_items.value(row); }
    QList<TableItem*> items() const { return m_items; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override;
    // Asked with IgnoreAction, answers whether it would take the data (takesDrops).
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    QList<QAction*> actions() const override;

    QList<QAction*> general;
    bool takesDrops = true;
    QList<QVariant> pictures;
    QStringList answers;

public slots:
    void setPassword(const QString& path, const QString& password, qint32 tryCount);
    void cdRoot();

private:
    QStringList m_headers;
    QList<Row> m_rows;
    QList<TableItem*> m_items;
};
