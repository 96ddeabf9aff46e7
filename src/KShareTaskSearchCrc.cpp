/*
 * Looks through one folder at a time on a pool thread for a file of a given size and CRC, stopping
 * at the first match. The path found is kept in a member, which the main thread reads and sends
 * once that walk has ended.
 */
#include "KShareTaskSearchCrc.h"

#include "KSharedFile.h"
#include "KSharedFolder.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"
#include "net/messageTypes.h"

KShareTaskSearchCrc::KShareTaskSearchCrc(KUserAccepted* requester, KUserConnection* connection, int transferId,
                                         qint64 size, quint32 crc)
    : KShareTask(requester, connection, transferId, SHAREDACCESS_READ)
    , _size(size)
    , _crc(crc)
{
}

KShareTaskSearchCrc::~KShareTaskSearchCrc()
{
    // Waits for the walk while this object is still whole: runFolder uses its members, and its
    // override is gone once the base destructor runs.
    pause();
}

void KShareTaskSearchCrc::started()
{
    _foundPath.clear();
}

// No match anywhere: the asking download hears nothing.
void KShareTaskSearchCrc::finished()
{
}

void KShareTaskSearchCrc::runFolder(KSharedItem* folder)
{
    walk(folder);
}

// Only files of exactly the wanted size are read; a file whose CRC cannot be taken (0) never
// matches.
bool KShareTaskSearchCrc::walk(const KSharedItem* node)
{
    const QList<KSharedItem*> children = node->children();
    for (KSharedItem* child : children) {
        if (isPaused())
            return false;
        if (child->isContainer()) {
            if (walk(child))
                return true;
        } else if (child->isFile() && child->size() == _size) {
            const quint32 crc = static_cast<KSharedFile*>(child)->createAndWaitCrc();
            if (crc != 0 && crc == _crc) {
                _foundPath = child->path();
                return true;
            }
        }
    }
    return false;
}

bool KShareTaskSearchCrc::folderFinished()
{
    if (_foundPath.isEmpty())
        return true;
    // The task ends here even when the asking computer is gone, so the remaining folders are not
    // walked.
    if (KUserConnection* connection = fromConnection())
        connection->sendMessage(TRAFFICMSG_SEARCHOBJECTOK, qint32(requestId()), _foundPath);
    return false;
}
