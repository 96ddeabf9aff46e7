#pragma once
// The conversation of the signed-in user with all accepted contacts. It follows the contact
// list, keeps the names of those typing now, and hands every public message on to the chats of
// the groups whose connected members include the sender.
#include <QStringList>

#include "chat/KChat.h"

class KPublicChat : public KChat {
    Q_OBJECT
public:
    KPublicChat(const QList<KUserAccepted*>& users, KNetworkChat* hub, int id, QObject* parent);
    ~KPublicChat() override;

    QList<KUserAccepted*> usersList() const override;
    QString warningText() const override;
    QString historyFilename() const override;
    void sendWritingMessage(bool writing) override;
    void createWritingMessageText(bool writing, KUserAccepted* user) override;
    bool canBell() const override;
    QString textFromMakeMeTurn(_ECHATSTEP step, const KUser* actor, const QList<KUser*>& users) const override;
    bool messageIsValid(const KChatMessage* message) const override;

    // The members, connected or not, in the order they joined.
    QList<KUserAccepted*> members() const { return _users; }
    // The owner of a group chat keeps its members: appended unless already there, removed.
    void addMember(KUserAccepted* user);
    void removeMember(KUserAccepted* user);

public slots:
    void sendBell() override;
    void onUserAdded(KUserAccepted* user);
    void onUserAboutToBeDeleted(KUserAccepted* user);

protected:
    bool onMsgMessage(KCnxMsgIn* message, _ECHATTYPE type) override;
    // "Your messages will be sent to..." with the two texts of the public kind.
    QString sentToText(const QString& all, const QString& connected) const;

private:
    QStringList _writers;
};
