/*
 * Serves rows held in memory to item views and notes down the calls they make in return. m_rows
 * and m_items run in parallel, one TableItem for each Row, and a row number is the key to both.
 * appendRows() is where both lists grow and setRows() where they are emptied, so the two stay in
 * step. Setting a picture, dropping data or giving a password changes no row; the test reads the
 * records or sets the answer.
 */
#include "ItemTableModel.h"

#include <QAction>
#include <QMimeData>

TableItem::TableItem(int id, const QString& name, QList<int> offered, QObject* parent)
    : KItem(id, parent)
    , offered(std::move(offered))
{
    setObjectName(name);
}

QIcon TableItem::icon() const
{
    return QIcon();
}

QString TableItem::path() const
{
    return QString();
}

QString TableItem::prettyPath() const
{
    return QString();
}

QList<int> TableItem::actions() const
{
    return offered;
}

bool TableItem::doAction(int id, QWidget*)
{
    // Recorded before the callback, so onAction already finds the id in the list. An id that was
    // not offered is recorded too.
    ran << id;
    if (onAction)
        onAction();
    return true;
}

void TableItem::emit_modified()
{
}

ItemTableModel::ItemTableModel(const QStringList& headers)
    : KItemModel(nullptr)
    , m_headers(headers)
{
}

QList<ItemTableModel::Row> ItemTableModel::numbered(int n)
{
    QList<Row> rows;
    rows.reserve(n);
    for (int i = 0; i < n; ++i) {
        Row row;
        row.name = QStringLiteral("row %1").arg(i);
        // Sizes run against the names, so sorting by size shows: for n = 3 the sizes are 3, 2, 1
        // and the filters even, odd, even.
        row.size = n - i;
        row.filter = i % 2 ? QStringLiteral("odd") : QStringLiteral("even");
        row.link = QUrl(QStringLiteral("quillmesh:/bob/Music/row%1").arg(i));
        rows << row;
    }
    return rows;
}

// Views see a reset to an empty model, then an insertion. The old items are deleted here, so
// pointers taken from item() or items() must not be kept across this call.
void ItemTableModel::setRows(const QList<Row>& rows)
{
    beginResetModel();
    qDeleteAll(m_items);
    m_items.clear();
    m_rows.clear();
    endResetModel();
    appendRows(rows);
}

void ItemTableModel::appendRows(const QList<Row>& rows)
{
    // An insertion of no rows would give beginInsertRows a last row before the first, which Qt
    // does not allow.
    if (rows.isEmpty())
        return;
    const int first = int(m_rows.size());
    beginInsertRows(QModelIndex(), first, first + int(rows.size()) - 1);
    for (const Row& row : rows) {
        // The id is the row number, so the item must be made before its row is appended: with 3
        // rows present the next item gets id 3.
        m_items << new TableItem(int(m_rows.size()), row.name, row.actions, this);
        m_rows << row;
    }
    endInsertRows();
}

QModelIndex ItemTableModel::index(int row, int column, const QModelIndex& parent) const
{
    // hasIndex() refuses rows and columns out of range, and anything below a valid parent, since
    // the counts there are 0.
    return hasIndex(row, column, parent) ? createIndex(row, column) : QModelIndex();
}

QModelIndex ItemTableModel::parent(const QModelIndex&) const
{
    return QModelIndex();
}

int ItemTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ItemTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant ItemTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return KItemModel::data(index, role);
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return index.column() == 1 ? QVariant(QString::number(row.size)) : QVariant(row.name);
    case ITEMROLE_SORTKEY:
        // The size stays a number here, unlike the displayed text, where "10" would sort before
        // "9".
        return index.column() == 1 ? QVariant(row.size) : QVariant(row.name);
    case ITEMROLE_FILTER:
        return row.filter;
    case ITEMROLE_LINK:
        return row.link;
    case ITEMROLE_PICTURE:
        return row.picture.isNull() ? QVariant() : QVariant(row.picture);
    case ITEMROLE_CANSETPICTURE:
        return row.canSetPicture;
    case ITEMROLE_ITEM:
        // Wrapped as the base pointer, so that a reader asking the variant for a KItem* gets it.
        return QVariant::fromValue<KItem*>(m_items.at(index.row()));
    default:
        return KItemModel::data(index, role);
    }
}

bool ItemTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != ITEMROLE_PICTURE)
        return false;
    // The value is recorded but the row keeps its picture, so data() goes on returning the old one
    // and no change is signalled.
    pictures << value;
    return true;
}

QVariant ItemTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headers.value(section);
    return QVariant();
}

Qt::ItemFlags ItemTableModel::flags(const QModelIndex& index) const
{
    // The invalid index stands for the empty area of a view, which accepts drops whatever the rows
    // allow.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    const Row& row = m_rows.at(index.row());
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
    if (row.selectable)
        flags |= Qt::ItemIsSelectable;
    if (row.dropTarget)
        flags |= Qt::ItemIsDropEnabled;
    return flags;
}

QStringList ItemTableModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

Qt::DropActions ItemTableModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

bool ItemTableModel::dropMimeData(const QMimeData*, Qt::DropAction, int, int, const QModelIndex&)
{
    return takesDrops;
}

QList<QAction*> ItemTableModel::actions() const
{
    return general;
}

void ItemTableModel::setPassword(const QString& path, const QString& password, qint32 tryCount)
{
    answers << QStringLiteral("password %1 %2 %3").arg(path, password).arg(tryCount);
}

void ItemTableModel::cdRoot()
{
    answers << QStringLiteral("root");
}
