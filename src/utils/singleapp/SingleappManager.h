#pragma once
// Keeps one running instance per user. The first process (the primary) listens on a local socket
// in the user's runtime folder, reachable by that user only; a later process (a secondary) hands
// its request over as one text line and quits.
//
// Lines, each ended by "\n": "PING" (answered "PONG"), "ACTIVATE", "EXIT", "URL:" + link.
#include <QByteArray>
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

    SingleappManager();
    ~SingleappManager() override;

    // Full path of the socket: per user, in the user's runtime folder.
    static QString socketName();

    bool isSecondary() const { return secondary; }
    bool activatePrimary();
    bool exitPrimary();
    bool sendUrlToPrimary(QString url);
    bool sendMessage(const QString& message);

signals:
    void activateMsg();
    void exitMsg();
    void followUrlMsg(QString url);

private:
    bool negotiate();
    bool connectAsSecondary();
    void serve(QLocalSocket* connection);
    // Handles the complete lines that have arrived; false once the connection is done with.
    bool handleLines(QLocalSocket* connection);
    void handleLine(QLocalSocket* connection, const QByteArray& line);

    QLocalServer server;
    QLocalSocket socket;
    bool secondary = false;
};
} // namespace utils
