// Framed socket throughput: 60 KiB frames over loopback, through KCnxVpn without and with a
// key, side by side with plain QTcpSocket writes of the same frame bytes. Sender and receiver
// share one thread and event loop, as every link of the client does.
// Goal: without a key, at least 0.8 of the plain socket's throughput.
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTcpServer>
#include <QTcpSocket>
#include <malloc.h>
#include <memory>
#include <vector>

#include "RatioReporter.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KCnxVpn.h"

namespace {
constexpr int kFrameBytes = 60 * 1024;           // payload of one frame
constexpr int kBodyBytes = kFrameBytes - 2 - 2;  // the type word and the byte-array count
constexpr int kFramesPerRound = 64;
const QString kKey = QStringLiteral("0a1b2c3d4e5f60718293a4b5c6d7e8f9");

const QByteArray& body()
{
    static const QByteArray bytes(kBodyBytes, 'q');
    return bytes;
}

void runUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A KCnxVpn link to an accepted KCnxVpn whose consumer takes and frees every message.
class VpnLink : public QTcpServer {
public:
    explicit VpnLink(const QString& key)
        : _key(key)
    {
        listen(QHostAddress::LocalHost);
        sender = std::make_unique<KCnxVpn>(key);
        sender->connectToHost(QHostAddress::LocalHost, serverPort());
        runUntil([this] { return sender->state() == QAbstractSocket::ConnectedState && _receiver; });
    }

    std::vector<KCnxMsgOut*> build() const
    {
        std::vector<KCnxMsgOut*> messages;
        for (int i = 0; i < kFramesPerRound; ++i) {
            auto* message = new KCnxMsgOut(1, 1, 0x030816, true);
            *message << TRAFFICMSG_DATABLOCK << body();
            messages.push_back(message);
        }
        return messages;
    }

    void send(const std::vector<KCnxMsgOut*>& messages)
    {
        const int target = received + kFramesPerRound;
        for (KCnxMsgOut* message : messages)
            sender->sendMsg(message, false);
        runUntil([&] { return received >= target; });
    }

    std::unique_ptr<KCnxVpn> sender;
    int received = 0;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        _receiver = new KCnxVpn(this);
        _receiver->setSocketDescriptor(descriptor);
        _receiver->SetupConnection(_key);
        connect(_receiver, &KCnxVpn::MsgReadyRead, this, [this] {
            while (_receiver->pendingMsgCount() > 0) {
                delete _receiver->nextPendingMsg();
                ++received;
            }
        });
    }

private:
    QString _key;
    KCnxVpn* _receiver = nullptr;
};

// The same frame bytes written straight into a QTcpSocket and read out on the other side.
class PlainLink {
public:
    PlainLink()
    {
        _server.listen(QHostAddress::LocalHost);
        _sender.connectToHost(QHostAddress::LocalHost, _server.serverPort());
        runUntil([this] { return _sender.state() == QAbstractSocket::ConnectedState && _server.hasPendingConnections(); });
        _receiver = _server.nextPendingConnection();
        _sender.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        _receiver->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        KCnxMsgOut message;
        message << TRAFFICMSG_DATABLOCK << body();
        const int length = message.length() + 2;
        _frame = QByteArray(1, char(length & 0xFF)) + char(length >> 8) + message.toByteArray();
    }

    void round()
    {
        const qint64 target = _received + qint64(kFramesPerRound) * _frame.size();
        for (int i = 0; i < kFramesPerRound; ++i)
            _sender.write(_frame);
        runUntil([&] {
            _received += _receiver->skip(_receiver->bytesAvailable());
            return _received >= target;
        });
    }

private:
    QTcpServer _server;
    QTcpSocket _sender;
    QTcpSocket* _receiver = nullptr;
    QByteArray _frame;
    qint64 _received = 0;
};

void plain(benchmark::State& state)
{
    PlainLink link;
    link.round(); // warm-up: buffers reach their working size
    for (auto _ : state)
        link.round();
    state.SetBytesProcessed(state.iterations() * qint64(kFramesPerRound) * kFrameBytes);
}

// The messages of a round are built untimed: the plain socket is handed ready-made bytes too.
void vpn(benchmark::State& state, const QString& key)
{
    VpnLink link { key };
    link.send(link.build()); // warm-up: buffers reach their working size
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<KCnxMsgOut*> messages = link.build();
        state.ResumeTiming();
        link.send(messages);
    }
    state.SetBytesProcessed(state.iterations() * qint64(kFramesPerRound) * kFrameBytes);
}

void vpnNoKey(benchmark::State& state)
{
    vpn(state, QString());
}

void vpnKeyed(benchmark::State& state)
{
    vpn(state, kKey);
}
} // namespace

BENCHMARK(plain)->Name("frames/QTcpSocket")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(vpnNoKey)->Name("frames/KCnxVpn-no-key")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(vpnKeyed)->Name("frames/KCnxVpn-keyed")->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // glibc hands the top of its heap back to the system as soon as 128 KiB of it are free;
    // with 60 KiB buffers coming and going, every frame would then fault fresh pages in, and
    // on a virtual machine that costs more than the copying measured here. Keep freed memory
    // in the process, as a long-running client settles into anyway, for both sockets alike.
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
    QCoreApplication app(argc, argv);
    // One debug line per queued message would time the console, not the socket.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    return bench::runWithGoals(argc, argv,
                               {
                                   { "throughput without key, KCnxVpn / plain", "frames/QTcpSocket/real_time",
                                     "frames/KCnxVpn-no-key/real_time", 0.8, false, false },
                                   { "throughput with key, KCnxVpn / plain", "frames/QTcpSocket/real_time",
                                     "frames/KCnxVpn-keyed/real_time", std::nullopt, false, false },
                               });
}
