/*
 * Tests build share trees here from the top down: each builder makes a node, gives it its shared
 * folder and hangs it under a parent. objectList writes a listing message through the stream
 * operator, whose middle fields depend on the record's type. sentTo reads what reached the far end
 * of a connection up to a keep-alive it sends as a marker, and removes what it has read, so
 * successive calls see successive stretches of traffic.
 */
#include "ShareSupport.h"

#include <QTest>

#include "KSharedDirectory.h"
#include "KSharedFile.h"
#include "KSharedFolder.h"
#include "LinkAcceptor.h"
#include "TestSupport.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"
#include "net/messageTypes.h"

namespace testsupport {
KSharedDirectory* addDirectory(KSharedItem* parent, const QString& name)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto* directory = new KSharedDirectory(parent->localPath() + u'/' + name, name, true, now, now);
    // Copied from the parent at this moment, so the parent needs its own shared folder before
    // children are added below it.
    directory->setSharedFolder(parent->sharedFolder());
    parent->addChild(directory);
    return directory;
}

KSharedFile* addFile(KSharedItem* parent, const QString& name, qint64 size, const QDateTime& added)
{
    auto* file = new KSharedFile(name, true, size, QDateTime::currentDateTimeUtc(), added);
    file->setSharedFolder(parent->sharedFolder());
    parent->addChild(file);
    return file;
}

KSharedFolder* contactFolder(KSharedItem* computer, const QString& name, const QStringList& files)
{
    // Folders and files of all calls share one counter: a first call with two files gives the
    // folder 501 and the files 502 and 503.
    static int id = 500;
    auto* folder = new KSharedFolder(name, false, ++id);
    // The root of a share refers to itself, and the nodes below it refer to this root.
    folder->setSharedFolder(folder);
    computer->addChild(folder);
    for (const QString& file : files) {
        auto* node = new KSharedFile(file, false, ++id);
        node->setSharedFolder(folder);
        folder->addChild(node);
    }
    return folder;
}

KCnxMsgOut& operator<<(KCnxMsgOut& out, const ItemRecord& record)
{
    const QDateTime date(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    out << record.id << record.type << record.name;
    if (record.type == SHAREDTYPE_FILE)
        out << qint64(100) << date;
    else if (record.type == SHAREDTYPE_DIRECTORY)
        out << date << qint32(1) << qint64(100);
    else if (record.type == SHAREDTYPE_SHAREDFOLDER)
        out << qint32(2) << qint64(200) << record.protection << record.access << qint64(0);
    // The last number announces the customisation block. The test is for null, so comments that
    // are empty but not null still write 1 and the block.
    out << qint32(0) << date << quint32(0) << qint32(0) << qint32(record.comments.isNull() ? 0 : 1);
    if (!record.comments.isNull())
        out << qint32(4) << record.tags << record.comments;
    return out;
}

KCnxMsgOut objectList(const QString& path, quint32 version, const QList<ItemRecord>& records)
{
    KCnxMsgOut out;
    out << SHARINGMSG_OBJECTLIST << version << path << qint32(records.size());
    for (const ItemRecord& record : records)
        out << record;
    return out;
}

QStringList childNames(const KSharedItem* node, bool sorted)
{
    QStringList names;
    for (const KSharedItem* child : node->children())
        names << child->name();
    if (sorted)
        names.sort();
    return names;
}

// Whatever arrives behind the keep-alive is kept for the next call.
QList<SentMessage> sentTo(LinkAcceptor* far, KUserConnection* computer)
{
    const quint16 alive = NETWORKMSG_STILLALIVE;
    // Counted before the marker is sent: with 2 keep-alives already there, only a third ends the
    // wait.
    const qsizetype before = far->types.count(alive);
    KCnxMsgOut* marker = computer->newOut();
    *marker << NETWORKMSG_STILLALIVE;
    computer->sendMsg(marker, false);
    if (!QTest::qWaitFor([far, alive, before] { return far->types.count(alive) > before; }))
        return {{0xFFFF, {}}};
    // Up to the marker; keep-alives of the link itself are left out, and what came after the
    // marker (a message made meanwhile) stays for the next call.
    qsizetype end = -1;
    // Stops at keep-alive number before + 1. With types [alive, 7, alive] and before = 1, end
    // becomes 2 and only 7 is returned.
    for (qsizetype seen = 0; seen <= before;)
        seen += far->types.at(++end) == alive ? 1 : 0;
    QList<SentMessage> sent;
    for (qsizetype i = 0; i < end; ++i) {
        if (far->types.at(i) == alive)
            continue;
        SentMessage one {0, far->messages.at(i)};
        // Reading the type moves the message on, so the caller starts at the first field behind
        // it.
        one.message->setConnection(computer);
        *one.message >> one.type;
        sent.append(one);
    }
    // The three lists share their indexes, so all are cut by the same length, marker included.
    far->types.remove(0, end + 1);
    far->messages.remove(0, end + 1);
    far->bodies.remove(0, end + 1);
    return sent;
}

QList<quint16> sentTypes(LinkAcceptor* far, KUserConnection* computer)
{
    QList<quint16> types;
    for (const SentMessage& sent : sentTo(far, computer))
        types.append(sent.type);
    return types;
}

QStringList childNames(const KSharedItem* node)
{
    QStringList names;
    for (const KSharedItem* child : node->children())
        names << child->name();
    names.sort();
    return names;
}
} // namespace testsupport
