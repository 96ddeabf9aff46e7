#pragma once
// Share trees for tests: my shared folders from settings elements, attached under this computer's
// node as the sign-in attaches them, and nodes below them built through the tree's own calls, as
// the disk scan builds them.
#include <QDateTime>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include "PeerSupport.h"

class KCnxMsgIn;
class KCnxMsgOut;
class KSharedDirectory;
class KSharedFile;
class KSharedFolder;
class KSharedFolderMe;
class KSharedItem;
class KUserConnection;

namespace testsupport {
// My shared folders from settings elements: folderSettings and shareFolder (PeerSupport.h).
// A directory or file of mine below a node of mine, named after a disk entry below the node's
// own disk path (which need not exist).
KSharedDirectory* addDirectory(KSharedItem* parent, const QString& name);
KSharedFile* addFile(KSharedItem* parent, const QString& name, qint64 size,
                     const QDateTime& added = QDateTime::currentDateTimeUtc());

// A contact's shared folder under one of his computers' nodes, holding files of these names.
KSharedFolder* contactFolder(KSharedItem* computer, const QString& name, const QStringList& files);

// The names of a node's children, in their order or sorted.
QStringList childNames(const KSharedItem* node, bool sorted = false);

// One item record of a contact's listing, as the contact's client writes it.
struct ItemRecord {
    qint32 id;
    qint32 type;
    QString name;
    qint32 access = 3; // read
    QString comments = QString(); // null: no customisation
    QString protection = QString();
    QString tags = QStringLiteral("Two Words"); // with the comments only
};
KCnxMsgOut& operator<<(KCnxMsgOut& out, const ItemRecord& record);
// A page of a listing of the node at that path; without records, the page that closes it.
KCnxMsgOut objectList(const QString& path, quint32 version, const QList<ItemRecord>& records);

class LinkAcceptor;
// A message that reached a computer's far end, its type read off and its fields ready to read.
struct SentMessage {
    quint16 type = 0;
    QSharedPointer<KCnxMsgIn> message;
};
// The messages sent to a computer since the last call, read at its far end: a keep-alive is sent
// behind them and waited for, so nothing sent before is still on its way. A keep-alive that never
// arrives gives one message of type 0xFFFF.
QList<SentMessage> sentTo(LinkAcceptor* far, KUserConnection* computer);
// Their types only.
QList<quint16> sentTypes(LinkAcceptor* far, KUserConnection* computer);
} // namespace testsupport
