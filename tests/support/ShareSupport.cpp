#include "ShareSupport.h"

#include <QSignalSpy>
#include <QTest>

#include "KConnectionShareMe.h"
#include "KSharedDirectory.h"
#include "KSharedFile.h"
#include "KSharedFolderMe.h"
#include "KUserMe.h"
#include "LinkAcceptor.h"
#include "TestSupport.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"

namespace testsupport {
QString folderSettings(const QString& name, const QString& source, int access, const QString& more)
{
    return QStringLiteral("<sharedfolder><name>%1</name><source>%2</source><access>%3</access>%4</sharedfolder>")
        .arg(name.toHtmlEscaped(), source.toHtmlEscaped())
        .arg(access)
        .arg(more);
}

KSharedFolderMe* shareFolder(const QString& settings)
{
    auto* folder = new KSharedFolderMe(xmlElement(settings));
    QSignalSpy read(folder, &KSharedFolderMe::readFinished);
    if (!read.wait(30000)) {
        delete folder;
        return nullptr;
    }
    KUserMe::me()->connectionShareMe()->addChild(folder);
    return folder;
}

KSharedDirectory* addDirectory(KSharedItem* parent, const QString& name)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto* directory = new KSharedDirectory(parent->localPath() + u'/' + name, name, true, now, now);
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

QList<QSharedPointer<KCnxMsgIn>> takeSent(LinkAcceptor* far, KUserConnection* computer)
{
    // A marker sent last arrives last: everything before it has arrived too.
    KCnxMsgOut* marker = computer->newOut();
    *marker << NETWORKMSG_STILLALIVE;
    computer->sendMsg(marker, false);
    if (!QTest::qWaitFor([far] { return !far->types.isEmpty() && far->types.last() == NETWORKMSG_STILLALIVE; }))
        return {nullptr};
    QList<QSharedPointer<KCnxMsgIn>> messages = far->messages;
    messages.removeLast();
    far->types.clear();
    far->messages.clear();
    far->bodies.clear();
    return messages;
}

QList<quint16> sentTo(LinkAcceptor* far, KUserConnection* computer)
{
    QList<quint16> types;
    for (const QSharedPointer<KCnxMsgIn>& message : takeSent(far, computer)) {
        quint16 type = 0xFFFF;
        if (message)
            *message >> type;
        types.append(type);
    }
    return types;
}
} // namespace testsupport
