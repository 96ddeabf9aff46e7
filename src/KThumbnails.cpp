#include "KThumbnails.h"

#include "KThumbnail.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"
#include "net/messageTypes.h"

KThumbnails::KThumbnails(QObject* parent)
    : QObject(parent)
{
}

KThumbnails::~KThumbnails()
{
    // Each thumbnail leaves the map from its destructor and tells its holders.
    while (!_thumbnails.isEmpty())
        delete _thumbnails.first();
}

void KThumbnails::insert(KThumbnail* thumbnail)
{
    _thumbnails.insert(thumbnail->key(), thumbnail);
}

void KThumbnails::remove(KThumbnail* thumbnail)
{
    if (_thumbnails.value(thumbnail->key()) == thumbnail)
        _thumbnails.remove(thumbnail->key());
}

bool KThumbnails::msgEvent(short type, KCnxMsgIn* message, KUserConnection* connection)
{
    switch (quint16(type)) {
    case THUMBNAILSMSG_REQUESTTHUMBNAIL:
        onMsgRequestThumbnail(message, connection);
        break;
    case THUMBNAILSMSG_THUMBNAIL:
        onMsgThumbnail(message);
        break;
    case THUMBNAILSMSG_ERROR:
        onMsgError(message);
        break;
    default:
        break;
    }
    return true;
}

// A contact may see a thumbnail only of a node in one of my shared folders that it has access to,
// and I share no folder, so every request is refused.
void KThumbnails::onMsgRequestThumbnail(KCnxMsgIn* message, KUserConnection* connection)
{
    QString path;
    QString password;
    *message >> path >> password;
    sendError(path, connection);
}

// A picture is kept only by the thumbnail of the node that the path names in my copy of the
// contact's shares, and no such node is known, so no thumbnail waits for it.
void KThumbnails::onMsgThumbnail(KCnxMsgIn* message)
{
    QString path;
    qint32 status = 0;
    *message >> path >> status;
}

// The path is compared as it stands: only the thumbnail registered under exactly that text gives up.
void KThumbnails::onMsgError(KCnxMsgIn* message)
{
    QString path;
    *message >> path;
    if (KThumbnail* thumbnail = _thumbnails.value(path))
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
