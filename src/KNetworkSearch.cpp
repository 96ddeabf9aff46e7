#include "KNetworkSearch.h"

#include "KNetwork.h"
#include "KSearch.h"
#include "KShareTaskQueue.h"
#include "KShareTaskSearchItems.h"
#include "KSharePath.h"
#include "KUserAccepted.h"
#include "KUserShare.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"
#include "net/messageTypes.h"

KNetworkSearch::KNetworkSearch(KNetwork* network)
    : QObject(network)
{
}

KSearch* KNetworkSearch::search(const QString& text, const QString& location)
{
    auto* search = new KSearch(text, location, this);
    if (KSearch* replaced = _searches.value(search->id()); replaced && replaced != search)
        delete replaced;
    _searches.insert(search->id(), search);
    return search;
}

KSearch* KNetworkSearch::searchFromPath(const QString& path) const
{
    static const QString scheme = QStringLiteral("search://");
    if (!path.startsWith(scheme))
        return nullptr;
    // The id has its own segment after the place, and the title after it may hold a "/" of the
    // text: from the end, the first segment that is the id of a search at the place before it.
    const QStringList segments = path.mid(scheme.size()).split(u'/');
    for (qsizetype i = segments.size() - 1; i >= 3; --i) {
        bool number = false;
        const int id = segments.at(i).section(u':', 0, 0).toInt(&number);
        KSearch* search = number ? _searches.value(id).data() : nullptr;
        if (search && search->place() == segments.first(i).join(u'/'))
            return search;
    }
    return nullptr;
}

bool KNetworkSearch::msgEvent(short type, KCnxMsgIn* message)
{
    switch (quint16(type)) {
    case SEARCHMSG_SEARCHOBJECTS:
        onMsgSearchObjects(message);
        break;
    case SEARCHMSG_OBJECTFOUND:
        onMsgObjectFound(message);
        break;
    case SEARCHMSG_NOOBJECTFOUND:
        onMsgNoObjectFound(message);
        break;
    default:
        break;
    }
    return true;
}

// A contact, or another computer of mine, searches my shares: the task walks only what its user
// may see, and answers on the connection the request came on. What a computer can make me do is
// bounded: a search far beyond what a person types is refused, and of its searches one runs and
// one waits at most. A search refused or pushed out is answered as one that found nothing, so
// that the searcher stops waiting for this computer.
void KNetworkSearch::onMsgSearchObjects(KCnxMsgIn* message)
{
    qint32 searchId = 0;
    QString pattern;
    *message >> searchId >> pattern;
    KUserConnection* connection = message->connection();
    KShareTaskQueue* queue = KUserShare::myTaskQueue();
    if (!connection || !connection->user() || !queue)
        return;
    if (!KShareTaskSearchItems::isAcceptableText(pattern)) {
        connection->sendMessage(SEARCHMSG_NOOBJECTFOUND, searchId);
        return;
    }
    QPointer<KShareTaskSearchItems>& asked = _searchesAsked[connection->connectionId()];
    if (asked && queue->isWaiting(asked)) {
        connection->sendMessage(SEARCHMSG_NOOBJECTFOUND, qint32(asked->requestId()));
        delete asked;
    }
    asked = new KShareTaskSearchItems(connection->user(), connection, searchId, pattern);
    queue->enqueueTask(asked);
}

KSearch* KNetworkSearch::searchAnswered(qint32 searchId, const KCnxMsgIn* message) const
{
    KSearch* search = _searches.value(searchId);
    if (!search || search->state() == KSearch::SEARCHSTATE_FINISHED || !search->wasAsked(message->connection()))
        return nullptr;
    return search;
}

// A result names a node of the sender's own tree, which the object path just before it added to
// my mirror; a path into anybody else's tree is not the sender's to report.
void KNetworkSearch::onMsgObjectFound(KCnxMsgIn* message)
{
    qint32 searchId = 0;
    qint32 itemId = 0;
    QString text;
    *message >> searchId >> itemId >> text;
    KSearch* search = searchAnswered(searchId, message);
    if (!search)
        return;
    const KSharePath path(text, message);
    if (path.connexion() != message->connection())
        return;
    search->addItem(path);
}

void KNetworkSearch::onMsgNoObjectFound(KCnxMsgIn* message)
{
    qint32 searchId = 0;
    *message >> searchId;
    if (KSearch* search = searchAnswered(searchId, message))
        search->removeComputer(message->connection());
}
