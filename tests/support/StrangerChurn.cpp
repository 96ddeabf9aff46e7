/*
 * One thread drives all connections through a single poll loop. Each slot goes through the same
 * cycle: connect, send two bytes, wait for the port to close, then reopen at once. The owner's
 * thread shares only the running flag and the counter with it, both atomic.
 */
#include "StrangerChurn.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace testsupport {
// At least one source is kept, because run() takes the counter modulo this number.
StrangerChurn::StrangerChurn(const QHostAddress& from, quint16 port, int connections, int sources)
    : _from(from.toIPv4Address())
    , _port(port)
    , _connections(connections)
    , _sources(qMax(1, sources))
{
}

StrangerChurn::~StrangerChurn()
{
    stop();
}

void StrangerChurn::start()
{
    if (_running.exchange(true))
        return;
    _thread = std::thread([this] { run(); });
}

qint64 StrangerChurn::stop()
{
    // The loop sees the flag after at most one 100 ms poll without events. The count is read after
    // the join, so it is final, and a later start() counts on from it.
    _running = false;
    if (_thread.joinable())
        _thread.join();
    return _opened;
}

void StrangerChurn::run()
{
    std::vector<pollfd> sockets(std::size_t(_connections), pollfd {-1, 0, 0});
    const auto open = [this](pollfd& socket) {
        socket.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in from {};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(_from + quint32(_opened % _sources));
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(_port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(socket.fd, reinterpret_cast<const sockaddr*>(&from), sizeof from);
        ::connect(socket.fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        // Writable once connected: then the two bytes go, and only the close is waited for.
        socket.events = POLLOUT;
        ++_opened;
    };
    for (pollfd& socket : sockets)
        open(socket);
    while (_running) {
        if (::poll(sockets.data(), sockets.size(), 100) <= 0)
            continue;
        for (pollfd& socket : sockets) {
            if (socket.revents == 0)
                continue;
            const bool broken = socket.revents & (POLLERR | POLLHUP);
            if (!broken && socket.events == POLLOUT) {
                ::send(socket.fd, "\xff\x1f", 2, MSG_NOSIGNAL);
                socket.events = POLLIN;
                continue;
            }
            char answer[64];
            // Data from the port is read and dropped; an end of stream or an error falls through
            // to the close.
            if (!broken && ::recv(socket.fd, answer, sizeof answer, 0) > 0)
                continue;
            ::close(socket.fd);
            open(socket);
        }
    }
    for (const pollfd& socket : sockets)
        ::close(socket.fd);
}
} // namespace testsupport
