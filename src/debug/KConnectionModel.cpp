/*
 * Builds a flat table from a list of connections gathered once in the constructor. A cell request
 * goes from data(), which finds the connection of the row, to display(), which picks the value by
 * column number, with link() filling the two groups of four link columns. The list holds guarded
 * pointers and is not changed afterwards, so row numbers stay valid while connections come and go,
 * and cells are read from the live connection at each request. Editing, actions and drag and drop
 * are refused.
 */
#include "debug/KConnectionModel.h"

#include <QDateTime>

#include "KMain.h"
#include "KNetwork.h"
#include "KUserAccepted.h"
#include "KUserAcceptedList.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "net/Connection.h"
#include "net/KUserConnection.h"
#include "net/KUserConnectionList.h"
#include "net/TunnelConnection.h"
#include "net/connectionId.h"

namespace {
// The order must match the column numbers in display(). A new column needs a title here, a case
// there and a higher COLUMN_COUNT; too few titles would leave null entries at the end.
const char* const TITLES[KConnectionModel::COLUMN_COUNT] = {
    "Name", "Version", "Connection", "Presence", "Direct", "D_trycount", "D_conn_time", "D_incomming", "Tunnel",
    "T_trycount", "T_conn_time", "T_incomming", "T_transiting", "Pub_ip", "Contact_ip", "Priv_ip", "id"};

QString method(int value)
{
    if (value == 2)
        return QStringLiteral("tunnel");
    if (value == 1)
        return QStringLiteral("direct");
    return QString();
}

QString presence(PresenceState state)
{
    // Compared as plain numbers, so a value outside the three known ones still gets a text.
    switch (int(state)) {
    case 0:
        return QStringLiteral("online");
    case 1:
        return QStringLiteral("offline");
    case 2:
        return QStringLiteral("onlineWthPrimary");
    default:
        return QStringLiteral("UNREACHABLE");
    }
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// The link columns of the direct link start at 4, those of the relayed link at 8.
QVariant link(const net::Connection* connection, int offset)
{
    if (!connection)
        return QVariant();
    // Column 9 arrives as 9 - 8 = 1 and shows the try count of the relayed link; column 5 arrives
    // as 5 - 4 = 1 for the direct one.
    switch (offset) {
    case 0:
        return connection->stateStr();
    case 1:
        // Kept as a number so that sorting puts 9 before 10, which text would not.
        return qint64(connection->tryCount());
    case 2:
        return connection->lastConnection();
    default:
        return yesNo(connection->isIncoming());
    }
}

void appendConnections(QList<QPointer<KUserConnection>>& list, const KUserAccepted* user)
{
    if (!user)
        return;
    for (KUserConnection* connection : user->connections()->connections())
        list.append(connection);
}
} // namespace

KConnectionModel::KConnectionModel(QObject* parent)
    : KItemModel(parent)
{
    appendConnections(_connections, KUserMe::me());
    KUserList* users = App->network ? App->network->users() : nullptr;
    if (!users)
        return;
    for (const KUserAccepted* contact : users->acceptedList()->users())
        appendConnections(_connections, contact);
}

QModelIndex KConnectionModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= COLUMN_COUNT)
        return QModelIndex();
    // The index carries no data of its own; the row number alone leads to the connection.
    return createIndex(row, column, quintptr(0));
}

QModelIndex KConnectionModel::parent(const QModelIndex&) const
{
    return QModelIndex();
}

int KConnectionModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_connections.size());
}

int KConnectionModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : COLUMN_COUNT;
}

Qt::ItemFlags KConnectionModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

QVariant KConnectionModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return KItemModel::data(index, role);
    // The guarded pointer reads as null once the connection is deleted; the row stays, with empty
    // cells, so that the rows after it keep their numbers.
    KUserConnection* connection = _connections.value(index.row());
    return connection ? display(connection, index.column()) : QVariant();
}

QVariant KConnectionModel::display(KUserConnection* connection, int column) const
{
    const KUserAddress& address = connection->address();
    const net::Connection* tunnel = connection->tunnel();
    switch (column) {
    case 0:
        return connection->user() ? connection->user()->name() : QString();
    case 1:
        return proto::marshallVersion(address._version);
    case 2:
        return method(connection->connectionMethod());
    case 3:
        return presence(connection->presenceState());
    case 4:
    case 5:
    case 6:
    case 7:
        return link(connection->direct(), column - 4);
    case 8:
    case 9:
    case 10:
    case 11:
        return link(tunnel, column - 8);
    case 12: {
        // The cast gives null for a missing link as well as for one of another class; both then
        // show the number 0 rather than an empty cell.
        const auto* relayed = qobject_cast<const net::TunnelConnection*>(tunnel);
        return relayed ? QVariant(relayed->transitingMessageCount()) : QVariant(0u);
    }
    case 13:
        return address._publicIp.toString();
    case 14:
        return address._contactIp.toString();
    case 15:
        return address._privateIp.toString();
    case 16:
        return proto::marshallULID(connection->connectionId());
    default:
        return QVariant();
    }
}

bool KConnectionModel::setData(const QModelIndex&, const QVariant&, int)
{
    return false;
}

QVariant KConnectionModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers get no text here, and the bounds check guards the array access below.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= COLUMN_COUNT)
        return QVariant();
    return QString::fromLatin1(TITLES[section]);
}

QList<QAction*> KConnectionModel::actions() const
{
    return {};
}

QList<QAction*> KConnectionModel::actionsForIndexes(const QList<QModelIndex>&) const
{
    return {};
}

bool KConnectionModel::doAction(int, const QList<QModelIndex>&, QAbstractItemView*)
{
    return false;
}

QStringList KConnectionModel::mimeTypes() const
{
    return {};
}

QMimeData* KConnectionModel::mimeData(const QModelIndexList&) const
{
    return nullptr;
}

Qt::DropActions KConnectionModel::supportedDropActions() const
{
    return Qt::IgnoreAction;
}

bool KConnectionModel::dropMimeData(const QMimeData*, Qt::DropAction, int, int, const QModelIndex&)
{
    return false;
}
