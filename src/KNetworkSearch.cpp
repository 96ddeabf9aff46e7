#include "KNetworkSearch.h"

#include "KNetwork.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"
#include "net/messageTypes.h"

KNetworkSearch::KNetworkSearch(KNetwork* network)
    : QObject(network)
{
}

bool KNetworkSearch::msgEvent(short type, KCnxMsgIn* message)
{
    switch (quint16(type)) {
    case SEARCHMSG_SEARCHOBJECTS:
        onMsgSearchObjects(message);
        break;
    case SEARCHMSG_OBJECTFOUND:
    case SEARCHMSG_NOOBJECTFOUND:
        onMsgSearchAnswer(message);
        break;
    default:
        break;
    }
    return true;
}

// A contact searches my shares. The search walks only the folders it may see, and I share none,
// so the search closes at once with its end mark and no result.
void KNetworkSearch::onMsgSearchObjects(KCnxMsgIn* message)
{
    qint32 searchId = 0;
    QString pattern;
    *message >> searchId >> pattern;
    KUserConnection* connection = message->connection();
    if (!connection)
        return;
    KCnxMsgOut* answer = connection->newOut();
    *answer << SEARCHMSG_NOOBJECTFOUND << searchId;
    connection->sendMsg(answer, true);
}

// A result or the end mark of a search of mine, selected by its search id. Searches are started
// from the sharing views, so no search of this session is registered and the answer is dropped.
void KNetworkSearch::onMsgSearchAnswer(KCnxMsgIn* message)
{
    qint32 searchId = 0;
    *message >> searchId;
}
