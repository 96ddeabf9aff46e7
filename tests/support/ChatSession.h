#pragma once
// A signed-in session for chat tests, built from records as the sign-in builds it: alice (3),
// the signed-in user, with a second device; bob (12) with two computers and carol (15) with one,
// both in group 4 "Friends"; dave (20) with one computer and no group. Opening it makes the hub's
// public chat. Peer messages arrive as a peer sends them, and computers can be given a real
// direct link on loopback whose far end records what they are sent (no folder list is asked of
// them unless a test shortens the delays of KConnectionShare).
#include <QList>
#include <QPointer>
#include <memory>

#include "LinkAcceptor.h"
#include "net/KCnxMsgIn.h"

class KCnxMsgOut;
class KCnxVpn;
class KGroup;
class KNetworkChat;
class KUserAccepted;
class KUserConnection;
class KUserMe;

namespace testsupport {
struct ChatSession {
    ChatSession();
    ~ChatSession();
    ChatSession(const ChatSession&) = delete;
    ChatSession& operator=(const ChatSession&) = delete;

    KUserConnection* computer(KUserAccepted* user, int index) const;
    // The computer's direct link comes up on a socket that goes nowhere, or goes down.
    void connect(KUserAccepted* user, int index) const;
    void disconnect(KUserAccepted* user, int index) const;
    // Gives the computer a loopback link whose far end is the returned acceptor; the computer is
    // connected. Null when the link did not come up.
    LinkAcceptor* link(KUserAccepted* user, int index);

    KUserMe* me = nullptr;
    KUserAccepted* bob = nullptr;
    KUserAccepted* carol = nullptr;
    KUserAccepted* dave = nullptr;
    KGroup* friends = nullptr;
    KNetworkChat* hub = nullptr;

private:
    QList<std::shared_ptr<LinkAcceptor>> _acceptors;
    QList<QPointer<KCnxVpn>> _links;
};

// The bytes of an outgoing message as the receiving computer reads them: its type is read off,
// and the message names the computer it came from.
struct Arrived {
    qint16 type = 0;
    std::unique_ptr<KCnxMsgIn> message;
};
Arrived arrive(const KCnxMsgOut& out, KUserConnection* from);
} // namespace testsupport
