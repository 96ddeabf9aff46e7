#include "KTrafficCrcRequest.h"

#include <QCoreApplication>

#include "KSharePath.h"
#include "KSharedFile.h"
#include "KSharedFolderMe.h"
#include "KTrafficUploadAbstract.h"
#include "KUserAccepted.h"
#include "net/KCnxMsgIn.h"
#include "net/KUserConnection.h"
#include "net/messageTypes.h"
#include "utils/assert_log.h"

QMap<const KSharedFile*, KTrafficCrcRequest*> KTrafficCrcRequest::requests;

namespace {
// Requests still waiting for a CRC when the program ends.
void deleteRequests()
{
    const QList<KTrafficCrcRequest*> left = KTrafficCrcRequest::pending();
    qDeleteAll(left);
}

// The asker may read the file: the folder is open to it for reading without a password, or it
// already holds an upload of that very file with the folder's password. The question carries no
// password, so it is never counted as a wrong one: that would lock the asker out of the download
// it asks for.
bool mayAsk(const KSharePath& path, const KSharedFile* file, const KUserConnection* connection)
{
    const KUserAccepted* contact = connection->user();
    const auto* folder = qobject_cast<const KSharedFolderMe*>(path.folder());
    if (!folder || !folder->isProtected())
        return path.userIsAllowed(contact, SHAREDACCESS_READ, QString()) == KSharePath::ACCESS_ALLOWED;
    if (folder->accessForUser(contact, nullptr) < SHAREDACCESS_READ)
        return false;
    for (const KTrafficItem* item : file->trafficItems()) {
        if (item->kind() == TRAFFICTYPE_UPLOAD && item->connection() == connection
            && folder->passwordMatches(item->password()))
            return true;
    }
    return false;
}
} // namespace

void KTrafficCrcRequest::createCrcRequest(KCnxMsgIn* message)
{
    qint32 requesterId = 0;
    QString path;
    *message >> requesterId >> path;
    if (KUserConnection* connection = message->connection())
        createCrcRequest(path, connection, requesterId);
}

KTrafficCrcRequest* KTrafficCrcRequest::createCrcRequest(const QString& text, KUserConnection* connection,
                                                         int requesterId)
{
    // Read as in a request for the file: relative to the computer that asks.
    const KSharePath path(text, connection);
    auto* file = qobject_cast<KSharedFile*>(path.target());
    if (!file || !file->isLocal() || !file->isCompleteFile() || !mayAsk(path, file, connection))
        return nullptr;
    if (KTrafficCrcRequest* request = requests.value(file)) {
        request->addRequester(connection, requesterId);
        return request;
    }
    return new KTrafficCrcRequest(file, connection, requesterId);
}

KTrafficCrcRequest::KTrafficCrcRequest(KSharedFile* file, KUserConnection* connection, int requesterId)
    : _sharedFile(file)
{
    static const bool cleanedAtExit = [] {
        qAddPostRoutine(deleteRequests);
        return true;
    }();
    Q_UNUSED(cleanedAtExit);
    connect(file, &KSharedItem::aboutToBeDeleted, this, &KTrafficCrcRequest::removeAndDelete);
    ASSERT_LOG(!requests.contains(_sharedFile));
    requests.insert(file, this);
    addRequester(connection, requesterId);
    if (file->crc() != 0) {
        sendCrc(file->crc());
        return;
    }
    connect(file, &KSharedFile::crcCreated, this, &KTrafficCrcRequest::sendCrc);
    file->createCrc();
}

KTrafficCrcRequest::~KTrafficCrcRequest()
{
    if (requests.value(_sharedFile) == this)
        requests.remove(_sharedFile);
    // A file already gone leaves its entry keyed by a dangling address.
    for (auto it = requests.begin(); it != requests.end();) {
        if (it.value() == this)
            it = requests.erase(it);
        else
            ++it;
    }
}

void KTrafficCrcRequest::addRequester(KUserConnection* connection, int requesterId)
{
    const QPair<QPointer<KUserConnection>, int> pair(connection, requesterId);
    if (_requesters.contains(pair))
        return;
    const bool watched = std::any_of(_requesters.cbegin(), _requesters.cend(),
                                     [connection](const auto& each) { return each.first == connection; });
    if (!watched)
        connect(connection, &KUserConnection::disconnected, this, &KTrafficCrcRequest::removeUser);
    _requesters.append(pair);
}

void KTrafficCrcRequest::removeUser()
{
    auto* connection = qobject_cast<KUserConnection*>(sender());
    if (!connection)
        return;
    disconnect(connection, &KUserConnection::disconnected, this, &KTrafficCrcRequest::removeUser);
    _requesters.removeIf([connection](const auto& each) { return each.first == connection; });
}

void KTrafficCrcRequest::sendCrc(unsigned int crc)
{
    if (crc != 0) {
        for (const auto& [connection, requesterId] : std::as_const(_requesters)) {
            if (connection && connection->isConnected())
                connection->sendMessage(TRAFFICMSG_FILECRC, qint32(requesterId), quint32(crc));
        }
    }
    removeAndDelete();
}

void KTrafficCrcRequest::removeAndDelete()
{
    for (const auto& each : std::as_const(_requesters)) {
        if (each.first)
            disconnect(each.first, nullptr, this, nullptr);
    }
    _requesters.clear();
    if (requests.value(_sharedFile) == this)
        requests.remove(_sharedFile);
    deleteLater();
}
