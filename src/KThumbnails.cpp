/*
 * Keeps thumbnails by key, drives their making one after another, and turns thumbnail messages
 * from contacts into calls on the stored thumbnails. A thumbnail added while in the creating state
 * joins the queue; its end, or its removal while it runs, clears _running and starts the next, so
 * the queue drains by itself. The map, the queue and _running hold bare pointers, so
 * removeThumbnail must run before a thumbnail is gone.
 */
#include "KThumbnails.h"

#include <QPointer>

#include "KSharePath.h"
#include "KSharedItem.h"
#include "KThumbnail.h"
#include "KUserAccepted.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"
#include "net/messageTypes.h"
#include "utils/assert_log.h"

KThumbnails::KThumbnails(QObject* parent)
    : QObject(parent)
{
}

// Items delete their thumbnails before the session deletes the manager; any left are deleted
// here, and tell the items that still show them.
KThumbnails::~KThumbnails()
{
    ASSERT_LOG(_thumbnails.isEmpty());
    // Emptied first: removing the running thumbnail below calls createNextThumbnail, which then
    // finds nothing to start.
    _queue.clear();
    while (!_thumbnails.isEmpty()) {
        KThumbnail* thumbnail = _thumbnails.first();
        removeThumbnail(thumbnail);
        delete thumbnail;
    }
}

void KThumbnails::addThumbnail(KThumbnail* thumbnail)
{
    const QString key = thumbnail->key();
    if (_thumbnails.contains(key))
        utils::assert_log("!_thumbnails.contains(path)", __FILE__, __LINE__, Q_FUNC_INFO);
    // Connected for every thumbnail, queued or not, because the map would otherwise keep a
    // dangling pointer.
    connect(thumbnail, &KThumbnail::aboutToBeDeleted, this, &KThumbnails::removeThumbnail);
    _thumbnails.insert(key, thumbnail);
    if (!thumbnail->isCreating())
        return;
    _queue.append(thumbnail);
    // With nothing running the queue was empty before this append; otherwise thumbnailCreated gets
    // to this one later.
    if (_queue.size() == 1 && !_running)
        createNextThumbnail();
}

void KThumbnails::createNextThumbnail()
{
    ASSERT_LOG(!_running);
    if (_queue.isEmpty())
        return;
    // Taken from the end: if A runs while B and then C are added, C is made next and B after it.
    KThumbnail* next = _queue.takeLast();
    connect(next, &KThumbnail::thumbnailCreated, this, &KThumbnails::thumbnailCreated);
    // Set before the start, so that an end reported from within startCreate would not be
    // overwritten.
    _running = next;
    next->startCreate();
}

void KThumbnails::thumbnailCreated(KThumbnail* thumbnail)
{
    disconnect(thumbnail, &KThumbnail::thumbnailCreated, this, &KThumbnails::thumbnailCreated);
    // Cleared before the next start, as createNextThumbnail expects nothing to be running.
    _running = nullptr;
    createNextThumbnail();
}

void KThumbnails::removeThumbnail(KThumbnail* thumbnail)
{
    disconnect(thumbnail, &KThumbnail::aboutToBeDeleted, this, &KThumbnails::removeThumbnail);
    const auto found = _thumbnails.constFind(thumbnail->key());
    // The pointer is compared too: if another thumbnail has taken the same key, its entry stays.
    if (found != _thumbnails.cend() && found.value() == thumbnail)
        _thumbnails.erase(found);
    else
        utils::assert_log("n == 1", __FILE__, __LINE__, Q_FUNC_INFO);
    _queue.removeOne(thumbnail);
    // A thumbnail deleted while it is being made never reports its end: the next one starts now.
    if (thumbnail == _running)
        thumbnailCreated(thumbnail);
}

bool KThumbnails::msgEvent(short type, KCnxMsgIn* message, KUserConnection* connection)
{
    // A short holds ids above 32767 as negative numbers; the cast gives back the unsigned value.
    switch (quint16(type)) {
    case THUMBNAILSMSG_REQUESTTHUMBNAIL:
        onMsgRequestThumbnail(message, connection);
        break;
    case THUMBNAILSMSG_THUMBNAIL:
        onMsgThumbnail(message, connection);
        break;
    case THUMBNAILSMSG_ERROR:
        onMsgError(message, connection);
        break;
    default:
        break;
    }
    return true;
}

// A picture is large beside its request: it waits for room on the link.
void KThumbnails::onMsgRequestThumbnail(KCnxMsgIn* message, KUserConnection* connection)
{
    QString text;
    QString password;
    *message >> text >> password;
    if (!connection)
        return;
    const KSharePath path(text, message);
    // The answer may run later, when the manager or the link is gone, hence the guarded pointers.
    // Access is checked and the node looked up at that moment, not when the request arrived.
    connection->whenRoom([thumbnails = QPointer<KThumbnails>(this), computer = QPointer<KUserConnection>(connection),
                          path, text, password] {
        if (!thumbnails || !computer)
            return true;
        KSharedItem* node = path.userIsAllowed(computer->user(), 1, password) == KSharePath::ACCESS_ALLOWED
            ? path.target()
            : nullptr;
        // A refused path, a missing node and a node without a thumbnail all get the same error.
        if (KThumbnail* thumbnail = node ? node->thumbnail() : nullptr)
            thumbnail->addConnection(computer);
        else
            thumbnails->sendError(text, computer);
        return true;
    });
}

// A picture or a refusal changes only a thumbnail of the computer it came from.
void KThumbnails::onMsgThumbnail(KCnxMsgIn* message, KUserConnection* connection)
{
    QString text;
    qint32 status = 0;
    *message >> text >> status;
    if (status != 1)
        return;
    const KSharePath path(text, message);
    if (!connection || path.connexion() != connection)
        return;
    // Path and status are already consumed, so the thumbnail reads on from the size.
    if (KThumbnail* thumbnail = _thumbnails.value(path.toLocalPath()))
        thumbnail->updateFromMsgFromUser(message, connection);
}

void KThumbnails::onMsgError(KCnxMsgIn* message, KUserConnection* connection)
{
    QString text;
    *message >> text;
    // The text serves as the key unchanged, since a refusal repeats the path just as the request
    // carried it.
    KThumbnail* thumbnail = _thumbnails.value(text);
    if (thumbnail && connection && KSharePath(text, message).connexion() == connection)
        thumbnail->setState(KThumbnail::STATE_UNAVAILABLE);
}

void KThumbnails::sendError(const QString& path, KUserConnection* connection)
{
    if (!connection)
        return;
    KCnxMsgOut* answer = connection->newOut();
    *answer << THUMBNAILSMSG_ERROR << path << quint32(1);
    connection->sendMsg(answer, false);
}
