#pragma once
// Keeps one running instance per user. The first process (the primary) listens on a local socket
// in the user's runtime folder, reachable by that user only; a later process (a secondary) hands
// its request over as one text line and quits.
//
// Lines, each ended by "\n": "PING" (answered "PONG"), "ACTIVATE", "EXIT", "URL:" + link.
//
// The primary never waits for a peer: it takes one line per pass of the event loop, stops taking
// lines from a peer that leaves its answers unread, and closes connections that stay quiet or
// that are too many, so that no local process can hold up the running instance.
#include <QByteArray>
#include <QList>
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QString>

namespace utils {
class SingleappManager : public QObject {
    Q_OBJECT
public:
    // Longest line accepted, end of line included; a longer one is refused, never cut.
    static constexpr qint64 MAX_LINE = 32 * 1024;
    // Connections served at once: a new one beyond makes the oldest go.
    static constexpr int MAX_CONNECTIONS = 16;
    // Answer bytes a peer may leave unread before its further lines wait for it.
    static constexpr qint64 MAX_UNREAD_ANSWERS = 4 * 1024;
    // A connection that brings no line for that long is closed.
    static constexpr int IDLE_TIMEOUT_MS = 30000;

    SingleappManager();
    ~SingleappManager() override;

    // Full path of the socket: per user, in the user's runtime folder.
    static QString socketName();

    bool isSecondary() const { return secondary; }
    bool activatePrimary();
    bool exitPrimary();
    bool sendUrlToPrimary(QString url);
    bool sendMessage(const QString& message);

    // For connections accepted from now on.
    void setIdleTimeout(int milliseconds) { idleTimeoutMs = milliseconds; }
    int connectionCount() const { return int(connections.size()); }

signals:
    void activateMsg();
    void exitMsg();
    void followUrlMsg(QString url);

private:
    bool negotiate();
    bool connectAsSecondary();
    void serve(QLocalSocket* connection);
    // Handles the next complete line of the connection, if it may.
    void handleNextLine(QLocalSocket* connection);
    void handleLine(QLocalSocket* connection, const QByteArray& line);
    void closeConnection(QLocalSocket* connection);

    QLocalServer server;
    QLocalSocket socket;
    bool secondary = false;
    // Oldest first.
    QList<QLocalSocket*> connections;
    int idleTimeoutMs = IDLE_TIMEOUT_MS;
};
} // namespace utils
