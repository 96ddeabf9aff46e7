#pragma once
// The session's search hub: takes the search messages that contacts' computers send, both the
// searches they run in my shares and the answers to searches of mine.
#include <QObject>

class KCnxMsgIn;
class KNetwork;

class KNetworkSearch : public QObject {
    Q_OBJECT
public:
    explicit KNetworkSearch(KNetwork* network);

    // Takes every message of the search family; true for any type.
    bool msgEvent(short type, KCnxMsgIn* message);

private:
    void onMsgSearchObjects(KCnxMsgIn* message);
    void onMsgSearchAnswer(KCnxMsgIn* message);
};
