#include "PeerSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDomDocument>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QTcpServer>
#include <QTimer>
#include <cstddef>
#include <cstring>
#include <utility>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "KConnectionShareMe.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KSharedFolderMe.h"
#include "KUserMe.h"

namespace testsupport {
namespace {
// Ports handed to programs lie outside the range from which the system picks the ports of outgoing
// connections and of listeners on port 0: between the probe and the program's own listen, no
// connection of any process can take them.
constexpr int FIRST_FREE_PORT = 1024;
constexpr int LAST_PORT = 65535;

std::pair<int, int> ephemeralPorts()
{
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    const QList<QByteArray> bounds = range.open(QIODevice::ReadOnly) ? range.readAll().simplified().split(' ')
                                                                       : QList<QByteArray>();
    bool lowRead = false;
    bool highRead = false;
    const int low = bounds.value(0).toInt(&lowRead);
    const int high = bounds.value(1).toInt(&highRead);
    // Linux's own default when the range cannot be read.
    return lowRead && highRead ? std::pair(low, high) : std::pair(32768, 60999);
}

// Keeps a port for this process until it ends, so that no other test process on the machine
// picks it meanwhile: a socket in the abstract namespace named after the port, which one process
// at a time can hold and which the system lets go with the process. The descriptor, or -1 when
// another process holds the port.
int reservePort(quint16 port)
{
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return -1;
    const QByteArray name = "quillmesh-test-port-" + QByteArray::number(port);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The leading zero byte puts the name in the abstract namespace.
    std::memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()));
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// Runs the event loop until `done` holds or the time is up, looking again at each of the sender's
// signals.
template <class Sender, class Signal, class Done>
bool waitUntil(const Sender* sender, Signal signal, int timeoutMs, Done done)
{
    QEventLoop loop;
    QObject::connect(sender, signal, &loop, [&loop] { loop.quit(); });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    const QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        loop.exec();
    return done();
}
} // namespace

bool signIn(const QString& userName, const QString& password, int timeoutMs)
{
    App->network->open(userName, password);
    waitUntil(App->network, &KNetwork::stateChanged, timeoutMs, [] { return KNetwork::state() != NETWORK_OPENING; });
    return KNetwork::state() == NETWORK_OPENED;
}

void signOut()
{
    App->network->abort(SERVERERROR_OK);
}

quint16 freePort()
{
    const auto [low, high] = ephemeralPorts();
    const int below = std::max(0, low - FIRST_FREE_PORT);
    const int above = std::max(0, LAST_PORT - high);
    if (below + above == 0)
        qFatal("no port lies outside the system's ephemeral range %d-%d", low, high);
    const int start = int(QRandomGenerator::global()->bounded(below + above));
    for (int i = 0; i < below + above; ++i) {
        const int index = (start + i) % (below + above);
        const auto port = quint16(index < below ? FIRST_FREE_PORT + index : high + 1 + index - below);
        const int reservation = reservePort(port);
        if (reservation < 0)
            continue;
        QTcpServer probe;
        if (probe.listen(QHostAddress::Any, port))
            return port;
        ::close(reservation);
    }
    qFatal("no free port outside the system's ephemeral range %d-%d", low, high);
}

void useFreeListeningPort()
{
    App->GetSettings()->setValue(QStringLiteral("Network/Port"), freePort());
    // A client that a test starts over the same settings reads them as they are on disk.
    App->GetSettings()->sync();
}

bool giveClientAFreePort(const QString& configFolder)
{
    const QString folder = configFolder + QStringLiteral("/Brimvale");
    if (!QDir().mkpath(folder))
        return false;
    QSettings settings(folder + QStringLiteral("/Quillmesh.conf"), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Network/Port"), freePort());
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QString folderSettings(const QString& name, const QString& source, int access, const QString& more)
{
    return QStringLiteral("<sharedfolder><name>%1</name><source>%2</source><access>%3</access>%4</sharedfolder>")
        .arg(name.toHtmlEscaped(), source.toHtmlEscaped())
        .arg(access)
        .arg(more);
}

KSharedFolderMe* shareFolder(const QString& settings)
{
    QDomDocument document;
    document.setContent(settings);
    auto* folder = new KSharedFolderMe(document.documentElement());
    bool read = false;
    const QMetaObject::Connection watch =
        QObject::connect(folder, &KSharedFolderMe::readFinished, folder, [&read] { read = true; });
    const bool finished = waitUntil(folder, &KSharedFolderMe::readFinished, 30000, [&read] { return read; });
    QObject::disconnect(watch);
    if (!finished) {
        delete folder;
        return nullptr;
    }
    KUserMe::me()->connectionShareMe()->addSharedFolder(folder);
    return folder;
}
} // namespace testsupport
