#pragma once
// The session's search hub: starts my searches and keeps them by id for the views, and takes the
// search messages of contacts' computers: their searches in my shares, which go to my share task
// queue, and the answers to searches of mine.
#include <QMap>
#include <QObject>
#include <QPointer>
#include <map>

#include "net/connectionId.h"

class KCnxMsgIn;
class KNetwork;
class KSearch;
class KShareTaskSearchItems;

class KNetworkSearch : public QObject {
    Q_OBJECT
public:
    explicit KNetworkSearch(KNetwork* network);

    // Starts a search of the text at a "folders://" location (or again at an earlier search's).
    KSearch* search(const QString& text, const QString& location);
    // The search a view path ("search://…/<id>:…") shows, or null.
    KSearch* searchFromPath(const QString& path) const;

    // Takes every message of the search family; true for any type.
    bool msgEvent(short type, KCnxMsgIn* message);

private:
    void onMsgSearchObjects(KCnxMsgIn* message);
    void onMsgObjectFound(KCnxMsgIn* message);
    void onMsgNoObjectFound(KCnxMsgIn* message);
    // The running search an answer names, when its sender was asked; else null.
    KSearch* searchAnswered(qint32 searchId, const KCnxMsgIn* message) const;

    QMap<qint32, QPointer<KSearch>> _searches;
    // The last search each computer asked of my shares, by connection id: while it waits, a newer
    // one takes its place.
    std::map<ulid::ULID, QPointer<KShareTaskSearchItems>> _searchesAsked;
};
