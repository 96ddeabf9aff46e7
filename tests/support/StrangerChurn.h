#pragma once
// A stranger who knows only a listening port on loopback: on a thread of his own, he keeps a
// number of connections open to it from loopback addresses of his own (`sources` of them from
// `from` on, taken in turn), each having sent the length of a first frame that never comes
// (0x1FFF), and opens a new one in place of each that the port closes, as fast as they close.
#include <QHostAddress>
#include <atomic>
#include <thread>

namespace testsupport {
class StrangerChurn {
public:
    StrangerChurn(const QHostAddress& from, quint16 port, int connections = 256, int sources = 1);
    ~StrangerChurn();
    StrangerChurn(const StrangerChurn&) = delete;
    StrangerChurn& operator=(const StrangerChurn&) = delete;

    void start();
    // Stops and closes what is open; the connections opened in all.
    qint64 stop();

private:
    void run();

    quint32 _from;
    quint16 _port;
    int _connections;
    int _sources;
    std::thread _thread;
    std::atomic<bool> _running {false};
    std::atomic<qint64> _opened {0};
};
} // namespace testsupport
