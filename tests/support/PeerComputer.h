#pragma once
// A contact's computer reached over a real loopback direct link: what this client sends to it
// arrives at the other end, where every message is kept whole for the test to read. The computer
// is not asked for its folder list.
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <memory>

class KCnxMsgIn;
class KCnxMsgOut;
class KCnxVpn;
class KUserAccepted;
class KUserConnection;

namespace testsupport {
// An accepted contact of the current session with one computer of that connection id, whose
// client announces that version.
KUserAccepted* createContact(int id, const QString& name, const QString& connectionId,
                             const QString& version = QStringLiteral("3.08.022"));
// The contact's first computer.
KUserConnection* computerOf(KUserAccepted* contact);

class PeerComputer : public QTcpServer {
public:
    // Joins the computer to a new link and marks it connected; false when the link did not come up.
    bool attach(KUserConnection* computer);
    ~PeerComputer() override;

    // The messages sent to the computer so far, each to be read from its type word on: a keep-alive
    // is queued behind them, so that once it has arrived nothing sent before it is still on its way.
    // False when the keep-alive did not come back.
    bool takeSent(QList<std::shared_ptr<KCnxMsgIn>>& sent);
    // Waits until something was sent to the computer; false when nothing came.
    bool waitForSent();
    // Sends a message as the computer's peer, over the link.
    void send(KCnxMsgOut* message);
    // The computer stops reading, as a contact that asks without reading the answers: the systems
    // on the way hold little, so what the client sends piles up on its side of the link. Reading
    // again takes in everything that waited.
    void stopReading();
    void readAgain();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    QList<std::shared_ptr<KCnxMsgIn>> _received;
    QPointer<KUserConnection> _computer;
    QPointer<KCnxVpn> _link;
    QPointer<KCnxVpn> _accepted;
};
} // namespace testsupport
