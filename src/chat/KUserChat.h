#pragma once
// The private conversation with one accepted contact, owned by the contact. It rings only while
// the contact is connected, shows the contact's presence as its warning line and forgets that
// the contact is typing when the contact disconnects.
#include "chat/KChat.h"

class KUserChat : public KChat {
    Q_OBJECT
public:
    explicit KUserChat(KUserAccepted* user);
    ~KUserChat() override;

    KUserAccepted* user() const { return _users.first(); }

    QString warningText() const override;
    QString historyFilename() const override;
    void sendWritingMessage(bool writing) override;
    void createWritingMessageText(bool writing, KUserAccepted* user) override;
    bool canBell() const override;
    QString textFromMakeMeTurn(_ECHATSTEP step, const KUser* actor, const QList<KUser*>& users) const override;
    bool messageIsValid(const KChatMessage* message) const override;

public slots:
    void sendBell() override;
    void UserConnected();
    void UserDisconnected();

protected:
    bool onMsgMessage(KCnxMsgIn* message, _ECHATTYPE type) override;
};
