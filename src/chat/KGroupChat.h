#pragma once
// The chat of one group: the public conversation narrowed to the group's members. The group
// keeps its member list; the public chat hands it the messages of its connected members.
#include "chat/KPublicChat.h"

class KGroup;

class KGroupChat : public KPublicChat {
    Q_OBJECT
public:
    KGroupChat(KGroup* group, const QList<KUserAccepted*>& users, KNetworkChat* hub, QObject* parent);

    KGroup* group() const { return _group; }
    QString warningText() const override;

    using KChat::addMessageReceived;
    // Announces the message without recording it: the public chat records public messages.
    void addMessageReceived(KChatMessage* message, bool isApplication, _ECHATSTEP step, int userId) override;

private:
    KGroup* _group;
};
